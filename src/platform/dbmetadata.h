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

// What the storage of a table can do, as the table information lists it.
struct DbTableTypeInfo
{
    // The table's own number on the server: PostgreSQL's oid, SQLite's root
    // page (0 for a view).
    qint64 id = 0;
    // The kind of relation: "TABLE", "VIEW", "MATERIALIZED VIEW" ...
    QString name;
    // The server and its version ("SQLite 3.40.1").
    QString text;
    // How the rows are stored: SQLite's file format, page size and journal
    // mode; PostgreSQL's access method.
    QString format;
    bool readWrite = false;
    bool canCreate = false;
    bool canRestructure = false;
    bool validityChecks = false;
    bool canProtect = false;
    bool referentialIntegrity = false;
    bool primaryKeys = false;
    bool secondaryIndexes = false;
    // Types the server stores values as: SQLite's storage classes,
    // PostgreSQL's base types.
    int physicalTypes = 0;
    // Largest row in bytes: SQLite's length limit, PostgreSQL's page size (a
    // longer row moves its long values out of line).
    qint64 maxRecordSize = 0;
    int maxFields = 0;
    // 0 where the server sets no limit.
    int maxFieldNameLength = 0;
    // The server's version number (3040001, 150005).
    int level = 0;
};

// One column of a table as the server stores it.
struct DbPhysicalField
{
    enum Validity { NoChecks = 0, Checked = 1, ChecksUnknown = 2 };
    enum Rights { ReadWrite = 0, ReadOnly = 1, NoRights = 2, RightsUnknown = 3 };

    QString name;
    // From 1, in table order.
    int number = 0;
    // The type as declared (SQLite, without its length) or stored (PostgreSQL).
    QString typeName;
    // SQLite: the column's affinity; PostgreSQL: a domain's base type or an
    // array's element type; else empty.
    QString subtypeName;
    // Declared length or precision, and decimal places.
    int units1 = 0;
    int units2 = 0;
    // Bytes a value takes; -1 for values of any length.
    int length = -1;
    // Checked when the column must have a value, has a default or takes part
    // in a CHECK constraint.
    Validity validity = NoChecks;
    Rights rights = RightsUnknown;
    // Computed from other columns (a generated column).
    bool calculated = false;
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

    // What the table's storage can do; nullopt with errorString() when the
    // table is unknown.
    std::optional<DbTableTypeInfo> tableTypeInfo(const QString &table) const;
    // The table's columns as the server stores them; empty with errorString()
    // when the table is unknown.
    QList<DbPhysicalField> physicalFields(const QString &table) const;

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
