/*
 * Copies rows that arrive as cells into the destination through the native SQLite or PostgreSQL
 * handle, batch by batch inside one transaction. Each row goes both into a kept batch and to a
 * writer; the writer is prepared once, then gets begin, its rows and end for each batch. A batch
 * sits behind a savepoint: when it succeeds the savepoint is released, otherwise it is rolled back
 * and the kept rows are inserted one by one. finishRun closes the transaction, and must come after
 * the writer has let go of the connection.
 */
#include "tablesync.h"

#include "platform/dbcell.h"
#include "platform/dbdatabase.h"
#include "platform/dbhandles.h"
#include "platform/dbpg.h"

#include <QElapsedTimer>

#include <charconv>
#include <cmath>

namespace {

// The rows of one batch, kept until it is written: a failed batch goes again
// row by row. Texts and bytes are copied into one buffer of the batch, so a
// row costs no allocation of its own.
class CellBatch
{
public:
    explicit CellBatch(int width) : m_width(size_t(width)) {}

    // Takes a copy of one row of m_width cells. Every cell gets an offset in m_at, also those
    // without text, so one index r * m_width + c serves both m_cells and m_at.
    void add(const DbCell *row)
    {
        for (size_t c = 0; c < m_width; ++c) {
            DbCell cell = row[c];
            m_at.push_back(m_bytes.size());
            if (cell.kind == DbCell::Kind::Text || cell.kind == DbCell::Kind::Bytes ||
                cell.kind == DbCell::Kind::Other) {
                m_bytes.append(cell.text);
                // The view is dropped because it points into the caller's memory; row() rebuilds
                // it from the offset, since m_bytes may move while it grows.
                cell.text = {};
            }
            m_cells.push_back(cell);
        }
    }
    // A width of zero gives no rows instead of a division by zero.
    size_t rows() const { return m_width ? m_cells.size() / m_width : 0; }
    bool isEmpty() const { return m_cells.empty(); }
    void clear()
    {
        m_cells.clear();
        m_at.clear();
        m_bytes.clear();
    }
    // Row r's cells, their texts pointing into the batch again.
    const DbCell *row(size_t r)
    {
        // The row is assembled in m_row, so the returned pointer holds only until the next call of
        // row(), and its texts only until the next add() or clear().
        m_row.assign(m_cells.begin() + std::ptrdiff_t(r * m_width),
                     m_cells.begin() + std::ptrdiff_t((r + 1) * m_width));
        for (size_t c = 0; c < m_width; ++c) {
            DbCell &cell = m_row[c];
            const size_t at = m_at[r * m_width + c];
            // A text ends where the next cell's begins, and the last one at the end of the buffer.
            // With width 3, cell 1 of row 2 has index 7 and runs from m_at[7] to m_at[8].
            const size_t end =
                r * m_width + c + 1 < m_at.size() ? m_at[r * m_width + c + 1] : m_bytes.size();
            if (cell.kind == DbCell::Kind::Text || cell.kind == DbCell::Kind::Bytes ||
                cell.kind == DbCell::Kind::Other)
                cell.text = std::string_view(m_bytes).substr(at, end - at);
        }
        return m_row.data();
    }

private:
    size_t m_width;
    std::vector<DbCell> m_cells;
    std::vector<size_t> m_at;
    std::string m_bytes;
    std::vector<DbCell> m_row;
};

// Writes the rows of a batch into the destination table.
class BatchWriter
{
public:
    virtual ~BatchWriter() = default;
    virtual bool prepare(QString *error) = 0;
    // The batch starts (behind its savepoint).
    virtual bool begin() = 0;
    // False once the batch has failed; the rest of its rows are not tried.
    virtual bool add(const DbCell *row) = 0;
    // Whether the batch was written whole.
    virtual bool end() = 0;
};

// SQLite: the insert statement prepared once on the library's own handle,
// each value bound as Qt's driver binds it.
class SqliteWriter : public BatchWriter
{
public:
    SqliteWriter(sqlite3 *db, const QString &insert) : m_db(db), m_sql(insert.toUtf8()) {}
    // Finalising a null statement does nothing, so this also holds when prepare() was not called
    // or failed.
    ~SqliteWriter() override { sqlite3_finalize(m_statement); }

    bool prepare(QString *error) override
    {
        if (sqlite3_prepare_v2(m_db, m_sql.constData(), int(m_sql.size()), &m_statement, nullptr) ==
            SQLITE_OK)
            return true;
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    bool begin() override { return true; }
    bool add(const DbCell *row) override
    {
        // The statement itself tells how many cells are read, so a row must have at least as many
        // cells as the insert has value marks. SQLite counts parameters from 1, hence c + 1 below.
        const int width = sqlite3_bind_parameter_count(m_statement);
        for (int c = 0; c < width; ++c) {
            const DbCell &cell = row[c];
            switch (cell.kind) {
            case DbCell::Kind::Int:
                sqlite3_bind_int64(m_statement, c + 1, cell.integer);
                break;
            case DbCell::Kind::Double:
                sqlite3_bind_double(m_statement, c + 1, cell.real);
                break;
            case DbCell::Kind::Bytes:
                // SQLITE_STATIC makes SQLite keep the pointer without copying. The bytes need to
                // live only until the step below, and each parameter is bound anew before the next
                // step.
                sqlite3_bind_blob(m_statement, c + 1, cell.text.data(), int(cell.text.size()),
                                  SQLITE_STATIC);
                break;
            case DbCell::Kind::Text:
                sqlite3_bind_text(m_statement, c + 1, cell.text.data(), int(cell.text.size()),
                                  SQLITE_STATIC);
                break;
            default:
                sqlite3_bind_null(m_statement, c + 1);
                break;
            }
        }
        // The result is kept before the reset, which readies the statement for the next row. An
        // insert that went through ends with SQLITE_DONE; anything else fails the whole batch.
        const int state = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        return state == SQLITE_DONE;
    }
    // Nothing is pending here: each row was already executed in add(), which reported its failure.
    bool end() override { return true; }

private:
    sqlite3 *m_db;
    QByteArray m_sql;
    sqlite3_stmt *m_statement = nullptr;
};

// PostgreSQL: each batch one COPY ... FROM STDIN in the text format, sent
// while the rows are still read.
class PgCopyWriter : public BatchWriter
{
public:
    PgCopyWriter(PGconn *conn, const QString &copy, const QList<TableSyncCopyForm> &forms)
        : m_conn(conn), m_copy(copy.toUtf8()), m_forms(forms)
    {}

    bool prepare(QString *) override { return true; }
    // Puts the connection into copy-in state, in which it takes no other command until end() has
    // closed the COPY. If the server refuses the statement, m_copying stays false and add() and
    // end() both report failure.
    bool begin() override
    {
        m_buffer.clear();
        const DbPg::Result started(PQexec(m_conn, m_copy.constData()));
        m_copying = PQresultStatus(started.get()) == PGRES_COPY_IN;
        return m_copying;
    }
    bool add(const DbCell *row) override
    {
        if (!m_copying)
            return false;
        for (int c = 0; c < m_forms.size(); ++c) {
            if (c)
                m_buffer += '\t';
            appendValue(row[c], m_forms.at(c));
        }
        m_buffer += '\n';
        // Rows gather up to 256 KiB before they are sent. True means only that the row was
        // buffered or handed over; a value the server rejects may not show until end() reads the
        // result.
        if (m_buffer.size() < 256 * 1024)
            return true;
        return put();
    }
    bool end() override
    {
        if (!m_copying)
            return false;
        const bool sent = put();
        m_copying = false;
        // A null message completes the COPY; a text makes the server abort it, so a partly sent
        // batch is not accepted.
        PQputCopyEnd(m_conn, sent ? nullptr : "A sorok küldése nem sikerült");
        bool ok = sent;
        // The results have to be read until null, even after a failed one, before the connection
        // accepts the savepoint commands that follow.
        while (PGresult *result = PQgetResult(m_conn)) {
            ok = ok && DbPg::succeeded(result);
            PQclear(result);
        }
        return ok;
    }

private:
    bool put()
    {
        const bool ok =
            m_buffer.empty() || PQputCopyData(m_conn, m_buffer.data(), int(m_buffer.size())) == 1;
        m_buffer.clear();
        return ok;
    }

    // Text as COPY reads it: backslash, tab and line breaks escaped.
    void appendEscaped(std::string_view text)
    {
        // Stretches without special characters are appended in one piece. For a, tab, b the loop
        // appends a, then a backslash and t, and the line after the loop appends b.
        size_t from = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const char *escape = c == '\\'   ? "\\\\"
                                 : c == '\t' ? "\\t"
                                 : c == '\n' ? "\\n"
                                 : c == '\r' ? "\\r"
                                             : nullptr;
            if (!escape)
                continue;
            m_buffer.append(text.data() + from, i - from);
            m_buffer += escape;
            from = i + 1;
        }
        m_buffer.append(text.data() + from, text.size() - from);
    }

    void appendHex(std::string_view bytes)
    {
        static const char digits[] = "0123456789abcdef";
        for (const char b : bytes) {
            // The cast keeps bytes above 127 from being taken as negative; the byte 0xAF gives "a"
            // and then "f".
            m_buffer += digits[(uchar(b) >> 4) & 15];
            m_buffer += digits[uchar(b) & 15];
        }
    }

    // A value as the bound insert would have given it: a typed column the
    // text of its CAST (a double with 17 digits), bytes of a bytea column in
    // hex, other columns the value's text.
    void appendValue(const DbCell &cell, TableSyncCopyForm form)
    {
        char digits[64];
        switch (cell.kind) {
        case DbCell::Kind::Null:
            // COPY's mark for null goes out unescaped. A text of the same two characters gets its
            // backslash doubled, so the two stay distinct.
            m_buffer += "\\N";
            return;
        case DbCell::Kind::Int: {
            const auto end = std::to_chars(digits, digits + sizeof digits, cell.integer).ptr;
            appendText(std::string_view(digits, size_t(end - digits)), form);
            return;
        }
        case DbCell::Kind::Double:
            if (form == TableSyncCopyForm::Typed) {
                if (std::isnan(cell.real)) {
                    m_buffer += "NaN";
                } else if (std::isinf(cell.real)) {
                    m_buffer += cell.real > 0 ? "Infinity" : "-Infinity";
                } else {
                    // 17 significant digits bring back the same double when the text is read; 0.1
                    // becomes 0.10000000000000001.
                    const auto end = std::to_chars(digits, digits + sizeof digits, cell.real,
                                                   std::chars_format::general, 17)
                                         .ptr;
                    m_buffer.append(digits, end);
                }
            } else {
                appendText(cell.toVariant().toString().toStdString(), form);
            }
            return;
        case DbCell::Kind::Bytes:
            if (form == TableSyncCopyForm::Bytes) {
                // Two backslashes reach the stream; COPY reads them as one, which leaves the \x
                // that opens PostgreSQL's hex form of bytea.
                m_buffer += "\\\\x";
                appendHex(cell.text);
            } else if (form == TableSyncCopyForm::Typed) {
                // The bytes are read as UTF-8 and encoded again, so invalid sequences arrive as
                // replacement characters.
                appendEscaped(
                    QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size())).toStdString());
            } else {
                // As Qt's driver writes a byte array into a statement.
                m_buffer += "\\\\x";
                appendHex(cell.text);
            }
            return;
        default: {
            std::string text;
            if (cell.kind == DbCell::Kind::Text || cell.kind == DbCell::Kind::Other) {
                appendText(cell.text, form);
                return;
            }
            cell.appendVariantText(text);
            appendText(text, form);
        }
        }
    }

    void appendText(std::string_view text, TableSyncCopyForm form)
    {
        // A text meant for a byte column is sent as the hex of its bytes: "Az" becomes 417a after
        // the prefix.
        if (form == TableSyncCopyForm::Bytes) {
            m_buffer += "\\\\x";
            appendHex(text);
        } else {
            appendEscaped(text);
        }
    }

    PGconn *m_conn;
    QByteArray m_copy;
    QList<TableSyncCopyForm> m_forms;
    std::string m_buffer;
    bool m_copying = false;
};

} // namespace

// A dialect other than PostgreSQL takes the SQLite branch, so the caller may pass only plans for
// these two. For each column plan.readAt holds an index into the source row, or -1 for a default.
TableSyncResult TableSync::copyCells(DbCellSource &source, const CopyPlan &plan)
{
    TableSyncResult result;
    DbDatabase *dest = m_destination.database;
    const int width = int(plan.columns.size());
    std::unique_ptr<BatchWriter> writer;
    if (plan.to == SqlDialect::PostgreSQL)
        writer = std::make_unique<PgCopyWriter>(DbHandles::postgres(dest->connection()),
                                                plan.copyIn, plan.forms);
    else
        writer = std::make_unique<SqliteWriter>(DbHandles::sqlite(dest->connection()), plan.insert);
    if (!dest->startTransaction()) {
        result.error = dest->errorString();
        return result;
    }
    if (!writer->prepare(&result.error)) {
        dest->rollback();
        return result;
    }
    const QString batchPoint = QStringLiteral("quib_copy_batch");
    CellBatch batch(width);
    bool batchFailed = false;
    // Closes the current batch. False means that the savepoint could not be handled and
    // result.error is set; rows that fail alone are only counted, and the run goes on.
    auto flush = [&] {
        if (batch.isEmpty())
            return true;
        // The batch's statement ends in any case, so the connection is free
        // for what follows.
        const bool written = writer->end() && !batchFailed;
        if (written && dest->release(batchPoint)) {
            result.copied += qint64(batch.rows());
            batch.clear();
            return true;
        }
        // Rolling back to a savepoint keeps it open, so it is released too. The rollback also
        // removes the batch's good rows, which keeps the retry from doubling them: if one of 5000
        // rows fails, all 5000 go again, giving 4999 copied and 1 failed.
        if (!dest->rollbackTo(batchPoint) || !dest->release(batchPoint)) {
            result.error = dest->errorString();
            return false;
        }
        // Row by row, each undone alone when it fails, and counted.
        QVariantList values;
        for (size_t r = 0; r < batch.rows(); ++r) {
            const DbCell *row = batch.row(r);
            values.clear();
            for (int c = 0; c < width; ++c)
                values << destinationValue(row[c].toVariant(), c, plan);
            insertAlone(plan.insert, values, result);
        }
        batch.clear();
        return true;
    };

    QStringList defaults;
    // The asked defaults as cells, their texts kept here.
    std::vector<DbCell> defaultCells(static_cast<size_t>(width));
    // Sized once and never resized, so the strings stay in place while the default cells refer to
    // them.
    std::vector<std::string> defaultTexts(static_cast<size_t>(width));
    std::vector<bool> defaultKnown(static_cast<size_t>(width), false);
    std::vector<DbCell> row(static_cast<size_t>(width));
    QElapsedTimer clock;
    clock.start();
    while (!m_cancelled && result.error.isEmpty() && source.next()) {
        // A default is asked at the first row; an empty answer again at
        // the next.
        for (int c = 0; c < width; ++c) {
            if (plan.readAt.at(c) >= 0 || defaultKnown[size_t(c)])
                continue;
            defaultCells[size_t(c)] =
                DbCell::fromVariant(plainDefault(c, plan, defaults), defaultTexts[size_t(c)]);
            defaultKnown[size_t(c)] = !defaults.value(plan.columns.at(c).destination).isEmpty();
        }
        const DbCell *cells = source.row();
        for (int c = 0; c < width; ++c) {
            const int at = plan.readAt.at(c);
            // Only the cell is copied, and its text still belongs to the source's current row. It
            // must be used before the next source.next(); batch.add() takes its own copy.
            row[size_t(c)] = at >= 0 ? cells[at] : defaultCells[size_t(c)];
        }
        // The savepoint waits for the first row of a batch, so an empty source sets none.
        if (batch.isEmpty()) {
            if (!dest->savepoint(batchPoint)) {
                result.error = dest->errorString();
                break;
            }
            batchFailed = !writer->begin();
        }
        // The row is kept even after the batch has failed, because the retry in flush() needs
        // every row of it.
        batch.add(row.data());
        if (!batchFailed)
            batchFailed = !writer->add(row.data());
        if (qsizetype(batch.rows()) >= m_batchRows && !flush())
            break;
        if (clock.elapsed() >= 100) {
            clock.restart();
            // Rows still in the batch are counted as well, so the number can fall when some of
            // them fail in the retry.
            Q_EMIT progress(result.copied + qint64(batch.rows()));
        }
    }
    // next() ends the loop both at the last row and on a read error; only the source's error text
    // tells them apart.
    if (result.error.isEmpty() && !source.errorString().isEmpty())
        result.error = source.errorString();
    if (result.error.isEmpty() && !m_cancelled)
        flush();
    // After an error or a cancel a COPY may still be open and would block the closing of the
    // transaction. If flush() has already ended it, end() finds m_copying false and does nothing.
    if (!batch.isEmpty())
        writer->end();
    // The SQLite statement is finalised before finishRun commits or rolls back.
    writer.reset();
    return finishRun(result);
}
