/*
 * Answers questions about the tables, columns, indexes and routines of a connection by querying
 * the server's catalog, with one branch for SQLite, one for PostgreSQL and a plainer one built on
 * what Qt SQL tells. Methods that describe one table start from resolve(), apart from the comment
 * look-ups outside PostgreSQL; it turns the caller's spelling into a TableRef with the stored
 * schema and name and, on PostgreSQL, the oid that the later queries use. Failures come back as
 * empty results, with a text in m_error where one is known. The const methods share that member,
 * so a later call can replace the text of an earlier one.
 */
#include "dbmetadata.h"

#include "dberror.h"
#include "dbhandles.h"
#include "dbpg.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdlib>

namespace {

// Begins with AND because it is appended to a query that already has a WHERE clause, and it relies
// on that query calling pg_namespace n.
const char systemSchemaFilter[] = " AND n.nspname NOT IN ('pg_catalog', 'information_schema')";

void sortNames(QStringList &names)
{
    // Names that differ only in case fall back to the exact comparison, so their order does not
    // depend on the order the server sent: "ABC" comes before "abc".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

// The key expressions between the parentheses of a CREATE INDEX statement,
// without their ASC, DESC and COLLATE words.
QStringList indexKeyTexts(const QString &createIndex)
{
    static const QRegularExpression onWord(QStringLiteral("\\bON\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch on = onWord.match(createIndex);
    if (!on.hasMatch())
        return {};
    // The first parenthesis after ON opens the key list, because only the table name stands
    // between them.
    const qsizetype open = createIndex.indexOf(QLatin1Char('('), on.capturedEnd());
    if (open < 0)
        return {};
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    // Splits on the commas at depth 0 outside quotes. "(lower(a), b DESC)" gives "lower(a)" and "
    // b DESC"; a comma inside a call such as "substr(a, 1)" stays in its key. A doubled quote
    // closes and at once reopens the quoted text, which needs no special case.
    for (qsizetype i = open + 1; i < createIndex.size(); ++i) {
        const QChar c = createIndex.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            current += c;
        } else if (c == QLatin1Char(')')) {
            // A closing parenthesis at depth 0 ends the key list, so the WHERE clause of a partial
            // index is never read as a key.
            if (depth == 0)
                break;
            --depth;
            current += c;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // No comma follows the last key, so it is added here.
    parts << current;
    // Matches the words at the end of a key in the order SQLite's grammar has them: "name COLLATE
    // NOCASE DESC" is cut to "name". A COLLATE inside the parentheses of an expression is left
    // alone unless it ends the key.
    static const QRegularExpression trailing(
        QStringLiteral("(\\s+COLLATE\\s+\\S+)?(\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (QString &part : parts)
        part = part.trimmed().remove(trailing).trimmed();
    return parts;
}

// The schema table of an SQLite schema, quoted for SQL.
QString sqliteMaster(const QString &schema)
{
    // The temp schema keeps its objects in a table of another name. The other schemas, attached
    // files included, are reached through their quoted name, since a schema name cannot be bound
    // as a parameter.
    return schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("sqlite_temp_master")
               : SqlText::quoteIdentifier(schema, SqlDialect::SQLite) +
                     QStringLiteral(".sqlite_master");
}

} // namespace

// The dialect is fixed here from the driver name and chooses the branch in the methods below. The
// copy of the QSqlDatabase refers to the same connection, so queries made here run in its current
// transaction.
DbMetadata::DbMetadata(const QSqlDatabase &db)
    : m_db(db), m_dialect(SqlText::dialectForDriver(db.driverName()))
{}

QStringList DbMetadata::tableNames(const QString &pattern, bool systemTables) const
{
    m_error.clear();
    QStringList all;
    if (m_dialect == SqlDialect::SQLite) {
        all = sqliteTables(systemTables);
    } else if (m_dialect == SqlDialect::PostgreSQL) {
        all = postgresTables(systemTables);
    } else {
        // Qt lists views apart from tables, and system tables apart from both, so the lists are
        // joined.
        all = m_db.tables(QSql::Tables) + m_db.tables(QSql::Views);
        if (systemTables)
            all += m_db.tables(QSql::SystemTables);
    }
    QStringList matching;
    for (const QString &name : std::as_const(all)) {
        // A qualified name passes when either the whole of it or the part after the first dot
        // matches, so a pattern that fits "orders" also lists "sales.orders". A name that begins
        // with a dot has no schema part and is matched only as a whole.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (SqlText::matchesPattern(name, pattern) ||
            (dot > 0 && SqlText::matchesPattern(name.mid(dot + 1), pattern)))
            matching << name;
    }
    sortNames(matching);
    return matching;
}

QStringList DbMetadata::sqliteSchemas() const
{
    QStringList schemas;
    QSqlQuery q(m_db);
    // The sequence puts main first, then temp, then the attached files, and resolve() searches in
    // that order. A failed query gives an empty list without an error text; resolve() still tries
    // main by itself.
    if (q.exec(QStringLiteral("SELECT name FROM pragma_database_list ORDER BY seq")))
        while (q.next())
            schemas << q.value(0).toString();
    return schemas;
}

QStringList DbMetadata::sqliteTables(bool systemTables) const
{
    QStringList names;
    for (const QString &schema : sqliteSchemas()) {
        const bool isMain = schema == QLatin1String("main");
        const QString master = sqliteMaster(schema);
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT name FROM %1 WHERE type IN ('table', 'view')")
                        .arg(master))) {
            // A schema that cannot be read, such as a damaged attached file, does not hide the
            // others. The error stays in m_error while the names found elsewhere are still
            // returned.
            m_error = DbError::reason(q.lastError());
            continue;
        }
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        // The schema table has no row about itself, so it is added by hand, and only once, for
        // main.
        if (systemTables && isMain)
            found << QStringLiteral("sqlite_master");
        for (const QString &name : std::as_const(found)) {
            // SQLite reserves the sqlite_ prefix for its own tables, such as sqlite_sequence.
            if (!systemTables && name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            // Names in main stand bare unless they hold a dot. A table "a.b" is listed as
            // "main.a.b", which resolve() splits at the first dot into the schema "main" and the
            // name "a.b"; listed bare, it could be taken for a table b in a schema a.
            names << (isMain && !name.contains(QLatin1Char('.'))
                          ? name
                          : schema + QLatin1Char('.') + name);
        }
    }
    return names;
}

QStringList DbMetadata::postgresTables(bool systemTables) const
{
    // The kinds are ordinary tables, views, materialized views, partitioned tables and foreign
    // tables. Temporary schemas of other sessions are left out, since their tables cannot be read
    // from here, while the session's own one is kept. The underscores are escaped because LIKE
    // takes a bare one for any character.
    QString sql = QStringLiteral(
        "SELECT n.nspname, c.relname, pg_catalog.pg_table_is_visible(c.oid) "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') "
        "AND n.nspname <> 'pg_toast' AND n.nspname NOT LIKE 'pg\\_toast\\_temp\\_%' "
        "AND (n.nspname NOT LIKE 'pg\\_temp\\_%' OR n.oid = pg_catalog.pg_my_temp_schema())");
    if (!systemTables)
        sql += QLatin1String(systemSchemaFilter);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    QStringList names;
    if (!q.exec(sql)) {
        m_error = DbError::reason(q.lastError());
        return names;
    }
    while (q.next()) {
        const QString schema = q.value(0).toString();
        const QString name = q.value(1).toString();
        const bool visible = q.value(2).toBool();
        // A table the search path finds is listed bare and any other with its schema. A name with
        // a dot gets the schema even when visible, because resolve() takes what stands before the
        // first dot for a schema.
        names << (visible && !name.contains(QLatin1Char('.')) ? name
                                                              : schema + QLatin1Char('.') + name);
    }
    return names;
}

std::optional<DbMetadata::TableRef> DbMetadata::resolve(const QString &table) const
{
    // Cleared first, so that after a failed look-up the text belongs to this call and the test
    // near the end can tell a server error from a missing table.
    m_error.clear();
    const QString trimmed = table.trimmed();
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    if (trimmed.isEmpty()) {
        m_error = QStringLiteral("Nincs megadva a tábla neve");
        return std::nullopt;
    }
    if (m_dialect == SqlDialect::SQLite) {
        auto lookIn = [this](const QString &schema,
                             const QString &name) -> std::optional<TableRef> {
            // The schema table is not among its own rows, so a query would not find it. Both of
            // its names are accepted and returned as the caller wrote them.
            if (schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 &&
                (name.compare(QLatin1String("sqlite_master"), Qt::CaseInsensitive) == 0 ||
                 name.compare(QLatin1String("sqlite_schema"), Qt::CaseInsensitive) == 0))
                return TableRef{QStringLiteral("main"), name, 0};
            const QString master = sqliteMaster(schema);
            QSqlQuery q(m_db);
            // The comparison ignores case, but the name returned is the stored one. Later queries
            // compare with a plain "name = ?", which is case-sensitive, so they depend on getting
            // this spelling.
            q.prepare(QStringLiteral("SELECT name FROM %1 WHERE type IN ('table', 'view') AND "
                                     "name = ? COLLATE NOCASE")
                          .arg(master));
            q.addBindValue(name);
            if (!q.exec())
                m_error = DbError::reason(q.lastError());
            else if (q.next())
                return TableRef{schema, q.value(0).toString(), 0};
            return std::nullopt;
        };
        const QStringList schemas = sqliteSchemas();
        // A dot may part schema and table or belong to the name. The qualified reading is tried
        // first; "a.b" is looked up as a whole only when no schema a holds a table b.
        if (dot > 0) {
            const QString schema = trimmed.left(dot);
            for (const QString &known : schemas)
                if (known.compare(schema, Qt::CaseInsensitive) == 0)
                    if (auto ref = lookIn(known, trimmed.mid(dot + 1)))
                        return ref;
        }
        // Main comes before the other schemas, so a table there wins over one of the same name in
        // temp or an attached file. That agrees with sqliteTables(), which lists only main's
        // tables without a schema.
        if (auto ref = lookIn(QStringLiteral("main"), trimmed))
            return ref;
        for (const QString &schema : schemas)
            if (schema != QLatin1String("main"))
                if (auto ref = lookIn(schema, trimmed))
                    return ref;
    } else if (m_dialect == SqlDialect::PostgreSQL) {
        // Ends in AND so that lookUp() can append its own condition. Its columns are read by
        // position there: oid, schema, name.
        const QString base =
            QStringLiteral("SELECT c.oid, n.nspname, c.relname FROM pg_catalog.pg_class c "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND ");
        // Straight through the client library: one round trip each, where a
        // prepared Qt query takes three, on the path every opened table takes.
        PGconn *conn = DbHandles::postgres(m_db);
        // Runs the shared query with one more condition and takes the first row. The names travel
        // as parameters, so they need no quoting, and they are compared exactly: "Orders" does not
        // find a table stored as "orders".
        auto lookUp = [&](const QString &where,
                          const QVariantList &params) -> std::optional<TableRef> {
            const DbPg::Result result = DbPg::exec(conn, base + where, params);
            // A look-up that failed is no table that is missing (a lost connection).
            if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
                m_error = DbPg::errorText(conn, result.get());
            if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) < 1)
                return std::nullopt;
            return TableRef{QString::fromUtf8(PQgetvalue(result.get(), 0, 1)),
                            QString::fromUtf8(PQgetvalue(result.get(), 0, 2)),
                            std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10)};
        };
        // As on SQLite, the schema reading of a dot goes first. The second look-up takes the whole
        // text as a name and accepts only a table the search path finds, so a bare name cannot
        // reach a table in some other schema.
        if (dot > 0)
            if (auto ref = lookUp(QStringLiteral("n.nspname = $1 AND c.relname = $2"),
                                  {trimmed.left(dot), trimmed.mid(dot + 1)}))
                return ref;
        if (auto ref =
                lookUp(QStringLiteral("c.relname = $1 AND pg_catalog.pg_table_is_visible(c.oid)"),
                       {trimmed}))
            return ref;
    } else {
        // Matches without regard to case and returns the driver's spelling. The schema stays empty
        // and the oid 0, as the Qt calls made later take only the name.
        const QStringList all = m_db.tables(QSql::AllTables);
        for (const QString &name : all)
            if (name.compare(trimmed, Qt::CaseInsensitive) == 0)
                return TableRef{QString(), name, 0};
    }
    // An error from a failed query is kept, because it says more than that the table was not
    // found.
    if (m_error.isEmpty())
        m_error = QStringLiteral("A tábla nem található: %1").arg(table);
    return std::nullopt;
}

bool DbMetadata::tableExists(const QString &table) const
{
    // False covers both a missing table and a look-up that failed; m_error holds the reason in
    // either case.
    return resolve(table).has_value();
}

QList<DbField> DbMetadata::fields(const QString &table) const
{
    const std::optional<TableRef> ref = resolve(table);
    if (!ref)
        return {};
    if (m_dialect == SqlDialect::SQLite)
        return sqliteFields(*ref);
    if (m_dialect == SqlDialect::PostgreSQL)
        return postgresFields(*ref);
    QList<DbField> out;
    const QSqlRecord record = m_db.record(ref->name);
    for (int i = 0; i < record.count(); ++i)
        out << DbTypes::fieldFromSqlField(record.field(i));
    return out;
}

QList<DbField> DbMetadata::sqliteFields(const TableRef &ref) const
{
    QList<DbField> out;
    QString createSql;
    {
        // For a view, the schema table or a failed query the text stays empty. The table then does
        // not count as a rowid table, and no column is treated as the rowid below.
        const QString master = sqliteMaster(ref.schema);
        QSqlQuery q(m_db);
        q.prepare(
            QStringLiteral("SELECT sql FROM %1 WHERE type = 'table' AND name = ?").arg(master));
        q.addBindValue(ref.name);
        if (q.exec() && q.next())
            createSql = q.value(0).toString();
    }
    static const QRegularExpression withoutRowid(QStringLiteral("\\bWITHOUT\\s+ROWID\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression autoincrement(QStringLiteral("\\bAUTOINCREMENT\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const bool rowidTable = !createSql.isEmpty() && !withoutRowid.match(createSql).hasMatch();

    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                             "FROM pragma_table_xinfo(?, ?) ORDER BY cid"));
    q.addBindValue(ref.name);
    q.addBindValue(ref.schema);
    if (!q.exec()) {
        m_error = DbError::reason(q.lastError());
        return out;
    }
    // Whether a key column is the rowid depends on how many key columns there are, which is known
    // only after the last row. The rows are therefore collected first and finished in a second
    // loop.
    int keyColumns = 0;
    struct Row
    {
        DbField field;
        bool primary;
    };
    QList<Row> rows;
    while (q.next()) {
        if (q.value(5).toInt() == 1) // hidden column of a virtual table
            continue;
        DbField field = DbTypes::fieldFromSqliteType(q.value(1).toString());
        field.name = q.value(0).toString();
        // The default is the SQL text of the expression, not its value: a string default comes
        // with its quotes.
        field.defaultValue = q.value(3).isNull() ? QString() : q.value(3).toString();
        // A column is required only when the caller has to supply a value; NOT NULL with a default
        // can be left out of an INSERT.
        field.required = q.value(2).toInt() != 0 && q.value(3).isNull();
        const bool primary = q.value(4).toInt() > 0;
        keyColumns += primary ? 1 : 0;
        rows.append({field, primary});
    }
    for (Row &row : rows) {
        // A lone INTEGER PRIMARY KEY is the rowid: the engine fills it in.
        if (row.primary && keyColumns == 1 && rowidTable &&
            row.field.nativeType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            // Holds for "id INTEGER PRIMARY KEY" even without AUTOINCREMENT. "INT PRIMARY KEY"
            // does not get here, because SQLite makes only the exact type name INTEGER an alias of
            // the rowid.
            row.field.required = false;
            // Only the AUTOINCREMENT keyword turns the field into AutoInc; without it the column
            // keeps its integer type and is merely not required.
            if (autoincrement.match(createSql).hasMatch()) {
                const QString native = row.field.nativeType;
                row.field.type = DbFieldType::AutoInc;
                row.field.dataSize = DbTypes::dataSizeFor(DbFieldType::AutoInc, 0);
                row.field.nativeType = native;
            }
        }
        out << row.field;
    }
    if (out.isEmpty())
        m_error = QStringLiteral("A(z) %1 táblának nem találhatók az oszlopai").arg(ref.name);
    return out;
}

QList<DbField> DbMetadata::postgresFields(const TableRef &ref) const
{
    QList<DbField> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // For a domain the type name, category and modifier are those of its base type, so a domain
    // over varchar(20) is mapped as varchar with the modifier 24. The native type still shows the
    // domain's own name, since format_type() is asked about the column itself. System columns have
    // numbers below 1, and dropped columns keep a row in pg_attribute, hence the two conditions at
    // the end.
    const QString sql =
        QStringLiteral(
            "SELECT a.attname, "
            "CASE WHEN t.typtype = 'd' THEN bt.typname ELSE t.typname END, "
            "CASE WHEN t.typtype = 'd' THEN bt.typcategory ELSE t.typcategory END, "
            "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END, "
            "a.attnotnull, pg_catalog.format_type(a.atttypid, a.atttypmod), "
            "pg_catalog.pg_get_expr(d.adbin, d.adrelid), a.attidentity, "
            "pg_catalog.col_description(a.attrelid, a.attnum), a.attgenerated "
            "FROM pg_catalog.pg_attribute a "
            "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
            "LEFT JOIN pg_catalog.pg_type bt ON bt.oid = t.typbasetype "
            "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "WHERE a.attrelid = %1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum")
            .arg(ref.oid);
    if (!q.exec(sql)) {
        m_error = DbError::reason(q.lastError());
        return out;
    }
    while (q.next()) {
        DbField field = DbTypes::fieldFromPostgresType(q.value(1).toString(), q.value(2).toString(),
                                                       q.value(3).toInt());
        field.name = q.value(0).toString();
        field.nativeType = q.value(5).toString();
        field.defaultValue = q.value(6).toString();
        const QString identity = q.value(7).toString();
        const bool generated = !q.value(9).toString().isEmpty();
        // Covers both ways to number rows: identity columns, and serial columns, whose default is
        // a call of nextval() on a sequence.
        const bool automatic =
            !identity.isEmpty() || field.defaultValue.startsWith(QLatin1String("nextval("));
        // Only these two field types become AutoInc. An automatic column of another type keeps it,
        // but is still not required below.
        if (automatic &&
            (field.type == DbFieldType::Integer || field.type == DbFieldType::SmallInt)) {
            field.type = DbFieldType::AutoInc;
            field.dataSize = DbTypes::dataSizeFor(DbFieldType::AutoInc, 0);
        }
        // The server supplies the value when there is a default, an identity, a sequence or a
        // generation expression, so NOT NULL alone does not make the column required.
        field.required =
            q.value(4).toBool() && field.defaultValue.isEmpty() && !automatic && !generated;
        field.comment = q.value(8).toString();
        out << field;
    }
    return out;
}

DbMetadata::SqliteEntry DbMetadata::sqliteEntry(const TableRef &ref) const
{
    SqliteEntry entry;
    QSqlQuery q(m_db);
    // The name must be the stored spelling that resolve() returns, as this comparison is
    // case-sensitive. A name without a row, such as the schema table itself, leaves the entry as
    // constructed, and no error is set.
    q.prepare(QStringLiteral("SELECT type, rootpage, sql FROM %1 WHERE name = ?")
                  .arg(sqliteMaster(ref.schema)));
    q.addBindValue(ref.name);
    if (q.exec() && q.next()) {
        entry.type = q.value(0).toString();
        entry.rootPage = q.value(1).toLongLong();
        entry.sql = q.value(2).toString();
    }
    return entry;
}

DbRowIdentity DbMetadata::rowIdentity(const QString &table) const
{
    DbRowIdentity identity;
    const std::optional<TableRef> ref = resolve(table);
    if (!ref)
        return identity;
    if (m_dialect == SqlDialect::SQLite) {
        const SqliteEntry entry = sqliteEntry(*ref);
        const QString &type = entry.type;
        const QString &createSql = entry.sql;
        // Views have no rows of their own to address, so only an entry of type table can be
        // updated.
        identity.updatable = type == QLatin1String("table");
        QStringList names;
        QSqlQuery q(m_db);
        // pk is the place of the column within the key, counted from 1, and 0 for other columns.
        // Sorting by it gives the key's own order: for PRIMARY KEY (b, a) the columns come as b,
        // a, whatever their order in the table.
        q.prepare(QStringLiteral("SELECT name, pk FROM pragma_table_xinfo(?, ?) ORDER BY pk"));
        q.addBindValue(ref->name);
        q.addBindValue(ref->schema);
        if (q.exec())
            while (q.next()) {
                // Every column name is collected in lower case, since a real column called rowid
                // would hide the row number of that name.
                names << q.value(0).toString().toLower();
                if (q.value(1).toInt() > 0)
                    identity.columns << q.value(0).toString();
            }
        static const QRegularExpression withoutRowid(QStringLiteral("\\bWITHOUT\\s+ROWID\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        if (identity.columns.isEmpty() && identity.updatable &&
            !withoutRowid.match(createSql).hasMatch()) {
            // Takes the first name of the row number that no column uses: a table with a column
            // "RowID" is addressed by "_rowid_". If all three are taken, the identity is left
            // without columns.
            for (const char *name : {"rowid", "_rowid_", "oid"})
                if (!names.contains(QLatin1String(name))) {
                    identity.columns << QString::fromLatin1(name);
                    // Tells the caller that this column is not in the list fields() returns and
                    // must be selected by name.
                    identity.hidden = true;
                    break;
                }
        }
        return identity;
    }
    if (m_dialect == SqlDialect::PostgreSQL) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // The outer joins keep one row for a table without a primary key, so that updatable is
        // still set; its column name is then null and skipped. The order comes from the place in
        // indkey, because the join alone would lose it: a key (b, a) must come as b, a even when a
        // is the earlier column of the table.
        if (q.exec(QStringLiteral("SELECT c.relkind IN ('r', 'p'), a.attname "
                                  "FROM pg_catalog.pg_class c "
                                  "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND "
                                  "i.indisprimary "
                                  "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND "
                                  "a.attnum = ANY (i.indkey) "
                                  "WHERE c.oid = %1 "
                                  "ORDER BY array_position(i.indkey::pg_catalog.int2[], a.attnum)")
                       .arg(ref->oid)))
            while (q.next()) {
                identity.updatable = q.value(0).toBool();
                if (!q.value(1).isNull())
                    identity.columns << q.value(1).toString();
            }
        return identity;
    }
    // Without a catalog query, what Qt lists as a table counts as updatable, and its primary key
    // may be empty.
    identity.updatable = m_db.tables(QSql::Tables).contains(ref->name, Qt::CaseInsensitive);
    const QSqlIndex primary = m_db.primaryIndex(ref->name);
    for (int i = 0; i < primary.count(); ++i)
        identity.columns << primary.fieldName(i);
    return identity;
}

QList<DbIndex> DbMetadata::indexes(const QString &table) const
{
    const std::optional<TableRef> ref = resolve(table);
    if (!ref)
        return {};
    if (m_dialect == SqlDialect::SQLite)
        return sqliteIndexes(*ref);
    if (m_dialect == SqlDialect::PostgreSQL)
        return postgresIndexes(*ref);
    QList<DbIndex> out;
    // Qt SQL tells only about the primary index, so secondary indexes are not listed for these
    // servers.
    const QSqlIndex primary = m_db.primaryIndex(ref->name);
    if (!primary.isEmpty()) {
        DbIndex index;
        index.name = primary.name();
        for (int i = 0; i < primary.count(); ++i) {
            index.fields << primary.fieldName(i);
            index.descending = index.descending || primary.isDescending(i);
        }
        index.primary = true;
        index.unique = true;
        out << index;
    }
    return out;
}

QList<DbIndex> DbMetadata::sqliteIndexes(const TableRef &ref) const
{
    QList<DbIndex> out;
    // Read for the check below, which also wants the mapped field type of the key column. The call
    // reports its own failure in m_error.
    const QList<DbField> columns = sqliteFields(ref);

    // The rowid column has no index of its own in the index list.
    {
        QSqlQuery q(m_db);
        q.prepare(
            QStringLiteral("SELECT name, type, pk FROM pragma_table_xinfo(?, ?) WHERE pk > 0"));
        q.addBindValue(ref.name);
        q.addBindValue(ref.schema);
        QStringList keyNames;
        QString keyType;
        if (q.exec())
            while (q.next()) {
                keyNames << q.value(0).toString();
                // Holds the type of the last key column read, which matters only when there is
                // exactly one.
                keyType = q.value(1).toString();
            }
        bool rowidAlias = keyNames.size() == 1 &&
                          keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (rowidAlias) {
            for (const DbField &column : columns)
                if (column.name == keyNames.front() &&
                    (column.type == DbFieldType::Integer || column.type == DbFieldType::AutoInc)) {
                    DbIndex index;
                    // SQLite has no name for this key, so a fixed one is given. "id INTEGER
                    // PRIMARY KEY" yields an index PRIMARY on id, while PRIMARY KEY (a, b) is
                    // found in the index list instead.
                    index.name = QStringLiteral("PRIMARY");
                    index.fields = keyNames;
                    index.primary = true;
                    index.unique = true;
                    out << index;
                    break;
                }
        }
    }

    QSqlQuery list(m_db);
    list.prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?, ?)"));
    list.addBindValue(ref.name);
    list.addBindValue(ref.schema);
    if (!list.exec()) {
        m_error = DbError::reason(list.lastError());
        return out;
    }
    // Primary indexes go straight into the result and the others wait here to be sorted, so the
    // primary one comes first whatever its name.
    QList<DbIndex> others;
    while (list.next()) {
        DbIndex index;
        index.name = list.value(0).toString();
        index.unique = list.value(1).toInt() != 0;
        index.primary = list.value(2).toString() == QLatin1String("pk");
        QSqlQuery keys(m_db);
        // key = 1 leaves out the columns SQLite adds to the end of an index to find the row. What
        // remains is the declared keys, in their declared order.
        keys.prepare(
            QStringLiteral("SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?, ?) "
                           "WHERE key = 1 ORDER BY seqno"));
        keys.addBindValue(index.name);
        keys.addBindValue(ref.schema);
        QStringList expressionTexts;
        bool expressionsRead = false;
        int position = 0;
        if (keys.exec()) {
            while (keys.next()) {
                const int cid = keys.value(0).toInt();
                QString name = keys.value(1).toString();
                // SQLite gives -2 for an expression and no name with it. The text has to be cut
                // out of the CREATE INDEX statement, which is read at most once for each index.
                if (cid == -2) {
                    index.expression = true;
                    if (!expressionsRead) {
                        const QString master = sqliteMaster(ref.schema);
                        QSqlQuery sql(m_db);
                        sql.prepare(QStringLiteral("SELECT sql FROM %1 WHERE type = 'index' AND "
                                                   "name = ?")
                                        .arg(master));
                        sql.addBindValue(index.name);
                        if (sql.exec() && sql.next())
                            expressionTexts = indexKeyTexts(sql.value(0).toString());
                        expressionsRead = true;
                    }
                    // The texts stand in key order, so the position of the row picks the right
                    // one. If the statement could not be read, the name is empty, but it still
                    // takes a place in the field list, one entry for each key.
                    name = position < expressionTexts.size() ? expressionTexts.at(position)
                                                             : QString();
                    static const QRegularExpression caseFolding(
                        QStringLiteral("^\\s*(lower|upper)\\s*\\("),
                        QRegularExpression::CaseInsensitiveOption);
                    // An index on lower(name) or upper(name) serves searches that ignore case, so
                    // it is marked like one with a NOCASE collation.
                    if (caseFolding.match(name).hasMatch())
                        index.caseInsensitive = true;
                } else if (cid == -1) {
                    // -1 means the rowid itself, which comes without a name here.
                    name = QStringLiteral("rowid");
                }
                // One descending key is enough to mark the whole index, as the flag is not kept
                // for each field.
                if (keys.value(2).toInt() != 0)
                    index.descending = true;
                if (keys.value(3).toString().compare(QLatin1String("NOCASE"),
                                                     Qt::CaseInsensitive) == 0)
                    index.caseInsensitive = true;
                index.fields << name;
                ++position;
            }
        }
        if (index.primary)
            out << index;
        else
            others << index;
    }
    std::sort(others.begin(), others.end(), [](const DbIndex &a, const DbIndex &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    out << others;
    return out;
}

QList<DbIndex> DbMetadata::postgresIndexes(const TableRef &ref) const
{
    QList<DbIndex> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Gives one row for each key of each index. indkey, indoption and indcollation count from 0
    // while k.n starts at 1, hence the k.n - 1. A 0 in indkey stands for an expression, whose text
    // pg_get_indexdef() supplies; the lowest bit of indoption means descending. indnkeyatts leaves
    // out INCLUDE columns, which are stored in the index but are no keys.
    const QString sql =
        QStringLiteral(
            "SELECT ic.relname, ix.indisprimary, ix.indisunique, k.n, "
            "ix.indkey[k.n - 1] = 0, "
            "CASE WHEN ix.indkey[k.n - 1] = 0 "
            "THEN pg_catalog.pg_get_indexdef(ix.indexrelid, k.n::int, true) "
            "ELSE (SELECT a.attname FROM pg_catalog.pg_attribute a "
            "      WHERE a.attrelid = ix.indrelid AND a.attnum = ix.indkey[k.n - 1]) END, "
            "(ix.indoption[k.n - 1] & 1) <> 0, "
            "COALESCE((SELECT NOT c.collisdeterministic FROM pg_catalog.pg_collation c "
            "          WHERE c.oid = ix.indcollation[k.n - 1]), false), "
            "COALESCE((SELECT t.typname = 'citext' FROM pg_catalog.pg_attribute a "
            "          JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
            "          WHERE a.attrelid = ix.indrelid AND a.attnum = ix.indkey[k.n - 1]), false) "
            "FROM pg_catalog.pg_index ix "
            "JOIN pg_catalog.pg_class ic ON ic.oid = ix.indexrelid "
            "CROSS JOIN LATERAL generate_series(1, ix.indnkeyatts) AS k(n) "
            "WHERE ix.indrelid = %1 "
            "ORDER BY ix.indisprimary DESC, lower(ic.relname), ic.relname, k.n")
            .arg(ref.oid);
    if (!q.exec(sql)) {
        m_error = DbError::reason(q.lastError());
        return out;
    }
    static const QRegularExpression caseFolding(QStringLiteral("^\\s*(lower|upper)\\s*\\("),
                                                QRegularExpression::CaseInsensitiveOption);
    while (q.next()) {
        const QString name = q.value(0).toString();
        // The query sorts by index name before key number, so the rows of one index are adjacent
        // and a new name starts a new index. Changing that ORDER BY would split an index into
        // several entries.
        if (out.isEmpty() || out.last().name != name) {
            DbIndex index;
            index.name = name;
            index.primary = q.value(1).toBool();
            index.unique = q.value(2).toBool();
            out << index;
        }
        DbIndex &index = out.last();
        const bool expression = q.value(4).toBool();
        const QString key = q.value(5).toString();
        index.fields << key;
        index.expression = index.expression || expression;
        index.descending = index.descending || q.value(6).toBool();
        // Three things make an index ignore case: a nondeterministic collation, a citext column,
        // or an expression that starts with lower( or upper(. The last test is limited to
        // expressions, so a plain column name cannot trigger it.
        if (q.value(7).toBool() || q.value(8).toBool() ||
            (expression && caseFolding.match(key).hasMatch()))
            index.caseInsensitive = true;
    }
    return out;
}

QList<DbMetadata::Routine> DbMetadata::postgresRoutines() const
{
    QList<Routine> out;
    // Outside PostgreSQL there are no routines to list; this is an empty answer and not an error.
    if (m_dialect != SqlDialect::PostgreSQL)
        return out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Only plain functions and procedures are wanted, so aggregates and window functions are left
    // out. The last condition drops routines that belong to an extension, which pg_depend marks
    // with 'e'; otherwise one installed extension could flood the list.
    const QString sql = QStringLiteral(
        "SELECT p.oid, n.nspname, p.proname, pg_catalog.pg_function_is_visible(p.oid), "
        "pg_catalog.pg_get_function_identity_arguments(p.oid) "
        "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
        "WHERE p.prokind IN ('f', 'p') "
        "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
        "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%' "
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d "
        "  WHERE d.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass "
        "  AND d.objid = p.oid AND d.deptype = 'e')");
    if (!q.exec(sql)) {
        m_error = DbError::reason(q.lastError());
        return out;
    }
    struct Row
    {
        qint64 oid;
        QString base;
        QString arguments;
    };
    QList<Row> rows;
    // Counts how often each name occurs, which is known only after all rows are read; the listed
    // names are therefore built in a second loop.
    QHash<QString, int> counts;
    while (q.next()) {
        const QString schema = q.value(1).toString();
        const QString name = q.value(2).toString();
        const bool visible = q.value(3).toBool();
        const QString base =
            visible && !name.contains(QLatin1Char('.')) ? name : schema + QLatin1Char('.') + name;
        rows.append({q.value(0).toLongLong(), base, q.value(4).toString()});
        ++counts[base];
    }
    for (const Row &row : std::as_const(rows)) {
        // Only overloaded names carry their arguments. Two functions calc are listed as "calc(a
        // integer)" and "calc(a text)", a single one just as "calc". Adding an overload thus
        // changes the listed name of the first one, which is also the name procedureParams() looks
        // for.
        const QString listed = counts.value(row.base) > 1
                                   ? row.base + QLatin1Char('(') + row.arguments + QLatin1Char(')')
                                   : row.base;
        out.append({row.oid, listed});
    }
    return out;
}

QStringList DbMetadata::procedureNames() const
{
    // postgresRoutines() sets the error but does not clear it, so both of its callers do that
    // first.
    m_error.clear();
    QStringList names;
    for (const Routine &routine : postgresRoutines())
        names << routine.listed;
    sortNames(names);
    return names;
}

std::optional<QList<DbProcParam>> DbMetadata::procedureParams(const QString &procedure) const
{
    m_error.clear();
    if (m_dialect != SqlDialect::PostgreSQL || procedure.trimmed().isEmpty())
        return std::nullopt;
    const QList<Routine> routines = postgresRoutines();
    // 0 is never the oid of a routine, so it can mean that none was found.
    qint64 oid = 0;
    for (const Routine &routine : routines)
        if (routine.listed == procedure.trimmed())
            oid = routine.oid;
    // Case is ignored only when no exact match exists, so a routine whose quoted name differs in
    // case from another can still be named precisely. An overloaded routine is found only with its
    // arguments, in the form procedureNames() lists.
    if (oid == 0)
        for (const Routine &routine : routines)
            if (routine.listed.compare(procedure.trimmed(), Qt::CaseInsensitive) == 0)
                oid = routine.oid;
    if (oid == 0) {
        m_error = QStringLiteral("Ismeretlen tárolt eljárás: %1").arg(procedure);
        return std::nullopt;
    }

    QList<DbProcParam> params;
    bool hasOutput = false;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // proallargtypes and proargmodes are null when a routine has only input parameters. The
        // types then come from proargtypes, and unnest() pads the missing modes and names with
        // nulls, which are read below as empty strings. The ordinality keeps the declared order.
        const QString sql =
            QStringLiteral(
                "SELECT a.name, a.mode, t.typname, t.typcategory, "
                "pg_catalog.format_type(a.typ, NULL) "
                "FROM pg_catalog.pg_proc p "
                "CROSS JOIN LATERAL unnest(COALESCE(p.proallargtypes, p.proargtypes::oid[]), "
                "  p.proargmodes, p.proargnames) WITH ORDINALITY AS a(typ, mode, name, ord) "
                "JOIN pg_catalog.pg_type t ON t.oid = a.typ "
                "WHERE p.oid = %1 ORDER BY a.ord")
                .arg(oid);
        if (!q.exec(sql)) {
            m_error = DbError::reason(q.lastError());
            return std::nullopt;
        }
        while (q.next()) {
            DbProcParam param;
            param.name = q.value(0).toString();
            const QString mode = q.value(1).toString();
            // No mode means a routine with inputs only, and "v" is a VARIADIC parameter, also an
            // input. The "t" below marks a column of RETURNS TABLE, which reaches the caller as
            // output.
            if (mode.isEmpty() || mode == QLatin1String("i") || mode == QLatin1String("v"))
                param.direction = DbProcParam::Input;
            else if (mode == QLatin1String("o") || mode == QLatin1String("t"))
                param.direction = DbProcParam::Output;
            else if (mode == QLatin1String("b"))
                param.direction = DbProcParam::InputOutput;
            hasOutput = hasOutput || param.direction == DbProcParam::Output ||
                        param.direction == DbProcParam::InputOutput;
            // A routine's signature keeps no length or precision, so there is no type modifier to
            // pass, which -1 stands for.
            param.type =
                DbTypes::fieldFromPostgresType(q.value(2).toString(), q.value(3).toString(), -1)
                    .type;
            param.nativeType = q.value(4).toString();
            params << param;
        }
    }
    {
        QSqlQuery q(m_db);
        // Runs after the parameters are read, because whether a result is listed depends on
        // hasOutput. A failure here gives up the parameters already collected, as a list without
        // its result would mislead the caller.
        const QString sql =
            QStringLiteral(
                "SELECT p.prokind, t.typname, t.typcategory, "
                "pg_catalog.format_type(p.prorettype, NULL) "
                "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_type t ON t.oid = p.prorettype "
                "WHERE p.oid = %1")
                .arg(oid);
        if (!q.exec(sql) || !q.next()) {
            m_error = DbError::reason(q.lastError());
            return std::nullopt;
        }
        // With output parameters the result is made of them, so it is not listed again.
        if (q.value(0).toString() == QLatin1String("f") &&
            q.value(1).toString() != QLatin1String("void") && !hasOutput) {
            DbProcParam result;
            result.name = QStringLiteral("Result");
            result.direction = DbProcParam::Result;
            result.type =
                DbTypes::fieldFromPostgresType(q.value(1).toString(), q.value(2).toString(), -1)
                    .type;
            result.nativeType = q.value(3).toString();
            // The result goes before the parameters: a function taking a integer and returning
            // text gives Result, then a. Procedures and void functions have no such entry.
            params.prepend(result);
        }
    }
    return params;
}

QString DbMetadata::tableComment(const QString &table) const
{
    if (m_dialect == SqlDialect::PostgreSQL) {
        const std::optional<TableRef> ref = resolve(table);
        if (!ref)
            return {};
        QSqlQuery q(m_db);
        // A table without a comment gives null, which becomes an empty string, just as a failed
        // query does; no error text is set here.
        if (q.exec(QStringLiteral("SELECT pg_catalog.obj_description(%1, 'pg_class')")
                       .arg(ref->oid)) &&
            q.next())
            return q.value(0).toString();
        return {};
    }
    if (m_dialect == SqlDialect::Oracle) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT comments FROM user_tab_comments WHERE table_name = ?"));
        // Oracle stores names written without quotes in capitals, so the caller's spelling is
        // raised to match. The view covers only the tables the connected user owns.
        q.addBindValue(table.toUpper());
        if (q.exec() && q.next())
            return q.value(0).toString();
    }
    return {};
}

QList<QPair<QString, QString>> DbMetadata::columnComments(const QString &table) const
{
    QList<QPair<QString, QString>> out;
    if (m_dialect == SqlDialect::PostgreSQL) {
        // The comments come with the column query of fields(), so no second query is needed;
        // columns without a comment are left out.
        for (const DbField &field : fields(table))
            if (!field.comment.isEmpty())
                out.append({field.name, field.comment});
    } else if (m_dialect == SqlDialect::Oracle) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral(
            "SELECT column_name, comments FROM user_col_comments WHERE table_name = ?"));
        q.addBindValue(table.toUpper());
        if (q.exec())
            while (q.next())
                if (!q.value(1).toString().isEmpty())
                    out.append({q.value(0).toString(), q.value(1).toString()});
    }
    return out;
}

namespace {

// The expressions of the CHECK constraints in a CREATE TABLE statement.
QStringList checkExpressions(const QString &createSql)
{
    static const QRegularExpression checkWord(QStringLiteral("\\bCHECK\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QRegularExpressionMatchIterator it = checkWord.globalMatch(createSql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The match already took the opening parenthesis, so the count starts at 1 and the loop
        // stops at the parenthesis that closes it. Quoted text is skipped, so CHECK (a <> ')') is
        // read to its real end.
        int depth = 1;
        qsizetype i = m.capturedEnd();
        QChar quote;
        for (; i < createSql.size() && depth > 0; ++i) {
            const QChar c = createSql.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            }
        }
        // i stands one past the closing parenthesis, hence the - 1. In "CHECK (a > 0)" the match
        // ends at 7 and i at 13, which gives the 5 characters "a > 0".
        out << createSql.mid(m.capturedEnd(), i - m.capturedEnd() - 1);
    }
    return out;
}

bool mentionsColumn(const QString &expression, const QString &column)
{
    // The name must stand as a whole word, bare or in one of SQLite's quotes. Column price is
    // found in "price > 0" but not in "unit_price > 0", where an underscore comes before it. The
    // name is escaped, as it may hold characters with a meaning in a pattern.
    const QRegularExpression word(QStringLiteral("(^|[^A-Za-z0-9_$])[\"`\\[]?") +
                                      QRegularExpression::escape(column) +
                                      QStringLiteral("[\"`\\]]?($|[^A-Za-z0-9_$])"),
                                  QRegularExpression::CaseInsensitiveOption);
    return word.match(expression).hasMatch();
}

// SQLite's affinity of a declared type, by its own rules.
QString sqliteAffinity(const QString &declared)
{
    // The order of the tests is part of the rule: "FLOATING POINT" is INTEGER, because POINT
    // contains INT and that test comes first. A type that fits none, such as DECIMAL(10,2), ends
    // up NUMERIC.
    const QString upper = declared.toUpper();
    if (upper.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("CLOB")) ||
        upper.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (upper.isEmpty() || upper.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (upper.contains(QLatin1String("REAL")) || upper.contains(QLatin1String("FLOA")) ||
        upper.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

} // namespace

std::optional<DbTableTypeInfo> DbMetadata::tableTypeInfo(const QString &table) const
{
    const std::optional<TableRef> ref = resolve(table);
    if (!ref)
        return std::nullopt;
    DbTableTypeInfo info;
    if (m_dialect == SqlDialect::SQLite) {
        sqlite3 *handle = DbHandles::sqlite(m_db);
        const QString schema = SqlText::quoteIdentifier(ref->schema, SqlDialect::SQLite);
        const SqliteEntry entry = sqliteEntry(*ref);
        const QString &type = entry.type;
        const QString &createSql = entry.sql;
        // SQLite has no object number, so the root page of the table serves as one. It can change
        // when the file is rebuilt, for instance by VACUUM, and is 0 for views and virtual tables.
        info.id = entry.rootPage;
        static const QRegularExpression withoutRowid(QStringLiteral("\\bWITHOUT\\s+ROWID\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        // The type is empty for the schema table, which has no entry of its own and is treated as
        // a table.
        const bool isTable = type == QLatin1String("table") || type.isEmpty();
        const bool isVirtual =
            createSql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
        info.name = !isTable    ? type.toUpper()
                    : isVirtual ? QStringLiteral("VIRTUAL TABLE")
                    : withoutRowid.match(createSql).hasMatch()
                        ? QStringLiteral("TABLE WITHOUT ROWID")
                        : QStringLiteral("TABLE");
        info.text = QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
        auto pragma = [this, &schema](const char *name) {
            QSqlQuery q(m_db);
            return q.exec(QStringLiteral("PRAGMA %1.%2").arg(schema, QLatin1String(name))) &&
                           q.next()
                       ? q.value(0)
                       : QVariant();
        };
        info.format = QStringLiteral("SQLite 3 formátum, %1 bájtos lapok, %2 napló")
                          .arg(pragma("page_size").toInt())
                          .arg(pragma("journal_mode").toString().toUpper());
        const QByteArray schemaName = ref->schema.toUtf8();
        // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown schema; only a
        // clear 1 counts as read-only.
        const bool readOnly = handle && sqlite3_db_readonly(handle, schemaName.constData()) == 1;
        info.readWrite = isTable && !readOnly;
        info.canCreate = !readOnly;
        info.canRestructure = isTable && !isVirtual && !readOnly;
        info.validityChecks = isTable && !isVirtual;
        info.canProtect = false;
        // Foreign keys are enforced by a setting of the connection and not of the file, so the
        // same table can give different answers on two connections.
        info.referentialIntegrity = isTable && !isVirtual && pragma("foreign_keys").toInt() == 1;
        info.primaryKeys = isTable && !isVirtual;
        info.secondaryIndexes = isTable && !isVirtual;
        info.physicalTypes = 5; // NULL, INTEGER, REAL, TEXT, BLOB
        // A limit of -1 changes nothing and only returns the present one.
        info.maxRecordSize = handle ? sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1) : 0;
        info.maxFields = handle ? sqlite3_limit(handle, SQLITE_LIMIT_COLUMN, -1) : 0;
        info.maxFieldNameLength = 0;
        info.level = sqlite3_libversion_number();
        return info;
    }
    if (m_dialect == SqlDialect::PostgreSQL) {
        // One query gathers the facts about the table and the server settings, so they come from
        // the same moment and cost one round trip. has_table_privilege() is true when the user
        // holds at least one of the listed rights. Membership in the owner's role stands for the
        // right to alter the table.
        QSqlQuery q(m_db);
        if (!q.exec(
                QStringLiteral("SELECT c.relkind, COALESCE(am.amname, ''), "
                               "pg_catalog.has_table_privilege(c.oid, 'INSERT, UPDATE, DELETE'), "
                               "pg_catalog.has_schema_privilege(c.relnamespace, 'CREATE'), "
                               "pg_catalog.pg_has_role(c.relowner, 'USAGE'), "
                               "pg_catalog.current_setting('server_version'), "
                               "pg_catalog.current_setting('server_version_num')::integer, "
                               "pg_catalog.current_setting('block_size')::integer, "
                               "pg_catalog.current_setting('max_identifier_length')::integer, "
                               "pg_catalog.current_setting('transaction_read_only') = 'on', "
                               "(SELECT count(*) FROM pg_catalog.pg_type t WHERE t.typtype = 'b' "
                               "AND t.typcategory <> 'A' AND t.typisdefined) "
                               "FROM pg_catalog.pg_class c "
                               "LEFT JOIN pg_catalog.pg_am am ON am.oid = c.relam WHERE c.oid = %1")
                    .arg(ref->oid)) ||
            !q.next()) {
            m_error = DbError::reason(q.lastError());
            return std::nullopt;
        }
        const QString kind = q.value(0).toString();
        const bool table = kind == QLatin1String("r") || kind == QLatin1String("p");
        info.id = ref->oid;
        info.name = kind == QLatin1String("r")   ? QStringLiteral("TABLE")
                    : kind == QLatin1String("p") ? QStringLiteral("PARTITIONED TABLE")
                    : kind == QLatin1String("v") ? QStringLiteral("VIEW")
                    : kind == QLatin1String("m") ? QStringLiteral("MATERIALIZED VIEW")
                    : kind == QLatin1String("f") ? QStringLiteral("FOREIGN TABLE")
                                                 : kind.toUpper();
        info.text = QStringLiteral("PostgreSQL ") + q.value(5).toString();
        // A view has no access method, so its format is the lower-case kind, "view"; an ordinary
        // table usually gives "heap".
        info.format = q.value(1).toString().isEmpty() ? info.name.toLower() : q.value(1).toString();
        // This is the state of the current transaction, so a user with every right still gets a
        // read-only answer inside a read-only transaction.
        const bool readOnly = q.value(9).toBool();
        info.readWrite = (table || kind == QLatin1String("f")) && q.value(2).toBool() && !readOnly;
        info.canCreate = q.value(3).toBool() && !readOnly;
        info.canRestructure = q.value(4).toBool() && !readOnly;
        info.validityChecks = table || kind == QLatin1String("f");
        info.canProtect = true;
        info.referentialIntegrity = table;
        info.primaryKeys = table;
        info.secondaryIndexes = table || kind == QLatin1String("m");
        info.physicalTypes = q.value(10).toInt();
        // The page size serves as the record size, since a row has to fit in one page once its
        // long values are moved out.
        info.maxRecordSize = q.value(7).toLongLong();
        info.maxFields = 1600; // the server's limit of columns in a table
        info.maxFieldNameLength = q.value(8).toInt();
        info.level = q.value(6).toInt();
        return info;
    }
    // Other servers: what Qt SQL tells.
    info.name = m_db.tables(QSql::Views).contains(ref->name) ? QStringLiteral("VIEW")
                                                             : QStringLiteral("TABLE");
    info.text = m_db.driverName();
    // Qt SQL tells no rights, so these flags rest only on the kind: they are set for a table and
    // unset for a view.
    info.readWrite = info.name == QLatin1String("TABLE");
    info.primaryKeys = info.readWrite;
    info.secondaryIndexes = info.readWrite;
    return info;
}

QList<DbPhysicalField> DbMetadata::physicalFields(const QString &table) const
{
    QList<DbPhysicalField> out;
    const std::optional<TableRef> ref = resolve(table);
    if (!ref)
        return out;
    if (m_dialect == SqlDialect::SQLite) {
        const SqliteEntry entry = sqliteEntry(*ref);
        const QString &type = entry.type;
        const QString &createSql = entry.sql;
        // Parsed once for the whole table; each column below then searches the same expressions
        // for its name.
        const QStringList checks = checkExpressions(createSql);
        sqlite3 *handle = DbHandles::sqlite(m_db);
        const QByteArray schemaName = ref->schema.toUtf8();
        const bool readOnly = type != QLatin1String("table") ||
                              (handle && sqlite3_db_readonly(handle, schemaName.constData()) == 1);
        // Splits a declared type into its name and up to two numbers: "DECIMAL(10, 2)" gives
        // DECIMAL, 10 and 2, and "VARCHAR(20)" gives VARCHAR, 20 and 0. A type with anything else
        // in its parentheses does not match and is kept whole, with both numbers 0.
        static const QRegularExpression declaration(QStringLiteral(
            "^\\s*([^(]*?)\\s*(?:\\(\\s*([+-]?\\d+)\\s*(?:,\\s*([+-]?\\d+)\\s*)?\\))?"
            "\\s*$"));
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, hidden "
                                 "FROM pragma_table_xinfo(?, ?) ORDER BY cid"));
        q.addBindValue(ref->name);
        q.addBindValue(ref->schema);
        if (!q.exec()) {
            m_error = DbError::reason(q.lastError());
            return out;
        }
        while (q.next()) {
            const int hidden = q.value(5).toInt();
            if (hidden == 1) // hidden column of a virtual table
                continue;
            DbPhysicalField field;
            // SQLite counts columns from 0 and this list from 1. A skipped hidden column keeps its
            // number, so the numbers of a virtual table can have gaps.
            field.number = q.value(0).toInt() + 1;
            field.name = q.value(1).toString();
            const QString declared = q.value(2).toString();
            const QRegularExpressionMatch m = declaration.match(declared);
            field.typeName = (m.hasMatch() ? m.captured(1) : declared).simplified().toUpper();
            field.subtypeName = sqliteAffinity(declared);
            field.units1 = m.hasMatch() ? m.captured(2).toInt() : 0;
            field.units2 = m.hasMatch() ? m.captured(3).toInt() : 0;
            // Integers and reals take at most 8 bytes; -1 marks the kinds without a fixed length.
            field.length = field.subtypeName == QLatin1String("INTEGER") ||
                                   field.subtypeName == QLatin1String("REAL")
                               ? 8
                               : -1;
            field.calculated = hidden == 2 || hidden == 3;
            // NOT NULL or a default already counts as a check; otherwise a CHECK constraint has to
            // mention the column.
            bool checked = q.value(3).toInt() != 0 || !q.value(4).isNull();
            for (const QString &check : checks)
                checked = checked || mentionsColumn(check, field.name);
            field.validity = checked ? DbPhysicalField::Checked : DbPhysicalField::NoChecks;
            // The engine computes generated columns, so they are read-only even in a writable
            // table.
            field.rights = readOnly || field.calculated ? DbPhysicalField::ReadOnly
                                                        : DbPhysicalField::ReadWrite;
            out << field;
        }
        if (out.isEmpty())
            m_error = QStringLiteral("A(z) %1 táblának nem találhatók az oszlopai").arg(ref->name);
        return out;
    }
    if (m_dialect == SqlDialect::PostgreSQL) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // The subtype is the base type of a domain or the element type of an array: integer[] has
        // the type name _int4 and the subtype int4. Variable length is required for elements,
        // because a few fixed-size types such as point have an element type too.
        if (!q.exec(QStringLiteral(
                        "SELECT a.attnum, a.attname, t.typname, "
                        "CASE WHEN t.typtype = 'd' THEN bt.typname ELSE COALESCE(et.typname, '') "
                        "END, "
                        "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END, "
                        "COALESCE(bt.typname, t.typname), t.typlen, "
                        "a.attnotnull OR a.atthasdef OR EXISTS (SELECT 1 FROM "
                        "pg_catalog.pg_constraint k WHERE k.conrelid = a.attrelid AND k.contype = "
                        "'c' AND a.attnum = ANY (k.conkey)), "
                        "pg_catalog.has_column_privilege(a.attrelid, a.attnum, 'UPDATE'), "
                        "pg_catalog.has_column_privilege(a.attrelid, a.attnum, 'SELECT'), "
                        "a.attgenerated <> '' "
                        "FROM pg_catalog.pg_attribute a "
                        "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                        "LEFT JOIN pg_catalog.pg_type bt ON bt.oid = t.typbasetype "
                        "LEFT JOIN pg_catalog.pg_type et ON et.oid = t.typelem AND t.typlen = -1 "
                        "WHERE a.attrelid = %1 AND a.attnum > 0 AND NOT a.attisdropped "
                        "ORDER BY a.attnum")
                        .arg(ref->oid))) {
            m_error = DbError::reason(q.lastError());
            return out;
        }
        int number = 0;
        while (q.next()) {
            DbPhysicalField field;
            // Numbers run without gaps, unlike attnum, where dropped columns leave holes: columns
            // 1 and 3 are numbered 1 and 2 here.
            field.number = ++number;
            field.name = q.value(1).toString();
            field.typeName = q.value(2).toString();
            field.subtypeName = q.value(3).toString();
            const int typmod = q.value(4).toInt();
            const QString base = q.value(5).toString();
            // PostgreSQL packs precision and scale into one number and adds 4. numeric(10,2) has
            // the modifier 655366; less 4 that is 655362, whose upper 16 bits are 10 and lower 16
            // bits 2. Without a declared precision the modifier is -1 and the units keep their
            // initial values.
            if (base == QLatin1String("numeric") && typmod >= 4) {
                field.units1 = ((typmod - 4) >> 16) & 0xffff;
                field.units2 = (typmod - 4) & 0xffff;
            } else if ((base == QLatin1String("varchar") || base == QLatin1String("bpchar")) &&
                       typmod >= 4) {
                // The stored length includes the same 4, so varchar(20) has the modifier 24.
                field.units1 = typmod - 4;
            } else if (typmod >= 0) {
                // Fractional digits of times, lengths of bit strings.
                field.units1 = typmod;
            }
            const int typlen = q.value(6).toInt();
            // Types of variable length have a negative typlen, all of them shown as -1; an int4
            // gives 4.
            field.length = typlen > 0 ? typlen : -1;
            field.validity =
                q.value(7).toBool() ? DbPhysicalField::Checked : DbPhysicalField::NoChecks;
            field.calculated = q.value(10).toBool();
            // The right to update decides first, then the right to select. A generated column the
            // user could update otherwise falls through to the second test.
            field.rights = q.value(8).toBool() && !field.calculated ? DbPhysicalField::ReadWrite
                           : q.value(9).toBool()                    ? DbPhysicalField::ReadOnly
                                                                    : DbPhysicalField::NoRights;
            out << field;
        }
        return out;
    }
    int number = 0;
    for (const DbField &column : fields(table)) {
        DbPhysicalField field;
        field.number = ++number;
        field.name = column.name;
        field.typeName = column.nativeType;
        // A column with a precision puts it first and its size second: precision 10 and size 2
        // give 10 and 2. Without a precision the size stands alone, so a size of 20 gives 20 and
        // 0.
        field.units1 = column.precision > 0 ? column.precision : column.size;
        field.units2 = column.precision > 0 ? column.size : 0;
        field.length = column.dataSize > 0 ? column.dataSize : -1;
        // Only a required column is known to be checked. Qt SQL does not tell about CHECK
        // constraints, so the rest are unknown rather than unchecked.
        field.validity =
            column.required ? DbPhysicalField::Checked : DbPhysicalField::ChecksUnknown;
        out << field;
    }
    return out;
}
