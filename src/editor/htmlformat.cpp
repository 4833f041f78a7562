/*
 * Breaks HTML source into lines, drops blank ones, colours and indents it, and builds text
 * documents from the outcome. restructureText runs the passes on plain strings in a fixed order:
 * line breaks first, then one colour per character and one indent per line feed, since those lists
 * index the text the first pass leaves. buildDocument turns the result into a QTextDocument;
 * indentedCopy gives an existing document new indents and keeps its character formats. The indent
 * list can be stored on the document, and enclosingTagItems and closingTagItems use such a list to
 * find the tags around a line. The passes scan for characters and do not parse the HTML.
 */
#include "htmlformat.h"

#include "shared/stringutils.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace HtmlFormat {

namespace {

// A line's indent is its nesting level times this value; closingTagItems allows for one level with
// the same constant.
constexpr int PointsPerLevel = 10;
const char *const LineIndentsProperty = "quibLineIndents";

// Colours [from, to) unless a character is already grey (comments win).
void paint(Colours &colours, qsizetype from, qsizetype to, Colour colour)
{
    // Both ends are cut to the text, so a range may run past it. Grey is set by HighlightHTMLTags
    // alone, so comments win only over passes that run after it has marked them.
    to = std::min<qsizetype>(to, qsizetype(colours.size()));
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        if (colours[size_t(i)] != Colour::Grey)
            colours[size_t(i)] = colour;
    }
}

// Spaces alone make a line blank, a tab does not; an empty line counts as blank.
bool isBlankLine(QStringView line)
{
    for (QChar c : line) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

QColor colourValue(Colour colour)
{
    switch (colour) {
    case Colour::Grey:
        return QColor(128, 128, 128);
    case Colour::Navy:
        return QColor(0, 0, 128);
    case Colour::Blue:
        return QColor(0, 0, 255);
    case Colour::Maroon:
        return QColor(128, 0, 0);
    case Colour::Black:
        break;
    }
    return QColor(0, 0, 0);
}

namespace {

// A part of the text whose characters are shown as they stand: the content
// of a <pre> or <textarea>, from just after its opening tag to the "<" of its
// closing tag (or the end of the text when it is never closed).
struct Kept
{
    qsizetype start;
    qsizetype end;
};

// Keeps a longer name from passing for a shorter one: in "<prefix>" the "f" after "pre" is no end.
// The end of the text counts as one.
bool isNameEnd(const QString &text, qsizetype at)
{
    if (at >= text.size())
        return true;
    const QChar c = text[at];
    return c == QLatin1Char('>') || c == QLatin1Char('/') || c.isSpace();
}

// The name of a kept element whose tag starts at lt ("<" or "</" + name).
QLatin1String keptElementAt(const QString &text, qsizetype lt, bool closing)
{
    // Steps over "<" or "</" to the name. A name cut off by the end of the text gives a shorter
    // piece and does not match.
    const qsizetype at = lt + (closing ? 2 : 1);
    for (QLatin1String name : {QLatin1String("pre"), QLatin1String("textarea")}) {
        if (QStringView(text).mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            isNameEnd(text, at + name.size()))
            return name;
    }
    return {};
}

// Parts come out in text order and do not overlap, as the search goes on behind the last one
// found; BreakHTMLLines relies on that. For "<pre>a</pre>" the one part is 5 to 6.
QList<Kept> keptParts(const QString &text)
{
    QList<Kept> kept;
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (from < n) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), from);
        if (lt < 0)
            break;
        if (QStringView(text).mid(lt, 4) == QLatin1String("<!--")) {
            // A tag named in a comment opens nothing.
            const qsizetype end = text.indexOf(QLatin1String("-->"), lt + 4);
            // After an unclosed comment no further parts are looked for.
            if (end < 0)
                break;
            from = end + 3;
            continue;
        }
        const QLatin1String name = keptElementAt(text, lt, false);
        if (name.isEmpty()) {
            from = lt + 1;
            continue;
        }
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt);
        if (gt < 0)
            break;
        const QString closing = QLatin1String("</") + name;
        // The loop passes over names that merely begin alike, such as "</prefix>" when "</pre" is
        // wanted.
        qsizetype close = text.indexOf(closing, gt + 1, Qt::CaseInsensitive);
        while (close >= 0 && !isNameEnd(text, close + closing.size()))
            close = text.indexOf(closing, close + 1, Qt::CaseInsensitive);
        // Without a closing tag the part runs to the end of the text, and the scan is over.
        kept.append({gt + 1, close < 0 ? n : close});
        if (close < 0)
            break;
        from = close + 2;
    }
    return kept;
}

// The tags that reach over a line break, from their "<" to past their ">"
// (a tag ends at the first ">" with no "<" before it): a blank line inside one
// belongs to the tag, in an attribute's value maybe, and is no blank line of
// the page.
QList<Kept> tagsOverLines(const QString &text)
{
    // A "<" starts over, so a tag begins at the last one before its ">". In "a <b\n\nc>" the tag
    // found is 2 to 8; a tag within a single line is left out.
    QList<Kept> tags;
    qsizetype open = -1;
    bool broken = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            open = i;
            broken = false;
        } else if (c == QLatin1Char('\n')) {
            broken = true;
        } else if (c == QLatin1Char('>') && open >= 0) {
            if (broken)
                tags.append({open, i + 1});
            open = -1;
        }
    }
    return tags;
}

void announce(const StepShown &step, int message)
{
    if (step)
        step(message);
}

} // namespace

// With breakTags, "<b>x</b>" becomes "\n<b>\nx\n</b>\n"; deleteBlank then takes away the empty
// first line.
QString BreakHTMLLines(const QString &text, bool breakTags, bool deleteBlank, const StepShown &step)
{
    QString result;
    QList<Kept> kept;
    if (breakTags) {
        announce(step, 300);
        // The passes run on the parts between kept contents; each such part
        // ends with the ">" of an opening tag and starts with the "<" of a
        // closing one, and no line break is added on their kept side.
        const QList<Kept> parts = keptParts(text);
        // There is one piece more than there are parts: piece k stands before part k, and the last
        // one, which may be empty, after them all.
        QStringList pieces;
        qsizetype from = 0;
        for (const Kept &part : parts) {
            pieces.append(text.mid(from, part.start - from));
            from = part.end;
        }
        pieces.append(text.mid(from));
        const QString lf = QStringLiteral("\n");
        for (QString &piece : pieces) {
            // The blank between two tags has to go before line feeds come in between. The third
            // replacement takes one line feed back where the "<" already had one before it.
            piece = ReplaceAll(piece, QStringLiteral("> <"), QStringLiteral("><"));
            piece = ReplaceAll(piece, QStringLiteral("<"), lf + QLatin1Char('<'));
            piece = ReplaceAll(piece, QStringLiteral("\n\n<"), QStringLiteral("\n<"));
        }
        announce(step, 301);
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            QString &piece = pieces[k];
            // Neighbouring tags get a line feed from the ">" and one from the "<"; the second
            // replacement merges them, so "<b><i>" is broken once, not twice.
            piece = ReplaceAll(piece, QStringLiteral(">"), QStringLiteral(">\n"));
            piece = ReplaceAll(piece, QStringLiteral(">\n\n"), QStringLiteral(">\n"));
            // Takes off the breaks added at the seams. In "<pre>a</pre>" a break after the first
            // ">" or before the "</" would stand inside the kept content.
            if (k > 0 && piece.startsWith(QLatin1Char('\n')))
                piece.remove(0, 1);
            if (k < parts.size() && piece.endsWith(QLatin1Char('\n')))
                piece.chop(1);
        }
        result.reserve(text.size() + text.size() / 4);
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            result += pieces[k];
            if (k < parts.size()) {
                const Kept &part = parts[k];
                const qsizetype start = result.size();
                result += QStringView(text).mid(part.start, part.end - part.start);
                // The added breaks have moved the contents, so their places are noted anew, as
                // positions in the result, for the removal of blank lines below.
                kept.append({start, result.size()});
            }
        }
    } else {
        result = text;
        if (deleteBlank)
            kept = keptParts(result);
    }
    if (deleteBlank) {
        announce(step, 300);
        // A line feed at the very end ends the last line; it opens no empty
        // one. Blank lines inside kept content stay.
        const bool endsWithBreak = result.endsWith(QLatin1Char('\n'));
        // n is where the last line ends. "a\n\nb\n" has size 5 and n = 4, which gives the lines
        // "a", "" and "b" and the result "a\nb\n".
        const qsizetype n = endsWithBreak ? result.size() - 1 : result.size();
        const QList<Kept> tags = tagsOverLines(result);
        QString out;
        out.reserve(result.size());
        bool first = true;
        qsizetype part = 0;
        qsizetype tag = 0;
        // A text of a single line feed has n = 0 and skips the loop; it comes out empty.
        if (n > 0 || !endsWithBreak) {
            qsizetype start = 0;
            while (true) {
                qsizetype lf = result.indexOf(QLatin1Char('\n'), start);
                if (lf < 0 || lf > n)
                    lf = n;
                const QStringView line = QStringView(result).mid(start, lf - start);
                // part and tag move forward only, as the line starts do, so each list is walked
                // once for the whole text.
                while (part < kept.size() && kept[part].end <= start)
                    ++part;
                // A line is judged by where it starts: a blank one that starts within kept content
                // or a broken tag is copied as it is.
                const bool inKept =
                    part < kept.size() && kept[part].start <= start && start < kept[part].end;
                while (tag < tags.size() && tags[tag].end <= start)
                    ++tag;
                const bool inTag =
                    tag < tags.size() && tags[tag].start < start && start < tags[tag].end;
                if (inKept || inTag || !isBlankLine(line)) {
                    // The break goes before a line instead of after it, so a dropped line leaves
                    // none behind.
                    if (!first)
                        out += QLatin1Char('\n');
                    out += line;
                    first = false;
                }
                if (lf >= n)
                    break;
                start = lf + 1;
            }
        }
        // The closing line feed comes back only if some line was kept; a text of nothing but blank
        // lines becomes empty.
        if (endsWithBreak && !first)
            out += QLatin1Char('\n');
        result = out;
    }
    return result;
}

// Sets the whole list anew, so it has to run before the other passes. Comments turn grey first,
// and paint then keeps the navy of the tags out of them. An unclosed comment is not greyed.
void HighlightHTMLTags(const QString &text, Colours &colours)
{
    colours.assign(size_t(text.size()), Colour::Black);
    // A comment ends at the first "-->" after its own "<!--".
    qsizetype c = text.indexOf(QLatin1String("<!--"));
    while (c >= 0) {
        const qsizetype e = text.indexOf(QLatin1String("-->"), c + 4);
        if (e < 0)
            break;
        for (qsizetype i = c; i < e + 3; ++i)
            colours[size_t(i)] = Colour::Grey;
        c = text.indexOf(QLatin1String("<!--"), e + 3);
    }
    // A tag ends at the first ">" after its own "<"; a stray ">" before it
    // in text or script does not end the search.
    qsizetype t = text.indexOf(QLatin1Char('<'));
    while (t >= 0) {
        const qsizetype e = text.indexOf(QLatin1Char('>'), t + 1);
        if (e < 0)
            break;
        paint(colours, t, e + 1, Colour::Navy);
        t = text.indexOf(QLatin1Char('<'), e + 1);
    }
}

// A value runs from behind the "=" to the next blank or ">", whichever comes first. In "<a b=1
// c=2> x" the first value ends at the blank at 6 and the second at the ">" at 10, which was found
// at the first "=" and is used again.
void HighlightHTMLValues(const QString &text, Colours &colours)
{
    // The next blank and ">" are found again only once passed, and a text
    // with no ">" left is searched once: unclosed tags take linear time.
    qsizetype s = -1;
    qsizetype g = -1;
    bool noMoreGt = false;
    qsizetype q = text.indexOf(QLatin1Char('='));
    while (q >= 0) {
        if (s <= q)
            s = text.indexOf(QLatin1Char(' '), q + 1);
        if (s < 0)
            break;
        if (!noMoreGt && g <= q) {
            g = text.indexOf(QLatin1Char('>'), q + 1);
            noMoreGt = g < 0;
        }
        const qsizetype end = (g < 0 || s < g) ? s : g;
        paint(colours, q + 1, end, Colour::Blue);
        // Goes on behind the value, so a further "=" inside it belongs to the value and starts no
        // new one.
        q = text.indexOf(QLatin1Char('='), end + 1);
    }
}

// Pairs the quotes in order over the whole text. It carries the blue past blanks in a quoted
// value, where HighlightHTMLValues stops at the first. The closing quote is outside the painted
// range and keeps its colour.
void HighlightHTMLStrings(const QString &text, Colours &colours)
{
    qsizetype q = text.indexOf(QLatin1Char('"'));
    while (q >= 0) {
        const qsizetype e = text.indexOf(QLatin1Char('"'), q + 1);
        if (e < 0)
            break;
        paint(colours, q, e, Colour::Blue);
        q = text.indexOf(QLatin1Char('"'), e + 1);
    }
}

// Paints the name before an "=", back to the last blank. In "<a href=x" the blank is at 2 and the
// "=" at 7, so 3 to 6 turn maroon.
void HighlightHTMLVariables(const QString &text, Colours &colours)
{
    // The last blank or line feed before each "=" is carried along, so that
    // long runs without blanks take linear time.
    qsizetype lastBreak = -1;
    qsizetype scanned = 0;
    for (qsizetype q = text.indexOf(QLatin1Char('=')); q >= 0;
         q = text.indexOf(QLatin1Char('='), q + 1)) {
        // Stops at q - 2, so a blank right before the "=" is not taken for the start of the name:
        // in "<a b =1" the name is still found at the "b".
        for (; scanned <= q - 2; ++scanned) {
            if (text[scanned] == QLatin1Char(' ') || text[scanned] == QLatin1Char('\n'))
                lastBreak = scanned;
        }
        // Grey or blue marks an "=" inside a comment, a value or a string. That depends on the
        // earlier passes, so this one has to come last.
        const Colour at = colours[size_t(q)];
        if (at == Colour::Grey || at == Colour::Blue)
            continue;
        // The name never reaches across a line: a name that starts a line
        // has no blank before it and stays uncoloured.
        const qsizetype b = lastBreak;
        if (b < 0 || text[b] != QLatin1Char(' '))
            continue;
        paint(colours, b + 1, q, Colour::Maroon);
    }
}

Colours colourText(const QString &text, const Options &options, const StepShown &step)
{
    // Filled here too, since the tag pass may be switched off. Nothing is grey then, and comments
    // are painted like other text.
    Colours colours(size_t(text.size()), Colour::Black);
    if (options.tags) {
        announce(step, 303);
        HighlightHTMLTags(text, colours);
    }
    if (options.values) {
        announce(step, 304);
        HighlightHTMLValues(text, colours);
        announce(step, 301);
        HighlightHTMLStrings(text, colours);
    }
    if (options.variables) {
        announce(step, 305);
        HighlightHTMLVariables(text, colours);
    }
    return colours;
}

// The first record that fits wins, and just the beginning is compared: a record "B" listed before
// "BODY" would claim "<body>". The line is put in capitals and the records are not, so they have
// to be stored in capitals to match.
qsizetype matchTag(const QString &line, const QList<HTMLTagRecord> &tags, bool closing)
{
    const QString upper = line.toUpper();
    const QLatin1String prefix = closing ? QLatin1String("</") : QLatin1String("<");
    if (!upper.startsWith(prefix))
        return -1;
    const QStringView rest = QStringView(upper).mid(prefix.size());
    for (qsizetype i = 0; i < tags.size(); ++i) {
        // An empty tag would claim every line.
        if (!tags[i].Tag.isEmpty() && rest.startsWith(tags[i].Tag))
            return i;
    }
    return -1;
}

// One entry per line feed; text after the last one gets none. "<ul>\n<li>\nx\n</li>\n</ul>\n",
// with both tags listed as having a closing one, gives 0, 10, 20, 10, 0.
QList<int> IndentHTMLBlocks(const QString &text, const QList<HTMLTagRecord> &tags)
{
    QList<int> indents;
    int level = 0;
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf(QLatin1Char('\n')); lf >= 0;
         lf = text.indexOf(QLatin1Char('\n'), start)) {
        const QString line = text.mid(start, lf - start);
        start = lf + 1;
        int delta = 0;
        // A "</" anywhere makes the line a closing one, whatever else it holds. The count
        // therefore suits text with one tag to a line, as BreakHTMLLines makes it.
        if (line.contains(QLatin1String("</"))) {
            delta = -1;
        } else if (line.contains(QLatin1Char('<'))) {
            const qsizetype match = matchTag(line, tags, false);
            if (match >= 0 && tags[match].HasClosingTag)
                delta = 1;
        }
        if (delta == -1) {
            // A closing line steps back before it is placed and an opening line steps in
            // afterwards, so the two line up. The level may fall below zero: a stray closing tag
            // on the first line gets -10.
            --level;
            indents.append(level * PointsPerLevel);
        } else {
            indents.append(level * PointsPerLevel);
            level += delta;
        }
    }
    return indents;
}

static QString structureItem(const QString &line, int index)
{
    // Lines count from 1 here; structureItemLine reads the number back.
    return line + QStringLiteral(" [") + QString::number(index + 1) + QLatin1Char(']');
}

QStringList enclosingTagItems(const LineAt &lineAt, int lineCount, const QList<int> &indents,
                              int caretLine, int caretIndent)
{
    QStringList items;
    int limit = caretIndent;
    for (int k = caretLine; k >= 0 && k < indents.size() && k < lineCount; --k) {
        // The indent is tested first, so the text is fetched just for lines that may count.
        if (indents[k] >= limit)
            continue;
        const QString line = lineAt(k);
        if (line.contains(QLatin1Char('<'))) {
            limit = indents[k];
            items.prepend(structureItem(line, k));
        }
    }
    return items;
}

// Walks down from the line after the caret, taking closing tags of ever smaller indent; here too
// the outermost ends up first.
QStringList closingTagItems(const LineAt &lineAt, int lineCount, const QList<int> &indents,
                            int caretLine, int caretIndent)
{
    QStringList items;
    // One level more, so that a closing tag level with the caret's line counts: an opening line at
    // 10 has its closing line at 10, below the limit of 20.
    int limit = caretIndent + PointsPerLevel;
    for (int k = caretLine + 1; k < indents.size() && k < lineCount; ++k) {
        if (indents[k] >= limit)
            continue;
        const QString line = lineAt(k);
        if (line.contains(QLatin1String("</"))) {
            limit = indents[k];
            items.prepend(structureItem(line, k));
        }
    }
    return items;
}

QStringList enclosingTagItems(const QStringList &lines, const QList<int> &indents, int caretLine,
                              int caretIndent)
{
    // The list's own size goes along as lineCount, which keeps k inside it even when indents is
    // longer.
    return enclosingTagItems([&lines](int k) { return lines[k]; }, int(lines.size()), indents,
                             caretLine, caretIndent);
}

QStringList closingTagItems(const QStringList &lines, const QList<int> &indents, int caretLine,
                            int caretIndent)
{
    return closingTagItems([&lines](int k) { return lines[k]; }, int(lines.size()), indents,
                           caretLine, caretIndent);
}

int structureItemLine(const QString &item)
{
    // Tied to the end of the item, since the line itself may hold brackets: "a[3] [12]" gives 12.
    // The result 0 means no number, as lines count from 1.
    static const QRegularExpression lastNumber(QStringLiteral("\\[(\\d+)\\]\\s*$"));
    const QRegularExpressionMatch m = lastNumber.match(item);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString tagDescription(const QString &line, const QList<HTMLTagRecord> &tags,
                       const QString &closingFormat)
{
    // The tag has to be the very first thing in the line. Indents made here do not disturb that,
    // as they lie in the block format and add no blanks to the text.
    if (line.startsWith(QLatin1String("</"))) {
        const qsizetype match = matchTag(line, tags, true);
        if (match < 0)
            return {};
        QString text = closingFormat;
        return text.replace(QLatin1String("%s"), tags[match].Name);
    }
    if (line.startsWith(QLatin1Char('<'))) {
        const qsizetype match = matchTag(line, tags, false);
        return match < 0 ? QString() : tags[match].Name;
    }
    return {};
}

QString documentText(const QTextDocument *document)
{
    QString text = document->toRawText();
    // One character replaces one, so a position in the text is the same position in the document.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QList<int> LineIndents(const QTextDocument *document)
{
    // Without a stored property this is an empty list.
    return document->property(LineIndentsProperty).value<QList<int>>();
}

void setLineIndents(QTextDocument *document, const QList<int> &indents)
{
    document->setProperty(LineIndentsProperty, QVariant::fromValue(indents));
}

// Works on its arguments alone and touches no widget or document, which lets HtmlCommands run it
// on a thread; step is then called on that thread.
Restructured restructureText(const QString &original, const Options &options,
                             const QList<HTMLTagRecord> &tags, const StepShown &step)
{
    Restructured result;
    result.text = BreakHTMLLines(original, options.breakLines, options.deleteBlank, step);
    // Left empty when no colouring is chosen; restructureEditor and buildDocument read that as
    // text without colours.
    if (options.tags || options.values || options.variables)
        result.colours = colourText(result.text, options, step);
    if (options.indent) {
        announce(step, 302);
        result.indents = IndentHTMLBlocks(result.text, tags);
    }
    return result;
}

namespace {

// Appends lines to a new document. The document has no layout while it is
// built; undo is off, since the swap that shows it is the one undo step.
class DocumentBuilder
{
public:
    DocumentBuilder() : m_document(std::make_unique<QTextDocument>()), m_cursor(m_document.get())
    {
        m_document->setUndoRedoEnabled(false);
        // One edit block around all the insertions, closed in finish.
        m_cursor.beginEditBlock();
    }

    void text(const QString &text, const QTextCharFormat &format)
    {
        // The text must hold no line feed: insertText would start a new block there, bypassing
        // newLine and its formats.
        m_cursor.insertText(text, format);
    }

    // Ends the current line; the next one takes format and chars.
    void newLine(const QTextBlockFormat &format, const QTextCharFormat &chars)
    {
        m_cursor.insertBlock(format, chars);
    }
    void firstLine(const QTextBlockFormat &format, const QTextCharFormat &chars)
    {
        // A new document already has one empty block, so the first line shapes that one; inserting
        // another would leave an empty line on top.
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(chars);
    }

    std::unique_ptr<QTextDocument> finish()
    {
        m_cursor.endEditBlock();
        // The cursor lets go of the document before it changes hands. The builder is empty
        // afterwards and must not be used again.
        m_cursor = QTextCursor();
        m_document->setModified(false);
        return std::move(m_document);
    }

private:
    // Declared before the cursor, which is made from it and, in the reverse order, destroyed
    // first.
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_cursor;
};

// A block format per indent, made once.
class IndentFormats
{
public:
    explicit IndentFormats(const QTextBlockFormat &base) : m_base(base) {}
    // The reference points into the hash and is good until the next call, which may insert and
    // move the entries.
    const QTextBlockFormat &at(int indent)
    {
        auto it = m_formats.find(indent);
        if (it == m_formats.end()) {
            QTextBlockFormat format = m_base;
            format.setTextIndent(indent);
            it = m_formats.insert(indent, format);
        }
        return it.value();
    }

private:
    QTextBlockFormat m_base;
    QHash<int, QTextBlockFormat> m_formats;
};

constexpr int LinesPerCheck = 256;

} // namespace

std::unique_ptr<QTextDocument> buildDocument(const Restructured &restructured,
                                             const QTextCharFormat &base,
                                             const KeepGoing &keepGoing)
{
    const QString &text = restructured.text;
    const Colours &colours = restructured.colours;
    const QList<int> &indents = restructured.indents;
    // Colours count only when there is one for each character; otherwise the text keeps the base
    // format.
    const bool coloured = colours.size() == size_t(text.size());
    // Indexed by the value of Colour, which therefore has to stay within 0 to 4.
    QTextCharFormat formats[5];
    for (int c = 0; c < 5; ++c) {
        formats[c] = base;
        if (coloured)
            formats[c].setForeground(colourValue(Colour(c)));
    }
    IndentFormats blockFormats{QTextBlockFormat()};
    DocumentBuilder builder;
    if (!indents.isEmpty())
        builder.firstLine(blockFormats.at(indents[0]), formats[0]);

    qsizetype line = 0;
    qsizetype at = 0;
    const qsizetype n = text.size();
    while (at < n) {
        qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
        if (lf < 0)
            lf = n;
        // One piece per colour; a blank takes the colour before it, which
        // looks the same and halves the pieces the document keeps.
        while (at < lf) {
            qsizetype end = at + 1;
            if (coloured) {
                const Colour colour = colours[size_t(at)];
                // In "a b" with both letters navy and the blank black, the run does not stop at
                // the blank and the three characters make one piece.
                while (end < lf &&
                       (colours[size_t(end)] == colour || text[end] == QLatin1Char(' ')))
                    ++end;
                builder.text(text.mid(at, end - at), formats[int(colour)]);
            } else {
                end = lf;
                builder.text(text.mid(at, end - at), base);
            }
            at = end;
        }
        // Reached by a last line without a line feed. After a closing line feed newLine has
        // already opened an empty line, so "a\n" gives two blocks.
        if (lf == n)
            break;
        ++line;
        // The line after the last line feed has no entry in indents and takes the plain format.
        builder.newLine(line < indents.size() ? blockFormats.at(indents[line]) : QTextBlockFormat(),
                        formats[0]);
        at = lf + 1;
        // A false answer drops the half-built document, and the caller gets null.
        if (line % LinesPerCheck == 0 && keepGoing && !keepGoing())
            return {};
    }
    return builder.finish();
}

std::unique_ptr<QTextDocument> indentedCopy(const QTextDocument *source, const QList<int> &indents,
                                            const KeepGoing &keepGoing)
{
    QTextBlock block = source->begin();
    DocumentBuilder builder;
    for (qsizetype k = 0; block.isValid(); ++k, block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Lines beyond the end of the list keep the indent they had.
        if (k < indents.size())
            format.setTextIndent(indents[k]);
        if (k == 0)
            builder.firstLine(format, block.charFormat());
        else
            builder.newLine(format, block.charFormat());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                builder.text(fragment.text(), fragment.charFormat());
        }
        // Asked when the line is done: on a false answer the source may be gone with its editor,
        // so the function returns before touching block again.
        if (k % LinesPerCheck == 0 && k > 0 && keepGoing && !keepGoing())
            return {};
    }
    return builder.finish();
}

} // namespace HtmlFormat
