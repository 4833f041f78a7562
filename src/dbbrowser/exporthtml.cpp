/*
 * Writes the records as one HTML table spread over three stages that must run in order: begin()
 * opens the page and the table and writes the heading rows, row() adds one table row per record,
 * and end() closes what begin() left open. Each stage builds its markup in the shared line buffer
 * and passes it on as a single line. Names, captions and values go through HTML escaping on the
 * way in, while the tags are appended as they are.
 */
#include "exportfile.h"
#include "exportwriter.h"

#include "frame/translate.h"

#include <QDateTime>

namespace {

// An HTML page with one table: a row of field names (and one of their types),
// then a row per record; numbers right-aligned, NULL centred.
class HtmlWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;

    bool begin(ExportFile &file) override
    {
        // The page names its character set: without it a reader guesses,
        // and every UTF-8 reader garbles a windows-1250 page.
        file.nameCharsetInside();
        // The caption is escaped once here and then used twice, in the title and in the heading,
        // so it must not be escaped again below.
        std::string caption;
        appendEscaped(caption, options().databaseName);
        caption += ':';
        appendEscaped(caption, options().title);
        caption += " exportja";
        m_line = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; ";
        // Taken from ExportFile, not typed in, so the page holds exactly the text that is searched
        // for when the name changes. It stands ahead of the caption, so the first match is this
        // one.
        m_line += ExportFile::charsetMark().toStdString();
        m_line += "\"><title>" + caption +
                  "</title></head><body bgcolor=lightsteelblue><center><h2>" + caption +
                  "</h2></center><font face=arial size=2><table border=1 cellspacing=0 "
                  "cellpadding=2 bordercolor=gray bgcolor=white>";
        if (!file.writeLine(m_line))
            return false;
        m_line = "<tr>";
        for (const ExportColumn &column : columns()) {
            m_line += "<td bgcolor=yellow><b>";
            appendEscaped(m_line, column.field.name);
            m_line += "</b></td>";
        }
        m_line += "</tr>";
        if (!file.writeLine(m_line))
            return false;
        if (!options().fieldDefs)
            return true;
        m_line = "<tr>";
        for (const ExportColumn &column : columns()) {
            m_line += "<td bgcolor=yellow><i>";
            // A type name VARCHAR with width 20 shows as VARCHAR=20.
            appendEscaped(m_line,
                          column.typeName + QLatin1Char('=') + QString::number(column.width));
            m_line += "</i></td>";
        }
        m_line += "</tr>";
        return file.writeLine(m_line);
    }

    bool row(const DbCell *cells, ExportFile &file) override
    {
        m_line = "<tr>";
        for (const ExportColumn &column : columns()) {
            if (column.valueClass != DbValueClass::Failed)
                appendValue(cells[column.index], column);
        }
        m_line += "</tr>";
        return file.writeLine(m_line);
    }

    bool end(ExportFile &file) override
    {
        // The accented letters join a UTF-8 buffer as raw bytes, so this literal has to be UTF-8
        // as well.
        m_line = "</table></font><br><br>Quib(r) - Készült:";
        ExportValues::appendUtf8(m_line, ShortDateTimeText(QDateTime::currentDateTime()));
        m_line += "</body></html>";
        return file.writeLine(m_line);
    }

private:
    static void appendEscaped(std::string &out, const QString &text)
    {
        // The escaper reads UTF-8, so the text is converted into a temporary first and escaped
        // from there.
        std::string utf8;
        ExportValues::appendUtf8(utf8, text);
        ExportValues::appendHtmlEscaped(out, utf8);
    }

    void appendValue(const DbCell &cell, const ExportColumn &column)
    {
        if (cell.isNull()) {
            m_line += "<td align=center>null</td>";
            return;
        }
        // Without boolAsNumber a yes/no value takes the general path below and is shown as
        // appendShown() gives it.
        if (column.valueClass == DbValueClass::Boolean && options().boolAsNumber) {
            m_line += "<td>";
            m_line += ExportValues::truthDigit(cell);
            m_line += "</td>";
            return;
        }
        m_line += column.valueClass == DbValueClass::Number ? "<td align=right>" : "<td>";
        // A plain string is escaped straight from the cell, which saves a copy through the scratch
        // buffer.
        if (column.valueClass != DbValueClass::Number && m_values.isPlainString(cell, column)) {
            ExportValues::appendHtmlEscaped(m_line, cell.text);
        } else {
            // appendShown() adds to the end of its buffer, so the previous value has to be cleared
            // first.
            m_scratch.clear();
            m_values.appendShown(m_scratch, cell, column);
            ExportValues::appendHtmlEscaped(m_line, m_scratch);
        }
        m_line += "</td>";
    }

    std::string m_scratch;
};

} // namespace

std::unique_ptr<ExportWriter> makeHtmlWriter(const ExportValues &values)
{
    return std::make_unique<HtmlWriter>(values);
}
