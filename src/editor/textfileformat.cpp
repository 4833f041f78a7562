#include "textfileformat.h"

#include "platform/codepage.h"

namespace {
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
} // namespace

DecodedTextFile DecodeTextFile(const QByteArray &bytes)
{
    DecodedTextFile result;
    QByteArrayView body(bytes);
    if (bytes.startsWith(kUtf8Bom)) {
        result.format.byteOrderMark = true;
        body = body.sliced(kUtf8Bom.size());
    }
    const QByteArray content = body.toByteArray();
    if (CodePage::isValidUtf8(content)) {
        result.format.encoding = TextFileFormat::Utf8;
        result.text = QString::fromUtf8(content);
    } else {
        // A byte order mark on bytes that are not UTF-8 was no mark at all.
        result.format.encoding = TextFileFormat::Win1250;
        result.format.byteOrderMark = false;
        result.text = CodePage::fromWin1250(bytes);
    }
    // The line end of the first line decides how the whole file is written.
    const qsizetype lf = result.text.indexOf(QLatin1Char('\n'));
    result.format.crlf = lf > 0 && result.text.at(lf - 1) == QLatin1Char('\r');
    if (result.format.crlf)
        result.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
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
