#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Connection parameters ("NAME=value" lines) as the connect dialog handles
// them, and the connection's INI export.
namespace ConnectParams {

// The name and the value of one line (the name trimmed, the value as written).
QString name(const QString &line);
QString value(const QString &line);
bool isPasswordName(const QString &name);

// params with name set to value: the first line of that name (compared
// without regard to case) takes the value and later lines of the name go;
// a new line is appended when there is none.
QStringList set(const QStringList &params, const QString &name, const QString &value);
// params without the lines of name.
QStringList remove(const QStringList &params, const QString &name);
// What the parameter grid and the tree may show: passwords left out.
QStringList shown(const QStringList &params);
// What a connection keeps once connected and a session file holds: the same
// lines, a password's line with an empty value and a password inside another
// value cut out.
QStringList emptied(const QStringList &params);

// The parameters of a connection through a driver: the grid's lines with
// the user name and password typed in the dialog set by name. The local
// tables driver ("STANDARD") takes no user.
QStringList forDriver(const QString &driver, const QStringList &gridLines, const QString &userName,
                      const QString &password);
// The parameters a connection through an alias adds to the alias's own.
QStringList forAlias(const QString &aliasDriver, const QString &userName, const QString &password);

// A database name for a connection through a driver: the driver's name
// followed by a number below 1000 that the taken names do not use.
QString databaseNameFor(const QString &driver, const QStringList &taken);
// The driver a database name was made from by databaseNameFor(): the
// longest of drivers that the name starts with followed only by digits;
// empty when none.
QString driverOfDatabaseName(const QString &databaseName, const QStringList &drivers);

// The connection INI export.
struct IniExport
{
    // Empty: the connection is exported with its driver and parameters.
    QString aliasName;
    QString driverName;
    // The grid's rows: name and value.
    QList<QPair<QString, QString>> rows;
    QString userName;
    // Written only with withLogin (after the user agreed to store them).
    bool withLogin = false;
    QString password;
    QDateTime created;
};

// Writes the export into fileName (other sections of an existing file stay),
// readable by the owner only; false with *error.
bool writeIni(const QString &fileName, const IniExport &data, QString *error);

} // namespace ConnectParams
