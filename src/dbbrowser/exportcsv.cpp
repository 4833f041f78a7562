/*
 * Turns each row into one comma-separated line and hands it to the ExportFile, which takes care of
 * encoding and line ends. The kind of column decides how a value is written, and one line buffer
 * is reused from row to row.
 */
#include "exportfile.h"
#include "exportwriter.h"

namespace {

// Comma-separated values: texts in double quotes with their quotes doubled,
// numbers bare, NULL as null.
class CsvWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;

    bool begin(ExportFile &file) override { return writeCommentHeader(file); }

    bool row(const DbCell *cells, ExportFile &file) override
    {
        m_line.clear();
        // A flag and not the column number decides about the comma, since skipped columns would
        // otherwise leave a leading one.
        bool first = true;
        for (const ExportColumn &column : columns()) {
            if (column.valueClass == DbValueClass::Failed)
                continue;
            if (!first)
                m_line += ',';
            first = false;
            appendValue(cells[column.index], column);
        }
        return file.writeLine(m_line);
    }

private:
    void appendValue(const DbCell &cell, const ExportColumn &column)
    {
        // Tested before the kinds of value. The word stays unquoted, so a NULL differs from a text
        // that reads "null".
        if (cell.isNull()) {
            m_line += "null";
        } else if (column.valueClass == DbValueClass::Number) {
            m_values.appendNumber(m_line, cell, column, false);
        } else if (column.valueClass == DbValueClass::Boolean && options().boolAsNumber) {
            m_line += ExportValues::truthDigit(cell);
        } else if (m_values.isPlainString(cell, column)) {
            // Quotes the cell's text directly; other values are first formatted into m_scratch.
            ExportValues::appendQuoted(m_line, cell.text, '"');
        } else {
            m_scratch.clear();
            m_values.appendShown(m_scratch, cell, column);
            ExportValues::appendQuoted(m_line, m_scratch, '"');
        }
    }

    std::string m_scratch;
};

} // namespace

std::unique_ptr<ExportWriter> makeCsvWriter(const ExportValues &values)
{
    return std::make_unique<CsvWriter>(values);
}
