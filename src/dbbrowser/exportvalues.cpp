/*
 * Turns database cells into the text that the export formats put in their lines. The helpers at
 * the top write digits, dates and hex straight onto the end of a std::string, and the methods
 * build on them: appendPlain() picks the form by the cell's kind, appendDate() applies the date
 * pattern, and appendNumber() and appendSqlValue() add quoting where it is needed. Output goes
 * after what the buffer already holds, so a method that must rework its own text remembers the
 * starting length and touches nothing before it. The methods keep no state between calls.
 */
#include "exportvalues.h"

#include "frame/translate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace {

// The longest 64-bit value, with its sign, has 20 characters, so the conversion cannot run out of
// room and its error code is not looked at.
void appendDigits(std::string &out, qint64 value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Kept apart from the signed form, because values above 9223372036854775807 would turn negative in
// a qint64.
void appendUnsignedDigits(std::string &out, quint64 value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Shortest digits that read back as the same double, without an exponent
// where the number has a sensible fixed-point form.
void appendDouble(std::string &out, double value)
{
    const double magnitude = std::fabs(value);
    // Zero is let in by name, as it lies below the lower bound. 0.00001 is written out in full,
    // while 1e16 goes to the exponent form below.
    if (std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16))) {
        char digits[64];
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (result.ec == std::errc()) {
            out.append(digits, result.ptr);
            return;
        }
    }
    // Infinities and NaN end up here too; their text is no plain number, so appendNumber() puts it
    // in quotes.
    out += QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

// Two digits of a date or time part.
void appendTwo(std::string &out, int value)
{
    // Right for 0 to 99 only; a larger or negative value would give characters that are not
    // digits.
    out += char('0' + value / 10);
    out += char('0' + value % 10);
}

// yyyy-MM-dd written digit by digit: the exports write a date per row and the
// general formatter costs more than the rest of the row.
void appendIsoDate(std::string &out, const DbCell &cell)
{
    // Each half of the year must fit in two digits: 2024 splits into 20 and 24, but 12345 would
    // give 123. Years outside the range go through QDate, which gives no text for an invalid date.
    if (cell.year < 1000 || cell.year > 9999) {
        out += cell.date().toString(Qt::ISODate).toStdString();
        return;
    }
    appendTwo(out, cell.year / 100);
    appendTwo(out, cell.year % 100);
    out += '-';
    appendTwo(out, cell.month);
    out += '-';
    appendTwo(out, cell.day);
}

// HH:mm:ss, with the milliseconds when there are any.
void appendIsoTime(std::string &out, int msecs)
{
    // 45296007 gives 7 ms and 45296 s, which is written as 12:34:56.007.
    const int ms = msecs % 1000;
    const int seconds = msecs / 1000;
    appendTwo(out, seconds / 3600);
    out += ':';
    appendTwo(out, seconds / 60 % 60);
    out += ':';
    appendTwo(out, seconds % 60);
    if (ms) {
        out += '.';
        appendTwo(out, ms / 10);
        out += char('0' + ms % 10);
    }
}

const char hexDigits[] = "0123456789abcdef";

void appendHex(std::string &out, std::string_view bytes)
{
    // The string grows once by two characters per byte, then the digits are stored in place. The
    // cast to uchar keeps bytes from 0x80 up from being shifted as negative numbers.
    const size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char *to = out.data() + start;
    for (const char b : bytes) {
        *to++ = hexDigits[(uchar(b) >> 4) & 15];
        *to++ = hexDigits[uchar(b) & 15];
    }
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Accepts an optional sign, digits with at most one point, and an optional exponent, with nothing
// before or after. "-12.5", ".5", "5." and "1e-3" pass; "", "-", ".", "1e", "1,5" and " 1" do not.
bool ExportValues::isPlainNumber(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so one on either side is enough.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        size_t expDigits = 0;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a space or a second point, makes the text not plain.
    return i == n;
}

// Each piece is copied up to and including the quote found, and then the quote is added once more:
// it's in single quotes becomes 'it''s'.
void ExportValues::appendQuoted(std::string &out, std::string_view text, char quote)
{
    out += quote;
    size_t from = 0;
    for (size_t at = text.find(quote); at != std::string_view::npos; at = text.find(quote, from)) {
        out.append(text.data() + from, at + 1 - from);
        out += quote;
        from = at + 1;
    }
    out.append(text.data() + from, text.size() - from);
    out += quote;
}

// Stretches that need no change are copied in one go when an entity or the end is reached. For
// "a<b" that is "a", then "&lt;", then "b". The characters replaced are all ASCII, so a match
// cannot fall inside a multi-byte UTF-8 character.
void ExportValues::appendHtmlEscaped(std::string &out, std::string_view text)
{
    size_t from = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char *entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text.data() + from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(text.data() + from, n - from);
}

void ExportValues::appendUtf8(std::string &out, const QString &text)
{
    ::appendUtf8(out, text);
}

// A two-byte letter such as ő counts 1: its lead byte adds one and the continuation byte nothing.
// A four-byte character counts 2, as its lead byte is at least 0xF0 and adds one on both lines.
qsizetype ExportValues::textWidth(std::string_view text)
{
    qsizetype width = 0;
    for (const char c : text) {
        const uchar b = uchar(c);
        // Every character but continuation bytes; one beyond the BMP is two
        // UTF-16 units.
        width += (b & 0xC0) != 0x80 ? 1 : 0;
        width += b >= 0xF0 ? 1 : 0;
    }
    return width;
}

// Here atLeft says where the padding goes: "12" with width 6 and pad "0" gives "000012" when it is
// true and "120000" when it is false. Text that already fills the width is written whole.
void ExportValues::appendPadded(std::string &out, std::string_view text, qsizetype width,
                                const QString &pad, bool atLeft)
{
    const qsizetype missing = width - textWidth(text);
    if (missing <= 0) {
        out += text;
        return;
    }
    // The fill is a string and not a char, since one pad character may take several bytes in
    // UTF-8.
    std::string fill;
    ::appendUtf8(fill, pad.isEmpty() ? QStringLiteral(" ") : pad.left(1));
    if (!atLeft)
        out += text;
    for (qsizetype i = 0; i < missing; ++i)
        out += fill;
    if (atLeft)
        out += text;
}

// Walks the pattern once; the letters y, m, d, h, n, s and z count in either case, and the length
// of a run picks the form. "yyyy.mm.dd hh:mm" for 5 March 2024, 9:07 gives "2024.03.05 09:07": the
// first mm is the month, the second the minutes.
QString ExportValues::formatDateTime(const QDateTime &value, const QString &pattern)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // Month and day names in the program's language.
    const QLocale locale = ProgramLocale();
    QString out;
    // True from an hour until the next date or time letter; it decides what m means. Separators
    // and quoted text leave it alone, or the colon in "hh:mm" would turn the minutes into a month.
    bool afterHour = false;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    // Counts the letters equal to c from i on and moves i past them, so every branch that calls it
    // makes progress. c must be in lower case.
    auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && pattern[k].toLower() == c)
            ++k;
        const qsizetype count = k - i;
        i = k;
        return count;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < n) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Text in quotes is copied without its quotes; if the closing one is missing, the rest
            // of the pattern is taken as text.
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lower == QLatin1Char('y')) {
            const qsizetype count = run(lower);
            out += count <= 2 ? two(date.year() % 100) : QString::number(date.year());
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            const qsizetype count = run(lower);
            // Three or more letters mean a month name even straight after an hour.
            if (afterHour && count <= 2) {
                out += count == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (count >= 4) {
                out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
            } else if (count == 3) {
                out += locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
            } else {
                out += count == 1 ? QString::number(date.month()) : two(date.month());
            }
            afterHour = false;
        } else if (lower == QLatin1Char('d')) {
            const qsizetype count = run(lower);
            if (count >= 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (count == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += count == 1 ? QString::number(date.day()) : two(date.day());
            afterHour = false;
        } else if (lower == QLatin1Char('h')) {
            const qsizetype count = run(lower);
            out += count == 1 ? QString::number(time.hour()) : two(time.hour());
            afterHour = true;
        } else if (lower == QLatin1Char('n')) {
            // n means minutes wherever it stands, with no need for an hour before it.
            const qsizetype count = run(lower);
            out += count == 1 ? QString::number(time.minute()) : two(time.minute());
            afterHour = false;
        } else if (lower == QLatin1Char('s')) {
            const qsizetype count = run(lower);
            out += count == 1 ? QString::number(time.second()) : two(time.second());
            afterHour = false;
        } else if (lower == QLatin1Char('z')) {
            const qsizetype count = run(lower);
            out += count >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                              : QString::number(time.msec());
            afterHour = false;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void ExportValues::appendDate(std::string &out, const DbCell &cell) const
{
    const QString &pattern = options.dateFormat;
    QDateTime moment;
    switch (cell.kind) {
    case DbCell::Kind::Date:
        // With no pattern the ISO form is written from the cell's parts, and no QDateTime is
        // built.
        if (pattern.isEmpty()) {
            appendIsoDate(out, cell);
            return;
        }
        // The value is only taken apart again for printing. UTC has no clock changes, so each date
        // and time of day exists and comes out as it went in.
        moment = QDateTime(cell.date(), QTime(0, 0), Qt::UTC);
        break;
    case DbCell::Kind::Time:
        if (pattern.isEmpty()) {
            appendIsoTime(out, cell.msecs);
            return;
        }
        // A time alone needs some day to form a QDateTime; a pattern with date letters will show
        // this one.
        moment = QDateTime(QDate(1899, 12, 30), cell.time(), Qt::UTC);
        break;
    case DbCell::Kind::DateTime:
        if (pattern.isEmpty()) {
            appendIsoDate(out, cell);
            out += ' ';
            appendIsoTime(out, cell.msecs);
            return;
        }
        moment = QDateTime(cell.date(), cell.time(), Qt::UTC);
        break;
    default: {
        // Dates a loosely typed server keeps as text.
        const size_t start = out.size();
        // The text is put in the output first and stays there if it turns out to be no date. It is
        // cut off again only once a date or time has been read from it.
        cell.appendVariantText(out);
        if (pattern.isEmpty())
            return;
        const QString text = QString::fromUtf8(out.data() + start, qsizetype(out.size() - start));
        // Tried as a date with time, then as a date, then as a time; the first reading that
        // succeeds is used.
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid()) {
            const QDate date = QDate::fromString(text, Qt::ISODate);
            if (date.isValid())
                moment = QDateTime(date, QTime(0, 0));
        }
        if (!moment.isValid()) {
            const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
            if (time.isValid())
                moment = QDateTime(QDate(1899, 12, 30), time);
        }
        if (!moment.isValid())
            return;
        out.resize(start);
    }
    }
    ::appendUtf8(out, formatDateTime(moment, pattern));
}

void ExportValues::appendPlain(std::string &out, const DbCell &cell,
                               const ExportColumn &column) const
{
    const bool yesNo = column.valueClass == DbValueClass::Boolean;
    switch (cell.kind) {
    case DbCell::Kind::Null:
        return;
    case DbCell::Kind::Text:
        out += cell.text;
        return;
    case DbCell::Kind::Int:
        // In a yes/no column any number but zero is True.
        if (yesNo)
            out += cell.integer ? "True" : "False";
        else
            appendDigits(out, cell.integer);
        return;
    case DbCell::Kind::UInt:
        if (yesNo)
            out += cell.unsignedInteger ? "True" : "False";
        else
            appendUnsignedDigits(out, cell.unsignedInteger);
        return;
    case DbCell::Kind::Bool:
        out += cell.truth ? "True" : "False";
        return;
    case DbCell::Kind::Bytes:
        appendHex(out, cell.text);
        return;
    case DbCell::Kind::Double:
        appendDouble(out, cell.real);
        return;
    case DbCell::Kind::Date:
    case DbCell::Kind::Time:
    case DbCell::Kind::DateTime:
        appendDate(out, cell);
        return;
    case DbCell::Kind::Other:
        // The number is trusted for a yes/no only if the text reads as a number too; otherwise the
        // text is kept.
        if (yesNo && cell.hasInt && isPlainNumber(cell.text))
            out += cell.otherInt ? "True" : "False";
        else
            out += cell.text;
        return;
    }
}

void ExportValues::appendNumber(std::string &out, const DbCell &cell, const ExportColumn &column,
                                bool sql) const
{
    const size_t start = out.size();
    appendPlain(out, cell, column);
    if (sql) {
        // Starts at this value's own text, so the commas between earlier values of the line are
        // not touched.
        for (size_t i = start; i < out.size(); ++i) {
            if (out[i] == ',')
                out[i] = '.';
        }
    }
    // "12,5" has become 12.5 for SQL and stays bare; for CSV the comma is still there, so it is
    // written as "12,5" in double quotes.
    if (isPlainNumber(std::string_view(out).substr(start)))
        return;
    // A copy is needed, because the quoted form is written over the place where the text now
    // stands.
    const std::string text = out.substr(start);
    out.resize(start);
    appendQuoted(out, text, sql ? '\'' : '"');
}

// True when the cell's text can be used without conversion. A date column qualifies only while no
// pattern is set, since appendDate() might rewrite its text.
bool ExportValues::isPlainString(const DbCell &cell, const ExportColumn &column) const
{
    return cell.kind == DbCell::Kind::Text && column.valueClass != DbValueClass::Boolean &&
           (column.valueClass != DbValueClass::DateTime || options.dateFormat.isEmpty());
}

void ExportValues::appendSqlValue(std::string &out, const DbCell &cell,
                                  const ExportColumn &column) const
{
    if (cell.isNull()) {
        out += "null";
        return;
    }
    // Checked ahead of the column's class, so bytes become a binary literal in a column of any
    // class. The bytes 01 FF give X'01ff', or '\x01ff' for PostgreSQL.
    if (cell.kind == DbCell::Kind::Bytes) {
        // PostgreSQL reads X'..' as a bit string; its bytea takes '\x..'.
        out += dialect == SqlDialect::PostgreSQL ? "'\\x" : "X'";
        appendHex(out, cell.text);
        out += '\'';
        return;
    }
    switch (column.valueClass) {
    case DbValueClass::Number:
        appendNumber(out, cell, column, true);
        return;
    case DbValueClass::Boolean:
        if (options.boolAsNumber) {
            out += truthDigit(cell);
            return;
        }
        // Without the option a yes/no value is quoted below like a text, so a true Bool cell gives
        // 'True'.
        break;
    case DbValueClass::DateTime: {
        // Nothing to convert, so the text takes the direct quoting below.
        if (options.dateFormat.isEmpty() && cell.kind == DbCell::Kind::Text)
            break;
        if (options.dateFormat.isEmpty() &&
            (cell.kind == DbCell::Kind::Date || cell.kind == DbCell::Kind::Time ||
             cell.kind == DbCell::Kind::DateTime)) {
            // Written from its parts: no quote can be inside.
            out += '\'';
            appendDate(out, cell);
            out += '\'';
            return;
        }
        // A pattern may bring quotes of its own into the result, so this text goes through
        // appendQuoted().
        const size_t start = out.size();
        appendDate(out, cell);
        const std::string text = out.substr(start);
        out.resize(start);
        appendQuoted(out, text, '\'');
        return;
    }
    default:
        break;
    }
    if (cell.kind == DbCell::Kind::Text) {
        appendQuoted(out, cell.text, '\'');
        return;
    }
    // The remaining kinds are written out, taken back and quoted, so an integer 5 in a text column
    // becomes '5'.
    const size_t start = out.size();
    appendPlain(out, cell, column);
    const std::string text = out.substr(start);
    out.resize(start);
    appendQuoted(out, text, '\'');
}
