#pragma once

#include "dbtypes.h"
#include "sqltext.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// How the rows of a table are told apart.
struct DbRowIdentity
{
    // The primary key's columns, or SQLite's rowid (under a name no column
    // of the table has); empty when the rows have no identity.
    QStringList columns;
    // The identity is not among the table's columns (the rowid).
    bool hidden = false;
    // The relation is a table whose rows can be inserted, changed and deleted
    // (not a view).
    bool updatable = false;
};

// What a connection knows about its database: tables and views, their
// fields, indexes and comments, and stored procedures with their parameters.
// SQLite is read through its PRAGMA functions, PostgreSQL through its
// catalog; other drivers through what Qt SQL offers.
//
// Table names are given as the table lists show them: a table the connection
// sees without a schema is its bare name; any other, or one whose name has a
// full stop in it, is "schema.table" (SqlText::quoteQualifiedName writes it
// back into SQL).
class DbMetadata
{
public:
    explicit DbMetadata(const QSqlDatabase &db);

    SqlDialect dialect() const { return m_dialect; }
    QString errorString() const { return m_error; }

    // Tables and views whose name matches pattern (see
    // SqlText::matchesPattern; a name also matches by its part after the
    // schema), sorted without regard to case. System tables are those of
    // sqlite_ and of the pg_catalog and information_schema schemas.
    QStringList tableNames(const QString &pattern = QString(), bool systemTables = false) const;
    bool tableExists(const QString &table) const;

    // Columns in table order; empty with errorString() when the table is unknown.
    QList<DbField> fields(const QString &table) const;
    // How rows of the table are told apart (see DbRowIdentity).
    DbRowIdentity rowIdentity(const QString &table) const;
    // Indexes, the primary one first. An SQLite INTEGER PRIMARY KEY column
    // (the rowid) is reported as the primary index "PRIMARY".
    QList<DbIndex> indexes(const QString &table) const;

    // Functions and procedures of the user: none on SQLite; on PostgreSQL
    // those outside the system schemas and not part of an extension. An
    // overloaded name is listed once per signature as "name(argument types)".
    QStringList procedureNames() const;
    // Parameters in declaration order, a function's result first; nullopt when
    // the procedure cannot be described.
    std::optional<QList<DbProcParam>> procedureParams(const QString &procedure) const;

    // The table's comment where the server keeps one (PostgreSQL, Oracle).
    QString tableComment(const QString &table) const;
    // Column name and comment pairs of the columns that have a comment.
    QList<QPair<QString, QString>> columnComments(const QString &table) const;

private:
    struct TableRef
    {
        QString schema;
        QString name;
        qint64 oid = 0; // PostgreSQL
    };
    std::optional<TableRef> resolve(const QString &table) const;
    // The table's row in SQLite's schema table.
    struct SqliteEntry
    {
        QString type;
        qint64 rootPage = 0;
        QString sql;
    };
    SqliteEntry sqliteEntry(const TableRef &ref) const;

    QStringList sqliteTables(bool systemTables) const;
    QStringList postgresTables(bool systemTables) const;
    QList<DbField> sqliteFields(const TableRef &ref) const;
    QList<DbField> postgresFields(const TableRef &ref) const;
    QList<DbIndex> sqliteIndexes(const TableRef &ref) const;
    QList<DbIndex> postgresIndexes(const TableRef &ref) const;
    QStringList sqliteSchemas() const;
    struct Routine
    {
        qint64 oid;
        QString listed;
    };
    QList<Routine> postgresRoutines() const;

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    mutable QString m_error;
};
