/*
 * Builds one line of text per record in which position alone marks the fields, as nothing is put
 * between them. row() empties the line buffer, appendValue() adds each usable column's field to
 * its end, and the ExportFile takes the finished line. A column whose query class is Failed, or a
 * memo, adds no characters, so the fields after it start further left.
 */
#include "exportfile.h"
#include "exportwriter.h"

namespace {

// Fixed-width lines: every value padded to its column's width (numbers to
// twice it), NULL as a run of dots, yes/no as 1 or 0; memos have no place.
class FixedWidthWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;

    bool begin(ExportFile &file) override { return writeCommentHeader(file); }

    bool row(const DbCell *cells, ExportFile &file) override
    {
        m_line.clear();
        for (const ExportColumn &column : columns()) {
            if (column.valueClass != DbValueClass::Failed)
                appendValue(cells[column.index], column);
        }
        return file.writeLine(m_line);
    }

private:
    void appendValue(const DbCell &cell, const ExportColumn &column)
    {
        const int w = column.width;
        const TableExportOptions &o = options();
        // No width: a memo has no place in a fixed-width line.
        if (column.valueClass == DbValueClass::LargeObject)
            return;
        if (cell.isNull()) {
            // The run matches the room a number gets below: width 10 gives 20 dots, so later
            // fields keep their place.
            const int dots = column.valueClass == DbValueClass::Number ? 2 * w : w;
            // A negative count cast to size_t would ask for a huge run, so it is raised to zero
            // first.
            m_line.append(size_t(qMax(0, dots)), '.');
            return;
        }
        m_scratch.clear();
        switch (column.valueClass) {
        case DbValueClass::Number:
            m_values.appendPlain(m_scratch, cell, column);
            // appendPadded() does not cut, so a longer number pushes the rest of the line to the
            // right.
            ExportValues::appendPadded(m_line, m_scratch, 2 * w, o.numberPad, o.numbersRight);
            return;
        case DbValueClass::Boolean:
            m_line += ExportValues::truthDigit(cell);
            return;
        case DbValueClass::Other:
            // A value of this class is not written out; the marks fill its place.
            m_line.append(size_t(qMax(0, w)), '!');
            return;
        case DbValueClass::DateTime:
            m_values.appendDate(m_scratch, cell);
            ExportValues::appendPadded(m_line, m_scratch, w, o.textPad, false);
            return;
        default:
            m_values.appendPlain(m_scratch, cell, column);
            ExportValues::appendPadded(m_line, m_scratch, w, o.textPad, false);
            return;
        }
    }

    std::string m_scratch;
};

} // namespace

std::unique_ptr<ExportWriter> makeFixedWidthWriter(const ExportValues &values)
{
    return std::make_unique<FixedWidthWriter>(values);
}
