/*
 * Writes rows into a text file through one loop, whichever way they are read. exportQuery() runs a
 * statement, by the fast reader or else by a cursor, and exportRows() takes rows from a reader
 * handed in; both end in exportCells(). That resolves the columns, lets the format's writer
 * produce the text and commits the file only after the last row and the writer's ending succeeded.
 * Options and columns must be set before the call, and one object runs one export at a time.
 */
#include "tableexport.h"

#include "exportfile.h"
#include "exportwriter.h"

#include "platform/dbcell.h"
#include "platform/dbcursor.h"
#include "platform/dbfastcells.h"

#include <QElapsedTimer>
#include <QScopeGuard>

TableExporter::TableExporter(QObject *parent) : QObject(parent) {}

int TableExporter::fieldWidth(const DbField &field)
{
    return DbTypes::dataSizeFor(field.type, field.size) - 1;
}

QString TableExporter::formatDateTime(const QDateTime &value, const QString &pattern)
{
    return ExportValues::formatDateTime(value, pattern);
}

bool TableExporter::exportQuery(const QSqlDatabase &db, const QString &sql,
                                const QVariantList &params, const QString &fileName)
{
    if (m_running) {
        m_error = QStringLiteral("Már fut egy exportálás.");
        return false;
    }
    // Reading the rows again must not change anything: only a plain query is
    // run a second time.
    if (!SqlText::isCursorQuery(sql)) {
        m_error = QStringLiteral("Csak lekérdezés eredménye exportálható.");
        return false;
    }
    m_refusedAsWriting = false;
    const SqlDialect dialect = SqlText::dialectForDriver(db.driverName());
    // Without bound values the server's own fastest way is tried first.
    if (params.isEmpty()) {
        // A null reader means the fast way is not available here, and the cursor below takes over.
        // Once a reader is obtained its outcome is final: a failure during the export is not tried
        // again with the cursor.
        if (const std::unique_ptr<DbCellSource> fast = DbFastCells::open(db, sql))
            return exportCells(*fast, dialect, fileName);
    }
    DbCursor cursor(db);
    cursor.setReadOnly(m_readOnly);
    if (!cursor.exec(sql, params)) {
        m_error = cursor.errorString();
        m_refusedAsWriting = cursor.refusedAsWriting();
        return false;
    }
    return exportRows(cursor, dialect, fileName);
}

bool TableExporter::exportRows(DbRowSource &rows, SqlDialect dialect, const QString &fileName)
{
    // Slots of progress() run in the middle of an export and may call back into this object.
    // exportCells() resets the shared counters without looking at m_running, so its callers have
    // to check it first.
    if (m_running) {
        m_error = QStringLiteral("Már fut egy exportálás.");
        return false;
    }
    DbVariantCells cells(rows);
    return exportCells(cells, dialect, fileName);
}

bool TableExporter::exportCells(DbCellSource &source, SqlDialect dialect, const QString &fileName)
{
    m_error.clear();
    m_rows = 0;
    m_utf8 = false;
    m_cancelled = false;
    m_sideFiles.clear();
    m_running = true;
    // Clears the flag on every way out, the early returns included; otherwise one failed export
    // would block all later ones.
    const auto done = qScopeGuard([this] { m_running = false; });

    const QList<DbField> fields = source.fields();
    QList<int> indexes = m_columns;
    if (indexes.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            indexes << i;
    }
    QList<ExportColumn> columns;
    const ExportValues values(m_options, dialect, columns);
    for (const int index : std::as_const(indexes)) {
        // Indexes count from 0 but the message counts from 1: with five fields, index 5 is refused
        // as column 6. This happens before the file is opened.
        if (index < 0 || index >= fields.size()) {
            m_error = QStringLiteral("Nincs %1. oszlop az eredményben.").arg(index + 1);
            return false;
        }
        ExportColumn column;
        column.index = index;
        column.field = fields.at(index);
        column.valueClass = DbTypes::fieldTypeInfo(column.field.type, &column.typeName);
        column.width = fieldWidth(column.field);
        if (column.valueClass == DbValueClass::DateTime &&
            m_options.format == TableExportOptions::FixedWidth) {
            // A date's record size says nothing of its text: the column is as
            // wide as the text of a late moment in the chosen pattern.
            DbCell probe;
            probe.kind = column.field.type == DbFieldType::Date   ? DbCell::Kind::Date
                         : column.field.type == DbFieldType::Time ? DbCell::Kind::Time
                                                                  : DbCell::Kind::DateTime;
            // Month, day, hour, minute and second all have two digits here, so a numeric pattern
            // gets its full width: "yyyy.mm.dd hh:nn" gives "2000.12.28 23:59", 16 characters.
            probe.year = 2000;
            probe.month = 12;
            probe.day = 28;
            probe.msecs = QTime(23, 59, 58).msecsSinceStartOfDay();
            std::string text;
            values.appendDate(text, probe);
            column.width = int(ExportValues::textWidth(text));
        }
        columns << column;
    }

    ExportFile file;
    if (!file.open(fileName)) {
        m_error = file.errorString();
        return false;
    }
    const std::unique_ptr<ExportWriter> writer = ExportWriter::create(values);
    bool ok = writer->begin(file);
    QElapsedTimer clock;
    clock.start();
    qint64 lastSignal = 0;
    while (ok && source.next()) {
        ok = writer->row(source.row(), file);
        if (!ok)
            break;
        ++m_rows;
        // The clock is read only at rows 64, 128, 192 and so on, which keeps its cost out of most
        // rows. Cancelling is looked at only after a signal, so it takes effect at the next one,
        // not at the very next row.
        if ((m_rows & 63) == 0 && clock.elapsed() - lastSignal >= m_progressMs) {
            lastSignal = clock.elapsed();
            Q_EMIT progress(m_rows);
            if (m_cancelled) {
                m_error = QStringLiteral("Az exportálás megszakítva.");
                return false;
            }
        }
    }
    // Taken before the error check, so side files are listed even when a row failed to be written.
    m_sideFiles = file.sideFiles();
    if (!ok) {
        m_error = file.errorString();
        return false;
    }
    // next() returns false both at the end and on a read error. Without this check a result cut
    // short would be committed as a complete file.
    if (!source.errorString().isEmpty()) {
        m_error = source.errorString();
        return false;
    }
    if (!writer->end(file)) {
        m_error = file.errorString();
        return false;
    }
    m_utf8 = file.isUtf8();
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    // Reports the final count, the only signal a result of fewer than 64 rows gives. The file is
    // already committed, so a cancel from this slot changes nothing.
    Q_EMIT progress(m_rows);
    return true;
}
