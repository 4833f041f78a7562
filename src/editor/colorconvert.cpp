/*
 * Converts colour values between decimal, hexadecimal and HTML notation on plain strings, apart
 * from any widget. ConvertColorFields picks the direction from which fields are filled and writes
 * the results into the same structure, while PreviewColor makes a colour from the decimal fields.
 * The small readers at the top return nullopt for text that is not a number, which ends the
 * conversion with false.
 */
#include "colorconvert.h"

namespace {

std::optional<qint32> readDecimal(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

// Up to eight hexadecimal digits, read as a 32-bit number.
std::optional<qint32> readHex(const QString &text)
{
    const QString digits = text.trimmed();
    // Eight digits fill exactly 32 bits, so the conversion below cannot overflow. The digit check
    // is needed because toUInt would also accept a "0x" prefix.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const bool digit =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        if (!digit)
            return std::nullopt;
    }
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    // Values from 80000000 up turn negative: "FFFFFFFF" gives -1, which DecimalToHex turns back
    // into the same digits.
    return ok ? std::optional<qint32>(qint32(value)) : std::nullopt;
}

bool decimalToHex(const QString &decimal, QString &hex)
{
    const auto value = readDecimal(decimal);
    if (!value)
        return false;
    hex = DecimalToHex(*value);
    return true;
}

bool hexToDecimal(const QString &hex, QString &decimal)
{
    const auto value = readHex(hex);
    if (!value)
        return false;
    decimal = QString::number(*value);
    return true;
}

} // namespace

QString DecimalToHex(qint32 value)
{
    // 5 gives "05", 300 gives "12C" and -1 gives "FFFFFFFF"; the padding never shortens a longer
    // number.
    return QString::number(quint32(value), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

bool ConvertColorFields(ColorFields &f, bool *previewDue)
{
    if (previewDue)
        *previewDue = false;
    if (!f.d1.isEmpty()) {
        if (!decimalToHex(f.d1, f.h1))
            return false;
        if (!f.d2.isEmpty() && !decimalToHex(f.d2, f.h2))
            return false;
        if (!f.d3.isEmpty() && !decimalToHex(f.d3, f.h3))
            return false;
        // The HTML notation needs all three parts; with one missing the old text stays.
        if (!f.d2.isEmpty() && !f.d3.isEmpty())
            f.htmlhex = QLatin1Char('#') + f.h1 + f.h2 + f.h3;
        return true;
    }
    if (f.h1.isEmpty()) {
        if (f.htmlhex.isEmpty() || f.htmlhex.size() >= 8)
            return true;
        QString rest = f.htmlhex.toUpper();
        if (rest.startsWith(QLatin1Char('#')))
            rest.remove(0, 1);
        QString *targets[] = {&f.h1, &f.h2, &f.h3};
        for (QString *target : targets) {
            // A short notation fills what it can: "#FF80" sets h1 to "FF" and h2 to "80" and
            // leaves h3 alone.
            if (rest.size() < 2)
                break;
            *target = rest.left(2);
            rest.remove(0, 2);
        }
        if (f.h1.isEmpty())
            return true;
        // This goes one level deep: d1 is still empty and h1 is now filled, so the second call
        // takes the hexadecimal branch. Letters such as "GG" are refused there.
        return ConvertColorFields(f, previewDue);
    }
    if (!hexToDecimal(f.h1, f.d1))
        return false;
    if (!f.h2.isEmpty() && !hexToDecimal(f.h2, f.d2))
        return false;
    if (!f.h3.isEmpty() && !hexToDecimal(f.h3, f.d3))
        return false;
    if (previewDue)
        *previewDue = true;
    return true;
}

std::optional<QColor> PreviewColor(ColorFields &f)
{
    if (f.d1.isEmpty() && f.d2.isEmpty() && f.d3.isEmpty())
        return std::nullopt;
    for (QString *d : {&f.d1, &f.d2, &f.d3}) {
        if (d->isEmpty())
            *d = QStringLiteral("0");
    }
    const auto r = readDecimal(f.d1);
    const auto g = readDecimal(f.d2);
    const auto b = readDecimal(f.d3);
    if (!r || !g || !b)
        return std::nullopt;
    // Masking keeps the parts within 0 to 255: 300 becomes 44 and -1 becomes 255.
    return QColor(*r & 0xFF, *g & 0xFF, *b & 0xFF);
}
