/*
 * Checks how a raw news article is split into header fields and body lines, and how the
 * references, date and newsgroups texts are read further. ParseNewsArticle takes the whole text,
 * while the other functions take one header value, so their tables need no article. Qt Test calls
 * a slot ending in _data first, then runs its namesake once per row. The tests share no state.
 */
#include "quibtest.h"

#include "platform/codepage.h"
#include "web/newsarticle.h"

class TestNewsArticle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headersComeFromTheHeaderBlockOnly()
    {
        // Subject and Message-ID lines stand in both the header block and the body. The first
        // empty line ends the header; as a later header line replaces an earlier one, a parser
        // that read on would return the quoted values.
        const NewsArticle article = ParseNewsArticle("From: Kovács Béla <bela@example.hu>\r\n"
                                                     "Subject: Árvíztűrő\r\n"
                                                     "Date: Mon, 5 Mar 2001 09:07:30 +0100\r\n"
                                                     "Message-ID: <a1@example.hu>\r\n"
                                                     "Newsgroups: hun.lists.delphi\r\n"
                                                     "\r\n"
                                                     "Quoted below:\r\n"
                                                     "Subject: not the subject\r\n"
                                                     "Message-ID: <quoted@example.hu>\r\n"
                                                     "References: <x@y>\r\n");
        QCOMPARE(article.from, QStringLiteral("Kovács Béla <bela@example.hu>"));
        QCOMPARE(article.subject, QStringLiteral("Árvíztűrő"));
        QCOMPARE(article.messageId, QStringLiteral("<a1@example.hu>"));
        QCOMPARE(article.newsgroups, QStringLiteral("hun.lists.delphi"));
        // The one References line is in the body, so the field stays empty, and the article counts
        // as complete without it.
        QVERIFY(article.references.isEmpty());
        QVERIFY(article.isComplete());
        QCOMPARE(article.headerLines.size(), 5);
        // Line breaks stand between lines and not after the last one, so the final CRLF is gone
        // here, and the five header lines below hold four breaks.
        QCOMPARE(article.bodyText(), QStringLiteral("Quoted below:\r\nSubject: not the subject\r\n"
                                                    "Message-ID: <quoted@example.hu>\r\n"
                                                    "References: <x@y>"));
        QCOMPARE(article.headerText().count(QStringLiteral("\r\n")), 4);
    }

    void headerNamesIgnoreCaseAndTheLastLineWins()
    {
        const NewsArticle article = ParseNewsArticle("SUBJECT: first\n"
                                                     "subject: second\n"
                                                     "Subject:no blank after the colon\n"
                                                     "\n");
        // The third line is not taken as a subject because no blank follows its colon; otherwise
        // it would be the last one and win.
        QCOMPARE(article.subject, QStringLiteral("second"));
        QVERIFY(!article.isComplete());
    }

    void foldedHeadersAreOneLine()
    {
        // A line that starts with a blank or a tab continues the one before it. The break and the
        // blanks around it become one blank: the tab after <b@x> and the tab before <c@x> leave a
        // single blank between the ids.
        const NewsArticle article = ParseNewsArticle("Subject: a long\r\n"
                                                     "\t subject\r\n"
                                                     "References: <a@x>\r\n"
                                                     "  <b@x>\t\r\n"
                                                     "\t<c@x>\r\n"
                                                     "\r\n");
        QCOMPARE(article.subject, QStringLiteral("a long subject"));
        QCOMPARE(article.references, QStringLiteral("<a@x> <b@x> <c@x>"));
        // The header block keeps its lines as they were.
        QCOMPARE(article.headerLines.size(), 5);
    }

    void aFileWithoutAnEmptyLineIsAllHeader()
    {
        const NewsArticle article = ParseNewsArticle("Subject: x\nFrom: y");
        QCOMPARE(article.headerLines, QStringList({"Subject: x", "From: y"}));
        QVERIFY(article.bodyLines.isEmpty());
        QCOMPARE(article.from, QStringLiteral("y"));
    }

    void eightBitArticlesAreCentralEuropean()
    {
        // Windows-1250 has codes for ő and ű and Latin-1 has none, so reading these bytes as
        // Latin-1 would fail the comparison.
        const QByteArray bytes =
            CodePage::toWin1250(QStringLiteral("Subject: Tükörfúrógép ő ű\r\n\r\nszöveg"));
        const NewsArticle article = ParseNewsArticle(bytes);
        QCOMPARE(article.subject, QStringLiteral("Tükörfúrógép ő ű"));
        QCOMPARE(article.bodyText(), QStringLiteral("szöveg"));
    }

    void threadPlace_data()
    {
        QTest::addColumn<QString>("references");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("parent");
        // The level is the number of ids in the text, and the parent is the last id. Without
        // references the article is a root: level 0 and an empty parent.
        QTest::newRow("none") << QString() << 0 << QString();
        QTest::newRow("one") << "<a@x>" << 1 << "<a@x>";
        QTest::newRow("three") << "<a@x> <b@x> <c@x>" << 3 << "<c@x>";
        QTest::newRow("runs of blanks") << "  <a@x>  \t <b@x>   " << 2 << "<b@x>";
    }

    void threadPlace()
    {
        QFETCH(QString, references);
        QFETCH(int, level);
        QFETCH(QString, parent);
        const NewsThreadPlace place = NewsThreadPlaceOf(references);
        QCOMPARE(place.level, level);
        QCOMPARE(place.parent, parent);
        QCOMPARE(place.references.size(), level);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        // The time is kept as written: +0100 is not applied, so 09:07:30 stays 09:07:30. Words
        // count by place, and the first is skipped whatever it says, as the row starting with x
        // shows.
        QTest::newRow("full") << "Mon, 5 Mar 2001 09:07:30 +0100" << QDate(2001, 3, 5)
                              << QTime(9, 7, 30);
        QTest::newRow("month names ignore case")
            << "Tue, 31 DEC 1999 23:59:59 GMT" << QDate(1999, 12, 31) << QTime(23, 59, 59);
        QTest::newRow("month as a number")
            << "x 1 02 2003 00:00:01" << QDate(2003, 2, 1) << QTime(0, 0, 1);
        // Without the weekday every word is one place off.
        QTest::newRow("no weekday") << "5 Mar 2001 09:07:30 +0100" << QDate() << QTime();
        // An invalid date drops the time too, though 10:00:00 is valid by itself. The reverse does
        // not hold: in the next three rows the time is unusable and the date stays.
        QTest::newRow("impossible day") << "Thu, 30 Feb 2001 10:00:00" << QDate() << QTime();
        QTest::newRow("short time") << "Mon, 5 Mar 2001 9:07:30" << QDate(2001, 3, 5) << QTime();
        QTest::newRow("no time") << "Mon, 5 Mar 2001" << QDate(2001, 3, 5) << QTime();
        QTest::newRow("bad time") << "Mon, 5 Mar 2001 25:07:30" << QDate(2001, 3, 5) << QTime();
        // The second blank makes an empty word, which moves the day, month and year one place on.
        QTest::newRow("two blanks") << "Mon,  5 Mar 2001 09:07:30" << QDate() << QTime();
        QTest::newRow("empty") << QString() << QDate() << QTime();
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const NewsDateTime parsed = ParseNewsDate(text);
        QCOMPARE(parsed.date, date);
        QCOMPARE(parsed.time, time);
    }

    void crossPosts_data()
    {
        QTest::addColumn<QString>("newsgroups");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("first");
        // A single group is no cross-post, so the list is empty, yet NewsFirstGroup still returns
        // the group.
        QTest::newRow("one group") << "a.b" << QStringList() << "a.b";
        QTest::newRow("two") << "a.b,c.d" << QStringList({"a.b", "c.d"}) << "a.b";
        QTest::newRow("blanks stay, empty pieces go")
            << "a.b, c.d,,e" << QStringList({"a.b", " c.d", "e"}) << "a.b";
        // A comma in the first place does not make a cross-post.
        QTest::newRow("leading comma") << ",a.b,c.d" << QStringList() << "";
    }

    void crossPosts()
    {
        QFETCH(QString, newsgroups);
        QFETCH(QStringList, groups);
        QFETCH(QString, first);
        QCOMPARE(NewsCrossPostGroups(newsgroups), groups);
        QCOMPARE(NewsFirstGroup(newsgroups), first);
    }
};

QUIB_TEST_MAIN(TestNewsArticle)
#include "tst_newsarticle.moc"
