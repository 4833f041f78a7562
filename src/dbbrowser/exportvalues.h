#pragma once

#include "tableexport.h"

#include "platform/dbcell.h"
#include "platform/dbtypes.h"
#include "platform/sqltext.h"

#include <QList>
#include <QString>

#include <string>
#include <string_view>

// One column of an export: where it is in the result and how its values are
// written.
struct ExportColumn
{
    int index = 0;
    DbField field;
    DbValueClass valueClass = DbValueClass::String;
    QString typeName;
    int width = 0;
};

// The value rules every export format shares: how a number, a date, a yes/no
// value or a text is written, what is bare and what is quoted. Everything is
// written in UTF-8 onto the end of a line buffer that keeps its room from row
// to row, so a value costs no allocation of its own; the file decides the
// code page (ExportFile).
class ExportValues
{
public:
    ExportValues(const TableExportOptions &options, SqlDialect dialect,
                 const QList<ExportColumn> &columns)
        : options(options), dialect(dialect), columns(columns)
    {}

    const TableExportOptions &options;
    const SqlDialect dialect;
    const QList<ExportColumn> &columns;

    // The value's own text: numbers in the C locale, yes/no as True/False,
    // bytes in hex, dates and times as dates(); nothing for NULL.
    void appendPlain(std::string &out, const DbCell &cell, const ExportColumn &column) const;
    // A date or time in the chosen pattern, else in the ISO form (with
    // milliseconds when there are any); a text that is no date as it stands.
    void appendDate(std::string &out, const DbCell &cell) const;
    // A number bare when it is a plain number, else quoted as text (SQL: in
    // single quotes with a decimal comma made a point; CSV: in double quotes).
    void appendNumber(std::string &out, const DbCell &cell, const ExportColumn &column,
                      bool sql) const;
    // The text a text format shows of a value: a date column's in the date
    // pattern, any other as appendPlain().
    void appendShown(std::string &out, const DbCell &cell, const ExportColumn &column) const
    {
        if (column.valueClass == DbValueClass::DateTime)
            appendDate(out, cell);
        else
            appendPlain(out, cell, column);
    }
    // A value as an SQL literal of the statements' dialect.
    void appendSqlValue(std::string &out, const DbCell &cell, const ExportColumn &column) const;
    // A text value written as it stands, without a look at what it holds.
    bool isPlainString(const DbCell &cell, const ExportColumn &column) const;
    // "1" or "0" for a yes/no value written as a number.
    static char truthDigit(const DbCell &cell) { return cell.toBool() ? '1' : '0'; }

    // A number as SQL and CSV may carry it bare.
    static bool isPlainNumber(std::string_view text);
    // text between quote characters, every quote inside it doubled.
    static void appendQuoted(std::string &out, std::string_view text, char quote);
    static void appendHtmlEscaped(std::string &out, std::string_view text);
    static void appendUtf8(std::string &out, const QString &text);
    // How many UTF-16 units the UTF-8 text is: the measure of a column's
    // width.
    static qsizetype textWidth(std::string_view text);
    // text padded with pad to width (at the left or right).
    static void appendPadded(std::string &out, std::string_view text, qsizetype width,
                             const QString &pad, bool atLeft);
    // A date and time written with a pattern in the class library's notation.
    static QString formatDateTime(const QDateTime &value, const QString &pattern);
};
