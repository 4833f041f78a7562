/*
 * Turns RTF source into a fragment of HTML in one pass from left to right. Control words mostly
 * write nothing themselves: they change the state for styles, font, alignment and list, and mark
 * it as not yet written. The next character of text then brings out the pending tags, paragraph
 * start first, so a style switched on and off before any text leaves no tag. Braces save and
 * restore styles, and the font and colour tables fill lookups that later font tags read. Groups
 * without document text are skipped with their braces still counted. A last pass joins empty
 * paragraphs.
 */
#include "rtftohtml.h"

#include "platform/codepage.h"
#include "platform/hexdigit.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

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
    // The result has two digits: 10 gives 0A, and a value past the range such as 300 gives FF.
    return QStringLiteral("%1").arg(std::clamp(value, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
}

// Text that goes into a quoted attribute value.
QString attributeText(const QString &text)
{
    return text.toHtmlEscaped();
}

// Destinations whose content is never document text: the style sheet's
// names, the document's properties and picture data.
bool isHiddenDestination(QStringView word)
{
    return word == u"\\stylesheet" || word == u"\\info" || word == u"\\pict";
}

// Control words that stand for one character.
QChar specialCharacter(QStringView word)
{
    static const struct
    {
        const char16_t *word;
        char16_t character;
    } specials[] = {{u"\\emdash", 0x2014},    {u"\\endash", 0x2013}, {u"\\bullet", 0x2022},
                    {u"\\lquote", 0x2018},    {u"\\rquote", 0x2019}, {u"\\ldblquote", 0x201C},
                    {u"\\rdblquote", 0x201D}, {u"\\emspace", u' '},  {u"\\enspace", u' '}};
    for (const auto &special : specials) {
        if (word == QStringView(special.word))
            return QChar(special.character);
    }
    return {};
}

// Font names are cut here, as the control's own tables keep them.
constexpr qsizetype MaxFontName = 63;

// Holds the state of one conversion and does not reset it, so an object serves a single run. It
// keeps a reference to the source, which must outlive it.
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
            if (c == QLatin1Char('{')) {
                openBrace();
            } else if (c == QLatin1Char('}')) {
                closeBrace();
            } else if (skipFallback > 0) {
                // The plain-text stand-in of a "\u" character: one character,
                // escape or control word each.
                --skipFallback;
                if (c == QLatin1Char('\\'))
                    i = skipControl(i);
            } else if (c == QLatin1Char('\\')) {
                i = ParseRtfControl(i);
            } else if (inFontTable) {
                fontTableChar(c);
            } else {
                // Writes the pending tags first; nothing is pending after it, so the run below can
                // be appended directly until a character that needs escaping or parsing.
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
    // ToOpen and ToClose are requests whose tags are not written yet; EmitHtmlChar turns them into
    // Open and Off as it writes the tags.
    enum Style { Off = 0, ToOpen = 1, Open = 2, ToClose = 3 };

    // What a group keeps for itself: what it closes restores its parent's.
    struct GroupState
    {
        bool on[3];
        int uc;
    };

    bool styleOn(int k) const { return style[k] == ToOpen || style[k] == Open; }

    // Switches a style on or off; a tag opened earlier is closed by the next
    // character, one not yet written is never written.
    void setStyle(int k, bool on)
    {
        // For example, \b and then \b0 with no text between goes from Off to ToOpen and back to
        // Off, and writes nothing.
        const int before = style[k];
        if (on && style[k] == Off)
            style[k] = ToOpen;
        else if (on && style[k] == ToClose)
            style[k] = Open;
        else if (!on && style[k] == Open)
            style[k] = ToClose;
        else if (!on && style[k] == ToOpen)
            style[k] = Off;
        if (style[k] != before)
            styleWritten = false;
    }

    void openBrace()
    {
        ++depth;
        skipFallback = 0;
        groups.push_back({{styleOn(0), styleOn(1), styleOn(2)}, uc});
    }

    void closeBrace()
    {
        --depth;
        skipFallback = 0;
        // With the table opened at depth 2, closing an entry's group at depth 3 brings depth back
        // to 2 and the table goes on; closing the table's own group gives 1 and ends it.
        if (inFontTable && depth < fontTableDepth) {
            commitFont();
            inFontTable = false;
        } else if (inFontTable) {
            commitFont(); // an entry's group ends its name
        }
        if (groups.empty())
            return;
        const GroupState parent = groups.back();
        groups.pop_back();
        for (int k = 0; k < 3; ++k) {
            if (styleOn(k) != parent.on[k])
                setStyle(k, parent.on[k]);
        }
        uc = parent.uc;
    }

    void fontTableChar(QChar c)
    {
        if (c == QLatin1Char(';')) {
            commitFont();
        } else if (fontNumber >= 0 && fontName.size() < MaxFontName) {
            fontName += c;
        }
    }

    void commitFont()
    {
        // Without a number there is nothing to store, so a brace after the semicolon cannot
        // overwrite the name just saved with an empty one.
        if (fontNumber >= 0)
            fonts.insert(fontNumber, fontName.trimmed());
        fontNumber = -1;
        fontName.clear();
    }

    // A character of the text: into the font name inside the font table.
    void textChar(QChar c)
    {
        if (inFontTable)
            fontTableChar(c);
        else
            EmitHtmlChar(c);
    }

    // Pending tags, then a line break of the page.
    void lineBreak()
    {
        if (inFontTable)
            return;
        EmitHtmlChar(QChar());
        result += QLatin1String("<BR>");
    }

    // Writes in a fixed order: the paragraph start, then font and style tags, then the character
    // itself. A null character stops after the tags, which lets callers bring out what is pending
    // without adding text.
    void EmitHtmlChar(QChar c)
    {
        static const char *const opening[3] = {"<B>", "<I>", "<U>"};
        static const char *const closing[3] = {"</B>", "</I>", "</U>"};
        // Open styles are closed before the paragraph tag and opened again after it: bold running
        // over \par gives the closing B, CR LF, the P tag, then B again. A style in ToClose is
        // closed here and not reopened; one in ToOpen waits for the next step.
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
            // Looked at only while styleWritten is false, so code that sets fontDue must clear
            // styleWritten as well. A font or colour number missing from its table gives an empty
            // attribute.
            if (fontDue) {
                result += QLatin1String("<FONT FACE=\"") + attributeText(fonts.value(fontIndex)) +
                          QLatin1String("\" COLOR=\"") +
                          attributeText(colourIndex >= 0 && colourIndex < colours.size()
                                            ? colours[colourIndex]
                                            : QString()) +
                          QLatin1String("\" SIZE=\"") + QString::number(size) +
                          QLatin1String("\">");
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
        // The group is over when depth falls one below its value here: entered at 2, an inner
        // group goes to 3 and back to 2, and the group's own brace gives 1. Going through
        // openBrace and closeBrace keeps the saved states in step with the braces skipped.
        const int entry = depth;
        const qsizetype n = s.size();
        for (qsizetype j = from; j < n; ++j) {
            const QChar c = s[j];
            if (c == QLatin1Char('\\')) {
                ++j; // an escaped brace does not count
            } else if (c == QLatin1Char('{')) {
                openBrace();
            } else if (c == QLatin1Char('}')) {
                closeBrace();
                if (depth == entry - 1)
                    return j;
            }
        }
        // A group that is not closed swallows the rest of the source, which ends the main loop.
        return n - 1;
    }

    struct ControlWord
    {
        QStringView word;
        bool hasParam = false;
        int param = 0;
        qsizetype paramEnd = 0; // just after the parameter
        qsizetype end = 0;      // just after the blank that ends it, if any
    };

    // The control word whose backslash is at i (a letter follows it).
    ControlWord readControlWord(qsizetype i) const
    {
        const qsizetype n = s.size();
        ControlWord w;
        qsizetype j = i + 1;
        while (j < n && isAsciiLetter(s[j]))
            ++j;
        w.word = QStringView(s).mid(i, j - i);
        qsizetype k = j;
        if (k < n && s[k] == QLatin1Char('-') && k + 1 < n && isDigit(s[k + 1]))
            ++k;
        while (k < n && isDigit(s[k]))
            ++k;
        bool ok = false;
        // Fails when there are no digits or the number is beyond int; the digits are consumed
        // either way, and the caller's fallback applies.
        const int parsed = QStringView(s).mid(j, k - j).toInt(&ok);
        w.hasParam = ok;
        w.param = ok ? parsed : 0;
        w.paramEnd = k;
        // One blank ends the word and goes with it; further blanks are text. In \fi-360 with a
        // blank after it, paramEnd is at the blank and end is one past it.
        if (k < n && s[k] == QLatin1Char(' '))
            ++k;
        w.end = k;
        return w;
    }

    // Consumes the escape or control word at i without effect; returns the
    // last position consumed.
    qsizetype skipControl(qsizetype i) const
    {
        const qsizetype n = s.size();
        if (i + 1 >= n)
            return i;
        if (s[i + 1] == QLatin1Char('\''))
            return std::min(i + 3, n - 1);
        if (!isAsciiLetter(s[i + 1]))
            return i + 1;
        return readControlWord(i).end - 1;
    }

    qsizetype ParseRtfControl(qsizetype i)
    {
        const qsizetype n = s.size();
        if (i + 1 >= n)
            return i; // a backslash at the very end
        const QChar next = s[i + 1];
        if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
            textChar(next);
            return i + 1;
        }
        if (next == QLatin1Char('\'')) {
            if (i + 3 >= n)
                return n - 1; // a cut escape reads nothing past the end
            // For \'e1 this is 14 * 16 + 1 = 225; a character that is no hex digit counts as 0.
            const int value = HexDigitValue(s[i + 2]) * 16 + HexDigitValue(s[i + 3]);
            textChar(CodePage::win1250Char(uchar(value)));
            return i + 3;
        }
        // The star marks an optional destination, so the whole group is skipped without looking at
        // the word that follows.
        if (next == QLatin1Char('*'))
            return skipGroup(i + 1);
        if (next == QLatin1Char('\r') || next == QLatin1Char('\n')) {
            paragraphEnd(); // a backslash ending the line ends the paragraph
            return i + 1;
        }
        if (next == QLatin1Char('~')) {
            textChar(QChar(0x00A0));
            return i + 1;
        }
        if (!isAsciiLetter(next))
            return i + 1; // another control symbol: dropped

        const ControlWord w = readControlWord(i);
        const QStringView word = w.word;
        const auto param = [&w](int fallback) { return w.hasParam ? w.param : fallback; };
        std::optional<qsizetype> last;

        if (word == u"\\par") {
            paragraphEnd();
        } else if (word == u"\\pard") {
            alignment = 0;
            if (kind > 0)
                kind = 4;
            paragraphWritten = false;
        } else if (word == u"\\qc") {
            alignment = 2;
            paragraphWritten = false;
        } else if (word == u"\\qr") {
            alignment = 1;
            paragraphWritten = false;
        } else if (word == u"\\pntext") {
            // The bullet or number text in this group is skipped, because the LI tag stands for
            // it.
            kind = 2;
            paragraphWritten = false;
            last = skipGroup(w.paramEnd);
        } else if (isHiddenDestination(word)) {
            last = skipGroup(w.paramEnd);
        } else if (word == u"\\fi") {
            kind = 1;
            paragraphWritten = false;
            // Written at once, because a \pntext before the next character would change kind to 2
            // and the UL tag would be lost.
            EmitHtmlChar(QChar());
        } else if (word == u"\\b" || word == u"\\i" || word == u"\\ul") {
            const int which = word == u"\\b" ? 0 : word == u"\\i" ? 1 : 2;
            setStyle(which, param(1) != 0);
        } else if (word == u"\\ulnone") {
            setStyle(2, false);
        } else if (word == u"\\plain") {
            bool closing = false;
            // A style not yet written is simply dropped, while an open one needs its closing tag,
            // which the call below writes without waiting for text.
            for (int &st : style) {
                if (st == Open)
                    st = ToClose;
                else if (st == ToOpen)
                    st = Off;
                closing = closing || st == ToClose;
            }
            if (closing || colourIndex != 0) {
                colourIndex = 0;
                styleWritten = false;
                EmitHtmlChar(QChar());
            }
        } else if (word == u"\\tab") {
            if (!inFontTable)
                EmitHtmlChar(QLatin1Char('\t'));
        } else if (word == u"\\cell") {
            // Cell texts stay apart, rows on lines of their own.
            if (!inFontTable)
                EmitHtmlChar(QLatin1Char(' '));
        } else if (word == u"\\row" || word == u"\\line") {
            lineBreak();
        } else if (word == u"\\u") {
            const int code = param(0);
            if (code >= -32768 && code <= 65535)
                textChar(QChar(char16_t(code < 0 ? code + 65536 : code)));
            skipFallback = uc;
            // The stand-in follows at once, whatever it is.
            last = w.end - 1;
        } else if (word == u"\\uc") {
            uc = std::clamp(param(1), 0, 255);
        } else if (word == u"\\bin") {
            // Raw data: none of it is text or markup.
            last = std::min<qsizetype>(w.end + std::max(param(0), 0), n) - 1;
        } else if (word == u"\\f") {
            // Inside the font table the word starts a new entry, and the one before it is stored
            // first; elsewhere it selects a font, and repeating the current one asks for no new
            // tag.
            if (!inFontTable) {
                const int index = param(0);
                if (index != fontIndex) {
                    fontIndex = index;
                    fontDue = true;
                    styleWritten = false;
                }
            } else {
                commitFont();
                fontNumber = param(0);
            }
        } else if (word == u"\\fs") {
            // The parameter counts half points: \fs24 is 12 points and gives size 4, \fs23 is cut
            // to 11 and gives 3. From 16 points up the size stays 6.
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
        } else if (word == u"\\cf") {
            const int index = param(0);
            if (index != colourIndex) {
                colourIndex = index;
                fontDue = true;
                styleWritten = false;
            }
        } else if (word == u"\\red") {
            // The colour is put together in the order red, green, blue, and \blue stores it:
            // \red255\green0\blue10 gives #FF000A.
            colourText = QLatin1Char('#') + hex2(param(255));
        } else if (word == u"\\green") {
            colourText += hex2(param(255));
        } else if (word == u"\\blue") {
            colourText += hex2(param(255));
            colours.append(colourText);
        } else if (word == u"\\deff") {
            defaultFont = param(0);
        } else if (word == u"\\fonttbl") {
            inFontTable = true;
            fontTableDepth = depth;
        } else if (word == u"\\deflang") {
            // Brings the text state back to its starting values, with the default font named by an
            // earlier \deff, and ends a font table still being read.
            commitFont();
            inFontTable = false;
            alignment = 0;
            kind = 0;
            paragraphWritten = false;
            fontIndex = defaultFont;
            size = 3;
            colourIndex = 0;
            style[0] = style[1] = style[2] = Off;
            styleWritten = false;
        } else if (const QChar special = specialCharacter(word); !special.isNull()) {
            textChar(special);
        }
        if (last)
            return *last;
        // Separators the control writes after its words go with them.
        qsizetype k = w.end;
        // Braces met here still go through openBrace and closeBrace, or the saved states would no
        // longer match the groups.
        while (k < n) {
            if (s[k] == QLatin1Char('{'))
                openBrace();
            else if (s[k] == QLatin1Char('}'))
                closeBrace();
            else if (s[k] != QLatin1Char(';'))
                break;
            ++k;
        }
        return k - 1;
    }

    void paragraphEnd()
    {
        if (kind == 2)
            kind = 3;
        // Nothing is written until the next call of EmitHtmlChar, so a \par at the very end starts
        // no paragraph.
        paragraphWritten = false;
    }

    const QString &s;
    QString result;
    int depth = 0;
    std::vector<GroupState> groups;
    QHash<int, QString> fonts;
    QStringList colours;
    bool inFontTable = false;
    int fontTableDepth = 0;
    int fontNumber = -1; // the font table entry being read
    QString fontName;
    int defaultFont = 0;
    int fontIndex = 0;
    int colourIndex = 0;
    int size = 3;
    bool fontDue = false;
    int style[3] = {Off, Off, Off};
    bool styleWritten = false;
    // 0 writes no ALIGN, 1 is right, 2 is centre.
    int alignment = 0;
    // What the next paragraph start writes: 0 a P tag, 1 UL, 2 LI, 3 the closing LI, 4 the closing
    // UL.
    int kind = 0;
    // False from the start, so the first character brings its own paragraph tag.
    bool paragraphWritten = false;
    QString colourText;
    int uc = 1;
    int skipFallback = 0;
};

} // namespace

// A negative result of HexDigit becomes 0, so callers can calculate with the value without testing
// it.
int HexDigitValue(QChar c)
{
    return std::max(0, HexDigit(c));
}

QString MergeEmptyParagraphs(const QString &text)
{
    // One pass: "</P>" holds no CR, so no new occurrence can start before the
    // end of the six characters it stands for.
    static const QString empty = QStringLiteral("\r\n<P>\r\n<P");
    qsizetype at = text.indexOf(empty);
    if (at < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        result += QStringView(text).mid(from, at - from);
        result += QLatin1String("</P>");
        // The six characters are CR LF, the empty P tag and the CR of the next paragraph, whose LF
        // is kept: CR LF P CR LF P becomes the closing P, LF, P.
        from = at + 6;
        at = text.indexOf(empty, from);
    }
    result += QStringView(text).mid(from);
    return result;
}

// Each call makes a new Converter, so no state passes from one source to the next.
QString RtfToHtml(const QString &source)
{
    return Converter(source).run();
}
