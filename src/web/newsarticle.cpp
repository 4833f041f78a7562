/*
 * Turns the bytes of a saved article into header values and body lines, then derives from single
 * values what is needed to file it: its place in the thread, its date and time, its groups.
 * ParseNewsArticle does the reading; the functions after it take one header value as text and keep
 * no state, so they can be called in any order. Bad input raises no error: a missing header leaves
 * its value empty, and an unreadable date gives an invalid QDate that the caller has to test for.
 */
#include "newsarticle.h"

#include "platform/codepage.h"
#include "shared/stringutils.h"

namespace {

const QString crlf = QStringLiteral("\r\n");

bool isContinuation(const QString &line)
{
    return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

QString collapsedBlanks(const QString &text)
{
    return text.simplified();
}

int wordNumber(const QString &word, bool *ok)
{
    return word.toInt(ok, 10);
}

// Names match in any case but only as three letters: "Mar" gives 3, while "March" falls through to
// the number reading and leaves *ok false. A number such as 13 passes here and is refused later by
// QDate.
int monthNumber(QString word, bool *ok)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    word = word.toLower();
    for (int i = 0; i < 12; ++i) {
        if (word == QLatin1String(months[i])) {
            *ok = true;
            return i + 1;
        }
    }
    return wordNumber(word, ok);
}

} // namespace

bool NewsArticle::isComplete() const
{
    return !from.isEmpty() && !subject.isEmpty() && !date.isEmpty() && !messageId.isEmpty() &&
           !newsgroups.isEmpty();
}

QString NewsArticle::headerText() const
{
    return headerLines.join(crlf);
}

QString NewsArticle::bodyText() const
{
    return bodyLines.join(crlf);
}

NewsArticle ParseNewsArticle(const QByteArray &bytes)
{
    const QString text =
        CodePage::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::fromWin1250(bytes);
    const QStringList lines = TextLines(text);

    NewsArticle article;
    // Without an empty line blank is -1 and the whole text counts as header, leaving the body
    // empty. Otherwise the empty line itself goes to neither part.
    const qsizetype blank = lines.indexOf(QString());
    if (blank < 0) {
        article.headerLines = lines;
    } else {
        article.headerLines = lines.first(blank);
        article.bodyLines = lines.mid(blank + 1);
    }

    // Unfolded header lines: a continuation joins its header with one blank.
    QStringList headers;
    for (const QString &line : std::as_const(article.headerLines)) {
        // A continuation on the very first line has no header to join, so it is kept as a line of
        // its own.
        if (isContinuation(line) && !headers.isEmpty())
            headers.last() += QLatin1Char(' ') + line.trimmed();
        else
            headers.append(line);
    }

    struct Field
    {
        QLatin1String prefix;
        QString *value;
    };
    QString references;
    bool hasReferences = false;
    const Field fields[] = {
        {QLatin1String("from: "), &article.from},
        {QLatin1String("subject: "), &article.subject},
        {QLatin1String("date: "), &article.date},
        {QLatin1String("message-id: "), &article.messageId},
        {QLatin1String("newsgroups: "), &article.newsgroups},
        {QLatin1String("references: "), &references},
    };
    for (const QString &line : std::as_const(headers)) {
        for (const Field &field : fields) {
            // The last line of a name wins.
            if (line.startsWith(field.prefix, Qt::CaseInsensitive)) {
                *field.value = line.mid(field.prefix.size());
                if (field.value == &references)
                    hasReferences = true;
            }
        }
    }
    if (hasReferences)
        article.references = collapsedBlanks(references);
    return article;
}

NewsThreadPlace NewsThreadPlaceOf(const QString &references)
{
    NewsThreadPlace place;
    const QString value = collapsedBlanks(references);
    if (value.isEmpty())
        return place;
    place.references = value.split(QLatin1Char(' '));
    // Capped at the largest value the smallint column Level_ can hold. For "<a> <b>" the level is
    // 2 and the parent "<b>".
    place.level = int(qMin<qsizetype>(place.references.size(), 32767));
    place.parent = place.references.last();
    return place;
}

NewsDateTime ParseNewsDate(const QString &dateText)
{
    NewsDateTime out;
    // Two blanks in a row give an empty word and shift the rest, so the day is then looked for in
    // the wrong word and no date comes out.
    const QStringList words = dateText.split(QLatin1Char(' ')).mid(0, 10);
    if (words.size() < 4)
        return out;
    bool dayOk = false;
    bool monthOk = false;
    bool yearOk = false;
    const int day = wordNumber(words.at(1), &dayOk);
    const int month = monthNumber(words.at(2), &monthOk);
    const int year = wordNumber(words.at(3), &yearOk);
    const QDate date(year, month, day);
    if (!dayOk || !monthOk || !yearOk || !date.isValid())
        return out;
    out.date = date;
    // The fixed positions 0, 3 and 6 below need two digits per part: "9:07:30" has seven
    // characters and gives the date alone. The zone after the time is not applied.
    if (words.size() < 5 || words.at(4).size() < 8)
        return out;
    const QString time = words.at(4);
    bool hOk = false;
    bool mOk = false;
    bool sOk = false;
    const int h = time.mid(0, 2).toInt(&hOk, 10);
    const int m = time.mid(3, 2).toInt(&mOk, 10);
    const int s = time.mid(6, 2).toInt(&sOk, 10);
    if (hOk && mOk && sOk && QTime::isValid(h, m, s))
        out.time = QTime(h, m, s);
    return out;
}

QStringList NewsCrossPostGroups(const QString &newsgroups)
{
    // A comma at the very start does not make a cross-post.
    if (newsgroups.indexOf(QLatin1Char(',')) < 1)
        return {};
    // "a," still counts as a cross-post and gives the single group "a".
    return newsgroups.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString NewsFirstGroup(const QString &newsgroups)
{
    return newsgroups.section(QLatin1Char(','), 0, 0);
}
