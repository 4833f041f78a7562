/*
 * Fills a QTextDocument from RTF bytes, or from plain text when the RTF opening is absent. ReadRtf
 * runs one RtfParser over the data: it walks the bytes once, keeps the current properties in a
 * state that groups save and restore, and sends text to the body, the font table, the colour table
 * or nowhere. Body text gathers as undecoded bytes, then as a run of one format, and reaches the
 * cursor when the format changes or the paragraph ends. Damaged input is reported, not refused:
 * parsing goes on with what can be read.
 */
#include "rtfreader.h"

#include "platform/codepage.h"
#include "platform/hexdigit.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <vector>

namespace {

// Groups nested deeper than this share their parent's state: enough for any
// real document, and a file of nothing but "{" cannot eat the memory.
constexpr int MaxGroupDepth = 1000;
// RTF lengths are 16-bit in practice; larger values are clamped so that
// conversions to pixels and points stay sane.
constexpr int MaxTwips = 100000;
constexpr int MaxHalfPoints = 3276; // 1638 points

// Where text goes at the moment. It is part of the group state, so a group nested in a skipped one
// is skipped too, and closing the group brings the outer destination back.
enum class Dest : quint8 {
    Body,
    FontTable,
    ColorTable,
    Skip,
};

// The defaults are the state "\plain" returns to. The comparison decides when a run ends, so a new
// property that affects the format must be a member here.
struct CharProps
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1;      // RTF font number; -1 is the "\deff" font
    int halfPoints = 0; // 0: the document's default size
    int color = 0;      // colour table entry; 0 is the automatic colour
    bool operator==(const CharProps &) const = default;
};

// The defaults are what "\pard" restores. Indents stay in twips until blockFormat turns them into
// pixels.
struct ParaProps
{
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0; // twips
    int right = 0;
    int first = 0;
    bool operator==(const ParaProps &) const = default;
};

// What a "{" saves and its "}" restores: in "{\b x}y" only x is bold. Anything that must outlive a
// group, such as the tables, belongs in the parser instead.
struct GroupState
{
    CharProps chr;
    ParaProps para;
    int uc = 1; // fallback characters after "\uN"
    Dest dest = Dest::Body;
};

struct FontEntry
{
    QString name;
    int codePage = 0; // 0: the document's code page
};

// One value stands for each effect, not each word: all the underline styles share Ul, and all the
// ignored destinations share SkipDest.
enum class Kw : quint8 {
    Ansicpg,
    B,
    Bin,
    Blue,
    Bullet,
    Cell,
    Cf,
    Colortbl,
    Cpg,
    Deff,
    Emdash,
    Emspace,
    Endash,
    Enspace,
    F,
    Fcharset,
    Fi,
    Fonttbl,
    Fs,
    Green,
    I,
    Ldblquote,
    Li,
    Line,
    Lquote,
    Page,
    Par,
    Pard,
    Plain,
    Qc,
    Qj,
    Ql,
    Qr,
    Rdblquote,
    Red,
    Ri,
    Row,
    Rquote,
    Sect,
    SkipDest,
    Tab,
    U,
    Uc,
    Ul,
    Ulnone,
};

struct KeywordEntry
{
    std::string_view word;
    Kw kw;
};

// Sorted by word for the binary search below: every word a word processor
// writes that changes what we show, and the destinations whose content is not
// document text.
constexpr KeywordEntry KeywordTable[] = {
    {"annotation", Kw::SkipDest},
    {"ansicpg", Kw::Ansicpg},
    {"atnauthor", Kw::SkipDest},
    {"atnid", Kw::SkipDest},
    {"author", Kw::SkipDest},
    {"b", Kw::B},
    {"bin", Kw::Bin},
    {"blue", Kw::Blue},
    {"bullet", Kw::Bullet},
    {"buptim", Kw::SkipDest},
    {"category", Kw::SkipDest},
    {"cell", Kw::Cell},
    {"cf", Kw::Cf},
    {"colortbl", Kw::Colortbl},
    {"comment", Kw::SkipDest},
    {"company", Kw::SkipDest},
    {"cpg", Kw::Cpg},
    {"creatim", Kw::SkipDest},
    {"datafield", Kw::SkipDest},
    {"deff", Kw::Deff},
    {"doccomm", Kw::SkipDest},
    {"emdash", Kw::Emdash},
    {"emspace", Kw::Emspace},
    {"endash", Kw::Endash},
    {"enspace", Kw::Enspace},
    {"f", Kw::F},
    {"fcharset", Kw::Fcharset},
    {"fi", Kw::Fi},
    {"fldinst", Kw::SkipDest},
    {"fonttbl", Kw::Fonttbl},
    {"footer", Kw::SkipDest},
    {"footerf", Kw::SkipDest},
    {"footerl", Kw::SkipDest},
    {"footerr", Kw::SkipDest},
    {"footnote", Kw::SkipDest},
    {"fs", Kw::Fs},
    {"ftncn", Kw::SkipDest},
    {"ftnsep", Kw::SkipDest},
    {"ftnsepc", Kw::SkipDest},
    {"green", Kw::Green},
    {"header", Kw::SkipDest},
    {"headerf", Kw::SkipDest},
    {"headerl", Kw::SkipDest},
    {"headerr", Kw::SkipDest},
    {"i", Kw::I},
    {"info", Kw::SkipDest},
    {"keywords", Kw::SkipDest},
    {"ldblquote", Kw::Ldblquote},
    {"li", Kw::Li},
    {"lin", Kw::Li},
    {"line", Kw::Line},
    {"lquote", Kw::Lquote},
    {"manager", Kw::SkipDest},
    {"nonshppict", Kw::SkipDest},
    {"object", Kw::SkipDest},
    {"operator", Kw::SkipDest},
    {"page", Kw::Page},
    {"par", Kw::Par},
    {"pard", Kw::Pard},
    {"pict", Kw::SkipDest},
    {"plain", Kw::Plain},
    {"printim", Kw::SkipDest},
    {"qc", Kw::Qc},
    {"qd", Kw::Qj},
    {"qj", Kw::Qj},
    {"ql", Kw::Ql},
    {"qr", Kw::Qr},
    {"rdblquote", Kw::Rdblquote},
    {"red", Kw::Red},
    {"revtim", Kw::SkipDest},
    {"ri", Kw::Ri},
    {"rin", Kw::Ri},
    {"row", Kw::Row},
    {"rquote", Kw::Rquote},
    {"sect", Kw::Sect},
    {"stylesheet", Kw::SkipDest},
    {"subject", Kw::SkipDest},
    {"tab", Kw::Tab},
    {"title", Kw::SkipDest},
    {"txe", Kw::SkipDest},
    {"u", Kw::U},
    {"uc", Kw::Uc},
    {"ul", Kw::Ul},
    {"uld", Kw::Ul},
    {"uldash", Kw::Ul},
    {"uldashd", Kw::Ul},
    {"uldashdd", Kw::Ul},
    {"uldb", Kw::Ul},
    {"ulhwave", Kw::Ul},
    {"ulldash", Kw::Ul},
    {"ulnone", Kw::Ulnone},
    {"ulth", Kw::Ul},
    {"ulthd", Kw::Ul},
    {"ulthdash", Kw::Ul},
    {"ulthdashd", Kw::Ul},
    {"ulthdashdd", Kw::Ul},
    {"ulthldash", Kw::Ul},
    {"ululdbwave", Kw::Ul},
    {"ulw", Kw::Ul},
    {"ulwave", Kw::Ul},
    {"xe", Kw::SkipDest},
};

// The strict comparison rejects duplicates as well as a wrong order, so a misplaced word stops the
// build instead of making the search miss entries.
constexpr bool keywordsSorted()
{
    for (size_t i = 1; i < std::size(KeywordTable); ++i) {
        if (!(KeywordTable[i - 1].word < KeywordTable[i].word))
            return false;
    }
    return true;
}
static_assert(keywordsSorted(), "KeywordTable must be sorted");

const KeywordEntry *findKeyword(std::string_view word)
{
    const auto *first = std::begin(KeywordTable);
    const auto *last = std::end(KeywordTable);
    const auto *it = std::lower_bound(
        first, last, word, [](const KeywordEntry &e, std::string_view w) { return e.word < w; });
    // lower_bound gives the first word not below the one sought, which need not be equal: "bo"
    // lands on "bullet" and must count as unknown.
    return it != last && it->word == word ? it : nullptr;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The Windows code page of a font's "\fcharset"; 0 leaves the document's.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
    case 2: // symbol fonts: their bytes read as Western keep the text legible
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

// Decodes "\'xx" bytes in the code page of the text they belong to.
class ByteDecoder
{
public:
    // Appends to out, which may already hold text. Single-byte pages map one byte to one character
    // through a table, so the space is reserved once; multi-byte pages need the whole sequence in
    // one call, because no state is kept between calls.
    void append(QString &out, const QByteArray &bytes, int codePage)
    {
        if (bytes.isEmpty())
            return;
        const Page &pg = page(codePage);
        if (pg.multiByte) {
            out += pg.codec->toUnicode(bytes);
            return;
        }
        const qsizetype old = out.size();
        out.resize(old + bytes.size());
        QChar *d = out.data() + old;
        for (char b : bytes)
            *d++ = pg.table[uchar(b)];
    }

private:
    // Holds either a ready table or, for multi-byte pages, a codec; multiByte tells which one is
    // valid.
    struct Page
    {
        std::array<QChar, 256> table;
        QTextCodec *codec = nullptr;
        bool multiByte = false;
    };

    // The pages listed here are looked up under a fixed name; others are tried as, for example,
    // "windows-1252", "IBM1252" and "cp1252" in turn. Null when Qt knows none of them.
    static QTextCodec *codecFor(int codePage)
    {
        switch (codePage) {
        case 932:
            return QTextCodec::codecForName("Shift_JIS");
        case 936:
            return QTextCodec::codecForName("GBK");
        case 949:
            return QTextCodec::codecForName("windows-949");
        case 950:
            return QTextCodec::codecForName("Big5");
        case 10000:
            return QTextCodec::codecForName("macintosh");
        default:
            break;
        }
        const QByteArray n = QByteArray::number(codePage);
        for (const QByteArray &prefix :
             {QByteArray("windows-"), QByteArray("IBM"), QByteArray("cp")}) {
            if (QTextCodec *codec = QTextCodec::codecForName(prefix + n))
                return codec;
        }
        return nullptr;
    }

    // Builds the page on first use and keeps it. The result refers into the hash, so it must not
    // be held across a call for another page, whose insertion may move it.
    const Page &page(int codePage)
    {
        auto it = pages.find(codePage);
        if (it != pages.end())
            return *it;
        Page pg;
        if (codePage == 1250) {
            for (int i = 0; i < 256; ++i)
                pg.table[i] = CodePage::win1250Char(uchar(i));
            return *pages.insert(codePage, pg);
        }
        QTextCodec *codec = codecFor(codePage);
        const bool multiByte = codePage == 932 || codePage == 936 || codePage == 949 ||
                               codePage == 950 || codePage == 1361;
        // A multi-byte page without a codec falls through to the table below.
        if (codec && multiByte) {
            pg.codec = codec;
            pg.multiByte = true;
            return *pages.insert(codePage, pg);
        }
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        // One decode of all 256 byte values gives the table. If there is no codec, or the result
        // is not exactly 256 characters, positions no longer match bytes, and each byte then
        // stands for the character of the same number.
        const QString chars = codec ? codec->toUnicode(all) : QString();
        for (int i = 0; i < 256; ++i)
            pg.table[i] = chars.size() == 256 ? chars[i] : QChar(i);
        return *pages.insert(codePage, pg);
    }

    QHash<int, Page> pages;
};

// Serves for a single run. It keeps pointers into the data and a reference to the cursor, so both
// must outlive it.
class RtfParser
{
public:
    RtfParser(const QByteArray &data, QTextCursor &cursor)
        : p(data.constData()), end(data.constData() + data.size()), cursor(cursor)
    {}

    bool run();

private:
    // scanning
    void openGroup();
    bool closeGroup(); // false when the document's group has ended
    void controlWord();
    void controlSymbol(char c);
    void keyword(std::string_view word, bool hasParam, int param);
    void hexByte();
    void text(const char *s, qsizetype n);

    // output
    void appendBytes(const char *s, qsizetype n);
    void appendChar(char16_t ch);
    void decodePending();
    void flushRun();
    void ensureBlock();
    void paragraph();
    void softBreak();
    void finish();

    // tables
    void startFontEntry(int number);
    void commitFontEntry();
    void commitColorEntry();

    int codePageOfFont(int font);
    const QTextCharFormat &charFormat(const CharProps &props);
    QTextBlockFormat blockFormat(const ParaProps &props) const;
    void tablesChanged();

    const char *p;
    const char *end;

    // The saved outer states; st is the one in force. The bottom entry belongs to the document's
    // own group, so a size of 1 means that no inner group is open.
    std::vector<GroupState> stack;
    GroupState st;
    int overflowDepth = 0;
    int skipFallback = 0;
    bool damaged = false;

    int docCodePage = 1250;
    int defaultFont = 0;
    QHash<int, FontEntry> fonts;
    QList<QColor> colors;

    // the font table entry being read
    int entryFont = -1;
    int entryCodePage = 0;
    QByteArray entryBytes;
    QString entryName;
    // the colour table entry being read
    int red = 0, green = 0, blue = 0;
    bool colorGiven = false;

    // the body
    QTextCursor &cursor;
    ByteDecoder decoder;
    CharProps runProps;
    QString runText;
    // Body bytes not decoded yet, all in pendingCodePage. They come after runText in reading
    // order.
    QByteArray pendingBytes;
    int pendingCodePage = 0;
    // A paragraph has ended but its successor is not in the document yet; ensureBlock inserts it
    // when something needs it.
    bool blockPending = false;
    ParaProps blockProps; // what the current block was given last
    bool paraHasContent = false;
    bool anyParagraph = false;

    // INT_MIN marks the cache as empty. It cannot be a font number, as the lowest parameter
    // controlWord yields is -INT_MAX.
    int cachedFont = INT_MIN;
    int cachedCodePage = 0;
    bool formatValid = false;
    CharProps formatProps;
    QTextCharFormat format;
};

bool RtfParser::run()
{
    // The caller checked the "{\rtf" opening; the brace opens the document.
    ++p;
    // This entry stands for the opening brace just passed, so that closeGroup can recognise the
    // brace that ends the document.
    stack.push_back(st);
    while (p < end) {
        const char c = *p;
        if (c == '{') {
            ++p;
            openGroup();
        } else if (c == '}') {
            ++p;
            if (!closeGroup())
                break;
        } else if (c == '\\') {
            ++p;
            controlWord();
        } else if (c == '\r' || c == '\n') {
            // Raw line ends in RTF are only layout of the file; paragraphs come from control
            // words.
            ++p;
        } else {
            const char *s = p;
            while (p < end && *p != '{' && *p != '}' && *p != '\\' && *p != '\r' && *p != '\n')
                ++p;
            text(s, p - s);
        }
    }
    // The document's own closing brace empties the stack, so anything left means the data ended
    // early.
    if (!stack.empty() || overflowDepth > 0)
        damaged = true;
    finish();
    return damaged;
}

void RtfParser::openGroup()
{
    skipFallback = 0;
    if (int(stack.size()) >= MaxGroupDepth) {
        // Counted so that the matching "}" is not taken for the end of a shallower group. With
        // 1000 states saved, "{{" gives 2 here and the next two "}" only count back down.
        ++overflowDepth;
        return;
    }
    stack.push_back(st);
}

bool RtfParser::closeGroup()
{
    // Fallback characters do not reach across a group boundary, so a count left over is dropped at
    // "{" and "}" alike.
    skipFallback = 0;
    if (overflowDepth > 0) {
        --overflowDepth;
        return true;
    }
    if (stack.size() <= 1) {
        // The document's own group ends here. A stray "}" with text after it
        // must not lose that text: it is ignored instead.
        const char *q = p;
        while (q < end &&
               (*q == '}' || *q == '\0' || *q == ' ' || *q == '\r' || *q == '\n' || *q == '\t'))
            ++q;
        if (q < end) {
            damaged = true;
            return true;
        }
        // st is deliberately left alone: finish still needs the paragraph properties in force at
        // the end of the text.
        stack.clear();
        return false;
    }
    // Remembered before the restore, because an entry cut off by the closing brace, without its
    // ";", is stored according to the destination being left.
    const Dest leaving = st.dest;
    st = stack.back();
    stack.pop_back();
    if (leaving == Dest::FontTable)
        commitFontEntry();
    else if (leaving == Dest::ColorTable && st.dest != Dest::ColorTable && colorGiven)
        commitColorEntry();
    return true;
}

void RtfParser::controlWord()
{
    if (p >= end) {
        damaged = true; // a backslash as the very last byte
        return;
    }
    if (!isLetter(*p)) {
        const char c = *p++;
        if (c == '\'') {
            hexByte();
            return;
        }
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        controlSymbol(c);
        return;
    }
    // Reads letters, an optional signed number and one delimiting space: "\fs24 x" gives the word
    // "fs", the number 24 and the text "x". A second space would be text.
    const char *ws = p;
    while (p < end && isLetter(*p))
        ++p;
    const std::string_view word(ws, size_t(p - ws));
    bool hasParam = false;
    qint64 value = 0;
    bool negative = false;
    if (p + 1 == end && *p == '-') {
        ++p; // the file ends inside the parameter
        damaged = true;
        return;
    }
    if (p < end && (isDigit(*p) || (*p == '-' && p + 1 < end && isDigit(p[1])))) {
        hasParam = true;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        while (p < end && isDigit(*p)) {
            // Digits past the limit are consumed but not added. The value stays below ten times
            // INT_MAX, which 64 bits hold, and is cut to INT_MAX below, so negating it cannot
            // overflow.
            if (value < INT_MAX)
                value = value * 10 + (*p - '0');
            ++p;
        }
    }
    if (p < end && *p == ' ')
        ++p;
    const int param = int(std::min<qint64>(value, INT_MAX)) * (negative ? -1 : 1);
    // A whole control word counts as one fallback character and has no effect here.
    if (skipFallback > 0) {
        --skipFallback;
        return;
    }
    keyword(word, hasParam, param);
}

// Turns "\'e1" into 14 * 16 + 1 = 225 and passes it on as a raw byte, since its meaning depends on
// the font's code page. As a fallback character the escape counts as one.
void RtfParser::hexByte()
{
    int v = 0;
    int digits = 0;
    while (digits < 2 && p < end) {
        const int h = HexDigit(*p);
        if (h < 0)
            break;
        v = v * 16 + h;
        ++digits;
        ++p;
    }
    if (digits < 2) {
        if (p >= end)
            damaged = true;
        return; // an incomplete escape stands for nothing
    }
    if (skipFallback > 0) {
        --skipFallback;
        return;
    }
    const char b = char(v);
    appendBytes(&b, 1);
}

void RtfParser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        appendBytes(&c, 1);
        break;
    case '~':
        appendChar(0x00A0);
        break;
    case '-':
        appendChar(0x00AD);
        break;
    case '_':
        appendChar(0x2011);
        break;
    case '*':
        // Marks the rest of the group as ignorable. The table keywords check for Skip, so they
        // cannot switch it back on.
        st.dest = Dest::Skip;
        break;
    case '\r':
    case '\n':
        paragraph();
        break;
    case '\t':
        appendChar(u'\t');
        break;
    default:
        break;
    }
}

void RtfParser::keyword(std::string_view word, bool hasParam, int param)
{
    const KeywordEntry *entry = findKeyword(word);
    // Unknown words are ignored together with their number; text after them is still shown.
    if (!entry)
        return;
    const auto twips = [&] { return hasParam ? std::clamp(param, -MaxTwips, MaxTwips) : 0; };
    // A toggle without a number switches on: "\b" and "\b1" set bold, "\b0" clears it.
    const bool on = !hasParam || param != 0;
    switch (entry->kw) {
    case Kw::Ansicpg:
        if (param > 0) {
            docCodePage = param;
            // A new document page changes the decoding of fonts without a page of their own, so
            // the caches must go.
            tablesChanged();
        }
        break;
    case Kw::Deff:
        defaultFont = param;
        tablesChanged();
        break;
    case Kw::Fonttbl:
        if (st.dest != Dest::Skip)
            st.dest = Dest::FontTable;
        break;
    case Kw::Colortbl:
        if (st.dest != Dest::Skip) {
            st.dest = Dest::ColorTable;
            colorGiven = false;
            red = green = blue = 0;
        }
        break;
    case Kw::SkipDest:
        st.dest = Dest::Skip;
        break;
    // The count is cut to the bytes left, so "\bin500" with 20 bytes remaining stops at the end of
    // the data.
    case Kw::Bin:
        // Binary data: its bytes are never text, whatever they look like.
        if (hasParam && param > 0)
            p += std::min<qint64>(param, end - p);
        break;
    case Kw::F:
        if (st.dest == Dest::FontTable)
            startFontEntry(param);
        else
            st.chr.font = param;
        break;
    case Kw::Fcharset:
        if (st.dest == Dest::FontTable) {
            // An unknown charset keeps a page already set for this entry, for instance by "\cpg".
            if (const int cp = codePageOfCharset(param))
                entryCodePage = cp;
        }
        break;
    case Kw::Cpg:
        if (st.dest == Dest::FontTable && param > 0)
            entryCodePage = param;
        break;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
        if (st.dest == Dest::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            (entry->kw == Kw::Red ? red : entry->kw == Kw::Green ? green : blue) = v;
            colorGiven = true;
        }
        break;
    case Kw::B:
        st.chr.bold = on;
        break;
    case Kw::I:
        st.chr.italic = on;
        break;
    case Kw::Ul:
        st.chr.underline = on;
        break;
    case Kw::Ulnone:
        st.chr.underline = false;
        break;
    case Kw::Fs:
        // No number means 24 half-points, that is 12 points; zero or less returns to the
        // document's default size.
        st.chr.halfPoints = !hasParam ? 24 : param <= 0 ? 0 : std::min(param, MaxHalfPoints);
        break;
    case Kw::Cf:
        st.chr.color = std::max(param, 0);
        break;
    case Kw::Plain:
        st.chr = CharProps();
        break;
    case Kw::Pard:
        st.para = ParaProps();
        break;
    case Kw::Ql:
        st.para.align = Qt::AlignLeft;
        break;
    case Kw::Qc:
        st.para.align = Qt::AlignHCenter;
        break;
    case Kw::Qr:
        st.para.align = Qt::AlignRight;
        break;
    case Kw::Qj:
        st.para.align = Qt::AlignJustify;
        break;
    case Kw::Li:
        st.para.left = twips();
        break;
    case Kw::Ri:
        st.para.right = twips();
        break;
    case Kw::Fi:
        st.para.first = twips();
        break;
    case Kw::Par:
        paragraph();
        break;
    case Kw::Page:
    case Kw::Sect:
    case Kw::Row:
        softBreak();
        break;
    case Kw::Line:
        // Breaks the line inside the same block, so paragraph properties are not applied anew.
        appendChar(QChar::LineSeparator);
        break;
    case Kw::Tab:
    // Tables are flattened: cells are parted by tabs, and the row end closes the line as a
    // paragraph.
    case Kw::Cell:
        appendChar(u'\t');
        break;
    case Kw::U:
        if (param != 0 && param >= -32768 && param <= 65535)
            appendChar(char16_t(param < 0 ? param + 65536 : param));
        // Set even when the number was out of range, because the fallback text follows in any
        // case.
        skipFallback = st.uc;
        break;
    case Kw::Uc:
        st.uc = hasParam ? std::clamp(param, 0, 255) : 1;
        break;
    case Kw::Emdash:
        appendChar(0x2014);
        break;
    case Kw::Endash:
        appendChar(0x2013);
        break;
    case Kw::Emspace:
        appendChar(0x2003);
        break;
    case Kw::Enspace:
        appendChar(0x2002);
        break;
    case Kw::Bullet:
        appendChar(0x2022);
        break;
    case Kw::Lquote:
        appendChar(0x2018);
        break;
    case Kw::Rquote:
        appendChar(0x2019);
        break;
    case Kw::Ldblquote:
        appendChar(0x201C);
        break;
    case Kw::Rdblquote:
        appendChar(0x201D);
        break;
    }
}

void RtfParser::text(const char *s, qsizetype n)
{
    if (skipFallback > 0) {
        const qsizetype k = std::min<qsizetype>(skipFallback, n);
        skipFallback -= int(k);
        s += k;
        n -= k;
    }
    if (n > 0)
        appendBytes(s, n);
}

// Hands raw bytes to the current destination. In the tables a ";" ends an entry; in the body the
// bytes wait undecoded, so a two-byte character written as two escapes, such as "\'82\'a0" in page
// 932, is decoded whole.
void RtfParser::appendBytes(const char *s, qsizetype n)
{
    switch (st.dest) {
    case Dest::Skip:
        return;
    case Dest::ColorTable:
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] == ';')
                commitColorEntry();
        }
        return;
    case Dest::FontTable:
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] == ';')
                commitFontEntry();
            else if (uchar(s[i]) >= 32)
                entryBytes.append(s[i]);
        }
        return;
    case Dest::Body:
        break;
    }
    // The gathered text belongs to the old properties, so it is written out before runProps
    // changes.
    if (!(st.chr == runProps)) {
        flushRun();
        runProps = st.chr;
    }
    const int cp = codePageOfFont(st.chr.font);
    // Bytes already waiting must be decoded in the page they were read under.
    if (cp != pendingCodePage) {
        decodePending();
        pendingCodePage = cp;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(s[i]);
        if (b >= 32 || b == '\t')
            pendingBytes.append(char(b));
    }
    paraHasContent = true;
}

// Adds a character that is already Unicode and needs no code page. Waiting bytes are decoded
// first, or the character would overtake the text before it.
void RtfParser::appendChar(char16_t ch)
{
    switch (st.dest) {
    case Dest::Skip:
    case Dest::ColorTable:
        return;
    case Dest::FontTable:
        decoder.append(entryName, entryBytes, entryCodePage ? entryCodePage : docCodePage);
        entryBytes.clear();
        entryName.append(QChar(ch));
        return;
    case Dest::Body:
        break;
    }
    if (!(st.chr == runProps)) {
        flushRun();
        runProps = st.chr;
    }
    decodePending();
    runText.append(QChar(ch));
    paraHasContent = true;
}

void RtfParser::decodePending()
{
    if (pendingBytes.isEmpty())
        return;
    decoder.append(runText, pendingBytes, pendingCodePage);
    // resize(0) keeps the buffer for the next bytes, where clear() would release it.
    pendingBytes.resize(0);
}

void RtfParser::flushRun()
{
    decodePending();
    if (runText.isEmpty())
        return;
    // The pending block has to exist before the text goes in, or the text would join the previous
    // paragraph. Only after that may charFormat be asked for the run's format, since each call can
    // overwrite the result of the last.
    ensureBlock();
    cursor.insertText(runText, charFormat(runProps));
    runText.resize(0);
}

void RtfParser::ensureBlock()
{
    if (!blockPending)
        return;
    // Created late: in "a\par b\par" the first "\par" only sets the flag, "b" brings the second
    // block, and the last "\par" leaves no empty third one.
    cursor.insertBlock(blockFormat(st.para), charFormat(st.chr));
    blockProps = st.para;
    blockPending = false;
}

// A paragraph takes the paragraph properties in force at its end, so both
// "\pard\qc text\par" and "text\qc\par" centre it.
void RtfParser::paragraph()
{
    if (st.dest != Dest::Body)
        return;
    flushRun();
    // With nothing to flush, as in the second of two "\par", the empty paragraph's block is made
    // here.
    ensureBlock();
    if (!(st.para == blockProps)) {
        cursor.setBlockFormat(blockFormat(st.para));
        blockProps = st.para;
    }
    // An empty paragraph has no characters to carry the font, so the block's own format gives the
    // line its height.
    if (!paraHasContent)
        cursor.setBlockCharFormat(charFormat(st.chr));
    blockPending = true;
    paraHasContent = false;
    anyParagraph = true;
}

// Page, section and row ends start a new paragraph unless one just started.
void RtfParser::softBreak()
{
    if (st.dest == Dest::Body && (paraHasContent || !runText.isEmpty()))
        paragraph();
}

void RtfParser::finish()
{
    // Text after the last "\par" is a paragraph of its own; a final "\par"
    // ends the last paragraph and does not start an empty one.
    st.dest = Dest::Body;
    flushRun();
    if (!blockPending && (paraHasContent || !anyParagraph) && !(st.para == blockProps))
        cursor.setBlockFormat(blockFormat(st.para));
}

void RtfParser::startFontEntry(int number)
{
    // The previous entry had no ";": it is stored before its number is overwritten.
    if (!entryName.isEmpty() || !entryBytes.isEmpty())
        commitFontEntry();
    entryFont = number;
    entryCodePage = 0;
}

void RtfParser::commitFontEntry()
{
    // Without a number there is nothing to file the name under, as when the group closes right
    // after a ";". The leftovers are still cleared below.
    if (entryFont >= 0) {
        decoder.append(entryName, entryBytes, entryCodePage ? entryCodePage : docCodePage);
        FontEntry font;
        font.name = entryName.trimmed();
        font.codePage = entryCodePage;
        fonts.insert(entryFont, font);
        tablesChanged();
    }
    entryFont = -1;
    entryCodePage = 0;
    entryBytes.clear();
    entryName.clear();
}

void RtfParser::commitColorEntry()
{
    // An entry without components becomes an invalid colour but keeps its place:
    // "\colortbl;\red255\green0\blue0;" gives an empty entry 0 and red as entry 1, which "\cf1"
    // then selects.
    colors.append(colorGiven ? QColor(red, green, blue) : QColor());
    red = green = blue = 0;
    colorGiven = false;
    tablesChanged();
}

// Both caches hold results drawn from the tables and the document defaults, so every change to
// those has to pass through here.
void RtfParser::tablesChanged()
{
    cachedFont = INT_MIN;
    formatValid = false;
}

int RtfParser::codePageOfFont(int font)
{
    if (font != cachedFont) {
        cachedFont = font;
        const auto it = fonts.constFind(font < 0 ? defaultFont : font);
        cachedCodePage = it != fonts.cend() && it->codePage != 0 ? it->codePage : docCodePage;
    }
    return cachedCodePage;
}

// Keeps just the last format built. The reference returned points at that one object, so copy it
// before asking for another.
const QTextCharFormat &RtfParser::charFormat(const CharProps &props)
{
    if (formatValid && formatProps == props)
        return format;
    format = QTextCharFormat();
    if (props.bold)
        format.setFontWeight(QFont::Bold);
    if (props.italic)
        format.setFontItalic(true);
    if (props.underline)
        format.setFontUnderline(true);
    const auto font = fonts.constFind(props.font < 0 ? defaultFont : props.font);
    if (font != fonts.cend() && !font->name.isEmpty())
        format.setFontFamilies(QStringList{font->name});
    if (props.halfPoints > 0)
        format.setFontPointSize(props.halfPoints / 2.0);
    // Entry 0 is the automatic colour, whatever the table says of it.
    if (props.color > 0 && props.color < colors.size() && colors[props.color].isValid())
        format.setForeground(colors[props.color]);
    formatProps = props;
    formatValid = true;
    return format;
}

QTextBlockFormat RtfParser::blockFormat(const ParaProps &props) const
{
    QTextBlockFormat f;
    f.setAlignment(props.align);
    if (props.left != 0)
        f.setLeftMargin(props.left / RtfTwipsPerPixel);
    if (props.right != 0)
        f.setRightMargin(props.right / RtfTwipsPerPixel);
    if (props.first != 0)
        f.setTextIndent(props.first / RtfTwipsPerPixel);
    return f;
}

} // namespace

bool IsRtf(const QByteArray &data)
{
    // RtfParser::run relies on this check when it steps over the first brace unseen.
    return data.startsWith("{\\rtf");
}

RtfReadResult ReadRtf(const QByteArray &data, QTextDocument *doc)
{
    RtfReadResult result;
    if (!doc)
        return result;
    // Loading must not become an undo step; the caller's setting is put back at the end.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    if (!IsRtf(data)) {
        // Stateless makes a sequence cut off at the end count as an error, so such data is read as
        // Windows-1250 like any other invalid UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(data);
        if (utf8.hasError())
            text = CodePage::fromWin1250(data);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // a lone CR would start a paragraph of its own
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Only after the pairs are gone, or "\r\n" would turn into two line ends.
        text.replace(u'\r', u'\n');
        doc->setPlainText(text);
    } else {
        result.rtf = true;
        // Emptied inside the edit block, the document reports one change from
        // nothing to everything, and a view lays it out lazily as it does
        // after setPlainText, instead of all at once.
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        doc->clear();
        RtfParser parser(data, cursor);
        result.damaged = parser.run();
        cursor.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    return result;
}
