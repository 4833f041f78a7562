/*
 * Drives the archive window through the real main window, its menus, dialogs and message boxes,
 * then checks the outcome in the file list, in the boxes shown and on disk. Each test sets up its
 * own frame, writes its input files, queues replies for the dialogs and boxes it expects, starts
 * an operation and waits for the window to become idle. Replies have to be queued before the
 * dialog comes up, since dialogs block in their own event loop and a polling timer answers them
 * from there. One temporary folder serves the whole run, so tests keep apart by using different
 * file and folder names.
 */
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/olkarchive.h"
#include "quibtest.h"
#include "rawzip.h"
#include "shared/directorylist.h"
#include "shared/pathdialog.h"
#include "shared/statuspanels.h"
#include "utilities/archivecommands.h"
#include "utilities/archivelist.h"
#include "utilities/archivestatus.h"
#include "utilities/mdizip.h"
#include "utilities/zipoptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <map>

#include <sys/statvfs.h>

using QuibTest::readFile;

namespace {

// Creates missing parent folders, and returns the path so that a call can stand inside an
// expression. A failed open or a short write gives a null string, which callers can detect with
// isEmpty().
QString writeTestFile(const QString &path, const QByteArray &content)
{
    // The result of mkpath needs no check: if the folder could not be made, the open below fails
    // and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// The same seed gives the same bytes, so a failing run can be repeated. Random bytes hardly
// compress, which makes packing them real work and keeps the packed size near the original.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    // Leaving the buffer uninitialized is fine only because the loop writes every position.
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(random.bounded(256));
    return out;
}

// The stored names of an archive ("folder/name"), in archive order.
QStringList storedNames(const QString &archive, QString *error = nullptr)
{
    OlkArchive library;
    QStringList names;
    // The callback has to be set before the count, which is the call that fills names, one entry
    // at a time.
    library.Olk_SetArchivFile([&](const OlkEntry &e) { names << e.path + e.name; });
    const OlkResult<int> listed = library.Olk_CountJoinedFiles(archive, true);
    if (error)
        *error = listed.message;
    // A failed listing gives one impossible name instead of an empty list, so it can't pass for an
    // archive without entries.
    return listed ? names : QStringList{QStringLiteral("<error>")};
}

// Everything under folder, as "relative/path" -> content.
std::map<QString, QByteArray> treeOf(const QString &folder)
{
    std::map<QString, QByteArray> tree;
    const QDir root(folder);
    // The lambda calls itself, so it needs a named std::function that it can capture by reference.
    // Keys are made relative to root, whatever the depth, which lets trees under two different
    // folders be compared directly.
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        // Hidden entries are included on purpose: the round trip packs a dot file, and leftovers
        // of a stopped extraction would start with a dot too.
        for (const QFileInfo &info :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Folders are entered but not recorded, so an empty folder leaves no trace in the
            // result.
            if (info.isDir())
                walk(info.absoluteFilePath());
            else
                tree[root.relativeFilePath(info.absoluteFilePath())] =
                    readFile(info.absoluteFilePath());
        }
    };
    walk(folder);
    return tree;
}

// Reads from top to bottom as the list stands now, so after a header click the texts come in
// sorted order, not in archive order.
QStringList column(const QTreeWidget *list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

// Answers the modal dialogs that come up (path picker, archive options,
// password), each with the next handler queued for its objectName. A dialog
// without a handler is closed, and recorded, so a test never hangs.
class ModalAnswers : public QObject
{
public:
    // The timer also fires inside the nested event loop of a dialog's exec(), which is how a
    // dialog gets its answer while the test itself is blocked in the call that opened it.
    ModalAnswers()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start();
    }

    // Returns the object so that calls can be chained. Handlers for the same dialog name are used
    // up in the order they were queued.
    ModalAnswers &on(const QString &name, std::function<void(QWidget *)> handler)
    {
        m_handlers.push_back({name, std::move(handler)});
        return *this;
    }
    QStringList unexpected() const { return m_unexpected; }
    // Zero after an operation proves that each dialog a handler was queued for really came up.
    int pending() const { return int(m_handlers.size()); }

private:
    void poll()
    {
        // A dialog already dealt with may still be the active one, while its handler runs or while
        // it closes. Skipping m_last keeps it from taking a second handler or from being recorded
        // as unexpected.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        // The first handler with the dialog's name wins, wherever it stands in the queue. With
        // PathDialog and ZIPPassword queued, a password dialog finds its handler even if the path
        // picker has not appeared.
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
            if (it->first != modal->objectName())
                continue;
            // The handler is moved out and erased before it runs. It may click a button that opens
            // a message box, whose event loop can call poll() again, or it may queue more
            // handlers; either could invalidate the iterator.
            auto handler = std::move(it->second);
            m_handlers.erase(it);
            m_last = modal;
            handler(modal);
            // Forgetting the dialog on the next turn of the event loop lets the same object be
            // answered again when it is shown later, as happens with the options dialog that is
            // executed twice in one test.
            QTimer::singleShot(0, this, [this] { m_last = nullptr; });
            return;
        }
        // Only the name is kept; tests check unexpected() at their end, so the surprise shows up
        // as a failure there and not as a hang here.
        m_unexpected << modal->objectName();
        m_last = modal;
        modal->close();
        QTimer::singleShot(0, this, [this] { m_last = nullptr; });
    }

    QTimer m_timer;
    std::vector<std::pair<QString, std::function<void(QWidget *)>>> m_handlers;
    QStringList m_unexpected;
    // A QPointer turns null when the dialog is destroyed, so a new dialog that happens to get the
    // same address is not taken for the old one.
    QPointer<QWidget> m_last;
};

// The options dialog closed with OK, after setting method and password.
std::function<void(QWidget *)> options(int method, const QString &password = QString(),
                                       const QString &repeat = QString())
{
    // Captures by value, because the handler runs long after this function has returned. The
    // dialog itself is looked up through the global pointer at the time of the click.
    return [=](QWidget *) {
        ZIPOptions->cbMethod->setCurrentIndex(method);
        ZIPOptions->cbCrypt->setChecked(!password.isEmpty());
        ZIPOptions->psw1->setText(password);
        // isNull() tells "no repeat given" from "repeat left empty". options(3, "a") types "a" in
        // both boxes, while options(3, "a", "") leaves the second one empty.
        ZIPOptions->psw2->setText(repeat.isNull() ? password : repeat);
        ZIPOptions->OKBtn->click();
    };
}

std::function<void(QWidget *)> folder(const QString &path)
{
    // A failed QVERIFY leaves only this lambda, not the test. The dialog is then still open with
    // its handler used up, so a later poll closes it and records it as unexpected, unless another
    // handler for it is queued.
    return [=](QWidget *) {
        QVERIFY(PathDialog->dlb->setDirectory(path));
        PathDialog->OKBtn->click();
    };
}

std::function<void(QWidget *)> password(const QString &text)
{
    // Unlike the two handlers above, this one works on the widget it is given, since the password
    // prompt is a plain QInputDialog with no global pointer used here.
    return [=](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        QVERIFY(input);
        input->setTextValue(text);
        input->accept();
    };
}

// Waits for the window's running operation; false when it did not end.
bool waitIdle(TmdiZIP *window)
{
    // True for a null window too, so callers that need a window have to check the pointer
    // themselves. An operation that has already ended also returns here, as its signal would never
    // come again.
    if (!window || !window->isBusy())
        return true;
    QSignalSpy finished(window, &TmdiZIP::operationFinished);
    // Once the signal has arrived, the window is not touched again, which matters in tests where
    // it goes away after its operation ends. After 60 seconds without a signal, the busy state
    // decides.
    return finished.wait(60000) || !window->isBusy();
}

} // namespace

// Qt Test calls each private slot in turn, and a slot whose name has a partner ending in _data
// runs once for each row of that table. Only m_dir outlives a single test.
class TestMdiZip : public QObject
{
    Q_OBJECT

private:
    // The member order counts. startBoxes is built first, so it is present while the main window
    // and the options are constructed, and it is destroyed last. options takes a pointer to main
    // and so has to follow it.
    struct Frame
    {
        MessageAnswers startBoxes;
        TQuibMain main;
        TOptions options{&main};

        Frame()
        {
            RegisterArchiveCommands(&main);
            main.resize(1000, 700);
            main.show();
            // Fixed values, so that no test depends on defaults: closeDuringOperation looks for
            // the visible status panel, and the message after saving would be an extra box
            // everywhere but in the one test that turns it on.
            options.cbShowZIPStatus->setChecked(true);
            options.cbSaveMsg->setChecked(false);
            options.cbCloseAfterZIP->setChecked(false);
        }
        // The destructor body runs before the members are destroyed, so the path dialog goes while
        // the main window still exists. Deleting it is harmless when it is null.
        ~Frame() { delete PathDialog; }
        TmdiZIP *newWindow() { return NewArchiveWindow(); }
    };

    // The folder is shared by the tests and removed with the test object. A new test needs names
    // of its own, or it will find another test's files.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An archive made directly by the library, one stored entry per file.
    QString makeArchive(const QString &name, const QList<QPair<QString, QByteArray>> &files,
                        const QString &password = QString())
    {
        // The inputs go to a folder named after the archive, such as "pick-src", and stay there
        // after packing.
        const QString source = path(name + QStringLiteral("-src"));
        QStringList inputs;
        for (const auto &[file, content] : files)
            inputs << writeTestFile(source + QLatin1Char('/') + file, content);
        OlkArchive library;
        const QString archive = path(name + QStringLiteral(".qbz"));
        // Passing source as the base makes the stored names relative to it: "unzip-src/sub/b.txt"
        // becomes "sub/b.txt".
        const OlkStatus added =
            library.Olk_JoinFiles(inputs, archive, password, OlkArchive::Store, source);
        // Joining and committing report separately, and the archive's path is returned only if
        // both succeeded; otherwise the string is null.
        const OlkStatus written = library.commit();
        return added && written ? archive : QString();
    }

    // A window listing archive.
    TmdiZIP *openListed(Frame &frame, const QString &archive)
    {
        // Null means only that the listing did not end in time. A listing that ended with an error
        // message still gives the window, which the test of overlapping entries relies on.
        TmdiZIP *window = frame.newWindow();
        window->OpenArchive(archive, false, QString(), true, false);
        return waitIdle(window) ? window : nullptr;
    }

    // Sends a real mouse click to the middle of the header section, so the sorting is reached the
    // way a user reaches it. The position is asked from the header each time, since it depends on
    // column widths and scrolling.
    void clickHeader(TmdiZIP *window, int section)
    {
        QHeaderView *header = window->lvFiles->header();
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

private Q_SLOTS:
    // When this check fails, Qt Test skips all the tests, so none of them runs without a usable
    // folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs before each test and also before each data row.
    void init() { QuibTest::resetSandbox(); }

    void rowTexts_data()
    {
        // The ratio is the share saved: 100 bytes packed to 30 give 70 %, and 100 grown to 103
        // give -3 %. An empty file has to give 0 % with no division by its size. The attribute
        // letters come in the fixed order RHSA, so 0x21 is R (0x01) plus A (0x20), and 0x27 adds H
        // (0x02) and S (0x04).
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("packed");
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("attributeText");
        QTest::newRow("100 packed to 30, R+A")
            << qint64(100) << qint64(30) << quint32(0x21) << "70 %"
            << "RA";
        QTest::newRow("empty file") << qint64(0) << qint64(0) << quint32(0) << "0 %"
                                    << "";
        QTest::newRow("all bits") << qint64(3) << qint64(3) << quint32(0x27) << "0 %"
                                  << "RHSA";
        QTest::newRow("grew when stored") << qint64(100) << qint64(103) << quint32(0x20) << "-3 %"
                                          << "A";
    }

    void rowTexts()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, packed);
        QFETCH(quint32, attributes);
        QFETCH(QString, ratio);
        QFETCH(QString, attributeText);
        OlkEntry entry;
        entry.name = QStringLiteral("a.txt");
        entry.path = QStringLiteral("sub/");
        entry.size = size;
        entry.packedSize = packed;
        entry.attributes = attributes;
        // 2023-04-05 13:07:42
        entry.dosDateTime = (quint32(2023 - 1980) << 25) | (4u << 21) | (5u << 16) | (13u << 11) |
                            (7u << 5) | (42u / 2);
        // The DOS format keeps seconds halved, so only an even value survives: 42 is stored as 21
        // and shown as 42 again. The year is stored as its distance from 1980, here 43.
        const QStringList texts = ArchiveList::rowTexts(entry);
        QCOMPARE(texts,
                 (QStringList{"a.txt", "sub/", QString::number(size), ratio,
                              QString::number(packed), "2023.04.05. 13:07:42", attributeText}));
    }

    // "Méret" orders by number (9 before 10); a second click reverses; the
    // other columns by their kind.
    void sortByColumn_data()
    {
        // The sizes are 100, 10, 11 and 9. Compared as texts they would run 10, 100, 11, 9 and put
        // b.dat last; as numbers b.dat comes first. A comparison of names by character code would
        // put "C.bin" before "a.txt". The packed sizes follow the plain ones because makeArchive
        // stores without compressing.
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("Méret") << int(ArchiveList::ColSize)
                               << QStringList{"b.dat", "a.txt", "C.bin", "d.log"};
        QTest::newRow("Állománynév ignores case")
            << int(ArchiveList::ColName) << QStringList{"a.txt", "b.dat", "C.bin", "d.log"};
        QTest::newRow("Tömörített méret")
            << int(ArchiveList::ColPacked) << QStringList{"b.dat", "a.txt", "C.bin", "d.log"};
    }

    void sortByColumn()
    {
        QFETCH(int, section);
        QFETCH(QStringList, ascending);
        Frame frame;
        // The section number in the name gives each row an archive of its own.
        const QString archive =
            makeArchive(QStringLiteral("sort%1").arg(section), {{"d.log", QByteArray(100, 'd')},
                                                                {"a.txt", QByteArray(10, 'a')},
                                                                {"C.bin", QByteArray(11, 'c')},
                                                                {"b.dat", QByteArray(9, 'b')}});
        QVERIFY(!archive.isEmpty());
        TmdiZIP *window = openListed(frame, archive);
        QVERIFY(window);
        // Before any click the rows stand in archive order, which differs from all the expected
        // orders, so a header click that did nothing would be noticed.
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName),
                 (QStringList{"d.log", "a.txt", "C.bin", "b.dat"}));

        clickHeader(window, section);
        QCOMPARE(window->sortColumn(), section);
        QCOMPARE(window->sortDirection(), 1);
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), ascending);

        clickHeader(window, section);
        QCOMPARE(window->sortDirection(), -1);
        QStringList descending = ascending;
        // Simple reversal is the right expectation only because the four values in each tested
        // column differ; equal ones would leave their order open.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), descending);

        // Another column starts ascending again.
        clickHeader(window, ArchiveList::ColPath);
        // All four paths are empty, so the order of the rows would show nothing here. Only the
        // sort state is checked.
        QCOMPARE(window->sortColumn(), int(ArchiveList::ColPath));
        QCOMPARE(window->sortDirection(), 1);
    }

    // After sorting, the rows the user selected are the entries extracted.
    void extractSelectionAfterSorting()
    {
        Frame frame;
        const QString archive =
            makeArchive(QStringLiteral("pick"), {{"ten.txt", QByteArray(10, 't')},
                                                 {"nine.txt", QByteArray(9, 'n')},
                                                 {"hundred.txt", QByteArray(100, 'h')},
                                                 {"two.txt", QByteArray(2, 'w')}});
        TmdiZIP *window = openListed(frame, archive);
        QVERIFY(window);
        // The size order is two, nine, ten, hundred, while the archive holds ten, nine, hundred,
        // two.
        clickHeader(window, ArchiveList::ColSize);
        QCOMPARE(column(window->lvFiles, ArchiveList::ColSize),
                 (QStringList{"2", "9", "10", "100"}));
        // Rows 2 and 3 as the user sees them: "9" and "100".
        window->lvFiles->topLevelItem(1)->setSelected(true);
        // Row 3 is hundred.txt, but entry 3 of the archive is two.txt. An extraction that took row
        // numbers for entry numbers would write two.txt, and the check of the tree below would
        // fail.
        window->lvFiles->topLevelItem(3)->setSelected(true);

        const QString target = path(QStringLiteral("picked"));
        QVERIFY(QDir().mkpath(target));
        ModalAnswers modal;
        modal.on(QStringLiteral("PathDialog"), folder(target));
        MessageAnswers answers;
        // The replies are used in the order of the questions: Yes to extracting only the
        // selection, No to restoring the paths. Without selected rows only the second question
        // comes, as in the other extraction tests.
        answers.press({QStringLiteral("Yes"), QStringLiteral("No")});
        window->ExtractFiles(false);
        QVERIFY(waitIdle(window));
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.shown().at(0).text,
                 QStringLiteral("Csak a kijelölt állományok kitömörítése?"));
        QCOMPARE(answers.shown().at(1).text, QStringLiteral("Kitömörítés elérési útvonallal?"));
        QVERIFY(answers.unexpected().isEmpty());
        QVERIFY(modal.unexpected().isEmpty());
        const auto tree = treeOf(target);
        QCOMPARE(tree.size(), size_t(2));
        QCOMPARE(tree.at("nine.txt"), QByteArray(9, 'n'));
        QCOMPARE(tree.at("hundred.txt"), QByteArray(100, 'h'));
    }

    // Files and a folder added through the window come back out unchanged,
    // with each packing method; the temporary archive lives in a folder of
    // the window's own and goes with the window.
    void addExtractRoundTrip_data()
    {
        // The number is the index in the method box of the options dialog. Index 4, the plain
        // joining of files, is left out because its result has no entries to extract; binaryJoin
        // covers it.
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("secret");
        QTest::newRow("Csak összefüzés") << 0 << QString();
        QTest::newRow("Leggyorsabb") << 1 << QString();
        QTest::newRow("Normál") << 2 << QString();
        QTest::newRow("Maximális") << 3 << QString();
        QTest::newRow("Maximális, jelszóval") << 3 << QStringLiteral("Titkos jelszó");
    }

    void addExtractRoundTrip()
    {
        QFETCH(int, method);
        QFETCH(QString, secret);
        Frame frame;
        // Method and password length together keep the rows apart: the last two both use method 3,
        // but get "round30" and "round313", as the password has 13 characters.
        const QString source = path(QStringLiteral("round%1%2").arg(method).arg(secret.size()));
        const QString single = writeTestFile(source + "/egy.txt", "első állomány\n");
        // The contents differ in kind: text with accented letters, bytes that hardly compress, one
        // letter repeated 5000 times, and a hidden file in a folder.
        writeTestFile(source + "/mappa/ketto.bin", randomBytes(70000, 7));
        writeTestFile(source + "/mappa/al/harom.txt", QByteArray(5000, 'x'));
        writeTestFile(source + "/mappa/.rejtett", "hidden");

        TmdiZIP *window = frame.newWindow();
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(method, secret));
        MessageAnswers answers;
        // A file and a folder beside it are dropped together. The file is stored without a path,
        // and the folder's content keeps the folder's name in front.
        window->fdDrop({single, source + "/mappa"});
        QVERIFY(waitIdle(window));
        QVERIFY(answers.unexpected().isEmpty());
        QVERIFY(modal.unexpected().isEmpty());

        const QString temporary = window->archiveName();
        QVERIFY(window->isTemporary());
        QVERIFY(QFileInfo::exists(temporary));
        // The archive must not lie directly in the system's temporary folder but in one made for
        // this window, since the folder is expected to vanish with it at the end.
        const QFileInfo tempFolder(QFileInfo(temporary).absolutePath());
        QVERIFY(tempFolder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        // Group and others must have neither read nor write permission, because the unsaved
        // archive holds the user's files in a place that other accounts can reach.
        QCOMPARE(tempFolder.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(window->windowTitle(), QStringLiteral("RodUruvi - ") + temporary);
        QStringList listed = column(window->lvFiles, ArchiveList::ColPath);
        // Joins path and name into the full stored name. The list is sorted afterwards, as the
        // order in which a folder's files are packed is not what this test is about.
        for (int i = 0; i < listed.size(); ++i)
            listed[i] += window->lvFiles->topLevelItem(i)->text(ArchiveList::ColName);
        listed.sort();
        QCOMPARE(listed, (QStringList{"egy.txt", "mappa/.rejtett", "mappa/al/harom.txt",
                                      "mappa/ketto.bin"}));
        // Counts the names that were dropped, not the entries they led to: one file and one folder
        // make 2, although four rows are listed.
        QCOMPARE(window->addedFileCount(), 2);

        const QString target = path(QStringLiteral("out%1%2").arg(method).arg(secret.size()));
        QVERIFY(QDir().mkpath(target));
        // Both answers have to wait in their queues before the extraction starts, as the dialog
        // and the question come up on their own from then on.
        modal.on(QStringLiteral("PathDialog"), folder(target));
        answers.press(QStringLiteral("Yes")); // with paths
        window->ExtractFiles(false);
        QVERIFY(waitIdle(window));
        QVERIFY(answers.unexpected().isEmpty());
        QVERIFY(modal.unexpected().isEmpty());
        // Compares names and contents in one go, so a missing, extra or changed file fails here,
        // the hidden one included.
        QCOMPARE(treeOf(target), treeOf(source));

        // Closing destroys the window only later, from the event loop, so the test waits until the
        // guard turns null. The archive's path was copied earlier because the window can no longer
        // be asked.
        QPointer<TmdiZIP> guard(window);
        window->subWindow()->close();
        QTRY_VERIFY(!guard);
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!QFileInfo::exists(tempFolder.absoluteFilePath()));
    }

    // Extracting an encrypted archive asks for the password; a wrong one is
    // reported and writes nothing, the right one extracts.
    void encryptedArchiveAsksForPassword()
    {
        Frame frame;
        const QString archive =
            makeArchive(QStringLiteral("locked"), {{"titok.txt", "a titkos tartalom"}},
                        QStringLiteral("helyes"));
        QVERIFY(!archive.isEmpty());
        TmdiZIP *window = openListed(frame, archive);
        QVERIFY(window);
        // No dialog handler exists yet, so this also shows that the names can be listed without a
        // password.
        QCOMPARE(window->lvFiles->topLevelItemCount(), 1);

        const QString target = path(QStringLiteral("unlocked"));
        QVERIFY(QDir().mkpath(target));
        ModalAnswers modal;
        // The target folder is asked for first, then the password.
        modal.on(QStringLiteral("PathDialog"), folder(target))
            .on(QStringLiteral("ZIPPassword"), password(QStringLiteral("hibás")));
        MessageAnswers answers;
        // No answers the question about paths, OK dismisses the error message that follows the
        // wrong password.
        answers.press({QStringLiteral("No"), QStringLiteral("OK")});
        window->ExtractFiles(false);
        QVERIFY(waitIdle(window));
        QCOMPARE(modal.pending(), 0);
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.startsWith(QStringLiteral("Hiba: Hibás jelszó!")),
                 qPrintable(answers.last().text));
        QVERIFY(treeOf(target).empty());

        // Both dialogs are expected again: a rejected password is not kept, so the second attempt
        // asks anew.
        modal.on(QStringLiteral("PathDialog"), folder(target))
            .on(QStringLiteral("ZIPPassword"), password(QStringLiteral("helyes")));
        // Clearing drops the two boxes of the first attempt, so that the check below sees only
        // those of the second.
        answers.clear();
        answers.press(QStringLiteral("No"));
        window->ExtractFiles(false);
        QVERIFY(waitIdle(window));
        QCOMPARE(modal.pending(), 0);
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(readFile(target + "/titok.txt"), QByteArray("a titkos tartalom"));
    }

    // "Bináris összefüzés": the files' bytes one after another, in the order of
    // their names ignoring case; the caption counts the names; nothing to extract.
    void binaryJoin()
    {
        Frame frame;
        // Different letters and lengths make the order readable from the joined bytes.
        const QString b = writeTestFile(path("join/B.txt"), "bbb");
        const QString a = writeTestFile(path("join/a.txt"), "aa");
        const QString c = writeTestFile(path("join/c.txt"), "c");
        TmdiZIP *window = frame.newWindow();
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(4));
        MessageAnswers answers;
        // Dropped as c, B, a and expected as "aabbbc". An order by character code would put the
        // capital B first and give "bbbaac"; the order of dropping would give "cbbbaa".
        window->fdDrop({c, b, a});
        QVERIFY(waitIdle(window));
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(readFile(window->archiveName()), QByteArray("aabbbc"));
        QCOMPARE(window->windowTitle(), QStringLiteral("RodUruvi - ") + window->archiveName() +
                                            QStringLiteral(" (3 állomány)"));
        QCOMPARE(window->lvFiles->topLevelItemCount(), 0);
        // With no rows there is nothing to ask, so the call returns at once: no folder dialog, no
        // question, and the window never becomes busy.
        window->ExtractFiles(false);
        QVERIFY(!window->isBusy());
        QCOMPARE(answers.count(), 0);
        QCOMPARE(modal.pending(), 0);
        QVERIFY(modal.unexpected().isEmpty());
    }

    // A cancelled open dialog, or Abort to "new archive?", packs and lists nothing.
    void cancelAndAbortChangeNothing()
    {
        Frame frame;
        const QString file = writeTestFile(path("abort/a.txt"), "alma");
        TmdiZIP *window = frame.newWindow();
        QStringList offered;
        // Replaces the open dialog. offered is captured by reference, so each later assignment
        // changes what the next call returns; an empty list stands for a cancelled dialog.
        frame.main.Documents->openDialog = [&](int filter) {
            // On failure QCOMPARE leaves its function with a plain return, which is not allowed in
            // a lambda that returns a list. The inner lambda returns nothing and so can hold the
            // check.
            [&] { QCOMPARE(filter, 12); }();
            return offered;
        };
        MessageAnswers answers;
        ModalAnswers modal;
        // After a cancelled choice neither the options dialog nor a question may follow.
        window->AddFiles(false);
        QVERIFY(!window->isBusy());
        QVERIFY(window->archiveName().isEmpty());
        QCOMPARE(answers.count(), 0);

        offered = {file};
        // The first files go in without the question about a new archive, since the window has
        // none yet. Only the options are asked for.
        modal.on(QStringLiteral("ZIPOptions"), options(3));
        window->AddFiles(false);
        QVERIFY(waitIdle(window));
        const QString archive = window->archiveName();
        // The whole content is kept, so that the check after Abort notices any change in the file
        // and not just a changed list.
        const QByteArray before = readFile(archive);
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), QStringList{"a.txt"});

        answers.press(QStringLiteral("Abort"));
        // No options handler is queued here, so an options dialog after Abort would be recorded as
        // unexpected.
        window->AddFiles(false);
        QVERIFY(!window->isBusy());
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Kíván új archív állományt nyitni?"));
        QCOMPARE(window->archiveName(), archive);
        QCOMPARE(readFile(archive), before);
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), QStringList{"a.txt"});

        // No: the names go into the archive the window has.
        offered = {writeTestFile(path("abort/b.txt"), "barack")};
        answers.press(QStringLiteral("No"));
        // Adding to the archive the window already has brings up no options dialog; the empty list
        // of unexpected dialogs at the end proves it.
        window->AddFiles(false);
        QVERIFY(waitIdle(window));
        QCOMPARE(window->archiveName(), archive);
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), (QStringList{"a.txt", "b.txt"}));
        // The count carries on over separate adds to the same archive: one file before, one now.
        QCOMPARE(window->addedFileCount(), 2);
        QVERIFY(answers.unexpected().isEmpty());
        QVERIFY(modal.unexpected().isEmpty());
        QCOMPARE(modal.pending(), 0);
    }

    // "/zip name files...": a new window builds name.qbz from the files.
    void zipCommandLineMakesArchive()
    {
        Frame frame;
        const QString one = writeTestFile(path("cmd/egy.txt"), "1");
        const QString two = writeTestFile(path("cmd/sub/ketto.txt"), "22");
        // Given without an extension; the ".qbz" is added by the command.
        const QString name = path(QStringLiteral("cmd/csomag"));
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(2));
        MessageAnswers answers;
        // The switch is recognized whatever its case: "/ZIP" here, "/zip" further down.
        QVERIFY(HandleArchiveCommandLine({QStringLiteral("/ZIP"), name, one, path("cmd/sub")}));
        QVERIFY(frame.main.ParamsHandled);
        // value(0) gives null when there is no child window, so a missing window fails the next
        // check and does not crash the test.
        auto *window = qobject_cast<TmdiZIP *>(frame.main.childWindows().value(0));
        QVERIFY(window);
        QVERIFY(waitIdle(window));
        QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().value(0).text));
        QCOMPARE(window->archiveName(), name + ".qbz");
        QVERIFY(!window->isTemporary());
        // Read back by the library from the file itself, so the check does not depend on what the
        // window shows. The folder's name stays in front of its file, as the other input lies
        // beside that folder.
        QStringList stored = storedNames(name + ".qbz");
        stored.sort();
        QCOMPARE(stored, (QStringList{"egy.txt", "sub/ketto.txt"}));
        Q_UNUSED(two);
        // The command line counts once.
        QVERIFY(!HandleArchiveCommandLine({QStringLiteral("/zip"), name, one}));
        // The refused second call must not have opened a window either.
        QCOMPARE(frame.main.childWindows().size(), 1);
    }

    // "/unzip archive": a new window lists it and extracts it where the user
    // says; with a third argument nothing happens.
    void unzipCommandLineExtracts()
    {
        Frame frame;
        const QString archive =
            makeArchive(QStringLiteral("unzip"), {{"a.txt", "alma"}, {"sub/b.txt", "barack"}});
        // The refused call must also leave ParamsHandled unset, or the valid command below would
        // be turned away as a second one.
        QVERIFY(!HandleArchiveCommandLine({QStringLiteral("/unzip"), archive, archive}));
        QVERIFY(!frame.main.ParamsHandled);
        QVERIFY(frame.main.childWindows().isEmpty());

        const QString target = path(QStringLiteral("unzipped"));
        QVERIFY(QDir().mkpath(target));
        ModalAnswers modal;
        modal.on(QStringLiteral("PathDialog"), folder(target));
        MessageAnswers answers;
        answers.press(QStringLiteral("Yes")); // with paths
        QVERIFY(HandleArchiveCommandLine({QStringLiteral("/UNZIP"), archive}));
        QVERIFY(frame.main.ParamsHandled);
        auto *window = qobject_cast<TmdiZIP *>(frame.main.childWindows().value(0));
        QVERIFY(window);
        QVERIFY(waitIdle(window)); // the listing
        // Between listing and extracting the window is idle for a moment, so one wait could return
        // too early. Waiting until the folder dialog has taken its handler makes sure the second
        // wait meets the extraction.
        QTRY_COMPARE(modal.pending(), 0);
        QVERIFY(waitIdle(window)); // the extraction
        QCOMPARE(window->archiveName(), archive);
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.unexpected().isEmpty());
        const auto tree = treeOf(target);
        QCOMPARE(tree.size(), size_t(2));
        QCOMPARE(tree.at("a.txt"), QByteArray("alma"));
        QCOMPARE(tree.at("sub/b.txt"), QByteArray("barack"));
    }

    // With the icon setting on, each row shows the icon of its extension,
    // looked up once per extension.
    void iconsPerExtension()
    {
        Frame frame;
        frame.options.cbShowZIPIcon->setChecked(true);
        const QString archive =
            makeArchive(QStringLiteral("icons"), {{"a.txt", "1"}, {"b.TXT", "2"}, {"c.png", "3"}});
        TmdiZIP *window = openListed(frame, archive);
        QVERIFY(window);
        QTreeWidget *list = window->lvFiles;
        QCOMPARE(list->topLevelItemCount(), 3);
        const QIcon text = list->topLevelItem(0)->icon(0);
        QVERIFY(!text.isNull());
        // Equal cache keys mean that both rows share one icon, which shows that the lookup was not
        // repeated and that "txt" and "TXT" count as the same extension.
        QCOMPARE(list->topLevelItem(1)->icon(0).cacheKey(), text.cacheKey());
        QVERIFY(!list->topLevelItem(2)->icon(0).isNull());
        QVERIFY(list->topLevelItem(2)->icon(0).cacheKey() != text.cacheKey());

        frame.options.cbShowZIPIcon->setChecked(false);
        // The setting is changed before a new window lists the same archive, as the icons belong
        // to the listing.
        TmdiZIP *plain = openListed(frame, archive);
        QVERIFY(plain);
        QVERIFY(plain->lvFiles->topLevelItem(0)->icon(0).isNull());
    }

    // A stop during "/zip" removes the archive it was making, never one that
    // was there before.
    void stoppedZipKeepsExistingArchive_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("archive existed") << true;
        QTest::newRow("new archive") << false;
    }

    void stoppedZipKeepsExistingArchive()
    {
        QFETCH(bool, existed);
        Frame frame;
        // makeArchive writes to the same path that "/zip" forms from the base name, so in the
        // first row the command meets an archive that is already there.
        const QString base = existed ? QStringLiteral("kept") : QStringLiteral("fresh");
        const QString archive = path(base + ".qbz");
        if (existed)
            QVERIFY(makeArchive(base, {{"regi.txt", "régi"}}) == archive);
        // 8 MiB of bytes that hardly compress keep the packing going long enough for the stop to
        // arrive while it runs.
        const QString big = writeTestFile(path(base + "-big.bin"), randomBytes(8 << 20, 3));
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(3));
        MessageAnswers answers;
        QVERIFY(HandleArchiveCommandLine({QStringLiteral("/zip"), path(base), big}));
        // In the second row the window goes away together with its archive, so a plain pointer
        // would be left dangling.
        QPointer<TmdiZIP> window = qobject_cast<TmdiZIP *>(frame.main.childWindows().value(0));
        QVERIFY(window);
        QVERIFY(window->isBusy());
        window->m7StopClick();
        QVERIFY(waitIdle(window));
        if (existed) {
            QVERIFY(window);
            // Asks only for the old entry and not for an exact list, because how far the new file
            // got before the stop is not fixed.
            QVERIFY(storedNames(archive).contains("regi.txt"));
        } else {
            QTRY_VERIFY(!window);
            QVERIFY(!QFileInfo::exists(archive));
        }
    }

    // A stop given while nothing runs does not cancel the next add.
    void stopWhileIdleIsForgotten()
    {
        Frame frame;
        const QString file = writeTestFile(path("idle/a.txt"), "alma");
        TmdiZIP *window = frame.newWindow();
        QPointer<TmdiZIP> guard(window);
        // The stop is given in two ways, straight to the window and through the menu of the main
        // window, and neither may leave a mark or close the window.
        window->m7StopClick();
        QAction *stop = frame.main.menuAction(QStringLiteral("m7Stop"));
        QVERIFY(stop);
        stop->trigger();
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(3));
        MessageAnswers answers;
        window->fdDrop({file});
        QVERIFY(waitIdle(window));
        QVERIFY(guard);
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), QStringList{"a.txt"});
        QCOMPARE(storedNames(window->archiveName()), QStringList{"a.txt"});
    }

    // Closing the window while it packs or extracts stops the work; the
    // window goes, its temporary archive with it, and the status bar clears.
    void closeDuringOperation_data()
    {
        QTest::addColumn<bool>("extracting");
        QTest::newRow("adding") << false;
        QTest::newRow("extracting") << true;
    }

    void closeDuringOperation()
    {
        QFETCH(bool, extracting);
        Frame frame;
        const QString name = extracting ? QStringLiteral("cx") : QStringLiteral("ca");
        QList<QPair<QString, QByteArray>> files;
        // Six files of 4 MiB, 24 MiB in all, with a seed for each, so that the work is still going
        // on when the window is closed.
        for (int i = 0; i < 6; ++i)
            files.append({QStringLiteral("f%1.bin").arg(i), randomBytes(4 << 20, quint32(i))});
        QStringList inputs;
        for (const auto &[file, content] : files)
            inputs << writeTestFile(path(name + "-in/" + file), content);

        QPointer<TmdiZIP> window = frame.newWindow();
        ModalAnswers modal;
        MessageAnswers answers;
        QString target;
        if (extracting) {
            const QString archive = makeArchive(name, files);
            window->OpenArchive(archive, false, QString(), true, false);
            QVERIFY(waitIdle(window));
            target = path(name + "-out");
            QVERIFY(QDir().mkpath(target));
            modal.on(QStringLiteral("PathDialog"), folder(target));
            answers.press(QStringLiteral("No"));
            window->ExtractFiles(false);
        } else {
            modal.on(QStringLiteral("ZIPOptions"), options(3));
            window->fdDrop(inputs);
        }
        QVERIFY(window->isBusy());
        // Has to be read before the close, as the window can't be asked afterwards.
        const QString archive = window->archiveName();
        ArchiveStatus *status = ArchiveStatus::instance();
        // Visible because Frame turns the status option on; without that the check after closing
        // would prove nothing.
        QVERIFY(status && status->isVisible());
        window->subWindow()->close();
        // The pointer turns null only when the window has really been destroyed, and the files are
        // examined after that, when nothing is being written any more.
        QTRY_VERIFY(!window);
        QVERIFY(!status->isVisible());
        if (extracting) {
            // Whatever came out is whole: no half-written files remain.
            for (const auto &[file, content] : treeOf(target)) {
                // Files still being written carry names that start with ".qbz-". None may be left,
                // and each finished one must have its full 4194304 bytes; how many there are
                // depends on when the stop arrived.
                QVERIFY2(!file.startsWith(".qbz-"), qPrintable(file));
                QCOMPARE(content.size(), qsizetype(4 << 20));
            }
        } else {
            // For adding, both the unfinished archive and the folder made for it have to be gone.
            QVERIFY(!QFileInfo::exists(archive));
            QVERIFY(!QFileInfo::exists(QFileInfo(archive).absolutePath()));
        }
        QVERIFY(answers.unexpected().isEmpty());
        // Delivers events still waiting from the closed window while the frame they may refer to
        // exists.
        QApplication::processEvents();
    }

    // Save as keeps the temporary archive until the copy is checked, and
    // says "elmentve" only when something was saved.
    void saveArchiveAsKeepsTemporaryUntilSaved()
    {
        Frame frame;
        // Frame turns this message off; here its text is part of what is tested.
        frame.options.cbSaveMsg->setChecked(true);
        const QString file = writeTestFile(path("save/a.txt"), "alma");
        TmdiZIP *window = frame.newWindow();
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(3));
        MessageAnswers answers;
        window->fdDrop({file});
        QVERIFY(waitIdle(window));
        const QString temporary = window->archiveName();
        QVERIFY(window->isTemporary());

        // A folder that does not exist: nothing saved, nothing lost.
        answers.press(QStringLiteral("OK"));
        // The path's folders are missing, so the copy fails. The window has to go on with the
        // temporary archive, which is still the only copy of the content.
        window->SaveArchiveAs(path("nincs/ilyen/mentett.qbz"));
        QVERIFY(waitIdle(window));
        QCOMPARE(answers.count(), 1);
        QVERIFY2(
            answers.last().text.startsWith(QStringLiteral("Nem sikerült az állományt menteni")),
            qPrintable(answers.last().text));
        QVERIFY(QFileInfo::exists(temporary));
        QVERIFY(window->isTemporary());
        QCOMPARE(window->archiveName(), temporary);

        // The save command with its dialog.
        const QString saved = path("save/mentett");
        // Stands in for the save dialog and checks what it is offered. As it insists on the
        // temporary name, it would also fail if the second save command below asked again, since
        // by then the window has another name.
        frame.main.Documents->saveDialog = [&](const QString &proposed, int filter, bool ask) {
            [&] {
                QCOMPARE(proposed, temporary);
                QCOMPARE(filter, 10);
                QVERIFY(ask);
            }();
            // Returned without an extension; the window adds ".qbz", as the message and the
            // archive name further down show.
            return saved;
        };
        answers.clear();
        answers.press(QStringLiteral("OK"));
        QVERIFY(window->saveCommand(false));
        QVERIFY(waitIdle(window));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text,
                 QStringLiteral("Az állomány ") + saved + QStringLiteral(".qbz névvel elmentve!"));
        // The temporary archive may go only now that the saved one has taken its place.
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!window->isTemporary());
        QCOMPARE(window->archiveName(), saved + ".qbz");
        QCOMPARE(storedNames(saved + ".qbz"), QStringList{"a.txt"});
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), QStringList{"a.txt"});

        // Saved now: the save command has nothing to do; closing keeps the file.
        QVERIFY(window->saveCommand(false));
        QPointer<TmdiZIP> guard(window);
        // The archive is no longer temporary, so closing the window leaves the file where the user
        // put it.
        window->subWindow()->close();
        QTRY_VERIFY(!guard);
        QVERIFY(QFileInfo::exists(saved + ".qbz"));
    }

    // The options dialog compares the passwords before it closes; every
    // showing starts afresh.
    void optionsDialogChecksPasswords()
    {
        Frame frame;
        TZIPOptions *dialog = ZIPOptions;
        QVERIFY(dialog);
        ModalAnswers modal;
        MessageAnswers answers;
        bool stayedOpen = false;
        // Runs inside exec() below, so its local captures by reference are still alive. A failed
        // check in it leaves only the handler, not the test.
        modal.on(QStringLiteral("ZIPOptions"), [&](QWidget *) {
            QVERIFY(!dialog->cbCrypt->isChecked());
            QVERIFY(!dialog->psw1->isEnabled() && !dialog->psw2->isEnabled());
            QCOMPARE(dialog->cbMethod->currentText(), QStringLiteral("Maximális"));
            QCOMPARE(dialog->fname->text(), QStringLiteral("/x/y.qbz"));
            dialog->cbCrypt->setChecked(true);
            QVERIFY(dialog->psw1->isEnabled() && dialog->psw2->isEnabled());
            dialog->psw1->setText(QStringLiteral("egyik"));
            dialog->psw2->setText(QStringLiteral("másik"));
            // Queued before the click, because the message about the passwords comes up within the
            // click itself.
            answers.press(QStringLiteral("OK"));
            dialog->OKBtn->click();
            // Noted here and checked after exec() has returned, where a failure ends the test
            // itself.
            stayedOpen = dialog->isVisible();
            // Escape closes as OK does, under the same check.
            answers.press(QStringLiteral("OK"));
            QTest::keyClick(dialog, Qt::Key_Escape);
            stayedOpen = stayedOpen && dialog->isVisible();
            // With both boxes equal the same button now closes the dialog.
            dialog->psw2->setText(QStringLiteral("egyik"));
            dialog->OKBtn->click();
        });
        // Set before the showing and still there when the handler reads it: the fresh start
        // empties the passwords but leaves the file name alone.
        dialog->fname->setText(QStringLiteral("/x/y.qbz"));
        QCOMPARE(dialog->exec(), int(QDialog::Accepted));
        QVERIFY(stayedOpen);
        // One message for the OK button and one for Escape; the final click with equal passwords
        // brings none.
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.last().text, QStringLiteral("A megadott jelszavak nem azonosak!"));
        // The password can still be read after closing, which callers depend on. The boxes are
        // emptied at the next showing, not when the dialog closes.
        QCOMPARE(dialog->psw1->text(), QStringLiteral("egyik"));

        // The next showing starts with encryption off and empty boxes.
        modal.on(QStringLiteral("ZIPOptions"), [&](QWidget *) {
            // The flag is used again with another meaning: true now says that something was left
            // over from the previous showing.
            stayedOpen = dialog->cbCrypt->isChecked() || !dialog->psw1->text().isEmpty() ||
                         dialog->psw1->isEnabled();
            // Closing counts as accepting, so exec() returns Accepted here as well.
            dialog->close();
        });
        QCOMPARE(dialog->exec(), int(QDialog::Accepted));
        QVERIFY(!stayedOpen);
        QVERIFY(modal.unexpected().isEmpty());
    }

    // Files dropped on the window are added to its archive, not opened by
    // the main window; an ".qbz" file opened as a document lists in a new window.
    void dropAndDocumentOpen()
    {
        Frame frame;
        const QString file = writeTestFile(path("drop/dropped.txt"), "csepp");
        TmdiZIP *window = frame.newWindow();
        // Lets the new window be shown and laid out before events are sent to its list.
        QApplication::processEvents();
        ModalAnswers modal;
        modal.on(QStringLiteral("ZIPOptions"), options(1));
        MessageAnswers answers;
        // As the window system delivers it: the enter goes to the widget under
        // the mouse, the drop to whichever accepted the enter.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QWidget *viewport = window->lvFiles->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        // Ignored first, so that it can be accepted afterwards only if a receiver did so. The drop
        // below is treated the same way.
        enter.ignore();
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(waitIdle(window));
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName), QStringList{"dropped.txt"});
        // Still one child: the main window did not open the dropped file as a document of its own.
        QCOMPARE(frame.main.childWindows().size(), 1);

        const QString archive = makeArchive(QStringLiteral("doc"), {{"benne.txt", "x"}});
        // The path by which the main window opens waiting files, used here without a dialog.
        frame.main.PendingFiles = {archive};
        frame.main.OpenPendingFiles();
        QCOMPARE(frame.main.childWindows().size(), 2);
        auto *opened = qobject_cast<TmdiZIP *>(frame.main.childWindows().value(1));
        QVERIFY(opened);
        QVERIFY(waitIdle(opened));
        QCOMPARE(opened->archiveName(), archive);
        QCOMPARE(column(opened->lvFiles, ArchiveList::ColName), QStringList{"benne.txt"});
        QCOMPARE(opened->windowTitle(), QStringLiteral("RodUruvi - ") + archive);
        QVERIFY(answers.unexpected().isEmpty());
    }

    // ".zip" and ".jar" open in the archive window wherever they come from,
    // before the unknown-type rule sends them to the browser; names written
    // by Linux's zip (UTF-8 without the flag) are shown and extracted as such.
    void zipAndJarOpenAsArchives_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unknownType");
        // The second row has a capital extension, so it also checks that the case does not matter,
        // and it turns on the rule that would otherwise send the file to the browser.
        QTest::newRow("zip") << "linux.zip" << false;
        QTest::newRow("jar, unknown types to the browser") << "program.JAR" << true;
    }

    void zipAndJarOpenAsArchives()
    {
        QFETCH(QString, name);
        QFETCH(bool, unknownType);
        Frame frame;
        frame.options.cbUnknownType->setChecked(unknownType);
        QStringList browsed;
        // Records the address instead of starting a browser; the list has to stay empty.
        frame.main.Documents->openInBrowser = [&browsed](const QUrl &url) {
            browsed << url.toString();
            return true;
        };
        const QString archive = path(name);
        // QFile::copy does not overwrite, so an older copy has to go first. Both rows use the same
        // archive under different names, which leaves the name as the only difference.
        QFile::remove(archive);
        QVERIFY(QFile::copy(QStringLiteral(QUIB_TEST_DATA "/zip/linux-zip30.zip"), archive));
        MessageAnswers answers;
        frame.main.PendingFiles = {archive};
        frame.main.OpenPendingFiles();
        QVERIFY(browsed.isEmpty());
        QCOMPARE(frame.main.childWindows().size(), 1);
        auto *window = qobject_cast<TmdiZIP *>(frame.main.childWindows().first());
        QVERIFY(window);
        QVERIFY(waitIdle(window));
        QCOMPARE(column(window->lvFiles, ArchiveList::ColName),
                 (QStringList{"árvíztűrő.txt", "ő.txt"}));
        QCOMPARE(column(window->lvFiles, ArchiveList::ColPath), (QStringList{"", "könyvtár/"}));

        const QString target = path(QStringLiteral("decoded-") + name);
        QVERIFY(QDir().mkpath(target));
        ModalAnswers modal;
        modal.on(QStringLiteral("PathDialog"), folder(target));
        answers.press(QStringLiteral("Yes")); // with paths
        window->ExtractFiles(false);
        QVERIFY(waitIdle(window));
        QVERIFY(answers.unexpected().isEmpty());
        QVERIFY(modal.unexpected().isEmpty());
        // The names on disk have to match those in the list, accented letters included, both for
        // the file and for the folder.
        const auto tree = treeOf(target);
        QCOMPARE(tree.size(), size_t(2));
        QCOMPARE(tree.at("árvíztűrő.txt"), QByteArray("árvíztűrő tükörfúrógép\n"));
        QCOMPARE(tree.at("könyvtár/ő.txt"), QByteArray("ő\n"));
        // The open and save dialogs offer them with the archives.
        QVERIFY(DocumentDispatcher::fileFilters().value(9).contains(QStringLiteral("*.zip *.jar")));
    }

    // An entry that holds more than it declares is reported like one that
    // would leave the target folder, and the others are still extracted; an
    // archive whose entries share their bytes does not open; one that would
    // not fit writes nothing.
    void hostileArchivesAreReported()
    {
        using namespace RawZip;
        Frame frame;
        // 2 MiB of one letter, which packs to very little. The entry made from it declares only
        // 100 bytes, so unpacking goes past the declared size.
        const QByteArray bomb(2 * 1024 * 1024, 'a');
        const QString liar = path(QStringLiteral("liar.zip"));
        QVERIFY(!writeTestFile(
                     liar, rawZip({{"honest.txt", rawDeflate("honest"), 8, crc32Of("honest"), 6},
                                   {"bomb.txt", rawDeflate(bomb), 8, crc32Of(bomb), 100},
                                   {"after.txt", rawDeflate("after"), 8, crc32Of("after"), 5}}))
                     .isEmpty());
        TmdiZIP *window = openListed(frame, liar);
        QVERIFY(window);
        // The list shows what each entry declares, so the mismatch comes to light only while
        // extracting.
        QCOMPARE(column(window->lvFiles, ArchiveList::ColSize), (QStringList{"6", "100", "5"}));
        const QString target = path(QStringLiteral("liar-out"));
        QVERIFY(QDir().mkpath(target));
        ModalAnswers modal;
        modal.on(QStringLiteral("PathDialog"), folder(target));
        MessageAnswers answers;
        // No for the paths, then OK for the message about the skipped entry.
        answers.press({QStringLiteral("No"), QStringLiteral("OK")});
        window->ExtractFiles(false);
        QVERIFY(waitIdle(window));
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.startsWith(
                     QStringLiteral("Hiba: A bejegyzés több adatot tartalmaz, mint amennyit "
                                    "megad; kihagyva. (bomb.txt")),
                 qPrintable(answers.last().text));
        // after.txt comes behind the skipped entry, so its presence shows that the extraction went
        // on. Nothing of bomb.txt may remain, not even its first 100 bytes.
        QCOMPARE(treeOf(target),
                 (std::map<QString, QByteArray>{{"honest.txt", "honest"}, {"after.txt", "after"}}));

        // Fifty names for one packed stream.
        QList<RawEntry> shared{
            {"first.txt", rawDeflate(bomb), 8, crc32Of(bomb), quint32(bomb.size())}};
        // Each copy brings no packed bytes of its own but declares the full 2 MiB. With the first
        // entry that makes 51 entries declaring 102 MiB in total.
        for (int i = 0; i < 50; ++i)
            shared.append({"copy" + QByteArray::number(i), {}, 8, 0, quint32(bomb.size()), 0});
        const QString overlap = path(QStringLiteral("overlap.zip"));
        QVERIFY(!writeTestFile(overlap, rawZip(shared)).isEmpty());
        // The refusal comes while listing, so the reply has to be queued before the window opens
        // the archive.
        answers.press(QStringLiteral("OK"));
        TmdiZIP *refused = openListed(frame, overlap);
        // The window itself is there; it just has no rows and no archive name.
        QVERIFY(refused);
        QVERIFY2(answers.last().text.startsWith(
                     QStringLiteral("Hiba: Az archív állomány bejegyzései átfedik egymást")),
                 qPrintable(answers.last().text));
        QCOMPARE(refused->lvFiles->topLevelItemCount(), 0);
        QVERIFY(refused->archiveName().isEmpty());

        // More than the disk holds, in entries of nearly 4 GB.
        struct statvfs fs;
        QCOMPARE(::statvfs(QFile::encodeName(m_dir.path()).constData(), &fs), 0);
        // Converted to 64 bits before multiplying, so the product can't overflow a narrower type.
        // f_bavail counts the blocks open to ordinary users.
        const quint64 free = quint64(fs.f_bavail) * fs.f_frsize;
        QList<RawEntry> huge;
        // The division rounds down, so one more entry already exceeds the free space and the
        // second leaves a margin. With 10,000,000,000 bytes free, 10,000,000,000 / 4,294,967,280
        // gives 2, so 4 entries declare about 17 GB. The file itself stays tiny, as each entry
        // holds one packed letter.
        for (quint64 i = 0; i < free / 0xfffffff0u + 2; ++i)
            huge.append({"big" + QByteArray::number(i), rawDeflate("x"), 8, 0, 0xfffffff0u});
        const QString tooBig = path(QStringLiteral("toobig.zip"));
        QVERIFY(!writeTestFile(tooBig, rawZip(huge)).isEmpty());
        TmdiZIP *big = openListed(frame, tooBig);
        QVERIFY(big);
        const QString bigTarget = path(QStringLiteral("big-out"));
        QVERIFY(QDir().mkpath(bigTarget));
        modal.on(QStringLiteral("PathDialog"), folder(bigTarget));
        // The message about the space also comes after the question about paths, so both replies
        // are needed.
        answers.press({QStringLiteral("No"), QStringLiteral("OK")});
        big->ExtractFiles(false);
        QVERIFY(waitIdle(big));
        QVERIFY2(answers.last().text.startsWith(
                     QStringLiteral("Hiba: Nincs elég szabad hely a célkönyvtárban")),
                 qPrintable(answers.last().text));
        // The declared sizes alone decide, before the first file is created, so the target folder
        // stays empty.
        QVERIFY(treeOf(bigTarget).empty());
        QVERIFY(answers.unexpected().isEmpty());
        QVERIFY(modal.unexpected().isEmpty());
    }
};

// The .moc file has to be included at the end because a class with Q_OBJECT is defined in this
// source file and not in a header; without it the program would not link.
QUIB_TEST_MAIN(TestMdiZip)
#include "tst_mdizip.moc"
