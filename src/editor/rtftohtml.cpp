#include "rtftohtml.h"

#include "platform/codepage.h"

#include <QStringList>

#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString hex2(int value)
{
    return QStringLiteral("%1").arg(std::clamp(value, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
}

// Text that goes into a quoted attribute value.
QString attributeText(const QString &text)
{
    return text.toHtmlEscaped();
}

class Converter
{
public:
    explicit Converter(const QString &source) : s(source) {}

    QString run()
    {
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = s[i];
            if (c.unicode() < 32)
                continue;
            if (c == QLatin1Char('\\')) {
                i = ParseRtfControl(i);
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                --depth;
            } else {
                EmitHtmlChar(c);
                // Plain text runs straight through until something special.
                while (i + 1 < n) {
                    const QChar d = s[i + 1];
                    if (d.unicode() < 32 || d == QLatin1Char('<') || d == QLatin1Char('>') ||
                        d == QLatin1Char('\\') || d == QLatin1Char('{') || d == QLatin1Char('}'))
                        break;
                    result += d;
                    ++i;
                }
            }
        }
        return MergeEmptyParagraphs(result);
    }

private:
    enum Style { Off = 0, ToOpen = 1, Open = 2, ToClose = 3 };

    void EmitHtmlChar(QChar c)
    {
        static const char *const opening[3] = {"<B>", "<I>", "<U>"};
        static const char *const closing[3] = {"</B>", "</I>", "</U>"};
        if (!paragraphWritten) {
            for (int k = 0; k < 3; ++k) {
                if (style[k] == Open || style[k] == ToClose)
                    result += QLatin1String(closing[k]);
                if (style[k] == ToClose)
                    style[k] = Off;
            }
            switch (kind) {
            case 0:
                result += CrLf;
                result += alignment == 1   ? QLatin1String("<P ALIGN=RIGHT>")
                          : alignment == 2 ? QLatin1String("<P ALIGN=CENTER>")
                                           : QLatin1String("<P>");
                break;
            case 1:
                result += CrLf + QLatin1String("<UL>");
                break;
            case 2:
                result += CrLf + QLatin1String("<LI>");
                break;
            case 3:
                result += QLatin1String("</LI>");
                break;
            case 4:
                result += CrLf + QLatin1String("</UL>");
                kind = 0;
                break;
            }
            for (int k = 0; k < 3; ++k) {
                if (style[k] == Open)
                    result += QLatin1String(opening[k]);
            }
            paragraphWritten = true;
        }
        if (!styleWritten) {
            if (fontDue) {
                result +=
                    QLatin1String("<FONT FACE=\"") +
                    attributeText(fontIndex >= 0 && fontIndex < fonts.size() ? fonts[fontIndex]
                                                                             : QString()) +
                    QLatin1String("\" COLOR=\"") +
                    attributeText(colourIndex >= 0 && colourIndex < colours.size()
                                      ? colours[colourIndex]
                                      : QString()) +
                    QLatin1String("\" SIZE=\"") + QString::number(size) + QLatin1String("\">");
                fontDue = false;
            }
            for (int k = 0; k < 3; ++k) {
                if (style[k] == ToOpen) {
                    result += QLatin1String(opening[k]);
                    style[k] = Open;
                } else if (style[k] == ToClose) {
                    result += QLatin1String(closing[k]);
                    style[k] = Off;
                }
            }
            styleWritten = true;
        }
        if (c.isNull())
            return;
        if (c == QLatin1Char('<'))
            result += QLatin1String("&lt");
        else if (c == QLatin1Char('>'))
            result += QLatin1String("&gt");
        else
            result += c;
    }

    // Skips the rest of the group open at from (its closing brace included);
    // returns the last position consumed.
    qsizetype skipGroup(qsizetype from)
    {
        const int entry = depth;
        const qsizetype n = s.size();
        for (qsizetype j = from; j < n; ++j) {
            const QChar c = s[j];
            if (c == QLatin1Char('\\')) {
                ++j; // an escaped brace does not count
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                --depth;
                if (depth == entry - 1)
                    return j;
            }
        }
        return n - 1;
    }

    qsizetype ParseRtfControl(qsizetype i)
    {
        const qsizetype n = s.size();
        if (i + 1 >= n)
            return i; // a backslash at the very end
        const QChar next = s[i + 1];
        if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
            EmitHtmlChar(next);
            return i + 1;
        }
        if (next == QLatin1Char('\'')) {
            if (i + 3 >= n)
                return n - 1; // a cut escape reads nothing past the end
            const int value =
                HexDigitValue(s[i + 2].toUpper()) * 16 + HexDigitValue(s[i + 3].toUpper());
            EmitHtmlChar(CodePage::win1250Char(uchar(value)));
            return i + 3;
        }
        if (next == QLatin1Char('*'))
            return skipGroup(i + 1);
        if (!isAsciiLetter(next))
            return i + 1; // another control symbol: dropped

        qsizetype j = i + 1;
        while (j < n && isAsciiLetter(s[j]))
            ++j;
        const QString word = s.mid(i, j - i);
        qsizetype k = j;
        if (k < n && s[k] == QLatin1Char('-') && k + 1 < n && isDigit(s[k + 1]))
            ++k;
        while (k < n && isDigit(s[k]))
            ++k;
        const QString paramText = s.mid(j, k - j);
        const qsizetype paramEnd = k;
        bool ok = false;
        const int parsed = paramText.toInt(&ok);
        auto param = [&](int fallback) { return ok ? parsed : fallback; };
        if (k < n && s[k] == QLatin1Char(' '))
            ++k;
        while (k < n &&
               (s[k] == QLatin1Char(';') || s[k] == QLatin1Char('{') || s[k] == QLatin1Char('}')))
            ++k;
        qsizetype last = k - 1;

        if (word == QLatin1String("\\par")) {
            if (kind == 2)
                kind = 3;
            paragraphWritten = false;
        } else if (word == QLatin1String("\\pard")) {
            alignment = 0;
            if (kind > 0)
                kind = 4;
            paragraphWritten = false;
        } else if (word == QLatin1String("\\qc")) {
            alignment = 2;
            paragraphWritten = false;
        } else if (word == QLatin1String("\\qr")) {
            alignment = 1;
            paragraphWritten = false;
        } else if (word == QLatin1String("\\pntext")) {
            kind = 2;
            paragraphWritten = false;
            last = skipGroup(paramEnd);
        } else if (word == QLatin1String("\\fi")) {
            kind = 1;
            paragraphWritten = false;
            EmitHtmlChar(QChar());
        } else if (word == QLatin1String("\\b") || word == QLatin1String("\\i") ||
                   word == QLatin1String("\\ul")) {
            const int which = word == QLatin1String("\\b")   ? 0
                              : word == QLatin1String("\\i") ? 1
                                                             : 2;
            styleWritten = false;
            if (style[which] == Off)
                style[which] = ToOpen;
        } else if (word == QLatin1String("\\plain")) {
            bool closing = false;
            for (int &st : style) {
                if (st == Open)
                    st = ToClose;
                closing = closing || st == ToClose;
            }
            if (closing || colourIndex != 0) {
                colourIndex = 0;
                styleWritten = false;
                EmitHtmlChar(QChar());
            }
        } else if (word == QLatin1String("\\tab")) {
            EmitHtmlChar(QLatin1Char('\t'));
        } else if (word == QLatin1String("\\f")) {
            if (!inFontTable) {
                const int index = param(0);
                if (index != fontIndex) {
                    fontIndex = index;
                    fontDue = true;
                    styleWritten = false;
                }
            } else {
                const qsizetype blank = s.indexOf(QLatin1Char(' '), paramEnd);
                const qsizetype semicolon = blank < 0 ? -1 : s.indexOf(QLatin1Char(';'), blank + 1);
                if (semicolon >= 0) {
                    fonts.append(s.mid(blank + 1, std::min<qsizetype>(semicolon - blank - 1, 63)));
                    last = semicolon;
                    if (semicolon + 1 < n) {
                        last = semicolon + 1;
                        if (s[last] == QLatin1Char('}'))
                            --depth;
                    }
                }
            }
        } else if (word == QLatin1String("\\fs")) {
            const int points = param(11) / 2;
            int htmlSize = 6;
            if (points >= 1 && points <= 5)
                htmlSize = 1;
            else if (points >= 6 && points <= 9)
                htmlSize = 2;
            else if (points >= 10 && points <= 11)
                htmlSize = 3;
            else if (points >= 12 && points <= 13)
                htmlSize = 4;
            else if (points >= 14 && points <= 15)
                htmlSize = 5;
            if (htmlSize != size) {
                size = htmlSize;
                fontDue = true;
                styleWritten = false;
            }
        } else if (word == QLatin1String("\\cf")) {
            const int index = param(0);
            if (index != colourIndex) {
                colourIndex = index;
                fontDue = true;
                styleWritten = false;
            }
        } else if (word == QLatin1String("\\red")) {
            colourText = QLatin1Char('#') + hex2(param(255));
        } else if (word == QLatin1String("\\green")) {
            colourText += hex2(param(255));
        } else if (word == QLatin1String("\\blue")) {
            colourText += hex2(param(255));
            colours.append(colourText);
        } else if (word == QLatin1String("\\deff")) {
            defaultFont = param(0);
        } else if (word == QLatin1String("\\fonttbl")) {
            inFontTable = true;
        } else if (word == QLatin1String("\\deflang")) {
            inFontTable = false;
            alignment = 0;
            kind = 0;
            paragraphWritten = false;
            fontIndex = defaultFont;
            size = 3;
            colourIndex = 0;
            style[0] = style[1] = style[2] = Off;
            styleWritten = false;
        }
        return last;
    }

    const QString &s;
    QString result;
    int depth = 0;
    QStringList fonts;
    QStringList colours;
    bool inFontTable = false;
    int defaultFont = 0;
    int fontIndex = 0;
    int colourIndex = 0;
    int size = 3;
    bool fontDue = false;
    int style[3] = {Off, Off, Off};
    bool styleWritten = false;
    int alignment = 0;
    int kind = 0;
    bool paragraphWritten = false;
    QString colourText;
};

} // namespace

int HexDigitValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return 0;
}

QString MergeEmptyParagraphs(const QString &text)
{
    static const QString empty = QStringLiteral("\r\n<P>\r\n<P");
    QString result = text;
    qsizetype at = result.indexOf(empty);
    while (at >= 0) {
        result.replace(at, 6, QStringLiteral("</P>"));
        at = result.indexOf(empty, at);
    }
    return result;
}

QString RtfToHtml(const QString &source)
{
    return Converter(source).run();
}
