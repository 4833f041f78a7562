/*
 * Copies rows from one table to another, possibly on different servers, or writes the insert
 * script that would do so. TableSyncPairs holds which source field feeds which destination field
 * and which destinations are ticked; targets turns that into the column list that both copyRows
 * and prepareScript work from. copyRows builds a CopyPlan, then sends the rows either through
 * copyCells or through a cursor and batched inserts in one destination transaction. finishRun ends
 * the cursor route with a commit or a rollback. On that route failing rows are counted and
 * skipped, while a failure of the transaction or of reading undoes the run.
 */
#include "tablesync.h"

#include "platform/dbcursor.h"
#include "platform/dbdatabase.h"
#include "platform/dberror.h"
#include "platform/dbfastcells.h"
#include "platform/dbhandles.h"
#include "platform/sqltext.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

// Empties the slots and unticks the destinations but keeps the length of m_checked. It also marks
// the object as initialised, which connect and disconnectDestination check before they touch the
// slots.
void TableSyncPairs::clear()
{
    m_slots.fill({-1, -1});
    m_initialised = true;
    for (qsizetype i = 0; i < m_checked.size(); ++i)
        m_checked[i] = false;
}

void TableSyncPairs::setDestinationCount(int count)
{
    if (!m_initialised)
        clear();
    m_checked = QList<bool>(qMax(0, count), false);
}

// Takes the first free slot, a negative source marking it as free, and ticks the destination with
// it. False means a negative index or no slot left, and then no pair was added.
bool TableSyncPairs::connect(int source, int destination)
{
    if (!m_initialised)
        clear();
    if (source < 0 || destination < 0)
        return false;
    for (auto &slot : m_slots) {
        if (slot.first < 0) {
            slot = {source, destination};
            setChecked(destination, true);
            return true;
        }
    }
    return false;
}

void TableSyncPairs::disconnectDestination(int destination)
{
    if (!m_initialised)
        clear();
    for (auto &slot : m_slots) {
        if (slot.second == destination)
            slot = {-1, -1};
    }
    setChecked(destination, false);
}

// Drops the former pairs, then looks for an equal name for each source field, with case counting.
// An AutoInc destination is passed over. Fields count as alike when either type or size agrees, so
// two types both of size 10 pair without a question; otherwise askDifferent decides, and without
// that callback they stay apart.
void TableSyncPairs::autoPair(const QList<DbField> &source, const QList<DbField> &destination,
                              const std::function<bool(const QString &)> &askDifferent)
{
    clear();
    for (int s = 0; s < source.size(); ++s) {
        if (usedSlots() >= slotCount)
            return;
        const DbField &from = source.at(s);
        for (int d = 0; d < destination.size(); ++d) {
            const DbField &to = destination.at(d);
            if (to.name != from.name || to.type == DbFieldType::AutoInc)
                continue;
            const bool alike = to.type == from.type || to.dataSize == from.dataSize;
            if (alike || (askDifferent && askDifferent(from.name))) {
                connect(s, d);
                break;
            }
        }
    }
}

// The earliest slot wins. The -1 for an unpaired destination travels through targets into the
// copy, where it means a default value.
int TableSyncPairs::sourceFor(int destination) const
{
    for (const auto &slot : m_slots) {
        if (m_initialised && slot.first >= 0 && slot.second == destination)
            return slot.first;
    }
    return -1;
}

int TableSyncPairs::usedSlots() const
{
    if (!m_initialised)
        return 0;
    int used = 0;
    for (const auto &slot : m_slots)
        used += slot.first >= 0 ? 1 : 0;
    return used;
}

bool TableSyncPairs::isChecked(int destination) const
{
    return destination >= 0 && destination < m_checked.size() && m_checked.at(destination);
}

// Ticking past the end lengthens the list: with three entries, ticking index 5 makes six, with 3
// and 4 off. Unticking there and negative indexes change nothing.
void TableSyncPairs::setChecked(int destination, bool checked)
{
    if (destination >= m_checked.size() && checked)
        m_checked.resize(destination + 1, false);
    if (destination >= 0 && destination < m_checked.size())
        m_checked[destination] = checked;
}

namespace {

// Whether two connections reach the same database.
bool sameDatabase(DbDatabase *a, DbDatabase *b)
{
    if (a == b)
        return true;
    const QSqlDatabase x = a->connection();
    const QSqlDatabase y = b->connection();
    if (x.driverName() != y.driverName())
        return false;
    // A database file is one and the same whether given by relative path or link, so the canonical
    // paths are compared.
    if (a->dialect() == SqlDialect::SQLite)
        return QFileInfo(x.databaseName()).canonicalFilePath() ==
               QFileInfo(y.databaseName()).canonicalFilePath();
    return x.hostName() == y.hostName() && x.port() == y.port() &&
           x.databaseName() == y.databaseName();
}

bool isTextType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::String:
    case DbFieldType::FixedChar:
    case DbFieldType::Memo:
    case DbFieldType::FmtMemo:
    case DbFieldType::WideString:
    case DbFieldType::OraClob:
        return true;
    default:
        return false;
    }
}

bool isBinaryType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::Blob:
    case DbFieldType::Graphic:
    case DbFieldType::Bytes:
    case DbFieldType::VarBytes:
    case DbFieldType::OraBlob:
        return true;
    default:
        return false;
    }
}

// A value as the text PostgreSQL reads for any type.
QString serverText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to read the same double back; 0.1 goes as
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (dt.timeSpec() != Qt::LocalTime) {
            // An offset of -12600 seconds gives "-", 12600 / 3600 = 3 and 12600 % 3600 / 60 = 30,
            // so "-03:30" is added. The sign is taken apart so that the divisions work on a
            // positive number.
            const int offset = dt.offsetFromUtc();
            text += QStringLiteral("%1%2:%3")
                        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                        .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
        }
        return text;
    }
    default:
        return value.toString();
    }
}

} // namespace

TableSync::TableSync(QObject *parent) : QObject(parent) {}

// Second try for a row whose batch was undone. A failure is only counted and its text kept, so the
// next row still gets its turn; lastRowError holds the latest one.
void TableSync::insertAlone(const QString &insert, const QVariantList &values,
                            TableSyncResult &result)
{
    if (m_destination.database->exec(insert, values)) {
        ++result.copied;
    } else {
        ++result.failed;
        result.lastRowError = m_destination.database->errorString();
    }
}

// Either all rows that went in stay or none do: an error or a cancel rolls back and sets copied to
// zero, though failed keeps its count. An error found earlier wins over the cancel text. The
// closing progress signal comes only after a successful commit.
TableSyncResult TableSync::finishRun(TableSyncResult result)
{
    DbDatabase *dest = m_destination.database;
    if (!result.error.isEmpty() || m_cancelled) {
        dest->rollback();
        if (m_cancelled && result.error.isEmpty())
            result.error = QStringLiteral("A másolás megszakítva.");
        result.copied = 0;
        return result;
    }
    if (!dest->commit()) {
        result.error = dest->errorString();
        result.copied = 0;
        return result;
    }
    Q_EMIT progress(result.copied);
    return result;
}

QVariant TableSync::destinationValue(const QVariant &value, int column, const CopyPlan &plan) const
{
    // A null has to leave before the conversions: serverText would turn a null Double into "0".
    if (value.isNull())
        return value;
    const DbField &field = m_destination.fields.at(plan.columns.at(column).destination);
    // PostgreSQL takes a typed value as the text of its CAST.
    if (plan.marks.at(column) != QLatin1String("?"))
        return serverText(value);
    if (plan.to == SqlDialect::PostgreSQL && isBinaryType(field.type) &&
        value.typeId() != QMetaType::QByteArray)
        return value.toString().toUtf8();
    return value;
}

// An empty default means null where the column is not text, since an empty string is no number or
// date. A text column gets the answer as it is.
QVariant TableSync::plainDefault(int column, const CopyPlan &plan, QStringList &defaults)
{
    const int destination = plan.columns.at(column).destination;
    const QString text = defaultFor(destination, defaults);
    if (text.isEmpty() && !isTextType(m_destination.fields.at(destination).type))
        return QVariant(QMetaType::fromType<QString>());
    return text;
}

QVariant TableSync::defaultValue(int column, const CopyPlan &plan, QStringList &defaults)
{
    return destinationValue(plainDefault(column, plan, defaults), column, plan);
}

// Table names are compared without case, so Orders and ORDERS in one database are the same table.
// With either database missing the answer is false.
bool TableSync::sameTable() const
{
    if (!m_source.database || !m_destination.database)
        return false;
    return sameDatabase(m_source.database, m_destination.database) &&
           m_source.table.compare(m_destination.table, Qt::CaseInsensitive) == 0;
}

// The tick decides, not the pair: a pair whose destination is unticked is left out, and a ticked
// destination without a pair goes in with source -1. The order is that of the destination fields.
QList<TableSync::Target> TableSync::targets() const
{
    QList<Target> out;
    for (int d = 0; d < m_destination.fields.size(); ++d) {
        if (!m_pairs.isChecked(d))
            continue;
        out << Target{d, m_pairs.sourceFor(d)};
    }
    return out;
}

// A non-empty answer is kept in defaults under the destination's index and used again for later
// rows, so the caller must pass the same list throughout a run.
QString TableSync::defaultFor(int destination, QStringList &defaults)
{
    if (defaults.size() <= destination)
        defaults.resize(destination + 1);
    if (defaults.at(destination).isEmpty() && askDefault)
        defaults[destination] = askDefault(m_destination.fields.at(destination).name);
    return defaults.at(destination);
}

TableSyncResult TableSync::copyRows()
{
    TableSyncResult result;
    // Reset at the start, so a cancel from an earlier run does not stop this one.
    m_cancelled = false;
    if (!m_source.database || !m_destination.database || m_source.table.isEmpty() ||
        m_destination.table.isEmpty()) {
        result.error = QStringLiteral("Nincs kiválasztva a forrás és a cél tábla.");
        return result;
    }
    if (sameTable()) {
        result.error = QStringLiteral("A forrás és a cél tábla ugyanaz.");
        return result;
    }
    const QList<Target> columns = targets();
    if (columns.isEmpty()) {
        result.error = QStringLiteral("Nincs egy hozzárendelt vagy bejelölt cél mező sem.");
        return result;
    }

    const SqlDialect from = m_source.database->dialect();
    const SqlDialect to = m_destination.database->dialect();
    // The source columns read, each once, in the order the pairs use them.
    QList<int> read;
    QStringList readNames;
    for (const Target &t : columns) {
        if (t.source >= 0 && !read.contains(t.source)) {
            read << t.source;
            const DbField &field = m_source.fields.at(t.source);
            QString name = SqlText::quoteIdentifier(field.name, from);
            // A time read as a date-time value keeps milliseconds only; as
            // the server's own text it keeps every digit for the other server.
            if (from == SqlDialect::PostgreSQL && to == SqlDialect::PostgreSQL &&
                (field.type == DbFieldType::DateTime || field.type == DbFieldType::Time))
                name = QStringLiteral("CAST(") + name + QStringLiteral(" AS text)");
            readNames << name;
        }
    }
    QStringList names;
    QStringList marks;
    for (const Target &t : columns) {
        const DbField &field = m_destination.fields.at(t.destination);
        names << SqlText::quoteIdentifier(field.name, to);
        // PostgreSQL takes a text value for a typed column only through a
        // cast; values of every other kind keep their own type.
        if (to == SqlDialect::PostgreSQL && !isTextType(field.type) && !isBinaryType(field.type) &&
            !field.nativeType.trimmed().isEmpty())
            marks << QStringLiteral("CAST(? AS ") + field.nativeType.trimmed() + QLatin1Char(')');
        else
            marks << QStringLiteral("?");
    }
    const QString head =
        QStringLiteral("INSERT INTO ") + SqlText::quoteQualifiedName(m_destination.table, to) +
        QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
    const QString rowMarks = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString insert = head + rowMarks;
    // Several rows per statement: on a server each statement is a round trip.
    // Kept under the smallest limit of bound values (SQLite's old 999).
    const qsizetype perStatement = qBound<qsizetype>(1, 900 / qMax<qsizetype>(1, columns.size()),
                                                     qMin<qsizetype>(100, m_batchRows));
    // With three columns 900 / 3 = 300 is cut to 100 rows; with thirty it is 30; above 900 columns
    // the division gives 0 and the lower bound makes it one row. A smaller m_batchRows lowers the
    // limit further.
    QStringList manyMarks;
    for (qsizetype i = 0; i < perStatement; ++i)
        manyMarks << rowMarks;
    const QString insertMany = head + manyMarks.join(QStringLiteral(", "));

    CopyPlan plan;
    plan.columns = columns;
    plan.marks = marks;
    plan.insert = insert;
    plan.to = to;
    plan.copyIn = QStringLiteral("COPY ") + SqlText::quoteQualifiedName(m_destination.table, to) +
                  QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(") FROM STDIN");
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const Target &t = columns.at(c);
        // Pairs reading source fields 2, 0 and 2 give read = {2, 0} and readAt = 0, 1, 0; -1 marks
        // a column filled by its default.
        plan.readAt << (t.source >= 0 ? int(read.indexOf(t.source)) : -1);
        const DbFieldType type = m_destination.fields.at(t.destination).type;
        plan.forms << (marks.at(c) != QLatin1String("?") ? TableSyncCopyForm::Typed
                       : to == SqlDialect::PostgreSQL && isBinaryType(type)
                           ? TableSyncCopyForm::Bytes
                           : TableSyncCopyForm::Plain);
    }
    // With defaults only, the constant 1 is selected: it still brings one row for each source row,
    // so the defaults are inserted that many times.
    const QString select =
        QStringLiteral("SELECT ") +
        (read.isEmpty() ? QStringLiteral("1") : readNames.join(QStringLiteral(", "))) +
        QStringLiteral(" FROM ") + SqlText::quoteQualifiedName(m_source.table, from);
    // SQLite's rows go over without a QVariant, into SQLite or PostgreSQL.
    if (from == SqlDialect::SQLite &&
        (to == SqlDialect::SQLite || (to == SqlDialect::PostgreSQL &&
                                      DbHandles::postgres(m_destination.database->connection())))) {
        // When the fast reader does not open, the cursor below runs the same select. This function
        // has not started a transaction at this point.
        if (const auto cells = DbFastCells::open(m_source.database->connection(), select))
            return copyCells(*cells, plan);
    }
    DbCursor cursor(m_source.database->connection());
    if (!cursor.exec(select)) {
        result.error = cursor.errorString();
        return result;
    }
    DbDatabase *dest = m_destination.database;
    // Started only once the source select has run. From here on the exits go through a rollback or
    // finishRun, so the transaction is not left open.
    if (!dest->startTransaction()) {
        result.error = dest->errorString();
        return result;
    }
    // The statement is prepared once. Rows go over in batches, each behind a
    // savepoint: a batch in which a row fails is undone and its rows are
    // inserted again one by one, each undone alone when it fails (the
    // layer's savepoint per statement), so failures are counted row by row
    // while most rows cost one bound insert.
    QSqlQuery statement(dest->connection());
    QSqlQuery many(dest->connection());
    if (!statement.prepare(insert) || (perStatement > 1 && !many.prepare(insertMany))) {
        result.error =
            DbError::reason((statement.lastError().isValid() ? statement : many).lastError());
        dest->rollback();
        return result;
    }
    const QString batchPoint = QStringLiteral("quib_copy_batch");
    std::vector<QVariantList> batch;
    batch.reserve(size_t(m_batchRows));
    // Full groups go through the many-row statement and the rest one by one: 250 rows at 100 per
    // statement make two statements and 50 single inserts. It stops at the first failure with part
    // of the batch already in, which flush has to undo.
    auto insertAll = [&] {
        size_t next = 0;
        if (perStatement > 1) {
            for (; next + size_t(perStatement) <= batch.size(); next += size_t(perStatement)) {
                // Marks are numbered through the whole statement: with three columns the second
                // row begins at mark 3.
                int mark = 0;
                for (size_t r = next; r < next + size_t(perStatement); ++r) {
                    for (const QVariant &value : batch[r])
                        many.bindValue(mark++, value);
                }
                if (!many.exec())
                    return false;
            }
        }
        for (; next < batch.size(); ++next) {
            const QVariantList &values = batch[next];
            for (qsizetype i = 0; i < values.size(); ++i)
                statement.bindValue(int(i), values.at(i));
            if (!statement.exec())
                return false;
        }
        return true;
    };
    // False means the transaction itself is in trouble and result.error is set; rows that fail
    // alone still give true. An empty batch is fine, as when the last row has just filled one.
    auto flush = [&] {
        if (batch.empty())
            return true;
        if (!dest->savepoint(batchPoint)) {
            result.error = dest->errorString();
            return false;
        }
        if (insertAll() && dest->release(batchPoint)) {
            result.copied += qint64(batch.size());
            batch.clear();
            return true;
        }
        // Rolling back to a savepoint leaves it in place, so it has to be released as well before
        // the rows are tried again.
        if (!dest->rollbackTo(batchPoint) || !dest->release(batchPoint)) {
            result.error = dest->errorString();
            return false;
        }
        for (const QVariantList &values : batch)
            insertAlone(insert, values, result);
        batch.clear();
        return true;
    };
    QStringList defaults;
    std::vector<QVariant> cells;
    const int width = int(cursor.record().count());
    QElapsedTimer clock;
    clock.start();
    while (!cursor.atEnd() && !m_cancelled && result.error.isEmpty()) {
        cells.clear();
        const qint64 got = cursor.fetch(256, cells);
        if (got < 0) {
            result.error = cursor.errorString();
            break;
        }
        for (qint64 r = 0; r < got && !m_cancelled; ++r) {
            // cells is one flat list, row after row: with three columns, row 2 begins at index 6.
            const QVariant *row = cells.data() + r * width;
            QVariantList values;
            values.reserve(columns.size());
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const int at = plan.readAt.at(c);
                values << (at >= 0 ? destinationValue(row[at], int(c), plan)
                                   : defaultValue(int(c), plan, defaults));
            }
            batch.push_back(std::move(values));
            // This break leaves only the inner loop; the error that flush has set ends the outer
            // one.
            if (qsizetype(batch.size()) >= m_batchRows && !flush())
                break;
            if (clock.elapsed() >= 100) {
                clock.restart();
                Q_EMIT progress(result.copied + qint64(batch.size()));
            }
        }
    }
    if (result.error.isEmpty() && !m_cancelled)
        flush();
    // Closed before finishRun, because a statement still active can hinder a commit in SQLite.
    statement.finish();
    many.finish();
    cursor.close();
    return finishRun(result);
}

// Builds one insert from a select that the database itself can run, so both tables must be
// reachable from one connection. On failure the returned text is empty and error says why, so
// error must not be null.
QString TableSync::prepareScript(QString *error)
{
    if (!m_source.database || !m_destination.database) {
        *error = QStringLiteral("Nincs kiválasztva a forrás és a cél tábla.");
        return {};
    }
    const SqlDialect to = m_destination.database->dialect();
    QString sourceName;
    QString attach;
    QString detach;
    if (sameDatabase(m_source.database, m_destination.database)) {
        sourceName = SqlText::quoteQualifiedName(m_source.table, to);
    } else if (to == SqlDialect::SQLite && m_source.database->dialect() == SqlDialect::SQLite) {
        // Another SQLite file is reached by attaching it for the statement.
        attach = QStringLiteral("ATTACH DATABASE ") +
                 SqlText::quoteLiteral(m_source.database->connection().databaseName()) +
                 QStringLiteral(" AS quibsource;\n");
        // The leading semicolon ends the insert; the attached name is released after it.
        detach = QStringLiteral(";\nDETACH DATABASE quibsource");
        sourceName = QStringLiteral("quibsource.") +
                     SqlText::quoteIdentifier(m_source.table, SqlDialect::SQLite);
    } else {
        *error = QStringLiteral("A két tábla nem érhető el egy SQL utasításból: a script nem "
                                "készíthető el, a sorok másolása viszont működik.");
        return {};
    }
    if (sameTable()) {
        *error = QStringLiteral("A forrás és a cél tábla ugyanaz.");
        return {};
    }
    const SqlDialect from = to;
    QStringList columns;
    QStringList values;
    QStringList defaults;
    for (const Target &t : targets()) {
        columns << SqlText::quoteIdentifier(m_destination.fields.at(t.destination).name, to);
        if (t.source >= 0) {
            values << SqlText::quoteIdentifier(m_source.fields.at(t.source).name, from);
        } else {
            // The word null, in exactly that form, becomes the SQL keyword. Anything else is
            // quoted, so 5 is written as '5'.
            const QString text = defaultFor(t.destination, defaults);
            values << (text == QLatin1String("null") ? QStringLiteral("null")
                                                     : SqlText::quoteLiteral(text));
        }
    }
    if (columns.isEmpty()) {
        *error = QStringLiteral("Nincs egy hozzárendelt vagy bejelölt cél mező sem.");
        return {};
    }
    // A paired ID and a NAME with default x give "insert into B ( ID,NAME ) select ID,'x' from A",
    // with the names quoted and line breaks before the bracket and the select.
    return attach + QStringLiteral("insert into ") +
           SqlText::quoteQualifiedName(m_destination.table, to) + QLatin1Char('\n') +
           QStringLiteral("( ") + columns.join(QLatin1Char(',')) + QStringLiteral(" )\n") +
           QStringLiteral("select ") + values.join(QLatin1Char(',')) + QStringLiteral(" from ") +
           sourceName + detach;
}

// Runs the delete by itself, not as part of a copy; the script from prepareScript does not empty
// the table either. The error pointer must not be null.
bool TableSync::emptyDestination(QString *error)
{
    if (!m_destination.database || m_destination.table.isEmpty()) {
        *error = QStringLiteral("Nincs kiválasztva a cél tábla.");
        return false;
    }
    const QString sql =
        QStringLiteral("DELETE FROM ") +
        SqlText::quoteQualifiedName(m_destination.table, m_destination.database->dialect());
    if (!m_destination.database->exec(sql)) {
        *error = m_destination.database->errorString();
        return false;
    }
    return true;
}
