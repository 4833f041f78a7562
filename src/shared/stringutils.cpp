/*
 * Text helpers that build their result from their arguments and keep no state between calls. The
 * replacing functions share one pattern: copy the untouched piece between done and the next match,
 * append the replacement, and go on searching the input behind that match, so inserted text is
 * never looked at. When nothing matches they return the input itself. The search that ignores case
 * runs on a folded copy but copies from the original, which works because folding keeps every
 * position.
 */
#include "stringutils.h"

#include "platform/codepage.h"

#include <QStringMatcher>

namespace {

inline bool isSmallAsciiLetter(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

inline char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

inline char16_t upAscii(char16_t c)
{
    return isSmallAsciiLetter(c) ? char16_t(c - (u'a' - u'A')) : c;
}

QString foldedAscii(const QString &text)
{
    // The buffer starts with undefined contents and the loop must write each unit. One unit in
    // gives one unit out, so an index found in the folded text is valid in the original too.
    QString out(text.size(), Qt::Uninitialized);
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        dst[i] = foldAscii(src[i]);
    return out;
}

// The output grows geometrically, so appending piece by piece stays linear.
// When the replacement is not longer than the find text the result never
// outgrows the input, and one reservation is enough.
void reserveFor(QString &out, const QString &text, const QString &find, const QString &repl)
{
    if (repl.size() <= find.size())
        out.reserve(text.size());
    else
        out.reserve(text.size() + text.size() / 8);
}

} // namespace

QString ReplaceAll(const QString &text, const QString &find, const QString &repl)
{
    if (find.isEmpty())
        return text;
    const QStringMatcher matcher(find, Qt::CaseSensitive);
    const QStringView view(text);
    qsizetype p = matcher.indexIn(view, 0);
    if (p < 0)
        return text;
    QString out;
    reserveFor(out, text, find, repl);
    qsizetype done = 0;
    while (p >= 0) {
        out.append(view.sliced(done, p - done));
        out.append(repl);
        // Stepping over the whole match rules out overlaps: finding "aa" in "aaa" gives one match
        // at 0, and the last "a" is copied as it is.
        done = p + find.size();
        p = matcher.indexIn(view, done);
    }
    out.append(view.sliced(done));
    return out;
}

QString ReplaceFirst(const QString &text, const QString &find, const QString &repl)
{
    if (find.isEmpty())
        return text;
    const qsizetype p = text.indexOf(find, 0, Qt::CaseSensitive);
    if (p < 0)
        return text;
    QString out;
    // With exactly one match the final length is known, so this reservation is exact.
    out.reserve(text.size() - find.size() + repl.size());
    const QStringView view(text);
    out.append(view.first(p));
    out.append(repl);
    out.append(view.sliced(p + find.size()));
    return out;
}

QString ReplaceAllIgnoreCase(const QString &text, const QString &find, const QString &repl,
                             bool keepCase)
{
    if (find.isEmpty())
        return text;
    // Fold the whole text once and search the folded copy; the pieces between
    // matches are then copied from the original, which is exactly what
    // re-casing them by the case mask would give back.
    const QString foldedFind = foldedAscii(find);
    const QStringMatcher matcher(foldedFind, Qt::CaseSensitive);
    const QString foldedText = foldedAscii(text);
    qsizetype p = matcher.indexIn(QStringView(foldedText), 0);
    if (p < 0)
        return text;

    // Equal lengths are required because each replacement character is paired with the matched
    // character at the same offset; a longer replacement would read case from text behind the
    // match.
    const bool recase = keepCase && find.size() == repl.size();
    const QString foldedRepl = recase ? foldedAscii(repl) : QString();
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *lr = reinterpret_cast<const char16_t *>(foldedRepl.constData());
    const QStringView view(text);

    QString out;
    reserveFor(out, text, find, repl);
    qsizetype done = 0;
    while (p >= 0) {
        out.append(view.sliced(done, p - done));
        if (recase) {
            // Upper-cased where the matched character is not a small letter
            // a to z (capitals, digits, punctuation, accented letters).
            for (qsizetype j = 0; j < foldedRepl.size(); ++j) {
                const char16_t c = lr[j];
                // The case comes from the original, not from the folded copy. Matching "Ab1" with
                // the replacement "xyz" gives "XyZ": "A" and "1" are not small letters, "b" is.
                out.append(QChar(isSmallAsciiLetter(src[p + j]) ? c : upAscii(c)));
            }
        } else {
            out.append(repl);
        }
        done = p + find.size();
        p = matcher.indexIn(QStringView(foldedText), done);
    }
    out.append(view.sliced(done));
    return out;
}

QString ExpandCharCodes(const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    const QStringView view(text);
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    qsizetype hash = view.indexOf(u'#');
    if (hash < 0)
        return text;
    QString out;
    out.reserve(n);
    qsizetype done = 0;
    while (hash >= 0) {
        if (hash + 1 < n && isDigit(src[hash + 1])) {
            out.append(view.sliced(done, hash - done));
            // Reducing as we go gives the remainder of the whole value for a
            // run of digits of any length.
            unsigned code = 0;
            qsizetype i = hash + 1;
            for (; i < n && isDigit(src[i]); ++i)
                code = (code * 10 + unsigned(src[i] - u'0')) % 256;
            // The code is already in 0 to 255 here. "#300" goes 3, 30, 300 % 256 = 44 and gives a
            // comma.
            out.append(CodePage::win1250Char(static_cast<unsigned char>(code)));
            done = i;
            hash = view.indexOf(u'#', i);
        } else {
            // done stays put, so this "#" is copied with the next piece. In "##65" the first "#"
            // is kept and the second becomes "A", giving "#A".
            hash = view.indexOf(u'#', hash + 1);
        }
    }
    out.append(view.sliced(done));
    return out;
}

qsizetype LengthOf(const QString &text)
{
    return text.size();
}

QString CopyPart(const QString &text, qsizetype index, qsizetype count)
{
    // A start before the text is moved to 1 without shortening count: index -3 and count 2 on
    // "abc" give "ab".
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return QString();
    const qsizetype from = index - 1;
    // Comparing count with what is left avoids adding it to from, which could overflow for a huge
    // count. On "abcde", index 4 and count 10 give "de".
    return text.sliced(from, qMin(count, text.size() - from));
}

QString RightFrom(const QString &text, qsizetype n)
{
    // The two early returns keep n within the range that sliced() requires.
    if (n <= 0)
        return text;
    if (n >= text.size())
        return QString();
    return text.sliced(n);
}

QString ShownText(const QString &text)
{
    QString shown = text;
    // No letter put in is one that a later replace looks for, so the order of these calls does not
    // matter.
    shown.replace(QChar(u'ô'), QChar(u'ő')).replace(QChar(u'Ô'), QChar(u'Ő'));
    shown.replace(QChar(u'û'), QChar(u'ű')).replace(QChar(u'Û'), QChar(u'Ű'));
    return shown;
}

QStringList TextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // The LF of a CR LF pair is skipped here, otherwise it would add an empty line. "a", CR
        // LF, CR LF, "b" gives "a", an empty line and "b".
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // After a final line end start equals size and nothing is added; an empty text gives an empty
    // list for the same reason.
    if (start < size)
        lines << text.mid(start);
    return lines;
}

QString NotAnIntegerText(const QString &text)
{
    return QStringLiteral("'%1' nem érvényes egész szám").arg(text);
}
