/*
 * Converts between QVariants and DbCells, and steps through a DbRowSource one row of cells at a
 * time. DbVariantCells::next() fetches a block of QVariants, and fromVariant() turns the current
 * row into cells whose text is a view, into a per-column scratch string or into the variant
 * itself. A cell is therefore readable only while that storage stays put, which is until the
 * following next(). In the other direction toBool(), appendVariantText() and toVariant() pick the
 * field to read by the cell's kind.
 */
#include "dbcell.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

#include <charconv>

// Encodes straight into out, without a temporary QByteArray. For example "é" (U+00E9) becomes C3
// A9: 0xC0 | 3, then 0x80 | 0x29.
void appendUtf8(std::string &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Runs of ASCII go over as they are.
    while (i < n) {
        const char16_t c = p[i];
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        char32_t code = c;
        // A valid pair is one character above U+FFFF and takes two units: one step here, the other
        // with the shared increment below. The bounds test keeps a high surrogate at the very end
        // from reading past the text.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            code = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            code = 0xFFFD;
        }
        ++i;
        if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
        }
        // The last six bits close every sequence of two, three or four bytes, so the branches
        // above leave them out.
        out += char(0x80 | (code & 0x3F));
    }
}

bool DbCell::textTruth(std::string_view text)
{
    if (text.empty() || text == "0")
        return false;
    if (text.size() != 5)
        return true;
    const char *f = "false";
    for (size_t i = 0; i < 5; ++i) {
        // Setting bit 0x20 lowers ASCII letters, so "FALSE" and "False" count as false too. Any
        // other text of five bytes is true.
        if ((text[i] | 0x20) != f[i])
            return true;
    }
    return false;
}

bool DbCell::toBool() const
{
    switch (kind) {
    case Kind::Int:
        return integer != 0;
    case Kind::UInt:
        return unsignedInteger != 0;
    case Kind::Double:
        return real != 0;
    case Kind::Bool:
    case Kind::Other:
        return truth;
    case Kind::Text:
    case Kind::Bytes:
        return textTruth(text);
    // Null, dates and times have no truth of their own and read as false.
    default:
        return false;
    }
}

void DbCell::appendVariantText(std::string &out) const
{
    // The longest 64-bit integer takes 20 characters with its sign, so to_chars() cannot run out
    // of room and its error code is not looked at.
    char digits[32];
    switch (kind) {
    case Kind::Int:
        out.append(digits, std::to_chars(digits, digits + sizeof digits, integer).ptr);
        return;
    case Kind::UInt:
        out.append(digits, std::to_chars(digits, digits + sizeof digits, unsignedInteger).ptr);
        return;
    case Kind::Double:
        // The shortest form that reads back as the same double: 0.1 gives "0.1", not a long tail
        // of digits.
        out += QString::number(real, 'g', QLocale::FloatingPointShortest).toStdString();
        return;
    case Kind::Bool:
        out += truth ? "true" : "false";
        return;
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime:
        out += toVariant().toString().toStdString();
        return;
    case Kind::Null:
        return;
    default:
        // Text, Bytes and Other already hold their bytes in text and go over unchanged.
        out += text;
    }
}

QVariant DbCell::toVariant() const
{
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Int:
        return qlonglong(integer);
    case Kind::UInt:
        return qulonglong(unsignedInteger);
    case Kind::Double:
        return real;
    case Kind::Bool:
        return truth;
    case Kind::Bytes:
        // Copies the bytes, so the QVariant may outlive the cell's storage.
        return QByteArray(text.data(), qsizetype(text.size()));
    case Kind::Date:
        return date();
    case Kind::Time:
        return time();
    case Kind::DateTime:
        return QDateTime(date(), time());
    default:
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
}

DbCell DbCell::fromVariant(const QVariant &value, std::string &scratch)
{
    DbCell cell;
    if (value.isNull())
        return cell;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        scratch.clear();
        appendUtf8(scratch, text);
        cell.kind = Kind::Text;
        cell.text = scratch;
        return cell;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
        // Every 32-bit unsigned value fits a qint64, so UInt needs no unsigned kind; the types
        // that may be 64 bits wide and unsigned go to Kind::UInt below.
        cell.kind = Kind::Int;
        cell.integer = value.toLongLong();
        return cell;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        cell.kind = Kind::UInt;
        cell.unsignedInteger = value.toULongLong();
        return cell;
    case QMetaType::Bool:
        cell.kind = Kind::Bool;
        cell.truth = value.toBool();
        return cell;
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        cell.kind = Kind::Bytes;
        // Points into the variant's own bytes and leaves scratch alone, so here value must outlive
        // the cell as well.
        cell.text = std::string_view(bytes.constData(), size_t(bytes.size()));
        return cell;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        cell.kind = Kind::Double;
        cell.real = value.toDouble();
        return cell;
    case QMetaType::QDate:
        cell.kind = Kind::Date;
        static_cast<const QDate *>(value.constData())->getDate(&cell.year, &cell.month, &cell.day);
        return cell;
    case QMetaType::QTime:
        cell.kind = Kind::Time;
        cell.msecs = static_cast<const QTime *>(value.constData())->msecsSinceStartOfDay();
        return cell;
    case QMetaType::QDateTime: {
        const QDateTime &moment = *static_cast<const QDateTime *>(value.constData());
        cell.kind = Kind::DateTime;
        moment.date().getDate(&cell.year, &cell.month, &cell.day);
        cell.msecs = moment.time().msecsSinceStartOfDay();
        return cell;
    }
    default:
        break;
    }
    // The cell keeps no reference to the variant, so whatever toBool() or an int reader may want
    // later is worked out now.
    cell.kind = Kind::Other;
    scratch = value.toString().toStdString();
    cell.text = scratch;
    cell.truth = value.toBool();
    cell.hasInt = value.canConvert<int>();
    cell.otherInt = cell.hasInt ? value.toInt() : 0;
    return cell;
}

DbVariantCells::DbVariantCells(DbRowSource &rows)
    : m_rows(rows), m_fields(rows.fields()), m_width(rows.record().count())
{
    // Both vectors get their final size here. Resizing m_scratch later could move its strings and
    // leave the cells' views dangling.
    m_row.resize(size_t(m_width));
    m_scratch.resize(size_t(m_width));
}

bool DbVariantCells::next()
{
    if (m_next >= m_blockRows) {
        if (m_rows.atEnd()) {
            // An error kept from an earlier fetch is not overwritten.
            if (m_error.isEmpty())
                m_error = m_rows.errorString();
            return false;
        }
        // Ends the life of the previous row's Bytes views, which the contract of row() allows.
        m_block.clear();
        m_next = 0;
        m_blockRows = m_rows.fetch(512, m_block);
        if (m_blockRows < 0) {
            // With no rows counted, a further next() asks the source again instead of indexing an
            // empty block.
            m_blockRows = 0;
            m_error = m_rows.errorString();
            return false;
        }
        if (m_blockRows == 0) {
            m_error = m_rows.errorString();
            return false;
        }
    }
    // The block is flat, row after row: with 4 columns, row 3 starts at value 12.
    const QVariant *values = m_block.data() + m_next * m_width;
    for (int c = 0; c < m_width; ++c)
        m_row[size_t(c)] = DbCell::fromVariant(values[c], m_scratch[size_t(c)]);
    ++m_next;
    return true;
}
