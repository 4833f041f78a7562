/*
 * Reads a PostgreSQL query through COPY and hands its rows out one by one as typed cells.
 * openPostgres() returns a source only after start() has described the statement on a connection
 * beside the session's and begun the COPY there. Each next() takes one line from the stream,
 * parse() cuts it into fields and read() types them by the column OIDs found at the start. Field
 * text lies in the line buffer or in per-column storage, both reused by the following next(), so a
 * row holds only until then. finish() ends the stream and the transaction before the connection
 * goes back.
 */
#include "dbfastcells.h"

#include "dbdatabase.h"
#include "dbhandles.h"
#include "dbpg.h"
#include "dbpgtext.h"
#include "hexdigit.h"

#include <QPointer>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The rows of COPY (query) TO STDOUT in the text format, read as the server
// streams them: a row is one line of tab-separated fields, \N for NULL,
// backslash escapes inside.
class PgCopyCells : public DbCellSource
{
public:
    // A caller may stop in the middle of the rows: finish() then cancels what is still coming.
    ~PgCopyCells() override { finish(); }

    // False leaves the object half set up; its destructor undoes whatever was reached, be it a
    // connection, a transaction or a COPY.
    bool start(const QSqlDatabase &db, const QString &statement)
    {
        PGconn *session = DbHandles::postgres(db);
        // Settled first, since a command still running would show as an active transaction state
        // and be turned away below.
        DbPg::settle(session);
        // Rows of the session's own open transaction are read where a read
        // connection would not see them: DbCursor does that.
        if (PQtransactionStatus(session) != PQTRANS_IDLE)
            return false;
        QString refusal;
        m_pool = DbDatabase::fromConnection(db);
        m_conn =
            m_pool ? m_pool->takeReadConnection(&refusal) : DbPg::connectLike(session, &refusal);
        if (!m_conn)
            return false;
        PGconn *conn = m_conn.get();
        // READ ONLY makes the server refuse a statement that writes.
        const DbPg::Result begin =
            DbPg::exec(conn, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        if (!DbPg::succeeded(begin.get()))
            return false;
        // Set once BEGIN has succeeded, so finish() knows there may be something to roll back.
        m_inTransaction = true;
        // The columns and their types, from the statement described alone.
        const QByteArray text = statement.toUtf8();
        // Preparing parses the statement without running it. This step is needed because a COPY
        // result does not carry the types of its columns.
        const DbPg::Result prepared(PQprepare(conn, "", text.constData(), 0, nullptr));
        if (!DbPg::succeeded(prepared.get()))
            return false;
        const DbPg::Result described(PQdescribePrepared(conn, ""));
        if (!DbPg::succeeded(described.get()))
            return false;
        // Must come before the COPY starts: looking up types that are not built in sends queries
        // on this connection, which a running COPY occupies.
        m_fields = DbPg::fields(conn, described.get());
        m_width = PQnfields(described.get());
        for (int c = 0; c < m_width; ++c)
            m_types.push_back(PQftype(described.get(), c));
        m_row.resize(size_t(m_width));
        m_scratch.resize(size_t(m_width));
        // A line break before the closing parenthesis: the statement may end
        // in a comment.
        const QByteArray copy = "COPY (" + text + "\n) TO STDOUT";
        // PQexec returns as soon as the COPY has begun and leaves its rows to be fetched, while
        // DbPg::exec would end it at once.
        const DbPg::Result started(PQexec(conn, copy.constData()));
        if (PQresultStatus(started.get()) != PGRES_COPY_OUT)
            return false;
        m_copying = true;
        return true;
    }

    QList<DbField> fields() const override { return m_fields; }
    const DbCell *row() const override { return m_row.data(); }
    // Stays empty after an ordinary end of the rows, which is how a caller tells it from a failure
    // when next() returns false.
    QString errorString() const override { return m_error; }

    bool next() override
    {
        if (!m_copying)
            return false;
        // The previous line is freed only now, because fields without escapes were given to the
        // cells as ranges of it.
        freeLine();
        // With 0 as its last argument the call waits for a complete row; -1 means the end and -2
        // an error.
        const int length = PQgetCopyData(m_conn.get(), &m_line, 0);
        if (length < 0) {
            m_line = nullptr;
            m_copying = false;
            // -1: the end; the command's own result tells whether it went well.
            PGresult *last = nullptr;
            // Results are taken until there are none, or the connection would not accept another
            // command; the last one is kept for the verdict.
            while (PGresult *result = PQgetResult(m_conn.get())) {
                PQclear(last);
                last = result;
            }
            const DbPg::Result result(last);
            if (length == -2 || !DbPg::succeeded(result.get()))
                m_error = DbPg::errorText(m_conn.get(), result.get());
            return false;
        }
        if (!parse(m_line, length)) {
            m_error = QStringLiteral("A kiszolgáló hibás sort küldött");
            // The lines after a malformed one are not read: the COPY is cancelled, and later calls
            // of next() return false.
            finish();
            return false;
        }
        return true;
    }

private:
    void freeLine()
    {
        if (m_line)
            PQfreemem(m_line);
        m_line = nullptr;
    }

    // Splits the line into fields, each unescaped where it holds a backslash.
    bool parse(char *line, int length)
    {
        const char *p = line;
        const char *end = line + length;
        if (end > p && end[-1] == '\n')
            --end;
        for (int c = 0; c < m_width; ++c) {
            // A raw tab is always a separator, since a tab inside a value is sent as an escape.
            const char *stop = static_cast<const char *>(std::memchr(p, '\t', size_t(end - p)));
            if (!stop)
                stop = end;
            // The last field must end the line and the others must end at a tab. With three
            // columns, two fields fail at the second one and four fail at the third.
            if (c == m_width - 1 ? stop != end : stop == end)
                return false;
            DbCell &cell = m_row[size_t(c)];
            // Tested before unescaping: a text value of backslash and N arrives with its backslash
            // doubled, three characters long, and is not taken for NULL.
            if (stop - p == 2 && p[0] == '\\' && p[1] == 'N') {
                cell.kind = DbCell::Kind::Null;
            } else if (std::memchr(p, '\\', size_t(stop - p))) {
                std::string &text = m_scratch[size_t(c)];
                unescape(p, stop, text);
                read(cell, c, text.data(), int(text.size()));
            } else {
                read(cell, c, p, int(stop - p));
            }
            p = stop + 1;
        }
        return true;
    }

    static void unescape(const char *p, const char *end, std::string &out)
    {
        out.clear();
        while (p < end) {
            // A backslash that ends the field has nothing to escape and is kept as it is.
            if (*p != '\\' || p + 1 == end) {
                out += *p++;
                continue;
            }
            const char c = p[1];
            p += 2;
            switch (c) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    // Up to three octal digits in all: \101 goes 1, then 8, then 65, the letter A.
                    for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                        value = value * 8 + (*p++ - '0');
                    out += char(value);
                } else if (c == 'x' && p < end && HexDigit(*p) >= 0) {
                    int value = HexDigit(*p++);
                    if (p < end && HexDigit(*p) >= 0)
                        value = value * 16 + HexDigit(*p++);
                    out += char(value);
                } else {
                    // Covers the doubled backslash. A bytea sent as \\x4142 becomes \x4142, its x
                    // being an ordinary character by then, and that is the form readBytes() looks
                    // for.
                    out += c;
                }
            }
        }
    }

    // One value's text as DbPg::value reads it.
    void read(DbCell &cell, int column, const char *p, int len)
    {
        // A date or time its parser does not accept, such as "infinity", leaves the switch and is
        // kept as text.
        switch (m_types[size_t(column)]) {
        case DbPgOid::BoolOid:
            cell.kind = DbCell::Kind::Bool;
            cell.truth = len > 0 && p[0] == 't';
            return;
        case DbPgOid::Int2Oid:
        case DbPgOid::Int4Oid:
        case DbPgOid::Int8Oid:
        case DbPgOid::OidOid:
            cell.kind = DbCell::Kind::Int;
            // from_chars leaves its target untouched on failure, so the cell must not keep the
            // previous row's number.
            cell.integer = 0;
            std::from_chars(p, p + len, cell.integer);
            return;
        case DbPgOid::Float4Oid:
        case DbPgOid::Float8Oid:
            cell.kind = DbCell::Kind::Double;
            cell.real = floatValue(p, len);
            return;
        case DbPgOid::ByteaOid:
            readBytes(cell, column, p, len);
            return;
        case DbPgOid::DateOid: {
            const QDate date = DbPgText::parseDate(p, len);
            // parseDate() looks at the first ten characters only; the length test keeps
            // "0044-03-15 BC" from passing as a date without its era.
            if (date.isValid() && len == 10) {
                cell.kind = DbCell::Kind::Date;
                date.getDate(&cell.year, &cell.month, &cell.day);
                return;
            }
            break;
        }
        case DbPgOid::TimeOid:
        case DbPgOid::TimetzOid: {
            int used = 0;
            const QTime time = DbPgText::parseTime(p, len, &used);
            if (time.isValid()) {
                cell.kind = DbCell::Kind::Time;
                // Digits beyond the milliseconds are dropped: 12:34:56.789123 gives 45296789.
                cell.msecs = time.msecsSinceStartOfDay();
                return;
            }
            break;
        }
        case DbPgOid::TimestampOid:
        case DbPgOid::TimestamptzOid: {
            const QDate date = DbPgText::parseDate(p, len);
            int used = 0;
            // The date takes ten characters and a separator one. In "2024-01-05 12:30:00+02" the
            // time starts at 11 and uses 8, which leaves "+02" for the offset; the cell gets
            // 45000000 ms, the offset being checked but not applied.
            const QTime time = len > 11 ? DbPgText::parseTime(p + 11, len - 11, &used) : QTime();
            // A moment with its zone keeps the wall-clock time of that zone.
            const bool zoneRead = m_types[size_t(column)] == DbPgOid::TimestampOid ||
                                  DbPgText::parseOffset(p + 11 + used, len - 11 - used) != INT_MIN;
            if (date.isValid() && time.isValid() && zoneRead) {
                cell.kind = DbCell::Kind::DateTime;
                date.getDate(&cell.year, &cell.month, &cell.day);
                cell.msecs = time.msecsSinceStartOfDay();
                return;
            }
            break;
        }
        default:
            break;
        }
        cell.kind = DbCell::Kind::Text;
        cell.text = std::string_view(p, size_t(len));
    }

    static double floatValue(const char *p, int len)
    {
        const std::string_view text(p, size_t(len));
        if (text == "NaN")
            return std::nan("");
        if (text == "Infinity")
            return HUGE_VAL;
        if (text == "-Infinity")
            return -HUGE_VAL;
        double value = 0;
        // from_chars does not depend on the locale, so the decimal point is read the same
        // everywhere.
        std::from_chars(p, p + len, value);
        return value;
    }

    // bytea in its hex output ("\x4142"), or the old escape form.
    void readBytes(DbCell &cell, int column, const char *p, int len)
    {
        // Decoded into a buffer apart, because p may point into this column's scratch string,
        // which would be overwritten while still being read. The swap at the end also hands the
        // old string's room on for reuse.
        std::string &bytes = m_bytes;
        bytes.clear();
        if (len >= 2 && p[0] == '\\' && p[1] == 'x') {
            bytes.reserve(size_t(len / 2));
            // Two digits make a byte: \x4142 gives 4 * 16 + 1 = 65 and 66, "AB".
            for (int i = 2; i + 1 < len; i += 2)
                bytes += char(HexDigit(p[i]) * 16 + HexDigit(p[i + 1]));
        } else {
            // PQunescapeBytea expects a terminating NUL, which a field inside the line does not
            // have.
            const std::string text(p, size_t(len));
            size_t size = 0;
            unsigned char *raw =
                PQunescapeBytea(reinterpret_cast<const unsigned char *>(text.c_str()), &size);
            if (raw) {
                bytes.assign(reinterpret_cast<const char *>(raw), size);
                PQfreemem(raw);
            }
        }
        // The column's own room: the row may hold several byte values.
        m_scratch[size_t(column)].swap(bytes);
        cell.kind = DbCell::Kind::Bytes;
        cell.text = m_scratch[size_t(column)];
    }

    // Stops a COPY still running (cancelled on the server, the rest dropped)
    // and gives the read connection back.
    void finish()
    {
        freeLine();
        // Nothing is left to do when no connection was obtained or an earlier call already let it
        // go.
        if (!m_conn)
            return;
        PGconn *conn = m_conn.get();
        if (m_copying) {
            // Without the cancel, the loop below would have to receive the whole remaining result.
            if (PGcancel *cancel = PQgetCancel(conn)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
            char *buffer = nullptr;
            // Rows sent before the cancel took effect are still on their way and must be read off
            // first.
            while (PQgetCopyData(conn, &buffer, 0) > 0)
                PQfreemem(buffer);
            m_copying = false;
        }
        DbPg::settle(conn);
        while (PGresult *result = PQgetResult(conn))
            PQclear(result);
        // Also reached when start() failed after BEGIN, or when the cancel left the transaction in
        // error; the pool should get the connection back idle.
        if (m_inTransaction && PQstatus(conn) == CONNECTION_OK &&
            PQtransactionStatus(conn) != PQTRANS_IDLE)
            DbPg::exec(conn, QStringLiteral("ROLLBACK"));
        m_inTransaction = false;
        if (m_pool && PQstatus(conn) == CONNECTION_OK)
            m_pool->giveBackReadConnection(std::move(m_conn));
        // Closes a connection that was not handed over: one that broke, or one opened without a
        // pool.
        m_conn.reset();
    }

    DbPg::Connection m_conn;
    // Turns null if the database object is destroyed while rows are being read; the connection is
    // then closed instead of returned.
    QPointer<DbDatabase> m_pool;
    bool m_inTransaction = false;
    bool m_copying = false;
    char *m_line = nullptr;
    int m_width = 0;
    std::vector<Oid> m_types;
    QList<DbField> m_fields;
    std::vector<DbCell> m_row;
    // One string per column, so that unescaping one field leaves the others of the row intact.
    std::vector<std::string> m_scratch;
    std::string m_bytes;
    QString m_error;
};

} // namespace

namespace DbFastCells {

// nullptr means only that the rows cannot be had this way; no reason is passed on.
std::unique_ptr<DbCellSource> openPostgres(const QSqlDatabase &db, const QString &statement)
{
    if (!DbHandles::postgres(db))
        return nullptr;
    auto cells = std::make_unique<PgCopyCells>();
    if (!cells->start(db, statement))
        return nullptr;
    return cells;
}

} // namespace DbFastCells
