#pragma once

#include "exportvalues.h"

#include <memory>
#include <string>

class ExportFile;

// One export format: its lines before the rows, one row's lines, and its
// lines after them. The value rules are shared (ExportValues); the code page
// and the side files are the file's (ExportFile).
class ExportWriter
{
public:
    explicit ExportWriter(const ExportValues &values) : m_values(values) {}
    virtual ~ExportWriter() = default;

    virtual bool begin(ExportFile &file) = 0;
    // cells holds the whole result row; the writer picks its columns.
    virtual bool row(const DbCell *cells, ExportFile &file) = 0;
    virtual bool end(ExportFile &file)
    {
        Q_UNUSED(file);
        return true;
    }

    // The writer of the options' format.
    static std::unique_ptr<ExportWriter> create(const ExportValues &values);

protected:
    const TableExportOptions &options() const { return m_values.options; }
    const QList<ExportColumn> &columns() const { return m_values.columns; }
    // "# FieldNames=" and "# FieldDefs=" comment lines of the text formats,
    // as the options ask for them.
    bool writeCommentHeader(ExportFile &file);

    const ExportValues &m_values;
    // One line buffer for every row: it keeps its room, so a row costs no
    // allocation of its own.
    std::string m_line;
};

std::unique_ptr<ExportWriter> makeCsvWriter(const ExportValues &values);
std::unique_ptr<ExportWriter> makeFixedWidthWriter(const ExportValues &values);
std::unique_ptr<ExportWriter> makeHtmlWriter(const ExportValues &values);
std::unique_ptr<ExportWriter> makeInsertWriter(const ExportValues &values);
std::unique_ptr<ExportWriter> makePerLineWriter(const ExportValues &values);
