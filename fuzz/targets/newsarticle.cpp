// A saved news article of any bytes: its headers, References and Date as the
// import reads them.

#include "fuzztarget.h"

#include "web/newsarticle.h"

QUIB_FUZZ_TARGET(newsarticle, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const NewsArticle article = ParseNewsArticle(bytes);

    // Header block and body are the file's lines, split at the first empty one.
    for (const QString &line : article.headerLines) {
        QUIB_FUZZ_CHECK(!line.isEmpty());
        QUIB_FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
    }
    for (const QString &line : article.bodyLines)
        QUIB_FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
    const qsizetype breaks = bytes.count('\n') + bytes.count('\r');
    QUIB_FUZZ_CHECK(article.headerLines.size() + article.bodyLines.size() <= breaks + 1);
    // Values come from single (unfolded) header lines.
    for (const QString *value : {&article.from, &article.subject, &article.date, &article.messageId,
                                 &article.newsgroups, &article.references})
        QUIB_FUZZ_CHECK(!value->contains(u'\r') && !value->contains(u'\n'));
    QUIB_FUZZ_CHECK(article.references == article.references.simplified());
    QUIB_FUZZ_CHECK(article.isComplete() ==
                    (!article.from.isEmpty() && !article.subject.isEmpty() &&
                     !article.date.isEmpty() && !article.messageId.isEmpty() &&
                     !article.newsgroups.isEmpty()));

    // References: the level counts the ids, the parent is the last of them.
    const NewsThreadPlace place = NewsThreadPlaceOf(article.references);
    QUIB_FUZZ_CHECK(place.level >= 0 && place.level <= 32767);
    if (article.references.isEmpty()) {
        QUIB_FUZZ_CHECK(place.level == 0 && place.parent.isEmpty());
    } else {
        QUIB_FUZZ_CHECK(place.level == qMin<qsizetype>(article.references.count(u' ') + 1, 32767));
        QUIB_FUZZ_CHECK(!place.parent.isEmpty() && !place.parent.contains(u' '));
        QUIB_FUZZ_CHECK(article.references.endsWith(place.parent));
    }

    // A date, when there is one, is a real day; a time only beside a date.
    const NewsDateTime when = ParseNewsDate(article.date);
    QUIB_FUZZ_CHECK(when.date.isValid() || !when.time.isValid());
    QUIB_FUZZ_CHECK(!when.time.isValid() || when.time.msec() == 0);

    // A cross-post lists its groups; the first is the text before the comma.
    const QStringList groups = NewsCrossPostGroups(article.newsgroups);
    for (const QString &group : groups)
        QUIB_FUZZ_CHECK(!group.isEmpty() && !group.contains(u','));
    if (!groups.isEmpty())
        QUIB_FUZZ_CHECK(groups.first() == NewsFirstGroup(article.newsgroups));
    else
        QUIB_FUZZ_CHECK(article.newsgroups.indexOf(u',') < 1);

    // What the tables keep reads back as the same lines.
    QUIB_FUZZ_CHECK(article.headerText().count(QStringLiteral("\r\n")) ==
                    qMax<qsizetype>(0, article.headerLines.size() - 1));
    return 0;
}
