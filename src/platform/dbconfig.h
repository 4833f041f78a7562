#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The database engine's configuration: the drivers it offers and the aliases,
// each a name, a driver and an ordered list of "NAME=value" parameters.
//
// Drivers are the Qt SQL drivers installed, plus "STANDARD" for local tables,
// which are SQLite databases (parameter PATH: a database file, or a folder
// that holds the file "quib.db").
//
// Aliases live in an ordered text file in the config folder (dbengine.cfg):
//
//   [alias name]
//   DRIVER=QPSQL
//   SERVER NAME=localhost
//   ...
//
// Passwords are never kept: PASSWORD and PWD parameters are dropped, and so is
// any password written inside another value (connect options, ODBC
// connection strings). Everything else keeps its order.
class DbConfig
{
public:
    static const QString standardDriver;  // "STANDARD"
    static const QString localTablesFile; // "quib.db", the file of a STANDARD folder

    explicit DbConfig(const QString &fileName = defaultFileName());

    // <config folder>/dbengine.cfg
    static QString defaultFileName();
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Reads the file; a missing file is an empty configuration. False with
    // errorString() when the file exists but cannot be read.
    bool load();
    // Writes the file atomically with owner-only access.
    bool save();
    QString errorString() const { return m_error; }

    // "STANDARD" followed by the Qt SQL drivers present, sorted.
    QStringList driverNames() const;
    bool hasDriver(const QString &driver) const;
    // The parameters a new connection through the driver starts with.
    QStringList defaultDriverParams(const QString &driver) const;
    // The Qt SQL driver behind an engine driver ("STANDARD" is "QSQLITE").
    static QString qtDriverFor(const QString &driver);

    // Alias names in file order.
    QStringList aliasNames() const;
    // Alias names compare without regard to letter case.
    bool hasAlias(const QString &name) const;
    QString aliasDriver(const QString &name) const;
    QStringList aliasParams(const QString &name) const;

    // Adds an alias; false with errorString() when the name is taken or not
    // usable or the driver is unknown. Passwords in params are dropped.
    bool addAlias(const QString &name, const QString &driver, const QStringList &params);
    // Replaces the parameters of an existing alias.
    bool modifyAlias(const QString &name, const QStringList &params);
    bool deleteAlias(const QString &name);

    // params without passwords: lines named PASSWORD, PWD or PASSWD are left
    // out and "password=", "pwd=" parts are cut out of the other values.
    static QStringList withoutPasswords(const QStringList &params);
    // The value of parameter name in "NAME=value" lines (name without regard
    // to case), as written; empty when missing.
    static QString paramValue(const QStringList &params, const QString &name);
    static bool hasParam(const QStringList &params, const QString &name);

private:
    struct Alias
    {
        QString name;
        QString driver;
        QStringList params;
    };
    int indexOf(const QString &name) const;
    static QStringList cleanParams(const QStringList &params);

    QString m_fileName;
    std::vector<Alias> m_aliases;
    QString m_error;
};
