/*
 * Turns a text document into RTF bytes in two passes: the first walks the fragments to number
 * their fonts and colours, the second writes those tables and then the body. In the body each
 * block's and fragment's format is reduced to a small look of plain numbers and compared with the
 * look last written, so that a repeated format costs nothing. The passes must run in that order,
 * because the looks hold table numbers that the first pass hands out. One shared flag records
 * whether the output ends in a control word that literal text must be kept apart from.
 */
#include "rtfwriter.h"

#include "platform/codepage.h"
#include "rtfreader.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <cmath>

namespace {

// Hungarian: the language the classic control names in "\deflang".
constexpr int DefaultLanguage = 1038;

// The windows-1250 byte above 127 of each character that has one.
const QHash<char16_t, uchar> &win1250HighBytes()
{
    // Built on the first call and shared by later ones; C++ makes this initialisation safe across
    // threads.
    static const QHash<char16_t, uchar> bytes = [] {
        QHash<char16_t, uchar> h;
        for (int b = 0x80; b < 0x100; ++b) {
            const QChar c = CodePage::win1250Char(uchar(b));
            if (c != QChar::ReplacementCharacter)
                h.insert(c.unicode(), uchar(b));
        }
        return h;
    }();
    return bytes;
}

// A character format reduced to what is written. A field added here takes part in the defaulted
// comparison, so runTo must write it too.
struct RunLook
{
    int font = 0;
    // The unit of "\fs": 24 is 12 points.
    int halfPoints = 24;
    // A colour table number; 0 is the automatic colour.
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const RunLook &) const = default;
};

// The zero defaults are the state "\pard" restores, which lets paraTo leave zero values out.
struct ParaLook
{
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int left = 0;  // twips
    int right = 0;
    int first = 0;
    bool operator==(const ParaLook &) const = default;
};

// Serves a single write(): the tables, the output and the last looks build up and are not cleared.
// It holds the document by reference, so the document must outlive it.
class RtfEmitter
{
public:
    explicit RtfEmitter(const QTextDocument &doc) : doc(doc) {}
    QByteArray write();

private:
    void collectTables();
    QString familyOf(const QTextCharFormat &f) const;
    RunLook lookOf(const QTextCharFormat &f);
    ParaLook lookOf(const QTextBlockFormat &f) const;

    void word(const char *w);
    void word(const char *w, int param);
    void text(const QString &s, bool holdsObject = false);
    void runTo(const RunLook &look);
    void paraTo(const ParaLook &look);

    const QTextDocument &doc;
    QByteArray out;
    // True while the output ends in a control word, so the next literal character needs a space
    // before it.
    bool needDelimiter = false;

    QString defaultFamily;
    int defaultHalfPoints = 24;
    QStringList fontNames;
    QHash<QString, int> fontIndex;
    QList<QRgb> colorList;
    // Values count from 1, since entry 0 of the table is the automatic colour.
    QHash<QRgb, int> colorIndex;

    // While false there is no earlier run to build on, and the first one is written in full.
    bool haveRun = false;
    RunLook run;
    bool havePara = false;
    ParaLook para;
};

// Only the first family of a list counts. Needs defaultFamily, which collectTables sets before it
// calls this.
QString RtfEmitter::familyOf(const QTextCharFormat &f) const
{
    const QString family = f.hasProperty(QTextFormat::FontFamilies)
                               ? f.fontFamilies().toStringList().value(0)
                               : QString();
    return family.isEmpty() ? defaultFamily : family;
}

RunLook RtfEmitter::lookOf(const QTextCharFormat &f)
{
    RunLook look;
    look.font = fontIndex.value(familyOf(f), 0);
    look.halfPoints = defaultHalfPoints;
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        look.halfPoints = qRound(f.fontPointSize() * 2);
    else if (f.hasProperty(QTextFormat::FontPixelSize) &&
             f.intProperty(QTextFormat::FontPixelSize) > 0)
        look.halfPoints = qRound(f.intProperty(QTextFormat::FontPixelSize) * 1.5);
    look.halfPoints = qMax(look.halfPoints, 1);
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        look.color = colorIndex.value(f.foreground().color().rgb(), 0);
    look.bold = f.fontWeight() >= QFont::DemiBold;
    look.italic = f.fontItalic();
    look.underline = f.fontUnderline();
    return look;
}

ParaLook RtfEmitter::lookOf(const QTextBlockFormat &f) const
{
    ParaLook look;
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        look.align = 1;
    else if (h & (Qt::AlignRight | Qt::AlignTrailing))
        look.align = 2;
    else if (h & Qt::AlignJustify)
        look.align = 3;
    // 40 pixels become 600 twips. Rounding to the nearest also suits a negative first-line indent.
    look.left = int(std::lround(f.leftMargin() * RtfTwipsPerPixel));
    look.right = int(std::lround(f.rightMargin() * RtfTwipsPerPixel));
    look.first = int(std::lround(f.textIndent() * RtfTwipsPerPixel));
    return look;
}

void RtfEmitter::collectTables()
{
    const QFont base = doc.defaultFont();
    defaultFamily = base.families().value(0, base.family());
    // A font sized in pixels reports a point size of -1, hence the second branch.
    if (base.pointSizeF() > 0)
        defaultHalfPoints = qMax(1, qRound(base.pointSizeF() * 2));
    else if (base.pixelSize() > 0)
        defaultHalfPoints = qMax(1, qRound(base.pixelSize() * 1.5));

    const auto addFont = [this](const QString &family) {
        if (!fontIndex.contains(family)) {
            fontIndex.insert(family, int(fontNames.size()));
            fontNames.append(family);
        }
    };
    const auto addColor = [this](const QTextCharFormat &f) {
        if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
            return;
        // rgb() leaves out the alpha, so colours that differ only in transparency share an entry.
        const QRgb rgb = f.foreground().color().rgb();
        if (!colorIndex.contains(rgb)) {
            colorIndex.insert(rgb, int(colorList.size()) + 1);
            colorList.append(rgb);
        }
    };
    // Goes in first to get number 0, the font that "\deff0" names and that lookOf falls back to.
    addFont(defaultFamily);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // An empty block has no fragments, yet write() emits its own character format, so its font
        // and colour must be in the tables as well.
        if (block.begin() == block.end()) {
            addFont(familyOf(block.charFormat()));
            addColor(block.charFormat());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            addFont(familyOf(f));
            addColor(f);
        }
    }
}

void RtfEmitter::word(const char *w)
{
    out.append('\\').append(w);
    needDelimiter = true;
}

void RtfEmitter::word(const char *w, int param)
{
    out.append('\\').append(w).append(QByteArray::number(param));
    needDelimiter = true;
}

// Every character becomes ASCII text, an escape, "\'xx" for windows-1250 or
// "\uN?" (N as a signed 16-bit number, as readers expect). An object
// replacement character stands for an image only in a run formatted as one;
// anywhere else it is text a file brought in and is kept.
void RtfEmitter::text(const QString &s, bool holdsObject)
{
    static const char hex[] = "0123456789abcdef";
    const QHash<char16_t, uchar> &high = win1250HighBytes();
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            // A reader takes exactly one symbol after the backslash, so no space may follow: it
            // would show up as text.
            out.append('\\').append(char(c));
            needDelimiter = false;
        } else if (c == '\t') {
            word("tab");
        } else if (c == QChar::LineSeparator) {
            word("line");
        } else if (c == QChar::ObjectReplacementCharacter && holdsObject) {
            continue; // images and other objects are not written
        } else if (c >= 0x20 && c < 0x80) {
            // The reader swallows this one space. Without it "\b" followed by "old" would read as
            // the unknown word "\bold".
            if (needDelimiter)
                out.append(' ');
            out.append(char(c));
            needDelimiter = false;
        } else if (const auto it = high.constFind(c); it != high.cend()) {
            // The two hex digits are the byte's high and low half: 0xE9 gives "\'e9". Their fixed
            // length needs no delimiter.
            out.append("\\'").append(hex[*it >> 4]).append(hex[*it & 15]);
            needDelimiter = false;
        } else {
            word("u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
            out.append('?');
            needDelimiter = false;
        }
    }
}

// The classic control's way: a style switched off restarts from "\plain",
// anything else is added to the run before.
void RtfEmitter::runTo(const RunLook &look)
{
    if (haveRun && run == look)
        return;
    const bool restart = !haveRun || (run.bold && !look.bold) || (run.italic && !look.italic) ||
                         (run.underline && !look.underline);
    // "\plain" resets font, size and colour along with the styles, so font and size are repeated
    // even when unchanged. Going from bold to regular gives "\plain\f0\fs24"; going from bold to
    // bold italic gives just "\i".
    if (restart) {
        word("plain");
        word("f", look.font);
        word("fs", look.halfPoints);
        if (look.color != 0)
            word("cf", look.color);
    } else {
        if (look.font != run.font)
            word("f", look.font);
        if (look.halfPoints != run.halfPoints)
            word("fs", look.halfPoints);
        // Here a return to the automatic colour has to be written as "\cf0"; after "\plain" it is
        // already in force.
        if (look.color != run.color)
            word("cf", look.color);
    }
    const bool from = !restart;
    if (look.bold && !(from && run.bold))
        word("b");
    if (look.italic && !(from && run.italic))
        word("i");
    if (look.underline && !(from && run.underline))
        word("ul");
    run = look;
    haveRun = true;
}

void RtfEmitter::paraTo(const ParaLook &look)
{
    if (havePara && para == look)
        return;
    // Clears the previous paragraph's settings, so only values other than zero need to follow.
    word("pard");
    static const char *const align[] = {nullptr, "qc", "qr", "qj"};
    if (look.align != 0)
        word(align[look.align]);
    if (look.left != 0)
        word("li", look.left);
    if (look.right != 0)
        word("ri", look.right);
    // Only a real first-line indent: "\fi" reads as a list start elsewhere.
    if (look.first != 0)
        word("fi", look.first);
    para = look;
    havePara = true;
}

QByteArray RtfEmitter::write()
{
    collectTables();
    out.reserve(doc.characterCount() + 1024);

    out.append("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl");
    // The position in the list is the "\f" number that fontIndex gave out, so the order must not
    // change.
    for (int i = 0; i < fontNames.size(); ++i) {
        out.append("{");
        word("f", i);
        word("fnil");
        word("fcharset", 238);
        QString name = fontNames[i];
        name.remove(u';'); // the entry's terminator has no escape
        // This space ends "\fcharset238". The flag is cleared by hand because a second space from
        // text() would become part of the name.
        out.append(' ');
        needDelimiter = false;
        text(name);
        out.append(";}");
    }
    out.append("}\r\n{\\colortbl\\red0\\green0\\blue0;");
    for (const QRgb rgb : std::as_const(colorList)) {
        out.append("\\red").append(QByteArray::number(qRed(rgb)));
        out.append("\\green").append(QByteArray::number(qGreen(rgb)));
        out.append("\\blue").append(QByteArray::number(qBlue(rgb)));
        out.append(';');
    }
    out.append("}\r\n");
    word("deflang", DefaultLanguage);

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        paraTo(lookOf(block.blockFormat()));
        // Keeps the font and size of an empty paragraph, which has no fragment to carry them.
        if (block.begin() == block.end())
            runTo(lookOf(block.charFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            runTo(lookOf(fragment.charFormat()));
            text(fragment.text(),
                 fragment.charFormat().objectType() != QTextFormat::NoObject);
        }
        // The line break goes before the word: a simple scanner that ends a word
        // only at a blank, digit, brace or backslash still sees "\par".
        out.append("\r\n");
        // Leaves the delimiter flag set: when the next paragraph has the same looks, its text
        // follows directly and gets the space after "\par".
        word("par");
    }
    out.append("}\r\n");
    return out;
}

} // namespace

QByteArray WriteRtf(const QTextDocument &doc)
{
    return RtfEmitter(doc).write();
}
