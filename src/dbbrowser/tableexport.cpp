#include "tableexport.h"

#include "platform/codepage.h"
#include "platform/dbcursor.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTime>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString nullText = QStringLiteral("null");

// A number as SQL and CSV may carry it bare: optional sign, digits, at most
// one decimal point and an exponent. Anything else a loosely typed column
// holds is written as text, so it can never become part of a statement.
bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

void appendInteger(QString &out, qlonglong value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(QLatin1String(digits, end - digits));
}

void appendUnsigned(QString &out, qulonglong value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(QLatin1String(digits, end - digits));
}

// Shortest digits that read back as the same double, without an exponent
// where the number has a sensible fixed-point form.
void appendDouble(QString &out, double value)
{
    const double magnitude = std::fabs(value);
    if (std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16))) {
        char digits[64];
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (result.ec == std::errc()) {
            out.append(QLatin1String(digits, result.ptr - digits));
            return;
        }
    }
    out += QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Two digits of a date or time part.
void appendTwo(QString &out, int value)
{
    const char digits[2] = {char('0' + value / 10), char('0' + value % 10)};
    out.append(QLatin1String(digits, 2));
}

// yyyy-MM-dd written digit by digit: the exports write a date per row and the
// general formatter costs more than the rest of the row.
void appendIsoDate(QString &out, QDate date)
{
    const int year = date.year();
    if (year < 1000 || year > 9999) {
        out += date.toString(Qt::ISODate);
        return;
    }
    appendTwo(out, year / 100);
    appendTwo(out, year % 100);
    out += QLatin1Char('-');
    appendTwo(out, date.month());
    out += QLatin1Char('-');
    appendTwo(out, date.day());
}

// HH:mm:ss, with the milliseconds when there are any.
void appendIsoTime(QString &out, QTime time)
{
    appendTwo(out, time.hour());
    out += QLatin1Char(':');
    appendTwo(out, time.minute());
    out += QLatin1Char(':');
    appendTwo(out, time.second());
    if (const int ms = time.msec()) {
        out += QLatin1Char('.');
        appendTwo(out, ms / 10);
        out += QLatin1Char(char('0' + ms % 10));
    }
}

// text between quote characters, every quote inside it doubled; the runs
// between quotes go over whole.
void appendQuoted(QString &out, QStringView text, QChar quote)
{
    out += quote;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(quote); at >= 0; at = text.indexOf(quote, from)) {
        out += text.mid(from, at + 1 - from);
        out += quote;
        from = at + 1;
    }
    out += text.mid(from);
    out += quote;
}

void appendHtmlEscaped(QString &out, QStringView text)
{
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QLatin1String entity;
        switch (text[i].unicode()) {
        case '&':
            entity = QLatin1String("&amp;");
            break;
        case '<':
            entity = QLatin1String("&lt;");
            break;
        case '>':
            entity = QLatin1String("&gt;");
            break;
        case '"':
            entity = QLatin1String("&quot;");
            break;
        default:
            continue;
        }
        out += text.mid(from, i - from);
        out += entity;
        from = i + 1;
    }
    out += text.mid(from);
}

bool isBinary(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QByteArray;
}

QString htmlEscaped(const QString &text)
{
    QString out;
    appendHtmlEscaped(out, text);
    return out;
}

QString padded(const QString &text, int width, QChar pad, bool atLeft)
{
    if (text.size() >= width)
        return text;
    const QString fill(width - text.size(), pad);
    return atLeft ? fill + text : text + fill;
}

QChar padChar(const QString &setting)
{
    return setting.isEmpty() ? QLatin1Char(' ') : setting.at(0);
}

QStringList textLines(const QString &text)
{
    QString normal = text;
    normal.replace(crlf, QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Text a side file holds: windows-1250 when it fits, else UTF-8 with a mark.
QByteArray encodedText(const QString &text)
{
    if (CodePage::fitsWin1250(text))
        return CodePage::toWin1250(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

// The export file being written: a temporary file beside the target, in
// windows-1250 until a line needs more, renamed over the target at the end.
class TableExporter::Output
{
public:
    bool open(const QString &target, QString *error)
    {
        m_target = target;
        m_buffer.reserve(flushSize + 64 * 1024);
        m_file = newTemporary(error);
        return m_file != nullptr;
    }
    // Keeps the file 8-bit whatever comes (lines that carry OEM bytes).
    void lockEightBit() { m_lockedEightBit = true; }
    bool isUtf8() const { return m_utf8; }

    bool writeLine(const QString &line)
    {
        append(line);
        m_buffer += "\r\n";
        return m_buffer.size() < flushSize || flush();
    }
    // A line whose middle is bytes already in their final code page.
    bool writeLine(const QString &head, const QByteArray &bytes, const QString &tail)
    {
        append(head);
        m_buffer += bytes;
        append(tail);
        m_buffer += "\r\n";
        return m_buffer.size() < flushSize || flush();
    }

    bool flush()
    {
        if (m_failed)
            return false;
        if (!m_buffer.isEmpty() && !writeAll(m_file.get(), m_buffer)) {
            m_failed = true;
            m_error = m_file->errorString();
        }
        // Keeps the buffer's room for the next lines.
        m_buffer.resize(0);
        return !m_failed;
    }

    bool commit(QString *error)
    {
        if (!flush() || !m_file->flush()) {
            *error = m_error.isEmpty() ? m_file->errorString() : m_error;
            return false;
        }
        const QString temporary = m_file->fileName();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        if (QFileInfo::exists(m_target))
            permissions = QFile::permissions(m_target);
        m_file->close();
        QFile::setPermissions(temporary, permissions);
        // rename() replaces the old file in one step, so a reader never sees
        // half an export.
        if (std::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(m_target).constData()) != 0) {
            *error = QStringLiteral("A(z) %1 nem írható felül: %2")
                         .arg(QDir::toNativeSeparators(m_target),
                              QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_file->setAutoRemove(false);
        return true;
    }

    QString errorString() const { return m_error; }

private:
    static constexpr qsizetype flushSize = 256 * 1024;

    // A disk that fills up takes part of a write without a word; only
    // writing the rest brings the system's reason (a full disk), which the
    // file then tells instead of "unknown error".
    static bool writeAll(QFileDevice *file, const QByteArray &bytes)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 written = file->write(bytes.constData() + done, bytes.size() - done);
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    }

    std::unique_ptr<QTemporaryFile> newTemporary(QString *error) const
    {
        const QFileInfo info(m_target);
        auto file = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") +
                                                     info.fileName() + QStringLiteral(".XXXXXX"));
        if (!file->open()) {
            *error = QStringLiteral("A(z) %1 nem hozható létre: %2")
                         .arg(QDir::toNativeSeparators(m_target), file->errorString());
            return nullptr;
        }
        return file;
    }

    void append(const QString &text)
    {
        // Nearly every value is plain ASCII: its bytes go straight into the
        // buffer, and only a line with another letter takes the code page's
        // way.
        const qsizetype n = text.size();
        const qsizetype start = m_buffer.size();
        m_buffer.resize(start + n);
        char *to = m_buffer.data() + start;
        const ushort *from = text.utf16();
        qsizetype i = 0;
        for (; i < n && from[i] < 0x80; ++i)
            to[i] = char(from[i]);
        if (i == n)
            return;
        m_buffer.resize(start);
        if (m_utf8) {
            m_buffer += text.toUtf8();
        } else if (m_lockedEightBit || CodePage::fitsWin1250(text)) {
            m_buffer += CodePage::toWin1250(text);
        } else {
            switchToUtf8();
            m_buffer += text.toUtf8();
        }
    }

    // Recodes what was written so far; every byte of it was windows-1250.
    void switchToUtf8()
    {
        m_utf8 = true;
        if (!flush())
            return;
        QString error;
        std::unique_ptr<QTemporaryFile> recoded = newTemporary(&error);
        if (!recoded) {
            m_failed = true;
            m_error = error;
            return;
        }
        recoded->write("\xEF\xBB\xBF");
        m_file->seek(0);
        while (!m_file->atEnd()) {
            const QByteArray chunk = m_file->read(1 << 20);
            if (chunk.isEmpty())
                break;
            if (!writeAll(recoded.get(), CodePage::fromWin1250(chunk).toUtf8())) {
                m_failed = true;
                m_error = recoded->errorString();
                return;
            }
        }
        m_file = std::move(recoded);
    }

    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_buffer;
    QString m_error;
    bool m_utf8 = false;
    bool m_lockedEightBit = false;
    bool m_failed = false;
};

TableExporter::TableExporter(QObject *parent) : QObject(parent) {}

int TableExporter::fieldWidth(const DbField &field)
{
    return DbTypes::dataSizeFor(field.type, field.size) - 1;
}

QString TableExporter::formatDateTime(const QDateTime &value, const QString &pattern)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const QLocale locale;
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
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

void TableExporter::appendDate(QString &out, const QVariant &value) const
{
    QDateTime moment;
    bool hasDate = true;
    bool hasTime = true;
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (m_options.dateFormat.isEmpty()) {
            appendIsoDate(out, value.toDate());
            return;
        }
        moment = QDateTime(value.toDate(), QTime(0, 0));
        hasTime = false;
        break;
    case QMetaType::QTime:
        if (m_options.dateFormat.isEmpty()) {
            appendIsoTime(out, value.toTime());
            return;
        }
        moment = QDateTime(QDate(1899, 12, 30), value.toTime());
        hasDate = false;
        break;
    case QMetaType::QDateTime:
        moment = value.toDateTime();
        break;
    default: {
        // Dates a loosely typed server keeps as text.
        const QString text = value.toString();
        if (m_options.dateFormat.isEmpty()) {
            out += text;
            return;
        }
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
        if (!moment.isValid()) {
            out += text;
            return;
        }
    }
    }
    if (!m_options.dateFormat.isEmpty()) {
        out += formatDateTime(moment, m_options.dateFormat);
        return;
    }
    if (hasDate)
        appendIsoDate(out, moment.date());
    if (hasDate && hasTime)
        out += QLatin1Char(' ');
    if (hasTime)
        appendIsoTime(out, moment.time());
}

QString TableExporter::dateText(const QVariant &value) const
{
    QString out;
    appendDate(out, value);
    return out;
}

void TableExporter::appendPlain(QString &out, const QVariant &value, const Column &column) const
{
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::QString:
        out += *static_cast<const QString *>(value.constData());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        const int type = value.typeId();
        if (column.valueClass == DbValueClass::Boolean)
            out += value.toULongLong() ? QLatin1String("True") : QLatin1String("False");
        else if (type == QMetaType::ULongLong || type == QMetaType::ULong)
            appendUnsigned(out, value.toULongLong());
        else
            appendInteger(out, value.toLongLong());
        return;
    }
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("True") : QLatin1String("False");
        return;
    case QMetaType::QByteArray:
        out += QLatin1String(value.toByteArray().toHex());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        appendDouble(out, value.toDouble());
        return;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        appendDate(out, value);
        return;
    default:
        break;
    }
    const QString text = value.toString();
    if (column.valueClass == DbValueClass::Boolean && value.canConvert<int>() &&
        isPlainNumber(text))
        out += value.toInt() ? QLatin1String("True") : QLatin1String("False");
    else
        out += text;
}

QString TableExporter::plainText(const QVariant &value, const Column &column) const
{
    QString out;
    appendPlain(out, value, column);
    return out;
}

// A number's text as SQL or CSV takes it bare, or quoted as text when it is
// not a plain number; written in place at the end of out.
void TableExporter::appendNumber(QString &out, const QVariant &value, const Column &column,
                                 bool sql) const
{
    const qsizetype start = out.size();
    appendPlain(out, value, column);
    if (sql) {
        for (qsizetype i = start; i < out.size(); ++i) {
            if (out.at(i) == QLatin1Char(','))
                out[i] = QLatin1Char('.');
        }
    }
    if (isPlainNumber(QStringView(out).mid(start)))
        return;
    const QString text = out.mid(start);
    out.truncate(start);
    appendQuoted(out, text, sql ? QLatin1Char('\'') : QLatin1Char('"'));
}

QString TableExporter::csvQuote(const QString &text) const
{
    QString out;
    appendQuoted(out, text, QLatin1Char('"'));
    return out;
}

void TableExporter::appendSqlValue(QString &out, const QVariant &value, const Column &column) const
{
    if (value.isNull()) {
        out += nullText;
        return;
    }
    if (isBinary(value)) {
        // PostgreSQL reads X'..' as a bit string; its bytea takes '\x..'.
        out += m_dialect == SqlDialect::PostgreSQL ? QLatin1String("'\\x") : QLatin1String("X'");
        out += QLatin1String(value.toByteArray().toHex());
        out += QLatin1Char('\'');
        return;
    }
    switch (column.valueClass) {
    case DbValueClass::Number:
        appendNumber(out, value, column, true);
        return;
    case DbValueClass::Boolean:
        if (m_options.boolAsNumber) {
            out += value.toBool() ? QLatin1Char('1') : QLatin1Char('0');
            return;
        }
        break;
    case DbValueClass::DateTime: {
        if (m_options.dateFormat.isEmpty()) {
            if (value.typeId() == QMetaType::QString)
                break;
            // Written from its parts: no quote can be inside.
            out += QLatin1Char('\'');
            appendDate(out, value);
            out += QLatin1Char('\'');
            return;
        }
        const qsizetype start = out.size();
        appendDate(out, value);
        const QString text = out.mid(start);
        out.truncate(start);
        appendQuoted(out, text, QLatin1Char('\''));
        return;
    }
    default:
        break;
    }
    if (value.typeId() == QMetaType::QString) {
        appendQuoted(out, *static_cast<const QString *>(value.constData()), QLatin1Char('\''));
        return;
    }
    appendQuoted(out, plainText(value, column), QLatin1Char('\''));
}

QString TableExporter::fixedWidthValue(const QVariant &value, const Column &column) const
{
    const int w = column.width;
    switch (column.valueClass) {
    case DbValueClass::Number:
        if (value.isNull())
            return QString(qMax(0, 2 * w), QLatin1Char('.'));
        return padded(plainText(value, column), 2 * w, padChar(m_options.numberPad),
                      m_options.numbersRight);
    case DbValueClass::Boolean:
        if (value.isNull())
            return QString(qMax(0, w), QLatin1Char('.'));
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case DbValueClass::Other:
        if (value.isNull())
            return QString(qMax(0, w), QLatin1Char('.'));
        return QString(qMax(0, w), QLatin1Char('!'));
    case DbValueClass::DateTime:
        if (value.isNull())
            return QString(qMax(0, w), QLatin1Char('.'));
        return padded(dateText(value), w, padChar(m_options.textPad), false);
    case DbValueClass::LargeObject:
    case DbValueClass::Failed:
        // No width: a memo has no place in a fixed-width line.
        return {};
    case DbValueClass::String:
    default:
        if (value.isNull())
            return QString(qMax(0, w), QLatin1Char('.'));
        return padded(plainText(value, column), w, padChar(m_options.textPad), false);
    }
}

QString TableExporter::writeSideFile(const QByteArray &bytes, const QString &suffix)
{
    ++m_memoCounter;
    const QString name = QStringLiteral("MEMO") + QString::number(m_memoCounter) + suffix;
    QSaveFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = QStringLiteral("A(z) %1 nem írható: %2")
                      .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return {};
    }
    m_sideFiles << name;
    return name;
}

bool TableExporter::writePerLine(const QVariant *cells, Output &out)
{
    for (const Column &column : std::as_const(m_fields)) {
        const QVariant &value = cells[column.index];
        const QString text = plainText(value, column);
        if (text.isEmpty()) {
            if (!out.writeLine(nullText))
                return false;
            continue;
        }
        if (column.valueClass == DbValueClass::LargeObject) {
            switch (m_options.memoMode) {
            case TableExportOptions::MemoAsLines: {
                const QStringList lines = textLines(text);
                if (!out.writeLine(QString::number(lines.size())))
                    return false;
                for (const QString &line : lines) {
                    if (!out.writeLine(line))
                        return false;
                }
                continue;
            }
            case TableExportOptions::MemoTextFile:
            case TableExportOptions::MemoBinaryFile: {
                const bool raw = m_options.memoMode == TableExportOptions::MemoBinaryFile;
                QByteArray bytes;
                if (raw)
                    bytes = isBinary(value) ? value.toByteArray() : encodedText(text);
                else
                    bytes = encodedText(text + crlf);
                const QString name =
                    writeSideFile(bytes, raw ? QStringLiteral(".bin") : QStringLiteral(".txt"));
                if (name.isEmpty() || !out.writeLine(QStringLiteral("$FILE=") + name))
                    return false;
                continue;
            }
            case TableExportOptions::MemoAsText:
            default:
                break;
            }
        } else if (column.valueClass == DbValueClass::Boolean && m_options.boolAsNumber) {
            if (!out.writeLine(value.toBool() ? QStringLiteral("1") : QStringLiteral("0")))
                return false;
            continue;
        } else if (column.valueClass == DbValueClass::DateTime) {
            if (!out.writeLine(dateText(value)))
                return false;
            continue;
        }
        if (!out.writeLine(text))
            return false;
    }
    return true;
}

// A text value written as it stands, without a look at what it holds.
bool TableExporter::isPlainString(const QVariant &value, const Column &column) const
{
    return value.typeId() == QMetaType::QString && column.valueClass != DbValueClass::Boolean &&
           (column.valueClass != DbValueClass::DateTime || m_options.dateFormat.isEmpty());
}

void TableExporter::appendRecord(QString &line, const QVariant *cells) const
{
    const TableExportOptions &o = m_options;
    bool first = true;
    for (const Column &column : std::as_const(m_fields)) {
        if (column.valueClass == DbValueClass::Failed)
            continue;
        const QVariant &value = cells[column.index];
        switch (o.format) {
        case TableExportOptions::Csv: {
            if (!first)
                line += QLatin1Char(',');
            if (value.isNull()) {
                line += nullText;
            } else if (column.valueClass == DbValueClass::Number) {
                appendNumber(line, value, column, false);
            } else if (column.valueClass == DbValueClass::Boolean && o.boolAsNumber) {
                line += value.toBool() ? QLatin1Char('1') : QLatin1Char('0');
            } else if (isPlainString(value, column)) {
                appendQuoted(line, *static_cast<const QString *>(value.constData()),
                             QLatin1Char('"'));
            } else if (column.valueClass == DbValueClass::DateTime) {
                appendQuoted(line, dateText(value), QLatin1Char('"'));
            } else {
                appendQuoted(line, plainText(value, column), QLatin1Char('"'));
            }
            break;
        }
        case TableExportOptions::Insert:
            if (!first) {
                line += QLatin1Char(',');
                if (o.breakPerColumn)
                    line += crlf;
            }
            appendSqlValue(line, value, column);
            break;
        case TableExportOptions::Html:
            if (value.isNull()) {
                line += QLatin1String("<td align=center>null</td>");
                break;
            }
            if (column.valueClass == DbValueClass::Number) {
                line += QLatin1String("<td align=right>");
                appendHtmlEscaped(line, plainText(value, column));
            } else if (column.valueClass == DbValueClass::Boolean && o.boolAsNumber) {
                line += QLatin1String("<td>");
                line += value.toBool() ? QLatin1Char('1') : QLatin1Char('0');
            } else if (isPlainString(value, column)) {
                line += QLatin1String("<td>");
                appendHtmlEscaped(line, *static_cast<const QString *>(value.constData()));
            } else if (column.valueClass == DbValueClass::DateTime) {
                line += QLatin1String("<td>");
                appendHtmlEscaped(line, dateText(value));
            } else {
                line += QLatin1String("<td>");
                appendHtmlEscaped(line, plainText(value, column));
            }
            line += QLatin1String("</td>");
            break;
        case TableExportOptions::FixedWidth:
            line += fixedWidthValue(value, column);
            break;
        case TableExportOptions::PerLine:
            break;
        }
        first = false;
    }
}

bool TableExporter::exportQuery(const QSqlDatabase &db, const QString &sql,
                                const QVariantList &params, const QString &fileName)
{
    if (m_running) {
        m_error = QStringLiteral("Már fut egy exportálás.");
        return false;
    }
    // Reading the rows again must not change anything: only a plain query is
    // run a second time.
    if (!SqlText::isCursorQuery(sql)) {
        m_error = QStringLiteral("Csak lekérdezés eredménye exportálható.");
        return false;
    }
    m_refusedAsWriting = false;
    DbCursor cursor(db);
    cursor.setReadOnly(m_readOnly);
    if (!cursor.exec(sql, params)) {
        m_error = cursor.errorString();
        m_refusedAsWriting = cursor.refusedAsWriting();
        return false;
    }
    return exportRows(cursor, SqlText::dialectForDriver(db.driverName()), fileName);
}

bool TableExporter::exportRows(DbRowSource &cursor, SqlDialect dialect, const QString &fileName)
{
    if (m_running) {
        m_error = QStringLiteral("Már fut egy exportálás.");
        return false;
    }
    m_error.clear();
    m_rows = 0;
    m_utf8 = false;
    m_cancelled = false;
    m_memoCounter = 0;
    m_sideFiles.clear();
    m_fields.clear();
    m_dialect = dialect;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });

    const QList<DbField> fields = cursor.fields();
    QList<int> columns = m_columns;
    if (columns.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            columns << i;
    }
    for (const int index : std::as_const(columns)) {
        if (index < 0 || index >= fields.size()) {
            m_error = QStringLiteral("Nincs %1. oszlop az eredményben.").arg(index + 1);
            return false;
        }
        Column column;
        column.index = index;
        column.field = fields.at(index);
        column.valueClass = DbTypes::fieldTypeInfo(column.field.type, &column.typeName);
        column.width = fieldWidth(column.field);
        if (column.valueClass == DbValueClass::DateTime &&
            m_options.format == TableExportOptions::FixedWidth) {
            // A date's record size says nothing of its text: the column is as
            // wide as the text of a late moment in the chosen pattern.
            const QDateTime sample(QDate(2000, 12, 28), QTime(23, 59, 58));
            QVariant probe;
            if (column.field.type == DbFieldType::Date)
                probe = sample.date();
            else if (column.field.type == DbFieldType::Time)
                probe = sample.time();
            else
                probe = sample;
            column.width = int(dateText(probe).size());
        }
        m_fields << column;
    }

    m_folder = QFileInfo(fileName).absolutePath();
    Output out;
    if (!out.open(fileName, &m_error))
        return false;
    const TableExportOptions &o = m_options;
    if (o.format == TableExportOptions::Insert && o.oem)
        out.lockEightBit();

    // Header part.
    QString lineEnd = o.lineEnd;
    lineEnd.replace(QLatin1Char('|'), crlf);
    QString columnList;
    const QString table = SqlText::quoteQualifiedName(o.tableName, m_dialect);
    bool ok = true;
    if (o.format == TableExportOptions::Html) {
        const QString caption = htmlEscaped(o.databaseName) + QLatin1Char(':') +
                                htmlEscaped(o.title) + QStringLiteral(" exportja");
        ok = out.writeLine(QStringLiteral("<html><title>") + caption +
                           QStringLiteral("</title><body bgcolor=lightsteelblue><center><h2>") +
                           caption +
                           QStringLiteral("</h2></center><font face=arial size=2><table border=1 "
                                          "cellspacing=0 cellpadding=2 bordercolor=gray "
                                          "bgcolor=white>"));
    }
    if (o.format == TableExportOptions::PerLine && o.header) {
        for (const Column &column : std::as_const(m_fields))
            ok = ok && out.writeLine(QStringLiteral("# ") + column.field.name);
    }
    if ((o.format == TableExportOptions::Csv || o.format == TableExportOptions::FixedWidth) &&
        o.header) {
        QStringList names;
        for (const Column &column : std::as_const(m_fields))
            names << csvQuote(column.field.name);
        ok = ok && out.writeLine(QStringLiteral("# FieldNames=")) &&
             out.writeLine(QStringLiteral("# ") + names.join(QLatin1Char(',')));
    }
    if (o.format == TableExportOptions::Insert && o.listColumns) {
        QStringList names;
        for (const Column &column : std::as_const(m_fields)) {
            if (column.valueClass != DbValueClass::Failed)
                names << SqlText::quoteIdentifier(column.field.name, m_dialect);
        }
        columnList = QLatin1Char('(') +
                     names.join(o.breakPerColumn ? crlf + QLatin1Char(',') : QStringLiteral(",")) +
                     QLatin1Char(')');
    }
    if (o.format == TableExportOptions::Html) {
        QString row = QStringLiteral("<tr>");
        for (const Column &column : std::as_const(m_fields))
            row += QStringLiteral("<td bgcolor=yellow><b>") + htmlEscaped(column.field.name) +
                   QStringLiteral("</b></td>");
        ok = ok && out.writeLine(row + QStringLiteral("</tr>"));
    }
    if ((o.format == TableExportOptions::Csv || o.format == TableExportOptions::FixedWidth) &&
        o.fieldDefs) {
        QStringList defs;
        for (const Column &column : std::as_const(m_fields))
            defs << csvQuote(column.typeName + QLatin1Char('=') + QString::number(column.width));
        ok = ok && out.writeLine(QStringLiteral("# FieldDefs=")) &&
             out.writeLine(QStringLiteral("# ") + defs.join(QLatin1Char(',')));
    }
    if (o.format == TableExportOptions::Html && o.fieldDefs) {
        QString row = QStringLiteral("<tr>");
        for (const Column &column : std::as_const(m_fields))
            row += QStringLiteral("<td bgcolor=yellow><i>") + htmlEscaped(column.typeName) +
                   QLatin1Char('=') + QString::number(column.width) + QStringLiteral("</i></td>");
        ok = ok && out.writeLine(row + QStringLiteral("</tr>"));
    }
    if (o.format == TableExportOptions::Insert && o.deleteFirst)
        ok = ok &&
             out.writeLine(QStringLiteral("delete from ") + table + QLatin1Char(' ') + lineEnd);

    // Records.
    const QString insertHead = QStringLiteral("insert into ") + table + QLatin1Char(' ') +
                               columnList + QStringLiteral(" values (");
    const QString insertTail = QStringLiteral(") ") + lineEnd;
    const int width = cursor.record().count();
    std::vector<QVariant> cells;
    QString line;
    line.reserve(1024);
    QElapsedTimer clock;
    clock.start();
    qint64 lastSignal = 0;
    while (ok && !cursor.atEnd()) {
        cells.clear();
        const qint64 got = cursor.fetch(512, cells);
        if (got < 0) {
            m_error = cursor.errorString();
            return false;
        }
        for (qint64 r = 0; r < got && ok; ++r) {
            const QVariant *row = cells.data() + r * width;
            // One line buffer for every row: it keeps its room, so a row
            // costs no allocation of its own.
            line.resize(0);
            switch (o.format) {
            case TableExportOptions::PerLine:
                ok = writePerLine(row, out);
                break;
            case TableExportOptions::Html:
                line += QLatin1String("<tr>");
                appendRecord(line, row);
                line += QLatin1String("</tr>");
                ok = out.writeLine(line);
                break;
            case TableExportOptions::Insert:
                if (o.oem) {
                    appendRecord(line, row);
                    ok = out.writeLine(insertHead, CodePage::toIbm852(line), insertTail);
                } else {
                    line += insertHead;
                    appendRecord(line, row);
                    line += insertTail;
                    ok = out.writeLine(line);
                }
                break;
            default:
                appendRecord(line, row);
                ok = out.writeLine(line);
            }
            if (!ok)
                break;
            ++m_rows;
            if ((m_rows & 63) == 0 && clock.elapsed() - lastSignal >= m_progressMs) {
                lastSignal = clock.elapsed();
                Q_EMIT progress(m_rows);
                if (m_cancelled) {
                    m_error = QStringLiteral("Az exportálás megszakítva.");
                    return false;
                }
            }
        }
    }
    if (!ok) {
        if (m_error.isEmpty())
            m_error = out.errorString();
        return false;
    }
    if (cursor.errorString().size()) {
        m_error = cursor.errorString();
        return false;
    }

    if (o.format == TableExportOptions::Html) {
        const QLocale locale;
        const QDateTime now = QDateTime::currentDateTime();
        ok = out.writeLine(QStringLiteral("</table></font><br><br>Quib(r) - Készült:") +
                           locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                           locale.toString(now.time(), QLocale::LongFormat) +
                           QStringLiteral("</body></html>"));
    }
    if (!ok) {
        m_error = out.errorString();
        return false;
    }
    m_utf8 = out.isUtf8();
    if (!out.commit(&m_error))
        return false;
    Q_EMIT progress(m_rows);
    return true;
}
