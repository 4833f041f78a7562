/*
 * Splits a web address into a base and decoded parameters and joins them again with fresh escapes.
 * importAddress cuts at the separators first and decodes each name and value afterwards, so an
 * escaped "&" or "=" stays inside its text; buildAddress encodes the same way round. Nothing is
 * kept between calls, and the first piece that cannot be decoded ends an import.
 */
#include "urlparams.h"

#include "platform/codepage.h"
#include "platform/hexdigit.h"
#include "shared/stringutils.h"

namespace UrlParams {

namespace {

bool keptAsIs(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!$'()*-._@").contains(c);
}

QString bytesText(const QByteArray &bytes)
{
    return CodePage::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::fromWin1250(bytes);
}

} // namespace

bool decode(const QString &text, QString *decoded, QString *bad)
{
    QString out;
    QByteArray escaped; // a run of "%XX" bytes, read as one text
    // Escaped bytes wait here until something else follows, since one character may take several:
    // "%C5%91" is one valid UTF-8 run and gives "ő", while a lone "%F5" is not valid UTF-8 and
    // gives "ő" from windows-1250.
    const auto flush = [&out, &escaped] {
        out += bytesText(escaped);
        escaped.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'%') {
            flush();
            out += c == u'+' ? QChar(u' ') : c;
            continue;
        }
        // Tested before the digits, since a second "%" is no hexadecimal digit and would end the
        // decoding as an error.
        if (i + 1 < text.size() && text.at(i + 1) == u'%') {
            flush();
            out += u'%';
            ++i;
            continue;
        }
        const int high = i + 1 < text.size() ? HexDigit(text.at(i + 1)) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text.at(i + 2)) : -1;
        if (high < 0 || low < 0) {
            flush();
            // A text ending in "%4" reports "$4"; *decoded still gets what was read before it.
            if (bad)
                *bad = QLatin1Char('$') + text.mid(i + 1, 2);
            *decoded = out;
            return false;
        }
        escaped += char(high * 16 + low);
        i += 2;
    }
    flush();
    *decoded = out;
    return true;
}

QString encode(const QString &text)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == ' ') {
            out += u'+';
        } else if (keptAsIs(c)) {
            out += QLatin1Char(c);
        } else {
            // Unsigned, so that a byte above 127 shifts to an index from 0 to 15: byte C5 gives
            // digits 12 and 5, "%C5".
            const auto b = static_cast<unsigned char>(c);
            out += u'%';
            out += QLatin1Char(digits[b >> 4]);
            out += QLatin1Char(digits[b & 15]);
        }
    }
    return out;
}

Imported importAddress(const QString &address)
{
    Imported result;
    const qsizetype question = address.indexOf(u'?');
    if (question < 0) {
        result.base = address;
        return result;
    }
    result.base = address.left(question);
    const QStringList pieces = address.mid(question + 1).split(u'&', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const qsizetype equals = piece.indexOf(u'=');
        Param param;
        QString bad;
        if (!decode(equals < 0 ? piece : piece.left(equals), &param.name, &bad) ||
            (equals >= 0 && !decode(piece.mid(equals + 1), &param.value, &bad))) {
            result.error = NotAnIntegerText(bad);
            return result;
        }
        result.params.append(param);
    }
    return result;
}

QString buildAddress(const QString &base, const QList<Param> &params)
{
    QString address = base + u'?';
    for (const Param &param : params)
        address += encode(param.name) + u'=' + encode(param.value) + u'&';
    // Takes off the last "&", or the "?" when there was no parameter.
    address.chop(1);
    return address;
}

} // namespace UrlParams
