// News reader: the import of 20,000 generated ".nws" files through the news
// window (30% cross-posted, the question answered once; 20% replies), the
// thread tree of 50,000 articles in 5,000 threads, and a subject search over
// 100,000 articles beside grep over the same articles saved as files.

#include "benchcommon.h"

#include "frame/options.h"
#include "frame/quibmain.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"
#include "web/mdinws.h"
#include "web/newschoosegroup.h"
#include "web/newscommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "platform/lazyquerymodel.h"

#include <cstdio>

namespace {

// These sizes are tied to fixed numbers elsewhere. The tree and search labels printed below spell
// out 50000 and 100000. treeArticles has to be a multiple of treeThreads, here ten articles per
// thread, and searchArticles a multiple of 100 for the expected hit count to be exact.
constexpr int importFiles = 20000;
constexpr int treeThreads = 5000;
constexpr int treeArticles = 50000;
constexpr int searchArticles = 100000;

// Ends the process with status 1. The count checks call it before their figures are printed, so a
// run that stored or found the wrong number of articles reports no time for that step.
[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_news: %s\n", qPrintable(message));
    std::exit(1);
}

// Every box the benchmark causes (the import's counts) is answered OK.
class AnswerOk : public MessageDialogHook
{
public:
    int answer(QDialog &) override
    {
        ++shown;
        return mrOk;
    }
    int shown = 0;
};

// Builds one article with CRLF line ends, varying sender and date with n. For n = 125 the sender
// is user125 and the date reads 14 Mar 2001 05:05:02. Days run from 1 to 28, so each one exists in
// March.
QByteArray article(const QString &id, const QString &subject, const QString &groups,
                   const QString &references, int n)
{
    QString text = QStringLiteral("Path: news.example.hu!not-for-mail\r\n"
                                  "From: Felhasználó %1 <user%1@example.hu>\r\n"
                                  "Newsgroups: %2\r\n"
                                  "Subject: %3\r\n"
                                  "Date: Mon, %4 Mar 2001 %5:%6:%7 +0100\r\n"
                                  "Message-ID: %8\r\n")
                       .arg(n % 500)
                       .arg(groups, subject)
                       .arg(1 + n % 28)
                       .arg(n % 24, 2, 10, QLatin1Char('0'))
                       .arg(n % 60, 2, 10, QLatin1Char('0'))
                       .arg((n / 60) % 60, 2, 10, QLatin1Char('0'))
                       .arg(id);
    // An article that answers nothing gets no References header at all, rather than an empty one.
    if (!references.isEmpty())
        text += QStringLiteral("References: ") + references + QStringLiteral("\r\n");
    // The count given here matches the six body lines written by the loop, and the empty line ends
    // the headers.
    text += QStringLiteral("Lines: 6\r\n\r\n");
    for (int line = 0; line < 6; ++line)
        text += QStringLiteral("Ez a(z) %1. cikk %2. sora, árvíztűrő tükörfúrógép.\r\n")
                    .arg(n)
                    .arg(line + 1);
    // The subject goes out as plain UTF-8 without header encoding, which is what lets grep find
    // the accented word in the files.
    return text.toUtf8();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write %1").arg(path));
}

// NewNewsWindow takes no folder, so the database folder is put into the options first. Each
// benchmark passes a folder of its own and so starts without the articles of the one before.
TmdiNWS *newWindow(TOptions &options, const QString &folder)
{
    QDir().mkpath(folder);
    options.rgNwsType->setItemIndex(0);
    options.edmdiNWSDB->setText(folder);
    TmdiNWS *window = NewNewsWindow();
    if (!window)
        die(QStringLiteral("the news window did not open on %1").arg(folder));
    return window;
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        die(query.lastError().text());
}

// Rows straight into NEWS (and BODIES), in one transaction.
void fillNews(const QSqlDatabase &db, int count,
              const std::function<void(int i, QVariantList &row)> &make)
{
    // The copy refers to the same connection. It is needed because transaction() and commit()
    // cannot be called on a const reference.
    QSqlDatabase writer = db;
    // Without the transaction each of the two inserts per article would be committed separately,
    // and filling would take far longer.
    writer.transaction();
    QSqlQuery news(writer);
    news.prepare(QStringLiteral("insert into NEWS (MessageID, Level_, Parent_, Newsgroup, From_, "
                                "Subject, Date_, Time_, DateInMsg) values (?,?,?,?,?,?,?,?,?)"));
    QSqlQuery bodies(writer);
    bodies.prepare(QStringLiteral("insert into BODIES (MessageID, Body) values (?, ?)"));
    QVariantList row;
    for (int i = 0; i < count; ++i) {
        row.clear();
        // make has to append nine values in the order of the columns named in the insert, since
        // they are bound by position.
        make(i, row);
        for (int c = 0; c < 9; ++c)
            news.bindValue(c, row.at(c));
        exec(news);
        // The body is stored under the message ID that make has just put first in the row, which
        // keeps the two tables matched.
        bodies.bindValue(0, row.at(0));
        bodies.bindValue(1, QStringLiteral("Törzs %1").arg(i));
        exec(bodies);
    }
    writer.commit();
}

// Writes the files, then times doKonvert2DB alone. Generating the input and opening the window
// stay outside the measurement.
double importBench(TOptions &options, const QString &root)
{
    const QString folder = root + QStringLiteral("/import");
    QDir().mkpath(folder);
    // The fixed seed gives the same cross-posts and replies on every run, so times from different
    // runs can be compared.
    QRandomGenerator random(37);
    int crossPosted = 0;
    int replies = 0;
    for (int i = 0; i < importFiles; ++i) {
        QString groups = QStringLiteral("hun.bench.%1").arg(i % 7);
        if (random.bounded(100) < 30) {
            groups += QStringLiteral(",hun.bench.x");
            ++crossPosted;
        }
        QString references;
        // Article 0 has nothing earlier to answer, and bounded(0) would have no valid result. The
        // test on i comes first and prevents that call.
        if (i > 0 && random.bounded(100) < 20) {
            ++replies;
            const int parent = int(random.bounded(i));
            // The parent is an article with a lower number. Parent 7 gives "<root.2@bench>
            // <a.7@bench>": the direct parent stands last, and the root ID belongs to no generated
            // article.
            references = QStringLiteral("<root.%1@bench> <a.%2@bench>").arg(parent / 3).arg(parent);
        }
        writeFile(QStringLiteral("%1/%2.nws").arg(folder).arg(i, 5, 10, QLatin1Char('0')),
                  article(QStringLiteral("<a.%1@bench>").arg(i),
                          QStringLiteral("Téma %1").arg(i % 1000), groups, references, i));
    }
    options.edNwsPath->setText(folder);
    options.cbNwsDel->setChecked(false);
    TmdiNWS *window = newWindow(options, root + QStringLiteral("/importdb"));
    int questions = 0;
    // Takes the place of the user in the group question: it selects the last group listed and
    // answers yes to all, counting how often it was asked.
    TNEWSChooseNewsGroup::answerHook = [&questions](TNEWSChooseNewsGroup &dialog) {
        ++questions;
        dialog.lista->setCurrentRow(dialog.lista->count() - 1);
        return int(mrYesToAll);
    };
    QElapsedTimer timer;
    timer.start();
    window->doKonvert2DB();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The hook is static and holds a reference to the local counter, so it must be cleared before
    // this function returns.
    TNEWSChooseNewsGroup::answerHook = nullptr;
    QSqlQuery count(window->news().connection());
    // One row per file is expected, so a cross-posted article must be stored once and not once per
    // group.
    if (!count.exec(QStringLiteral("select count(*) from NEWS")) || !count.next() ||
        count.value(0).toInt() != importFiles)
        die(QStringLiteral("the import stored %1 articles").arg(count.value(0).toInt()));
    std::printf("# %d files, %d cross-posted (%d questions), %d replies\n", importFiles,
                crossPosted, questions, replies);
    print("import_seconds", seconds);
    print("import_articles_per_second", importFiles / seconds);
    window->subWindow()->close();
    return seconds;
}

void treeBench(TOptions &options, const QString &root)
{
    TmdiNWS *window = newWindow(options, root + QStringLiteral("/treedb"));
    const int perThread = treeArticles / treeThreads;
    // Each thread: a start, replies to it and replies to replies, four levels deep.
    fillNews(window->news().connection(), treeArticles, [&](int i, QVariantList &row) {
        const int thread = i / perThread;
        const int k = i % perThread;
        const QString id = QStringLiteral("<t%1.%2@bench>").arg(thread).arg(k);
        int level = 0;
        QString parent;
        if (k > 0) {
            // Replies 1 to 3 answer the start, later ones the article three places before. Article
            // 8 answers 5, which answers 2, which answers 0, giving level 3. The level formula
            // holds for up to ten articles per thread.
            const int up = k <= 3 ? 0 : k - 3;
            parent = QStringLiteral("<t%1.%2@bench>").arg(thread).arg(up);
            level = k <= 3 ? 1 : (k <= 6 ? 2 : 3);
        }
        // A thread start binds a typed null here, which is stored as SQL NULL and not as an empty
        // string.
        row << id << level << (parent.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : parent)
            << QStringLiteral("hun.tree.%1").arg(thread % 20)
            << QStringLiteral("Küldő %1").arg(i % 300)
            << (k == 0 ? QStringLiteral("Szál %1").arg(thread)
                       : QStringLiteral("Re: Szál %1").arg(thread))
            << QDate(2001, 1, 1).addDays(thread % 365).toString(QStringLiteral("yyyy-MM-dd"))
            << QTime(0, 0).addSecs(k * 60 + thread % 3600).toString(QStringLiteral("HH:mm:ss"))
            << QString();
    });
    // Starts and replies alike have this word in their subject, so the search covers the whole
    // table. It runs before the timer starts and is not part of the tree's time.
    window->edSubject->setText(QStringLiteral("Szál"));
    window->doSearch();
    QElapsedTimer timer;
    timer.start();
    window->doInitTree();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    int nodes = 0;
    // Counts the items below the one given, not that item itself. The total therefore equals
    // treeArticles only if each article hangs somewhere under a top-level item. It is a
    // std::function because it calls itself.
    std::function<void(QTreeWidgetItem *)> countNodes = [&](QTreeWidgetItem *item) {
        nodes += item->childCount();
        for (int c = 0; c < item->childCount(); ++c)
            countNodes(item->child(c));
    };
    for (int t = 0; t < window->tv->topLevelItemCount(); ++t)
        countNodes(window->tv->topLevelItem(t));
    if (nodes != treeArticles)
        die(QStringLiteral("the tree shows %1 articles").arg(nodes));
    print("tree_50000_articles_seconds", seconds);
    window->subWindow()->close();
}

void searchBench(TOptions &options, const QString &root)
{
    const QString folder = root + QStringLiteral("/search");
    QDir().mkpath(folder);
    TmdiNWS *window = newWindow(options, root + QStringLiteral("/searchdb"));
    // One subject in a hundred holds the word searched for.
    auto subject = [](int i) {
        // Article 142 gets the searched word and 143 does not. Files and database rows both take
        // their subject from here, so grep and the window must find the same articles.
        return i % 100 == 42 ? QStringLiteral("Kérdés a Tűzfalbeállításról %1").arg(i)
                             : QStringLiteral("Téma %1 a hálózatról").arg(i % 5000);
    };
    for (int i = 0; i < searchArticles; ++i)
        writeFile(QStringLiteral("%1/%2.nws").arg(folder).arg(i, 6, 10, QLatin1Char('0')),
                  article(QStringLiteral("<s.%1@bench>").arg(i), subject(i),
                          QStringLiteral("hun.search"), QString(), i));
    fillNews(window->news().connection(), searchArticles, [&](int i, QVariantList &row) {
        row << QStringLiteral("<s.%1@bench>").arg(i) << 0
            << QVariant(QMetaType::fromType<QString>()) << QStringLiteral("hun.search")
            << QStringLiteral("Felhasználó %1").arg(i % 500) << subject(i)
            << QDate(2001, 3, 1 + i % 28).toString(QStringLiteral("yyyy-MM-dd"))
            << QTime(i % 24, i % 60).toString(QStringLiteral("HH:mm:ss")) << QString();
    });
    const int expected = searchArticles / 100;

    // Times one search twice from the same start: when doSearch returns, and when all rows are
    // fetched. The row count is checked only after fetchAll, as the result may be loaded in
    // portions before that.
    auto search = [&](const QString &word, bool caseSensitive, double *firstRows) {
        window->edSubject->setText(word);
        window->kbnb->setChecked(caseSensitive);
        QElapsedTimer timer;
        timer.start();
        window->doSearch();
        *firstRows = double(timer.nsecsElapsed()) / 1e9;
        if (!window->qs->fetchAll() || window->qs->rowCount() != expected)
            die(QStringLiteral("the search found %1 articles").arg(window->qs->rowCount()));
        return double(timer.nsecsElapsed()) / 1e9;
    };
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    auto runGrep = [&](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // grep folds the case of non-ASCII letters only in a UTF-8 locale.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        double peak = 0;
        // The files were just written: the page cache holds them for both.
        timeProcess(process, grep, arguments, &peak);
        // Only this second run is measured.
        const double seconds = timeProcess(process, grep, arguments, &peak);
        // With -l grep prints one path per line, so the line breaks give the number of matching
        // files.
        const int found = int(process.readAllStandardOutput().count('\n'));
        if (found != expected)
            die(QStringLiteral("grep found %1 files").arg(found));
        return seconds;
    };

    double first = 0;
    // The result of this first search is dropped, giving the window the same untimed first run
    // that grep gets.
    search(QStringLiteral("Tűzfal"), true, &first);
    const double sensitive = search(QStringLiteral("Tűzfal"), true, &first);
    print("search_100000_first_rows_seconds", first);
    print("search_100000_all_rows_seconds", sensitive);
    // This call overwrites first, so the first-rows figure has to be printed before it. The
    // upper-case Ű makes the search fold a non-ASCII letter.
    const double insensitive = search(QStringLiteral("TŰZFAL"), false, &first);
    print("search_100000_ignoring_case_seconds", insensitive);
    if (grep.isEmpty()) {
        std::printf("# grep not found: no comparison\n");
        return;
    }
    const double grepSeconds = runGrep({QStringLiteral("-rl"), QStringLiteral("Tűzfal"), folder});
    const double grepIgnoring = runGrep({QStringLiteral("-rli"), QStringLiteral("TŰZFAL"), folder});
    print("grep_rl_seconds", grepSeconds);
    print("grep_rli_seconds", grepIgnoring);
    // A ratio above 1 means the window's search took longer than grep.
    print("search_vs_grep_ratio", sensitive / grepSeconds);
    print("search_ignoring_case_vs_grep_i_ratio", insensitive / grepIgnoring);
    window->subWindow()->close();
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is read when QApplication is created, so it must be set before that. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    if (!dir.isValid())
        die(QStringLiteral("no temporary folder"));
    // This too comes before the application and the options exist, so that they start out with the
    // scratch folder.
    useScratchHome(dir.path());
    QApplication app(argc, argv);
    AnswerOk boxes;
    // Installed before the first benchmark, since a message box waiting for a click would stop an
    // unattended run.
    SetMessageDialogHook(&boxes);

    TQuibMain main;
    TOptions options(&main);
    main.resize(1100, 800);
    main.show();
    RegisterNewsCommands(&main);

    importBench(options, dir.path());
    treeBench(options, dir.path());
    searchBench(options, dir.path());
    // Removed while boxes still exists, so the hook pointer does not outlive its object as the
    // windows are destroyed.
    SetMessageDialogHook(nullptr);
    return 0;
}
