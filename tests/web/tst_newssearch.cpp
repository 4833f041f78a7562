/*
 * Checks the news search from the typed expression to the articles found. BuildNewsSearch turns
 * sender, subject and body texts into a statement with two forms: shown lines with the values
 * written in, and run lines with placeholders and bound parameters. Some tests compare those texts
 * directly. The others fill a fresh database through openNews, run the statement through found and
 * compare the subjects, on SQLite and PostgreSQL alike. Pattern escaping and case folding also
 * have tests of their own.
 */
#include "dbtestcase.h"
#include "newstest.h"

#include "platform/dbcasefold.h"
#include "platform/dbcursor.h"
#include "web/newssearch.h"

namespace {

NewsSearchInput input(const QString &from, const QString &subject, const QString &body,
                      bool caseSensitive, bool connectorAnd = true)
{
    NewsSearchInput in;
    in.from = from;
    in.subject = subject;
    in.body = body;
    in.caseSensitive = caseSensitive;
    in.connectorAnd = connectorAnd;
    return in;
}

} // namespace

// The search expressions: the statement the user sees, the one that runs,
// and what it finds on SQLite and on PostgreSQL.
class TestNewsSearch : public DbTestCase
{
    Q_OBJECT

private:
    NewsDatabase m_news;

    bool openNews()
    {
        QFETCH(QString, backend);
        // The member outlives a data row, so it is replaced before openEmpty sets up the next
        // database; otherwise it would still refer to the former one.
        m_news = NewsDatabase();
        if (!openEmpty(backend))
            return false;
        QString error;
        if (!m_news.attach(m_db, &error)) {
            qWarning() << error;
            return false;
        }
        // The counter gives the article its id and its day in January 2001. Searches order by date
        // and time, and the time is the same throughout, so results come back in the order added
        // here. The expected lists rely on that.
        int n = 0;
        auto add = [&](const QString &from, const QString &subject, const QString &body) {
            NewsDatabase::Article a;
            a.messageId = QStringLiteral("<%1@x>").arg(++n);
            a.from = from;
            a.subject = subject;
            a.body = body;
            a.newsgroup = QStringLiteral("g");
            a.date = QDate(2001, 1, n);
            a.time = QTime(12, 0);
            return m_news.storeArticle(a, &error);
        };
        // The texts come in contrasting sets: ÁRVÍZ, árvíz and Árvíz in the bodies, 50% beside 500
        // in the subjects, and abc, ABC and AbC across the fields of one article. Changing one can
        // alter the result of several searches. The chain stops at the first article that fails to
        // store.
        return add("Kovács Béla", "WinAPI Database", "Az ÁRVÍZ levonult") &&
               add("Nagy Anna", "WinAPI ActiveX", "árvíz") &&
               add("Kis Ödön", "WinAPI only", "Árvíz és tűz") &&
               add("O'Brien", "O'Brien's answer", "it's") && add("Percent", "50% off", "x") &&
               add("Five", "500 off", "x") &&
               add("ÁRVÍZ Kft.", "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP", "nagybetűk") && add("abc", "ABC", "AbC");
    }

    QStringList found(const NewsSearchInput &in)
    {
        NewsSearchDialect dialect;
        // SQLite's LIKE ignores the case of ASCII letters by default, so the builder has to know
        // this to keep a case-sensitive search exact.
        dialect.likeIgnoresCase = m_news.dialect() == SqlDialect::SQLite;
        const DbCaseFolding folding = m_news.folding();
        // Takes an SQL column expression and returns one that lowers it. The folding is captured
        // by value, so the function does not depend on the local variable.
        dialect.lower = [folding](const QString &c) { return folding.lower(c); };
        const NewsSearchStatement statement = BuildNewsSearch(in, dialect);
        // Failures come back as a one-item list with a marker, so a comparison with the expected
        // subjects fails and prints the reason. The markers also tell a statement that was not
        // built from one the server refused.
        if (!statement.isValid())
            return {QStringLiteral("<invalid> ") + statement.error};
        DbCursor cursor(m_news.connection());
        if (!cursor.exec(statement.runText(), statement.params))
            return {QStringLiteral("<error> ") + cursor.errorString()};
        std::vector<QVariant> cells;
        cursor.fetch(1000, cells);
        QStringList subjects;
        // The cells lie row after row in one flat vector. The statement selects four columns,
        // subject first, so every fourth cell from 0 is a subject.
        for (size_t i = 0; i < cells.size(); i += 4)
            subjects << cells[i].toString();
        return subjects;
    }

private Q_SLOTS:
    void groupedSenderExpression()
    {
        const NewsSearchStatement s =
            BuildNewsSearch(input("A and (B or C)", {}, {}, true), NewsSearchDialect{});
        // The line where ( opens a parenthesis that the last one of the condition closes. Inside
        // it the sender part has its own pair, and the typed group keeps its pair, which makes
        // three at the end.
        QCOMPARE(
            s.shownLines,
            QStringList({"select n.subject,n.messageid,n.date_,n.time_", "from NEWS n", "where (",
                         "(n.from_ like '%A%' and (n.from_ like '%B%' or n.from_ like "
                         "'%C%')))",
                         "order by n.date_,n.time_"}));
        // The run form has the same structure, with each value replaced by a placeholder and an
        // escape clause. The parameters follow in the order of the placeholders, from left to
        // right.
        QCOMPARE(s.runLines.at(3), QStringLiteral("(n.from_ like ? escape '!' and (n.from_ like ? "
                                                  "escape '!' or n.from_ like ? escape '!')))"));
        QCOMPARE(s.params, QVariantList({"%A%", "%B%", "%C%"}));
        QVERIFY(!s.usesBodies);
    }

    void shownStatements_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("connectorAnd");
        QTest::addColumn<QString>("where");
        QTest::newRow("sender and subject")
            << "x"
            << "y or z"
            << "" << true << true
            << "(n.from_ like '%x%') and (n.subject like '%y%' or n.subject like '%z%'))";
        QTest::newRow("joined by or")
            << "x"
            << "y"
            << "" << true << false << "(n.from_ like '%x%') or (n.subject like '%y%'))";
        QTest::newRow("quotes doubled") << "O'Brien"
                                        << ""
                                        << "" << true << true << "(n.from_ like '%O''Brien%'))";
        // Lowercase and and or are connectors; capitals make them part of the phrase. Ignoring
        // case lowers both sides, so the whole text becomes one pattern, kovács and béla.
        QTest::newRow("capital AND is a word")
            << "Kovács AND Béla"
            << ""
            << "" << false << true << "(LOWER(n.from_) like '%kovács and béla%'))";
        QTest::newRow("nested groups")
            << "((a) or b)"
            << ""
            << "" << true << true << "(((n.from_ like '%a%') or n.from_ like '%b%')))";
        // The join on messageid stands after the closing parenthesis, so it binds the whole
        // condition. Inside, next to an or, it would let articles pair with the bodies of others.
        QTest::newRow("body parsed when case-sensitive")
            << ""
            << ""
            << "p and q" << true << true
            << "(b.body like '%p%' and b.body like '%q%')) and b.messageid=n.messageid";
        // A body search that ignores case does not lower the column. It looks for the phrase as
        // typed, in small letters, in capitals and with a first capital, and connectors in it are
        // not parsed.
        QTest::newRow("body phrase in four spellings")
            << ""
            << ""
            << "árvíz AND tűz" << false << true
            << "b.body like '%árvíz AND tűz%' or b.body like '%árvíz and tűz%' or b.body like "
               "'%ÁRVÍZ AND TŰZ%' or b.body like '%Árvíz and tűz%') and b.messageid=n.messageid";
        // Next to another part the spellings need parentheses of their own. Repeats stay in the
        // list, so x still gives four patterns.
        QTest::newRow("body phrase after the others")
            << ""
            << "Re"
            << "x" << false << false
            << "(LOWER(n.subject) like '%re%') or (b.body like '%x%' or b.body like '%x%' or "
               "b.body like '%X%' or b.body like '%x%')) and b.messageid=n.messageid";
        // With no texts, just the closing parenthesis is left. The builder does not report an
        // error here; the last test shows the server refusing the statement.
        QTest::newRow("nothing given") << ""
                                       << ""
                                       << "" << true << true << ")";
    }

    void shownStatements()
    {
        QFETCH(QString, from);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, connectorAnd);
        QFETCH(QString, where);
        const NewsSearchStatement s =
            BuildNewsSearch(input(from, subject, body, caseSensitive, connectorAnd));
        // The condition is the fourth line, index 3. On a shorter list value returns an empty
        // string, so the comparison fails without stopping the program.
        QCOMPARE(s.shownLines.value(3), where);
        QCOMPARE(s.shownLines.value(1), body.isEmpty() ? QStringLiteral("from NEWS n")
                                                       : QStringLiteral("from NEWS n, BODIES b"));
        // Every value is bound.
        QCOMPARE(int(s.params.size()), s.runText().count(QLatin1Char('?')));
    }

    void unpairedParenthesesDoNotRun_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("open") << "(a and b";
        QTest::newRow("close") << "a or b)";
        // The counts match here, one of each, but the closing one comes first. Comparing totals
        // would accept it, so the order has to be checked too.
        QTest::newRow("crossed") << "a) and (b";
    }

    void unpairedParenthesesDoNotRun()
    {
        QFETCH(QString, expression);
        const NewsSearchStatement s = BuildNewsSearch(input({}, expression, {}, true));
        QVERIFY(!s.isValid());
        QVERIFY(!s.error.isEmpty());
        // The user still sees what was asked.
        QVERIFY(s.shownText().contains(QStringLiteral("n.subject like")));
    }

    void likePatterns()
    {
        // Each %, _ and ! of the text gets a ! before it, and bare % signs go around the whole:
        // 50%_!x becomes 50!%!_!!x inside them. Escaping ! as well keeps a typed one from changing
        // the character after it.
        QCOMPARE(NewsLikePattern(QStringLiteral("50%_!x")), QStringLiteral("%50!%!_!!x%"));
        QCOMPARE(NewsLikePattern(QString()), QStringLiteral("%%"));
        QCOMPARE(NewsBodySpellings(QStringLiteral("ő")), QStringList({"ő", "ő", "Ő", "ő"}));
        QCOMPARE(NewsBodySpellings(QStringLiteral("éRV")),
                 QStringList({"éRV", "érv", "ÉRV", "Érv"}));
    }

    void treeStatements()
    {
        const NewsSearchStatement s = BuildNewsSearch(input({}, "x", "y", true));
        const NewsSearchStatement count = s.countStatement();
        QCOMPARE(count.shownLines.first(), QStringLiteral("select count(n.messageid) oss"));
        // Counting needs no order, so that line is dropped and four of the five remain. The
        // condition is unchanged, which is why the parameters must stay the same.
        QCOMPARE(count.shownLines.size(), 4);
        QCOMPARE(count.params, s.params);
        const NewsSearchStatement roots = s.rootsStatement();
        QCOMPARE(roots.runLines.at(0), QStringLiteral("select n.newsgroup,n.subject,n.date_,"
                                                      "n.time_,n.messageid,n.level_"));
        QCOMPARE(roots.runLines.at(1), QStringLiteral("from NEWS n, BODIES b"));
        // The level test stands before the parenthesis, so it limits the whole condition even when
        // that contains an or.
        QCOMPARE(roots.runLines.at(2), QStringLiteral("where n.level_=0 and ("));
        QCOMPARE(roots.runLines.at(4), QStringLiteral("order by n.newsgroup,n.date_,n.time_"));
    }

    void unicodeLike_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("folded") << "%árvíz%"
                                << "AZ ÁRVÍZ LEVONULT" << true;
        QTest::newRow("ő and Ő") << "%tűrő%"
                                 << "ÁRVÍZTŰRŐ" << true;
        QTest::newRow("one character") << "a_c"
                                       << "aőc" << true;
        // Without a % the pattern has to cover the whole text, so the extra i is enough to fail.
        QTest::newRow("anchored") << "árvíz"
                                  << "árvízi" << false;
        QTest::newRow("escaped percent") << "50!%"
                                         << "50%" << true;
        QTest::newRow("escaped percent is no wildcard") << "50!%"
                                                        << "500" << false;
        // The last % has to stretch over xbx before c meets the end of the text; giving up at the
        // first character that is not c would miss the match.
        QTest::newRow("backtracking") << "%a%b%c"
                                      << "xaxbxbxc" << true;
        // An escape with nothing after it matches nothing, not even a text that ends in the same
        // character.
        QTest::newRow("trailing escape") << "abc!"
                                         << "abc!" << false;
        QTest::newRow("empty") << ""
                               << "" << true;
    }

    void unicodeLike()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(DbCaseFolding::likeMatches(pattern, text, QLatin1Char('!')), matches);
    }

    void searchesFind_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QStringList>("subjects");
        for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
            // Returns the new row with its backend already streamed in, so each use below adds the
            // remaining five columns. The backend in the name keeps the row names distinct.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)))
                       << backend;
            };
            row("grouped") << ""
                           << "WinAPI and (Database or ActiveX)"
                           << "" << true << QStringList({"WinAPI Database", "WinAPI ActiveX"});
            row("a quote finds quotes") << "O'Brien"
                                        << ""
                                        << "" << true << QStringList({"O'Brien's answer"});
            row("quote in the subject") << ""
                                        << "'s"
                                        << "" << false << QStringList({"O'Brien's answer"});
            // The subject 500 off would match too if the typed % acted as a wildcard.
            row("percent is a character") << ""
                                          << "50%"
                                          << "" << true << QStringList({"50% off"});
            // The article's subject is ABC and abc is its sender, so nothing may be found. SQLite
            // must give the same answer despite its looser LIKE.
            row("case-sensitive") << ""
                                  << "abc"
                                  << "" << true << QStringList();
            row("case-sensitive finds its case") << ""
                                                 << "ABC"
                                                 << "" << true << QStringList({"ABC"});
            row("insensitive árvíz finds ÁRVÍZ")
                << ""
                << "árvíztűrő"
                << "" << false << QStringList({"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"});
            row("insensitive sender") << "árvíz"
                                      << ""
                                      << "" << false << QStringList({"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"});
            row("sensitive árvíz misses ÁRVÍZ") << "árvíz"
                                                << ""
                                                << "" << true << QStringList();
            // The three bodies hold ÁRVÍZ, árvíz and Árvíz, so the capitals, small letters and
            // first capital spellings find one each.
            row("body phrase") << ""
                               << ""
                               << "árvíz" << false
                               << QStringList({"WinAPI Database", "WinAPI ActiveX", "WinAPI only"});
            // ÁRVÍZ finds the first article and tűz the third. The second has árvíz in small
            // letters and stays out, as case counts here.
            row("body parsed") << ""
                               << ""
                               << "ÁRVÍZ or tűz" << true
                               << QStringList({"WinAPI Database", "WinAPI only"});
        }
    }

    void searchesFind()
    {
        QFETCH(QString, backend);
        QFETCH(QString, from);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, caseSensitive);
        QFETCH(QStringList, subjects);
        QUIB_NEED_BACKEND(m_env, backend);
        QVERIFY(openNews());
        QCOMPARE(found(input(from, subject, body, caseSensitive)), subjects);
    }

    void nothingGivenIsRefusedByTheServer_data() { DbTestEnv::addBackendRows(); }
    void nothingGivenIsRefusedByTheServer()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        QVERIFY(openNews());
        // The marker must be <error> and not <invalid>: the statement with the empty condition is
        // built and sent, and the database rejects its syntax.
        const QStringList result = found(input({}, {}, {}, true));
        QCOMPARE(result.size(), 1);
        QVERIFY(result.first().startsWith(QStringLiteral("<error>")));
    }
};

QUIB_TEST_MAIN(TestNewsSearch)
#include "tst_newssearch.moc"
