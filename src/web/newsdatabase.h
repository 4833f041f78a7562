#pragma once

#include "platform/dbcasefold.h"
#include "platform/sqltext.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariantList>

#include <functional>

class DbDatabase;
class DbSession;

// The news tables of a news window: NEWS (one row per article), BODIES (its
// body) and HEADERS (its header block), joined by the message id. They live
// in the program's own SQLite file in a folder (type 0) or in the database of
// an alias (type 1), and are made with their indexes where they are missing.
// Table and column names are written without quotes, so every server finds
// them whatever letter case it keeps them in.
class NewsDatabase
{
public:
    // The program's own news database file in the folder of the settings.
    static QString fileName() { return QStringLiteral("quibnews.db"); }

    struct Settings
    {
        int type = 0;   // 0: the file in folder; 1: the alias
        QString folder; // "NEWSDB"
        QString alias;  // "NwsAlias"
    };

    // Opens the connection databaseName of session as the settings say, makes
    // missing tables and readies case-insensitive search. False with *error.
    // The default folder of the settings (the data folder's "database") is
    // made when missing; any other folder must exist.
    bool open(DbSession *session, const QString &databaseName, const Settings &settings,
              QString *error);
    // Takes a connection made elsewhere (its session owns it) and readies it
    // as open() does, opening it when needed. False with *error; the
    // connection then stays with its session.
    bool attach(DbDatabase *db, QString *error);
    void close();
    bool isOpen() const;

    DbDatabase *database() const { return m_db; }
    QSqlDatabase connection() const;
    SqlDialect dialect() const;
    const DbCaseFolding &folding() const { return m_folding; }

    // Makes NEWS, BODIES and HEADERS with their indexes where they are missing.
    bool ensureTables(QString *error);

    // One article as the import stores it.
    struct Article
    {
        QString messageId;
        int level = 0;
        QString parent; // empty: none
        QString newsgroup;
        QString from;
        QString subject;
        QDate date; // invalid: none
        QTime time; // invalid: none
        QString dateInMsg;
        QString body;
        QString header;
    };
    // The NEWS rows with this message id; -1 with *error.
    qint64 countMessageId(const QString &messageId, QString *error) const;
    // Writes the three rows of an article in one transaction; nothing stays
    // when one of them fails. False with *error.
    bool storeArticle(const Article &article, QString *error);
    // Makes what was stored safe on disc before files are deleted (SQLite
    // commits without waiting for the disc, see open()).
    void flush();

    // A date or time value as the server stores it, for binding.
    QVariant dateValue(const QDate &date) const;
    QVariant timeValue(const QTime &time) const;

private:
    bool tableExists(const QString &name) const;

    DbDatabase *m_db = nullptr;
    DbCaseFolding m_folding;
};

// Runs one statement with its bound values and hands its rows to row (the
// row's cells in column order), a block of rows at a time; afterBlock is
// called after each block. Either returning false stops the reading, which
// still counts as success. False with *error when the statement or a read
// fails.
bool NewsReadRows(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                  const std::function<bool(const QVariant *cells)> &row, QString *error,
                  const std::function<bool()> &afterBlock = {});

// What the article view shows of a date or time value, whatever the server
// gave: "2001.03.05." and "09:07:30"; empty for none.
QString NewsDateText(const QVariant &value);
QString NewsTimeText(const QVariant &value);
