/*
 * Turns the bytes of a database value into something that can be shown. The two entry points work
 * apart from each other: picture() tries the bytes as an image and leaves the format empty when
 * that fails, while hexDump() writes them out as text and takes its size wording from sizeText().
 * The fixed wording goes through the translation lookup with a built-in text beside each key.
 */
#include "binaryvalue.h"

#include "frame/translate.h"

#include <QBuffer>
#include <QImageReader>

namespace BinaryValue {

namespace {

QString binaryText(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("BinaryValue.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

} // namespace

Picture picture(const QByteArray &bytes)
{
    Picture out;
    if (bytes.isEmpty())
        return out;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return out;
    QImageReader reader(&buffer);
    // The kind is read from the bytes themselves, before decoding, so other kinds are turned away
    // without the cost of a full read.
    const QByteArray format = reader.format().toLower();
    static const QList<QByteArray> shown = {"png", "jpeg", "jpg", "gif", "bmp"};
    if (!shown.contains(format))
        return out;
    // A damaged picture shows as bytes, not as an empty frame.
    const QImage image = reader.read();
    if (image.isNull())
        return out;
    out.format = format == "jpg" ? QStringLiteral("JPEG") : QString::fromLatin1(format.toUpper());
    out.image = image;
    return out;
}

QString sizeText(qint64 size)
{
    QString digits = QString::number(size);
    // Works from the right, so a blank put in does not shift the places still to come: 1234567
    // gets one at 4, then at 1, and becomes 1 234 567.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return binaryText("bytes", "%1 bájt").arg(digits);
}

QString hexDump(const QByteArray &bytes, qsizetype limit)
{
    static const char hex[] = "0123456789ABCDEF";
    // A negative limit counts as 0, and shown never passes the end of the data.
    const qsizetype shown = qMin(bytes.size(), qMax<qsizetype>(0, limit));
    QString out = binaryText("binaryValue", "Bináris érték: %1").arg(sizeText(bytes.size()));
    out += QLatin1Char('\n');
    out.reserve(out.size() + (shown / 16 + 2) * 80);
    for (qsizetype line = 0; line < shown; line += 16) {
        out += QLatin1Char('\n');
        out += QStringLiteral("%1  ").arg(line, 8, 16, QLatin1Char('0')).toUpper();
        QString printable;
        // Runs over all 16 columns even on a short last line; the padding keeps the printable part
        // aligned.
        for (qsizetype i = line; i < line + 16; ++i) {
            if (i == line + 8)
                out += QLatin1Char(' ');
            if (i < shown) {
                // Unsigned, so that bytes from 0x80 up give an index of 0 to 15 below: 0xE1 splits
                // into 14 and 1, written as E1.
                const auto byte = static_cast<unsigned char>(bytes.at(i));
                out += QLatin1Char(hex[byte >> 4]);
                out += QLatin1Char(hex[byte & 0x0F]);
                out += QLatin1Char(' ');
                printable +=
                    byte >= 0x20 && byte < 0x7F ? QLatin1Char(char(byte)) : QLatin1Char('.');
            } else {
                out += QStringLiteral("   ");
            }
        }
        out += QLatin1Char('|') + printable + QLatin1Char('|');
    }
    if (shown < bytes.size())
        out +=
            QLatin1Char('\n') + binaryText("cut", "... (az első %1 látható)").arg(sizeText(shown));
    return out;
}

} // namespace BinaryValue
