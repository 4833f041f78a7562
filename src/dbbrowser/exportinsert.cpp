/*
 * Writes each record as an SQL insert statement. begin() works out the parts that are the same for
 * every record, the text before and after the values, and row() puts the values between them.
 * begin() therefore has to run before the first row, and once only, because it appends to those
 * two strings. In OEM mode just the values are recoded, and the two fixed parts are handed to the
 * file separately.
 */
#include "exportfile.h"
#include "exportwriter.h"

#include "platform/codepage.h"

namespace {

// INSERT statements of the table the options name, quoted for the dialect
// the rows came from; optionally a DELETE first, a column list, a line break
// after every value, and the values in the OEM code page.
class InsertWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;

    bool begin(ExportFile &file) override
    {
        const TableExportOptions &o = options();
        if (o.oem)
            file.lockEightBit();
        // A bar in the option stands for a line break: ";|go" becomes a semicolon, CR LF and "go".
        // writeLine() still adds its own CR LF after that.
        QString lineEnd = o.lineEnd;
        lineEnd.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
        const QString table = SqlText::quoteQualifiedName(o.tableName, m_values.dialect);
        QString columnList;
        if (o.listColumns) {
            QStringList names;
            for (const ExportColumn &column : columns()) {
                // row() skips Failed columns by the same test; the two must agree, or names and
                // values would no longer pair up.
                if (column.valueClass != DbValueClass::Failed)
                    names << SqlText::quoteIdentifier(column.field.name, m_values.dialect);
            }
            columnList =
                QLatin1Char('(') +
                names.join(o.breakPerColumn ? QStringLiteral("\r\n,") : QStringLiteral(",")) +
                QLatin1Char(')');
        }
        ExportValues::appendUtf8(m_head, QStringLiteral("insert into ") + table + QLatin1Char(' ') +
                                             columnList + QStringLiteral(" values ("));
        ExportValues::appendUtf8(m_tail, QStringLiteral(") ") + lineEnd);
        if (!o.deleteFirst)
            return true;
        m_line.clear();
        ExportValues::appendUtf8(m_line, QStringLiteral("delete from ") + table + QLatin1Char(' ') +
                                             lineEnd);
        return file.writeLine(m_line);
    }

    bool row(const DbCell *cells, ExportFile &file) override
    {
        const bool oem = options().oem;
        m_line.clear();
        // In OEM mode the buffer may hold nothing but values, since all of it is converted below.
        if (!oem)
            m_line += m_head;
        // A flag, not the column's position, decides on the comma, because the leading columns may
        // be skipped.
        bool first = true;
        for (const ExportColumn &column : columns()) {
            if (column.valueClass == DbValueClass::Failed)
                continue;
            if (!first) {
                m_line += ',';
                if (options().breakPerColumn)
                    m_line += "\r\n";
            }
            first = false;
            m_values.appendSqlValue(m_line, cells[column.index], column);
        }
        if (oem) {
            // The values were built as UTF-8, so they pass through a QString to reach code page
            // 852. The result is no longer UTF-8 and must go in as the ready-made bytes of the
            // three-part writeLine().
            const QString values = QString::fromUtf8(m_line.data(), qsizetype(m_line.size()));
            return file.writeLine(m_head, CodePage::toIbm852(values), m_tail);
        }
        m_line += m_tail;
        return file.writeLine(m_line);
    }

private:
    std::string m_head;
    std::string m_tail;
};

} // namespace

std::unique_ptr<ExportWriter> makeInsertWriter(const ExportValues &values)
{
    return std::make_unique<InsertWriter>(values);
}
