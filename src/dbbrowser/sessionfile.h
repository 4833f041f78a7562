#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/sqltext.h"

// The session file (".qbs"): the state of a database window that owns its
// session, and of the windows that borrow it. One value per line, lines ended
// by CR LF, numbers and flags in decimal; 8-bit windows-1250 unless a text
// needs more (then UTF-8 behind a byte order mark).
namespace SessionFile {

struct Connection
{
    // "Alias" and the alias name; otherwise "Temporary", the parameters and
    // the database name.
    bool alias = false;
    QString aliasName;
    QStringList params;
    QString databaseName;
};

struct Page
{
    QString fileName;
    bool fromFile = false;
    QString caption;
    QStringList sql;
    bool selected = false;
};

// A detail window's block, written by the detail window itself: the window
// is made again from it when the file is loaded.
struct Detail
{
    QString caption;
    QString tableName;
    bool hasMaster = false;
    QString linkColumn;
    QList<Detail> children;
};

struct Window
{
    QString tableName;
    QStringList querySql;
    bool tableOpen = false;
    bool queryOpen = false;
    QList<Page> pages;
    // The detail windows opened directly from the window.
    QList<Detail> details;
};

struct Content
{
    Connection connection;
    Window window;
    // The windows that borrow the session, in window order.
    QList<Window> borrowers;
};

// The query a window shows again when its file is opened: the block's query
// when it was open and is exactly one plain query (SqlText::isCursorQuery),
// else empty. The window runs it read-only and nowhere else: opening a file
// is no order to change a database.
QString queryToReopen(const Window &window, SqlDialect dialect);

// The file's bytes. Passwords are never written: a PASSWORD (or PWD, PASSWD)
// parameter keeps its line with an empty value, and a password inside another
// value is cut out (ConnectParams::emptied).
QByteArray write(const Content &content);

// Reads a file written by write(); false with *error (naming the line) when
// the file is damaged. Nothing is ever read past the end of the file.
bool read(const QByteArray &bytes, Content *content, QString *error);

} // namespace SessionFile
