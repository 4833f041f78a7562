#include "exportwriter.h"

#include "exportfile.h"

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
    if (options().header) {
        m_line = "# ";
        bool first = true;
        for (const ExportColumn &column : columns()) {
            if (!first)
                m_line += ',';
            first = false;
            std::string name;
            ExportValues::appendUtf8(name, column.field.name);
            ExportValues::appendQuoted(m_line, name, '"');
        }
        if (!file.writeLine("# FieldNames=") || !file.writeLine(m_line))
            return false;
    }
    if (options().fieldDefs) {
        m_line = "# ";
        bool first = true;
        for (const ExportColumn &column : columns()) {
            if (!first)
                m_line += ',';
            first = false;
            std::string def;
            ExportValues::appendUtf8(def, column.typeName + QLatin1Char('=') +
                                              QString::number(column.width));
            ExportValues::appendQuoted(m_line, def, '"');
        }
        if (!file.writeLine("# FieldDefs=") || !file.writeLine(m_line))
            return false;
    }
    return true;
}
