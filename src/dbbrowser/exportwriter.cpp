/*
 * Picks the writer for an export format and writes the comment lines that can precede the rows.
 * Each header is a label line followed by a line of quoted values, and the first failed write ends
 * the work with false.
 */
#include "exportwriter.h"

#include "exportfile.h"

#include <functional>

std::unique_ptr<ExportWriter> ExportWriter::create(const ExportValues &values)
{
    switch (values.options.format) {
    case TableExportOptions::FixedWidth:
        return makeFixedWidthWriter(values);
    case TableExportOptions::Html:
        return makeHtmlWriter(values);
    case TableExportOptions::Insert:
        return makeInsertWriter(values);
    case TableExportOptions::PerLine:
        return makePerLineWriter(values);
    case TableExportOptions::Csv:
    default:
        return makeCsvWriter(values);
    }
}

bool ExportWriter::writeCommentHeader(ExportFile &file)
{
    // "# " and the texts, each quoted, comma-separated.
    auto line = [this](const std::function<QString(const ExportColumn &)> &text) {
        // The line is built in the shared m_line, so the returned view holds only until m_line
        // changes; writeLine() has to take it before the next line is built.
        m_line = "# ";
        std::string utf8;
        for (const ExportColumn &column : columns()) {
            // Two characters are the bare "# "; a longer line already holds a column and needs a
            // comma first.
            if (m_line.size() > 2)
                m_line += ',';
            utf8.clear();
            ExportValues::appendUtf8(utf8, text(column));
            ExportValues::appendQuoted(m_line, utf8, '"');
        }
        return std::string_view(m_line);
    };
    if (options().header &&
        (!file.writeLine("# FieldNames=") ||
         !file.writeLine(line([](const ExportColumn &column) { return column.field.name; }))))
        return false;
    if (options().fieldDefs &&
        (!file.writeLine("# FieldDefs=") || !file.writeLine(line([](const ExportColumn &column) {
            return QStringLiteral("%1=%2").arg(column.typeName).arg(column.width);
        }))))
        return false;
    return true;
}
