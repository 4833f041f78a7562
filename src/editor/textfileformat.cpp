#include "textfileformat.h"

#include "platform/codepage.h"

#include <QUtf8StringView>

namespace {
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Decoding goes in pieces of this many bytes, so that a stop is noticed soon.
constexpr qsizetype DecodePiece = 1 << 20;
} // namespace

TextFileFormat DetectTextFileFormat(QByteArrayView bytes)
{
    TextFileFormat format;
    const bool mark = bytes.startsWith(kUtf8Bom);
    const QByteArrayView body = mark ? bytes.sliced(kUtf8Bom.size()) : bytes;
    if (QUtf8StringView(body.data(), body.size()).isValidUtf8()) {
        format.encoding = TextFileFormat::Utf8;
        format.byteOrderMark = mark;
    } else {
        // A byte order mark on bytes that are not UTF-8 was no mark at all.
        format.encoding = TextFileFormat::Win1250;
    }
    // The line end of the first line decides how the whole file is written.
    const QByteArrayView text = bytes.sliced(TextStart(format));
    const qsizetype lf = text.indexOf('\n');
    format.crlf = lf > 0 && text.at(lf - 1) == '\r';
    return format;
}

qsizetype TextStart(const TextFileFormat &format)
{
    return format.byteOrderMark ? kUtf8Bom.size() : 0;
}

qsizetype TextPieceLength(QByteArrayView bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes.size();
    const qsizetype lastLineEnd = bytes.lastIndexOf('\n', limit - 1);
    if (lastLineEnd >= 0)
        return lastLineEnd + 1;
    // A line longer than the limit: bytes[end] begins the next piece, so it
    // must not continue a UTF-8 sequence, nor be the LF of a CR LF.
    qsizetype end = limit;
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    if (end > 0 && bytes[end - 1] == '\r')
        --end;
    // Only bytes that are no UTF-8 at all get here with nothing left.
    return end > 0 ? end : limit;
}

QString DecodeTextPiece(QByteArrayView piece, const TextFileFormat &format)
{
    QString text = format.encoding == TextFileFormat::Utf8
                       ? QString::fromUtf8(piece)
                       : CodePage::fromWin1250(piece.toByteArray());
    if (format.crlf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

DecodedTextFile DecodeTextFile(const QByteArray &bytes, const std::function<bool()> &keepGoing)
{
    DecodedTextFile result;
    result.format = DetectTextFileFormat(bytes);
    QByteArrayView rest = QByteArrayView(bytes).sliced(TextStart(result.format));
    result.text.reserve(rest.size());
    while (!rest.isEmpty()) {
        if (keepGoing && !keepGoing())
            return {};
        const qsizetype length = TextPieceLength(rest, DecodePiece);
        result.text += DecodeTextPiece(rest.first(length), result.format);
        rest = rest.sliced(length);
    }
    return result;
}

DecodedTextFile DecodeTextFileStart(const QByteArray &bytes, qsizetype maxBytes)
{
    return DecodeTextFile(bytes.first(TextPieceLength(bytes, maxBytes)));
}

QByteArray EncodeTextFile(const QString &text, TextFileFormat *format)
{
    QString lines = text;
    if (format->crlf)
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (format->encoding == TextFileFormat::Win1250) {
        if (CodePage::fitsWin1250(lines))
            return CodePage::toWin1250(lines);
        format->encoding = TextFileFormat::Utf8;
        format->byteOrderMark = false;
    }
    QByteArray bytes = lines.toUtf8();
    if (format->byteOrderMark)
        bytes.prepend(kUtf8Bom);
    return bytes;
}
