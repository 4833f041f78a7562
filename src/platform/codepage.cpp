/*
 * Converts text between Unicode and two single-byte code pages, and checks whether bytes are valid
 * UTF-8. Each code page is a pair of lookup tables filled from a Qt codec on first use; the public
 * functions pick a page and call its decode(), encode() or fits().
 */
#include "codepage.h"

#include <QHash>
#include <QStringDecoder>
#include <QTextCodec>

namespace CodePage {

namespace {
// A single-byte code page as two tables, built once from the codec.
struct SingleBytePage
{
    QString toUnicode;              // 256 characters, indexed by byte
    QHash<char16_t, uchar> toBytes; // the reverse

    explicit SingleBytePage(const char *codecName)
    {
        QTextCodec *codec = QTextCodec::codecForName(codecName);
        Q_ASSERT_X(codec, "CodePage", codecName);
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        // Latin-1 takes over when the codec is absent or does not give 256 characters, so indexing
        // by any byte value stays in range.
        toUnicode = codec ? codec->toUnicode(all) : QString::fromLatin1(all);
        if (toUnicode.size() != 256)
            toUnicode = QString::fromLatin1(all);
        // insert() replaces an earlier entry, so counting down lets the lowest byte win when
        // several bytes decode to one character. Bytes that decode to U+FFFD are left out, so
        // encode() never produces them.
        for (int i = 255; i >= 0; --i) {
            if (toUnicode[i] != QChar::ReplacementCharacter)
                toBytes.insert(toUnicode[i].unicode(), uchar(i));
        }
    }

    QString decode(const QByteArray &bytes) const
    {
        QString out(bytes.size(), Qt::Uninitialized);
        QChar *d = out.data();
        // char may be signed; without the cast, byte 0xE1 could become a negative index.
        for (char b : bytes)
            *d++ = toUnicode[uchar(b)];
        return out;
    }

    QByteArray encode(const QString &text) const
    {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // c still holds the high surrogate after the skip. It is not in the table, so the pair
            // gives one '?' instead of two.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // one '?' for the whole character
            const auto it = toBytes.constFind(c.unicode());
            out.append(it == toBytes.cend() ? '?' : char(*it));
        }
        return out;
    }

    bool fits(const QString &text) const
    {
        // The test runs on UTF-16 units. Surrogates have no byte, so a character outside the basic
        // plane makes the text unfit.
        for (QChar c : text) {
            if (!toBytes.contains(c.unicode()))
                return false;
        }
        return true;
    }
};

const SingleBytePage &win1250()
{
    // A local static is built once, even if several threads make the first call together, and is
    // only read afterwards.
    static const SingleBytePage page("windows-1250");
    return page;
}

const SingleBytePage &ibm852()
{
    static const SingleBytePage page("IBM 852");
    return page;
}
} // namespace

QString fromWin1250(const QByteArray &bytes)
{
    return win1250().decode(bytes);
}

QByteArray toWin1250(const QString &text)
{
    return win1250().encode(text);
}

bool fitsWin1250(const QString &text)
{
    return win1250().fits(text);
}

QString fromIbm852(const QByteArray &bytes)
{
    return ibm852().decode(bytes);
}

QByteArray toIbm852(const QString &text)
{
    return ibm852().encode(text);
}

QChar win1250Char(unsigned char code)
{
    return win1250().toUnicode.at(code);
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the input an error, instead of keeping it
    // for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder only runs when its result becomes a string.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace CodePage
