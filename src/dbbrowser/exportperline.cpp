/*
 * Writes a record as a run of lines, one value after another in column order, with no mark between
 * records. writeValue() first puts the value's plain text in the shared line buffer, then the
 * column's class decides whether that text goes out as it is, is replaced, or is passed to one of
 * the two memo helpers. Both helpers read the memo from that buffer, so it must still hold the
 * text when they are called. A false result from the file ends the record at once and is returned
 * to the caller.
 */
#include "exportfile.h"
#include "exportwriter.h"

namespace {

// One value per line, "null" for an empty one; a memo as it stands, as a
// count of lines and the lines, or in a side file of its own named on its
// line ($FILE=MEMO1.txt).
class PerLineWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;

    bool begin(ExportFile &file) override
    {
        if (!options().header)
            return true;
        // The names come in the same order as the values of a record, and neither loop leaves a
        // column out.
        for (const ExportColumn &column : columns()) {
            m_line = "# ";
            ExportValues::appendUtf8(m_line, column.field.name);
            if (!file.writeLine(m_line))
                return false;
        }
        return true;
    }

    bool row(const DbCell *cells, ExportFile &file) override
    {
        for (const ExportColumn &column : columns()) {
            if (!writeValue(cells[column.index], column, file))
                return false;
        }
        return true;
    }

private:
    bool writeValue(const DbCell &cell, const ExportColumn &column, ExportFile &file)
    {
        m_line.clear();
        m_values.appendPlain(m_line, cell, column);
        // The test is on the text, not on the cell, so an empty string is written as "null" just
        // like a NULL. It comes before the memo modes, so an empty memo gets neither a line count
        // nor a side file.
        if (m_line.empty())
            return file.writeLine("null");
        if (column.valueClass == DbValueClass::LargeObject) {
            switch (options().memoMode) {
            case TableExportOptions::MemoAsLines:
                return writeLines(file);
            case TableExportOptions::MemoTextFile:
            case TableExportOptions::MemoBinaryFile:
                return writeSideFile(cell, file);
            case TableExportOptions::MemoAsText:
            default:
                // The memo goes out in one piece with its own line breaks inside, so it may take
                // up several lines of the file.
                break;
            }
        } else if (column.valueClass == DbValueClass::Boolean && options().boolAsNumber) {
            return file.writeLine(cell.toBool() ? "1" : "0");
        } else if (column.valueClass == DbValueClass::DateTime) {
            // appendPlain() leaves a date kept as text unchanged; appendDate() also puts such a
            // text into the chosen pattern.
            m_line.clear();
            m_values.appendDate(m_line, cell);
        }
        return file.writeLine(m_line);
    }

    // The memo's line count, then its lines (CR LF, CR and LF all break).
    bool writeLines(ExportFile &file)
    {
        // The views point into m_line, so the buffer must not change until the last of them is
        // written. They are collected first because the count goes out ahead of the lines.
        std::vector<std::string_view> lines;
        const std::string_view text = m_line;
        size_t from = 0;
        while (from < text.size()) {
            size_t at = text.find_first_of("\r\n", from);
            if (at == std::string_view::npos) {
                lines.push_back(text.substr(from));
                break;
            }
            lines.push_back(text.substr(from, at - from));
            // A CR LF pair is stepped over as one break. "a", CR LF, CR LF, "b" gives three lines,
            // the middle one empty, while "a" and a final CR LF give one, as the loop stops at the
            // end of the text.
            from = at + (text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
        }
        if (!file.writeLine(std::to_string(lines.size())))
            return false;
        for (const std::string_view line : lines) {
            if (!file.writeLine(line))
                return false;
        }
        return true;
    }

    bool writeSideFile(const DbCell &cell, ExportFile &file)
    {
        const bool raw = options().memoMode == TableExportOptions::MemoBinaryFile;
        const QString text = QString::fromUtf8(m_line.data(), qsizetype(m_line.size()));
        QByteArray bytes;
        // For a byte value m_line holds hex digits, so the binary mode takes the bytes from the
        // cell itself. Other kinds are encoded as text even in this mode, but without the closing
        // CR LF.
        if (raw && cell.kind == DbCell::Kind::Bytes)
            bytes = QByteArray(cell.text.data(), qsizetype(cell.text.size()));
        else if (raw)
            bytes = ExportFile::encodedText(text);
        else
            bytes = ExportFile::encodedText(text + QStringLiteral("\r\n"));
        const QString name =
            file.writeSideFile(bytes, raw ? QStringLiteral(".bin") : QStringLiteral(".txt"));
        if (name.isEmpty())
            return false;
        // The buffer can be reused now, since the memo's text has already been copied out of it.
        m_line = "$FILE=";
        ExportValues::appendUtf8(m_line, name);
        return file.writeLine(m_line);
    }
};

} // namespace

std::unique_ptr<ExportWriter> makePerLineWriter(const ExportValues &values)
{
    return std::make_unique<PerLineWriter>(values);
}
