/*
 * Runs NewsImport over article files written to a temporary folder and reads back what reached the
 * NEWS, BODIES and HEADERS tables. A test attaches a NewsDatabase to an empty database, writes its
 * files, calls run and then compares the counters, the deletable files and the rows. Tests with a
 * _data slot repeat for each backend row; those about choosing a group or an unreadable file use
 * one SQLite file instead. The tables must be attached before an importer is built on them.
 */
#include "dbtestcase.h"
#include "newstest.h"

#include "web/newsimport.h"

#include <QTemporaryDir>

using NewsTest::Article;

// Saved articles into the news tables, on SQLite and on PostgreSQL.
class TestNewsImport : public DbTestCase
{
    Q_OBJECT

private:
    // The news tables on a fresh database of the row's backend.
    bool openNews(NewsDatabase &news)
    {
        // QFETCH reads the current data row, so this helper works just in tests whose _data slot
        // supplies a backend column.
        QFETCH(QString, backend);
        if (!openEmpty(backend))
            return false;
        QString error;
        if (!news.attach(m_db, &error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }

    // The news tables in an SQLite file of dir, through a connection of session.
    static bool openSqliteNews(const QTemporaryDir &dir, DbSession &session, NewsDatabase &news,
                               QString *error)
    {
        // The connection comes from session and its file lies in dir, so both must outlive news.
        // Callers declare dir, session and news in that order, and C++ destroys them in reverse:
        // the tables go first and the folder last.
        DbDatabase *db = session.createDatabase();
        db->setDriverName(QStringLiteral("QSQLITE"));
        db->setParams({QStringLiteral("DATABASE NAME=") + dir.filePath("n.db")});
        return news.attach(db, error);
    }

    // One call of the cross-post question, recorded so that a test can check what the user would
    // have been asked.
    struct Question
    {
        QStringList groups;
        QString subject;
    };

private Q_SLOTS:
    void levelsParentsAndDates_data() { DbTestEnv::addBackendRows(); }
    void levelsParentsAndDates()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        NewsDatabase news;
        QVERIFY(openNews(news));
        QTemporaryDir dir;
        Article root{QStringLiteral("<a@x>"), QStringLiteral("Kérdés")};
        Article reply{QStringLiteral("<d@x>"), QStringLiteral("Re: Kérdés")};
        // Three ids put the reply at level 3 under <c@x>, the last of them. Neither <b@x> nor
        // <c@x> is among the imported files, so a missing parent does not stop an article from
        // being stored.
        reply.references = QStringLiteral("<a@x> <b@x> <c@x>");
        reply.date = QStringLiteral("Tue, 31 Dec 2002 23:59:58 GMT");
        Article noWeekday{QStringLiteral("<e@x>"), QStringLiteral("Dátum nélkül")};
        // A date without its weekday cannot be read. The article is still stored with empty date
        // and time columns, and dateinmsg keeps the header's own text, as the last check shows.
        noWeekday.date = QStringLiteral("5 Mar 2001 09:07:30 +0100");
        const QStringList files = {NewsTest::write(dir.path(), "1.nws", root),
                                   NewsTest::write(dir.path(), "2.nws", reply),
                                   NewsTest::write(dir.path(), "3.nws", noWeekday)};
        NewsImport import(news, {});
        QString error;
        QVERIFY2(import.run(files, {}, &error), qPrintable(error));
        QCOMPARE(import.storedCount(), 3);
        QCOMPARE(import.refusedCount(), 0);
        QCOMPARE(NewsTest::newsRows(news),
                 QStringList({"<a@x>|0||hun.test|Kérdés|2001.03.05.|09:07:30",
                              "<d@x>|3|<c@x>|hun.test|Re: Kérdés|2002.12.31.|23:59:58",
                              "<e@x>|0||hun.test|Dátum nélkül||"}));
        // The body and the header block beside each article.
        QCOMPARE(DbTestEnv::rowTexts(news.connection(),
                                     "select body from BODIES where messageid = '<d@x>'"),
                 QStringList({"Szöveg"}));
        const QStringList header = DbTestEnv::rowTexts(
            news.connection(), "select header from HEADERS where messageid = '<d@x>'");
        QCOMPARE(header.size(), 1);
        QVERIFY(header.first().startsWith(QStringLiteral("From: Teszt Elek")));
        // The stored header ends with its last line and has no line break after it.
        QVERIFY(header.first().endsWith(QStringLiteral("References: <a@x> <b@x> <c@x>")));
        QCOMPARE(DbTestEnv::rowTexts(news.connection(),
                                     "select dateinmsg from NEWS where messageid = '<e@x>'"),
                 QStringList({"5 Mar 2001 09:07:30 +0100"}));
    }

    void crossPostsGoToTheChosenGroup_data() { DbTestEnv::addBackendRows(); }
    void crossPostsGoToTheChosenGroup()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        NewsDatabase news;
        QVERIFY(openNews(news));
        QTemporaryDir dir;
        auto cross = [&](const char *name, const char *id, const char *groups) {
            Article a{QString::fromLatin1(id), QStringLiteral("Tárgy ") + QLatin1String(id)};
            a.groups = QString::fromLatin1(groups);
            return NewsTest::write(dir.path(), QString::fromLatin1(name), a);
        };
        const QStringList files = {
            cross("1.nws", "<1@x>", "a.one,b.two"),         // asked: OK with b.two
            cross("2.nws", "<2@x>", "a.one,b.two,c.three"), // asked: always c.three
            cross("3.nws", "<3@x>", "c.three,a.one"),       // c.three, silently
            cross("4.nws", "<4@x>", "a.one,b.two"),         // asked again: the first from now on
            cross("5.nws", "<5@x>", "b.two,c.three"),       // b.two, silently
            cross("6.nws", "<6@x>", "d.four"),              // one group
        };
        QList<Question> asked;
        // Each answer is a result code and a group, used up in order. Code 1 files the current
        // article under b.two and nothing more. Code 10 keeps c.three for later: the third file
        // lists it and goes there unasked, but the fourth does not, so the question comes back.
        // Code 5 then takes the first group from there on, which sends the fifth file to b.two. A
        // fourth question would find the list empty.
        QList<std::pair<int, QString>> answers = {{1, "b.two"}, {10, "c.three"}, {5, "a.one"}};
        NewsImport import(news,
                          [&](const QStringList &groups, const QString &subject, QString *group) {
                              asked.append({groups, subject});
                              const auto [result, chosen] = answers.takeFirst();
                              *group = chosen;
                              return result;
                          });
        QString error;
        QVERIFY2(import.run(files, {}, &error), qPrintable(error));
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.at(0).groups, QStringList({"a.one", "b.two"}));
        QCOMPARE(asked.at(0).subject, QStringLiteral("Tárgy <1@x>"));
        QCOMPARE(asked.at(2).subject, QStringLiteral("Tárgy <4@x>"));
        // The mode holds the last answer given, 5, and no longer the 10 from the second file.
        QCOMPARE(import.crossPostMode(), 5);
        // The ids <1@x> to <6@x> sort in file order, so the groups line up with the files above.
        QCOMPARE(
            DbTestEnv::rowTexts(news.connection(), "select newsgroup from NEWS order by messageid"),
            QStringList({"b.two", "c.three", "c.three", "a.one", "b.two", "d.four"}));
    }

    // Closing the question (any answer but the three buttons) files this and
    // every later cross-post of the run under its first group.
    void closingTheQuestionTakesFirstGroups()
    {
        QTemporaryDir dir;
        DbSession session;
        NewsDatabase news;
        QString error;
        QVERIFY2(openSqliteNews(dir, session, news, &error), qPrintable(error));
        int questions = 0;
        // The callback offers b along with code 2, which is none of the button codes 1, 5 and 10.
        // The offered group must be ignored, so a,b gives a.
        NewsImport import(news, [&](const QStringList &, const QString &, QString *group) {
            ++questions;
            *group = QStringLiteral("b");
            return 2;
        });
        QCOMPARE(import.chooseNewsgroup(QStringLiteral("a,b"), QString()), QStringLiteral("a"));
        // The second call must not ask again: the mode set by the first answer lives in the
        // importer, outside any run. That is why questions stays at 1.
        QCOMPARE(import.chooseNewsgroup(QStringLiteral("x,b"), QString()), QStringLiteral("x"));
        QCOMPARE(questions, 1);
        QCOMPARE(import.crossPostMode(), 2);
    }

    void reimportStoresNothingNew_data() { DbTestEnv::addBackendRows(); }
    void reimportStoresNothingNew()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        NewsDatabase news;
        QVERIFY(openNews(news));
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 4; ++i)
            files << NewsTest::write(dir.path(), QStringLiteral("%1.nws").arg(i),
                                     {QStringLiteral("<%1@x>").arg(i), QStringLiteral("T")});
        QString error;
        NewsImport first(news, {});
        QVERIFY(first.run(files, {}, &error));
        QCOMPARE(first.storedCount(), 4);
        // A new importer starts with its counters at zero and knows nothing of the first run, so
        // the four refusals must come from the rows already in the database.
        NewsImport second(news, {});
        QVERIFY(second.run(files, {}, &error));
        QCOMPARE(second.storedCount(), 0);
        QCOMPARE(second.refusedCount(), 4);
        // Stored before: their files may go.
        QCOMPARE(second.deletableFiles(), files);
        QCOMPARE(NewsTest::count(news, "NEWS"), 4);
        QCOMPARE(NewsTest::count(news, "BODIES"), 4);
        QCOMPARE(NewsTest::count(news, "HEADERS"), 4);
    }

    void incompleteArticlesAreRefusedAndKept_data() { DbTestEnv::addBackendRows(); }
    void incompleteArticlesAreRefusedAndKept()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        NewsDatabase news;
        QVERIFY(openNews(news));
        QTemporaryDir dir;
        const QString good =
            NewsTest::write(dir.path(), "good.nws", {QStringLiteral("<g@x>"), QStringLiteral("J")});
        // The subject only in the body: the article has none.
        Article noSubject{QStringLiteral("<n@x>"), QString()};
        // Field names inside the body must not fill the missing header field, or this article
        // would pass as complete.
        noSubject.body = QStringLiteral("Subject: in the body\r\nMessage-ID: <other@x>");
        const QString bad = NewsTest::write(dir.path(), "bad.nws", noSubject);
        NewsImport import(news, {});
        QString error;
        // A refused article does not fail the run: it returns true and counts the article. The
        // file stays off the deletable list, unlike a duplicate's, because its content is stored
        // nowhere.
        QVERIFY(import.run({good, bad}, {}, &error));
        QCOMPARE(import.storedCount(), 1);
        QCOMPARE(import.refusedCount(), 1);
        QCOMPARE(import.deletableFiles(), QStringList({good}));
        QCOMPARE(NewsTest::count(news, "NEWS"), 1);
    }

    // A row the database refuses leaves none of the article's three rows.
    void aFailedArticleLeavesNoRows_data() { DbTestEnv::addBackendRows(); }
    void aFailedArticleLeavesNoRows()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        NewsDatabase news;
        QVERIFY(openNews(news));
        // Without this table the header row cannot be written, so the article fails part way
        // through. NEWS and BODIES must both be empty afterwards, which holds if the three inserts
        // stand or fall together.
        QUIB_EXEC(news.connection(), "drop table HEADERS");
        QTemporaryDir dir;
        const QString file =
            NewsTest::write(dir.path(), "a.nws", {QStringLiteral("<f@x>"), QStringLiteral("F")});
        NewsImport import(news, {});
        QString error;
        QVERIFY(import.run({file}, {}, &error));
        QCOMPARE(import.storedCount(), 0);
        QCOMPARE(import.refusedCount(), 1);
        QVERIFY(import.deletableFiles().isEmpty());
        QVERIFY(!import.lastRefusal().isEmpty());
        QCOMPARE(NewsTest::count(news, "NEWS"), 0);
        QCOMPARE(NewsTest::count(news, "BODIES"), 0);
    }

    void anUnreadableFileEndsTheImport()
    {
        QTemporaryDir dir;
        DbSession session;
        NewsDatabase news;
        QString error;
        QVERIFY2(openSqliteNews(dir, session, news, &error), qPrintable(error));
        // This path is never written, so reading it fails. Unlike a refused article, that ends the
        // run with false and an error naming the file; the good file after it is not stored.
        const QString missing = dir.filePath("gone.nws");
        const QString later =
            NewsTest::write(dir.path(), "z.nws", {QStringLiteral("<z@x>"), QStringLiteral("Z")});
        NewsImport import(news, {});
        QVERIFY(!import.run({missing, later}, {}, &error));
        QVERIFY(error.contains(missing));
        QCOMPARE(import.storedCount(), 0);
    }

    void articleFilesOfAFolder()
    {
        QTemporaryDir dir;
        // The names try the filter one rule at a time: the suffix matches in either case, hidden
        // files count, and .nws must come last, which rules out d.nws.bak. The folder sub.nws made
        // below has the right suffix but is no file.
        for (const char *name : {"b.nws", "a.NWS", ".hidden.nws", "c.txt", "d.nws.bak"})
            QuibTest::writeFile(dir.filePath(QString::fromLatin1(name)), "x");
        QDir(dir.path()).mkdir(QStringLiteral("sub.nws"));
        const QStringList files = NewsImport::articleFiles(dir.path());
        QStringList names;
        for (const QString &file : files)
            names << QFileInfo(file).fileName();
        QCOMPARE(names, QStringList({".hidden.nws", "a.NWS", "b.nws"}));
        // Qt takes an empty QDir path as the current directory, so an empty folder name needs its
        // own answer: no files.
        QVERIFY(NewsImport::articleFiles(QString()).isEmpty());
    }
};

QUIB_TEST_MAIN(TestNewsImport)
#include "tst_newsimport.moc"
