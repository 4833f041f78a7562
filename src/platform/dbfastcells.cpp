/*
 * Opens a plain query for fast reading of its rows as cells. open() turns away what is not a
 * single cursor query, picks the way by the client library handle behind the connection, and tells
 * DbDatabase of the statement once a source exists. On SQLite, openSqlite() prepares the statement
 * on the connection's own handle and passes it to SqliteCells, which steps onto the first row in
 * start() to learn the column types and then refills one row buffer on each next().
 */
#include "dbfastcells.h"

#include "dbdatabase.h"
#include "dbhandles.h"
#include "sqltext.h"

#include <QSqlField>

namespace {

// A statement on SQLite's own handle: the values go from the library's row
// buffer straight into cells.
class SqliteCells : public DbCellSource
{
public:
    SqliteCells(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement)
    {
        m_width = sqlite3_column_count(statement);
        m_row.resize(size_t(m_width));
    }
    // The object owns the statement from construction on, so a source dropped after a failed
    // start() finalizes it too.
    ~SqliteCells() override { sqlite3_finalize(m_statement); }

    // Steps onto the first row, which tells the types of columns without a
    // declared one, as Qt's driver reads them.
    bool start()
    {
        m_state = sqlite3_step(m_statement);
        if (m_state != SQLITE_ROW && m_state != SQLITE_DONE)
            return false;
        for (int i = 0; i < m_width; ++i) {
            const QString name =
                QString::fromUtf8(sqlite3_column_name(m_statement, i)).remove(QLatin1Char('"'));
            const char *declared = sqlite3_column_decltype(m_statement, i);
            DbField field;
            if (declared && *declared) {
                field = DbTypes::fieldFromSqliteType(QString::fromUtf8(declared));
            } else {
                QMetaType type;
                // Without a first row there is no value to ask for a type, so the column counts as
                // NULL and its type stays invalid.
                switch (m_state == SQLITE_ROW ? sqlite3_column_type(m_statement, i) : SQLITE_NULL) {
                case SQLITE_INTEGER:
                    type = QMetaType::fromType<int>();
                    break;
                case SQLITE_FLOAT:
                    type = QMetaType::fromType<double>();
                    break;
                case SQLITE_BLOB:
                    type = QMetaType::fromType<QByteArray>();
                    break;
                case SQLITE_TEXT:
                    type = QMetaType::fromType<QString>();
                    break;
                default:
                    break;
                }
                field = DbTypes::fieldFromSqlField(QSqlField(name, type));
            }
            field.name = name;
            m_fields << field;
        }
        // The row start() stepped onto has not been handed out yet; next() must deliver it before
        // stepping again, or the first row would be lost.
        m_pending = m_state == SQLITE_ROW;
        return true;
    }

    QList<DbField> fields() const override { return m_fields; }
    const DbCell *row() const override { return m_row.data(); }
    QString errorString() const override { return m_error; }

    bool next() override
    {
        if (m_pending) {
            m_pending = false;
        } else {
            // After the end or an error the statement is not stepped again, since SQLite would run
            // it from the start.
            if (m_state != SQLITE_ROW)
                return false;
            m_state = sqlite3_step(m_statement);
            if (m_state != SQLITE_ROW) {
                if (m_state != SQLITE_DONE)
                    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
                return false;
            }
        }
        for (int i = 0; i < m_width; ++i) {
            DbCell &cell = m_row[size_t(i)];
            switch (sqlite3_column_type(m_statement, i)) {
            case SQLITE_INTEGER:
                cell.kind = DbCell::Kind::Int;
                cell.integer = sqlite3_column_int64(m_statement, i);
                break;
            case SQLITE_FLOAT:
                cell.kind = DbCell::Kind::Double;
                cell.real = sqlite3_column_double(m_statement, i);
                break;
            case SQLITE_TEXT: {
                // The text is fetched before its byte count, so that the count is that of the
                // UTF-8 form. The cell only points into SQLite's buffer and is valid until the
                // next step.
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i));
                cell.kind = DbCell::Kind::Text;
                cell.text = std::string_view(text ? text : "",
                                             size_t(sqlite3_column_bytes(m_statement, i)));
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, i));
                cell.kind = DbCell::Kind::Bytes;
                // SQLite gives a null pointer for a blob of length zero; the cell then views an
                // empty string.
                cell.text = std::string_view(bytes ? bytes : "",
                                             size_t(sqlite3_column_bytes(m_statement, i)));
                break;
            }
            default:
                cell.kind = DbCell::Kind::Null;
                break;
            }
        }
        return true;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    int m_width = 0;
    int m_state = SQLITE_DONE;
    bool m_pending = false;
    QList<DbField> m_fields;
    std::vector<DbCell> m_row;
    QString m_error;
};

QString statementText(const QString &sql)
{
    QString text = sql.trimmed();
    // Strips repeated semicolons and the blanks between them: "SELECT 1; ;" becomes "SELECT 1".
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

namespace DbFastCells {

std::unique_ptr<DbCellSource> open(const QSqlDatabase &db, const QString &sql)
{
    if (!db.isOpen() || !SqlText::isCursorQuery(sql))
        return nullptr;
    const QString statement = statementText(sql);
    const SqlDialect dialect = SqlText::dialectForDriver(db.driverName());
    if (SqlText::statementCount(statement, dialect) != 1)
        return nullptr;
    std::unique_ptr<DbCellSource> out;
    if (DbHandles::sqlite(db))
        out = openSqlite(db, statement);
    else if (dialect == SqlDialect::PostgreSQL && DbHandles::postgres(db))
        out = openPostgres(db, statement);
    // Reported only when a source was opened; a query that gets nullptr here leaves no trace of
    // this attempt.
    if (out)
        DbDatabase::statementRan(db, statement, true);
    return out;
}

std::unique_ptr<DbCellSource> openSqlite(const QSqlDatabase &db, const QString &statement)
{
    sqlite3 *handle = DbHandles::sqlite(db);
    if (!handle)
        return nullptr;
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    // SQLite reports success with a null statement for text that holds only blanks or comments,
    // hence the second test.
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &prepared, &tail) !=
            SQLITE_OK ||
        !prepared)
        return nullptr;
    // One statement that changes nothing, and nothing after it.
    const bool single = !tail || QByteArray(tail).trimmed().isEmpty();
    // The tail is what follows the first statement. Even a comment after a semicolon, as in
    // "SELECT 1; -- x", counts as more text and is refused. No SqliteCells owns the statement yet,
    // so it is finalized by hand.
    if (!single || !sqlite3_stmt_readonly(prepared)) {
        sqlite3_finalize(prepared);
        return nullptr;
    }
    auto cells = std::make_unique<SqliteCells>(handle, prepared);
    if (!cells->start())
        return nullptr;
    return cells;
}

} // namespace DbFastCells
