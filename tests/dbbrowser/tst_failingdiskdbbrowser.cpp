// The database window's saves on a device that fails for real: SQL pages
// (save and save as), session files, table exports and their memo files,
// connection exports, aliases, memo values saved to a file, and printed SQL
// text and table structures. After a failed save the
// old file is intact, the window keeps its names and state, and the user is
// told.
#include "dbbrowser/davidarexport.h"
#include "dbbrowser/davidarprintdlg.h"
#include "dbbrowser/sqlpage.h"
#include "dbbrowser/tableexport.h"
#include "dbbrowser/tableexportcommand.h"
#include "dbbrowser/tsdlg.h"
#include "dbbrowsertest.h"
#include "failingdevice.h"
#include "messageanswers.h"
#include "platform/dbmetadata.h"
#include "platform/dbsession.h"
#include "quibtest.h"
#include "shared/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QPrinter>

using namespace DbBrowserTest;
using QuibTest::readFile;
using QuibTest::writeFile;

// The tests share one path: write an old file while the device has room, call device.fail, queue
// the button to press, run the save, then check the message and the bytes of the file. The order
// matters. The failure has to come after the old file is in place, and the press has to be queued
// before the command, since a message box is modal and holds up the test until it is answered.
class TestFailingDiskDbBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test runs the function of the same name once for each row added here, with init and
    // cleanup around each run. The row's value comes back through QFETCH under the name failure.
    void sqlPageKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void sqlPageKeepsItsFile();
    void sessionKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void sessionKeepsItsFile();
    void tableExportKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void tableExportKeepsItsFile();
    void memoFilesKeepTheirFiles_data() { FailingDevice::addFailureRows(); }
    void memoFilesKeepTheirFiles();
    void connectionExportKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void connectionExportKeepsItsFile();
    void aliasesStayAsTheirFileHasThem_data() { FailingDevice::addFailureRows(); }
    void aliasesStayAsTheirFileHasThem();
    void printedQueryKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void printedQueryKeepsItsFile();
    void printedTableStructureKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void printedTableStructureKeepsItsFile();
    void memoValueFileKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void memoValueFileKeepsItsFile();

private:
    // The save dialog answers with the next name queued.
    void answerSaves(const QStringList &names) { m_saveNames = names; }
    // Sends the command through the main window's menu action, found by its name, so a test takes
    // the user's route instead of calling the database window directly.
    void trigger(const char *command)
    {
        m_frame->main.menuAction(QString::fromLatin1(command))->trigger();
    }
    // The names in the device's top folder, hidden ones (an export's
    // temporary file) too, the device's filler apart.
    static QStringList allFiles(const FailingDevice &device)
    {
        // entryList leaves hidden files out unless asked for them. It sorts by name without regard
        // to case, and the lists the tests compare with rely on that order.
        QStringList names = QDir(device.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }
    // Runs what the connect dialog does, shown from a new window.
    void inConnectDialog(const std::function<void(TDAVidarConnect *)> &work);
    // Prints through print into a PDF file of a device that fails this way:
    // the old file stays and one message names it; with room again a new
    // printer writes the whole file.
    void checkPdfPrint(FailingDevice::Failure failure,
                       const std::function<void(QPrinter *)> &print);
    // A connection to a fresh SQLite database that statements fill.
    DbDatabase *freshDatabase(DbSession &session, const QStringList &statements)
    {
        // Callers check the returned pointer for null before they use it.
        return DbTestEnv::connect(session, m_env.freshWith(DbTestEnv::sqlite(), statements));
    }

    DbTestEnv m_env;
    // Made anew by init and dropped by cleanup, so page and document state does not pass from one
    // data row to the next.
    std::unique_ptr<DbBrowserFrame> m_frame;
    // Names still to be answered, taken from the front. An empty list makes the save dialog return
    // an empty name.
    QStringList m_saveNames;
    // Names in the order they were reported, so a comparison with a one-element list also catches
    // a name added twice.
    QStringList m_recent;
};

void TestFailingDiskDbBrowser::init()
{
    // The sandbox and the engine's configuration are reset before the frame is built, so the frame
    // starts from fresh settings and not from what the previous test left.
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    m_saveNames.clear();
    m_recent.clear();
    // Stands in for the real file dialog, which would wait for a user. Each call uses up one
    // queued name, so a command that asks once more than the test expects gets an empty answer.
    m_frame->main.Documents->saveDialog = [this](const QString &, int, bool) {
        return m_saveNames.isEmpty() ? QString() : m_saveNames.takeFirst();
    };
    m_frame->main.Documents->addToQuickList = [this](const QString &name) { m_recent << name; };
    setOption(&TOptions::cbSaveMsg, false);
    setOption(&TOptions::cbThread, false);
}

void TestFailingDiskDbBrowser::cleanup()
{
    // The windows go first, then the configuration. The alias test has its configuration on a
    // device that no longer exists by now, so the next test must not inherit it.
    m_frame.reset();
    DbEngine::instance().resetConfig();
}

// Opens the connect dialog from a new window, hands it to work while it is on screen and then
// closes it. Checks that fail inside this helper end the helper only, not the test that called it.
void TestFailingDiskDbBrowser::inConnectDialog(const std::function<void(TDAVidarConnect *)> &work)
{
    TmdiDAVidar *window = doDBNewWindow();
    QVERIFY(window);
    ModalAnswers modals;
    bool shown = false;
    // The answer is registered before the button is clicked, because btnConnectClick does not
    // return until the modal dialog is closed.
    modals.on(QStringLiteral("DAVidarConnect"), [&](QWidget *w) {
        shown = true;
        auto *dialog = qobject_cast<TDAVidarConnect *>(w);
        // A failed check in work returns from work alone, so reject still runs and the dialog does
        // not stay open.
        work(dialog);
        dialog->reject();
    });
    window->btnConnectClick();
    // Without this a dialog that never opened would leave the checks inside work unrun and
    // unnoticed.
    QVERIFY(shown);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestFailingDiskDbBrowser::sqlPageKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    TmdiDAVidar *window = doDBNewWindow();
    auto *editor = control<QPlainTextEdit>(window, "sqltext");
    editor->setPlainText(QStringLiteral("select 'régi'"));
    const QString name = device.filePath(QStringLiteral("lap.sql"));
    // The page has no file yet, so this first save asks for a name and uses up the only one
    // queued. The device still takes writes here.
    answerSaves({name});
    trigger("m6SQLSave");
    const QByteArray old = readFile(name);
    // The letter é is the single byte E9 and the line ends with CR LF, so the page is saved in a
    // one-byte encoding; UTF-8 would give C3 A9. The hex escape stops at g, which is no hex digit.
    QVERIFY(old.endsWith("select 'r\xE9gi'\r\n"));
    // The text has to differ from the saved one, or a file that was overwritten could not be told
    // from one left alone.
    editor->setPlainText(QStringLiteral("select 'új'"));

    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    // The queue is empty now, so the page has to save under the name it already has, and the
    // message has to give that name.
    trigger("m6SQLSave");
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Hiba: ") + name),
             qPrintable(boxes.last().text));

    // Save as another file of the device: the page keeps its old file.
    const QString other = device.filePath(QStringLiteral("masik.sql"));
    answerSaves({other});
    boxes.press(QStringLiteral("OK"));
    // An empty result is how SaveSQLPage reports that nothing was saved. The message must name the
    // new target, not the page's present file.
    QCOMPARE(window->SaveSQLPage(1, false, true, false), QString());
    QCOMPARE(boxes.count(), 2);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Hiba: ") + other),
             qPrintable(boxes.last().text));

    QCOMPARE(readFile(name), old);
    // Neither masik.sql nor a temporary file may be left behind by the two failed saves.
    QCOMPARE(allFiles(device), QStringList{QStringLiteral("lap.sql")});
    const tsqls *page = window->selectedPage();
    // The failed save under another name must not move the page: its file name, its FromFile mark
    // and the text in its tree node still belong to lap.sql, while the editor keeps the unsaved
    // text.
    QCOMPARE(page->FileName, name);
    QVERIFY(page->FromFile);
    QCOMPARE(window->pageNode(page)->text(1), name);
    QCOMPARE(editor->toPlainText(), QStringLiteral("select 'új'"));
    // A file that was not written is no recent file.
    QCOMPARE(m_recent, QStringList{name});

    // Once the device takes the bytes again, the same command saves.
    QVERIFY(device.restore());
    trigger("m6SQLSave");
    // The count is cumulative, so a value still at 2 means that the successful save showed no
    // message.
    QCOMPARE(boxes.count(), 2);
    QVERIFY(readFile(name).endsWith("select '\xFAj'\r\n"));
}

void TestFailingDiskDbBrowser::sessionKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    TmdiDAVidar *window = doDBNewWindow();
    auto *editor = control<QPlainTextEdit>(window, "sqltext");
    editor->setPlainText(QStringLiteral("select 1"));
    const QString name = device.filePath(QStringLiteral("munka.qbs"));
    answerSaves({name});
    trigger("m6SessionSave");
    QCOMPARE(window->projectFileName(), name);
    const QByteArray old = readFile(name);
    // Proves that the page's text is part of the session file, so the later change to select 2
    // would alter the file if it were written.
    QVERIFY(old.contains("select 1"));
    editor->setPlainText(QStringLiteral("select 2"));

    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    const QString other = device.filePath(QStringLiteral("masik.qbs"));
    // Once over its own file, once as another file.
    int told = 0;
    // Both rounds queue a name, since the session command is answered through the save dialog each
    // time. The message is matched against the round's target: munka.qbs first, then masik.qbs.
    for (const QString &target : {name, other}) {
        answerSaves({target});
        boxes.press(QStringLiteral("OK"));
        trigger("m6SessionSave");
        QCOMPARE(boxes.count(), ++told);
        QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Hiba: ") + target),
                 qPrintable(boxes.last().text));
    }
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(readFile(name), old);
    QCOMPARE(allFiles(device), QStringList{QStringLiteral("munka.qbs")});
    // After the second round the window must still belong to munka.qbs, although masik.qbs was the
    // last name chosen.
    QCOMPARE(window->projectFileName(), name);
    QCOMPARE(m_recent, QStringList{name});
    QCOMPARE(editor->toPlainText(), QStringLiteral("select 2"));
}

void TestFailingDiskDbBrowser::tableExportKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    DbSession session;
    DbDatabase *db = freshDatabase(
        session, {QStringLiteral("CREATE TABLE vevok (id integer, nev varchar(20))"),
                  QStringLiteral("INSERT INTO vevok VALUES (1, 'Éva'), (2, 'Ödön')")});
    QVERIFY(db);
    // Filled by hand with what the export needs: an open connection, the query, the field list
    // from the metadata, and the names of the table and the database.
    TableExportSource source;
    source.connection = db->connection();
    source.sql = QStringLiteral("SELECT * FROM vevok");
    source.fields = db->metadata().fields(QStringLiteral("vevok"));
    source.tableName = QStringLiteral("vevok");
    source.databaseName = QStringLiteral("BOLT");
    const QString name = device.filePath(QStringLiteral("vevok.csv"));
    const QByteArray old = "régi export\r\n";
    writeFile(name, old);
    // TableExportFileDialog is global, so its former value is kept to be put back after the
    // export.
    const auto previousDialog = TableExportFileDialog;
    TableExportFileDialog = [&name](const QString &, int) { return name; };
    // The export dialog is reached through a global pointer, and one is created here if there is
    // none yet. RunTableExport then shows it and the handler below answers it.
    if (!DAVidarExport)
        new TDAVidarExport(&m_frame->main);
    ModalAnswers modals;
    modals.on(QStringLiteral("DAVidarExport"), [](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarExport *>(w);
        // The format is chosen explicitly before OK, so the test does not depend on which button
        // the dialog starts with.
        dialog->forma->button(0)->click();
        dialog->OKBtn->click();
    });

    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    QWidget window;
    const qint64 written = RunTableExport(&window, source);
    // Put back ahead of the result checks below. A failed check returns at once, and the hook
    // refers to the local name, which would be gone by then.
    TableExportFileDialog = previousDialog;
    // -1 cannot be mistaken for a number of rows written.
    QCOMPARE(written, qint64(-1));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Az exportálás nem sikerült")),
             qPrintable(boxes.last().text));
    QCOMPARE(readFile(name), old);
    QCOMPARE(allFiles(device), QStringList{QStringLiteral("vevok.csv")});
    // The window handed in has to be usable after a failed export too; left disabled, it would
    // lock the user out.
    QVERIFY(window.isEnabled());
}

// Memo values written to files of their own beside the export: a file of
// an earlier export stays as it was when the new one cannot be written.
void TestFailingDiskDbBrowser::memoFilesKeepTheirFiles()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    DbSession session;
    DbDatabase *db =
        freshDatabase(session, {QStringLiteral("CREATE TABLE t (id integer, note text)"),
                                QStringLiteral("INSERT INTO t VALUES (1, 'hosszú megjegyzés')")});
    QVERIFY(db);
    const QString name = device.filePath(QStringLiteral("sorok.txt"));
    const QString memo = device.filePath(QStringLiteral("MEMO1.txt"));
    writeFile(name, "régi sorok\r\n");
    writeFile(memo, "régi megjegyzés\r\n");
    TableExportOptions options;
    // One line per field or row is not what matters here; the memo mode is, because it makes one
    // export write more than one file.
    options.format = TableExportOptions::PerLine;
    options.memoMode = TableExportOptions::MemoTextFile;
    TableExporter exporter;
    exporter.setOptions(options);

    QVERIFY(device.fail(failure));
    // The exporter is used directly, without a dialog, so the failure shows in the return value
    // and in errorString, not in a message box.
    QVERIFY(!exporter.exportQuery(db->connection(), QStringLiteral("SELECT * FROM t"), {}, name));
    QVERIFY(!exporter.errorString().isEmpty());
    QCOMPARE(readFile(name), QByteArray("régi sorok\r\n"));
    QCOMPARE(readFile(memo), QByteArray("régi megjegyzés\r\n"));
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    QCOMPARE(allFiles(device),
             (QStringList{QStringLiteral("MEMO1.txt"), QStringLiteral("sorok.txt")}));
}

// The connection's parameters exported as an INI file: over an old file and
// as a new one.
void TestFailingDiskDbBrowser::connectionExportKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    const QString name = device.filePath(QStringLiteral("kapcsolat.ini"));
    const QByteArray old = "[DatabaseAsAlias]\r\nAliasName=regi\r\n";
    writeFile(name, old);
    const QString fresh = device.filePath(QStringLiteral("uj.ini"));
    // The device can fail before the dialog is opened, because the old file is already there and
    // nothing else in this test has to be written to it.
    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    inConnectDialog([&](TDAVidarConnect *dialog) {
        // The alias is cleared and its change handler run first. Whatever the handler does to the
        // driver or the grid is then overwritten by the lines that follow.
        dialog->cbAlias->setCurrentIndex(-1);
        dialog->cbAliasChange();
        dialog->cbDriver->setCurrentIndex(dialog->cbDriver->findText(QStringLiteral("QSQLITE")));
        dialog->fillGrid({QStringLiteral("DATABASE NAME=") + QuibTest::sandbox() + "/a.db"});
        dialog->edUserName->clear();
        int told = 0;
        for (const QString &target : {name, fresh}) {
            // The target is captured by value, because the hook stays set in the dialog after the
            // loop variable has moved on.
            dialog->iniFileDialog = [target] { return target; };
            boxes.press(QStringLiteral("OK"));
            dialog->Button1Click();
            QCOMPARE(boxes.count(), ++told);
            QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Hiba: ")) &&
                         boxes.last().text.contains(target),
                     qPrintable(boxes.last().text));
        }
    });
    // Counted again outside the lambda: two targets give two messages, and closing the dialog must
    // not have added another.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(readFile(name), old);
    // No empty file stays where the new one was to go.
    QCOMPARE(allFiles(device), QStringList{QStringLiteral("kapcsolat.ini")});
}

// Aliases live in the engine's configuration file: an alias made, changed or
// deleted while the file cannot be written is not made, changed or deleted.
void TestFailingDiskDbBrowser::aliasesStayAsTheirFileHasThem()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    // The configuration folder is moved to the device before resetConfig, so the next call of
    // config() works with a file there and no longer with the one in the sandbox.
    device.holdConfigFolder();
    DbEngine::instance().resetConfig();
    DbConfig &config = DbEngine::instance().config();
    const QStringList params{QStringLiteral("DATABASE NAME=") + QuibTest::sandbox() + "/a.db"};
    QVERIFY(config.addAlias(QStringLiteral("raktar"), QStringLiteral("QSQLITE"), params));
    QVERIFY2(config.save(), qPrintable(config.errorString()));
    const QString fileName = config.fileName();
    // Guards the test itself: with the file elsewhere, the device's failure would not touch the
    // saves of aliases.
    QVERIFY(fileName.startsWith(device.path()));
    const QByteArray old = readFile(fileName);

    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    QStringList shownAliases;
    inConnectDialog([&](TDAVidarConnect *dialog) {
        // A new alias.
        dialog->cbAlias->setCurrentIndex(-1);
        dialog->cbAliasChange();
        dialog->cbDriver->setCurrentIndex(dialog->cbDriver->findText(QStringLiteral("QSQLITE")));
        dialog->fillGrid(params);
        // The typed name decides between making and changing. The name iroda is not in the
        // configuration, so the message speaks of creating; raktar, used next, exists and gives
        // the message for a change.
        dialog->cbNewAlias->setEditText(QStringLiteral("iroda"));
        boxes.press(QStringLiteral("OK"));
        dialog->btnDoAliasCreateClick();
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.startsWith(
                     QStringLiteral("Hiba történt az Alias létrehozása közben:")) &&
                     boxes.last().text.contains(fileName),
                 qPrintable(boxes.last().text));
        // The alias changed.
        dialog->cbNewAlias->setEditText(QStringLiteral("raktar"));
        // b.db instead of a.db, so a change kept in memory in spite of the failed save would show
        // in aliasParams below.
        dialog->fillGrid({QStringLiteral("DATABASE NAME=") + QuibTest::sandbox() + "/b.db"});
        boxes.press(QStringLiteral("OK"));
        dialog->btnDoAliasCreateClick();
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().text.startsWith(
                     QStringLiteral("Hiba történt az Alias módosítása közben:")),
                 qPrintable(boxes.last().text));
        // The alias deleted.
        dialog->cbAlias->setCurrentIndex(dialog->cbAlias->findText(QStringLiteral("raktar")));
        // Deleting asks first, so two presses are needed: Yes for the question and OK for the
        // failure message. That takes the count from 2 to 4.
        boxes.press({QStringLiteral("Yes"), QStringLiteral("OK")});
        dialog->btnDeleteAliasClick();
        QCOMPARE(boxes.count(), 4);
        QVERIFY2(
            boxes.last().text.startsWith(QStringLiteral("Hiba történt az Alias törlése közben:")),
            qPrintable(boxes.last().text));
        // The list is copied while the dialog is still open, since inConnectDialog closes it as
        // soon as this function returns.
        for (int i = 0; i < dialog->cbAlias->count(); ++i)
            shownAliases << dialog->cbAlias->itemText(i);
    });
    QCOMPARE(boxes.count(), 4);
    QCOMPARE(readFile(fileName), old);
    QCOMPARE(shownAliases, QStringList{QStringLiteral("raktar")});
    // The configuration in memory has to agree with the file: no iroda, raktar still present, and
    // its parameters still pointing to a.db.
    QCOMPARE(config.aliasNames(), QStringList{QStringLiteral("raktar")});
    QCOMPARE(config.aliasParams(QStringLiteral("raktar")), params);
    QVERIFY(device.restore());
}

// The page's SQL text printed into a PDF file.
void TestFailingDiskDbBrowser::printedQueryKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    TmdiDAVidar *window = doDBNewWindow();
    QString text;
    // 400 statements make about 15,000 characters, so the print has a body of real size and not
    // just a few lines.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("select %1 as árvíztűrő_tükörfúrógép;\n").arg(i);
    control<QPlainTextEdit>(window, "sqltext")->setPlainText(text);
    // checkPdfPrint calls this twice, on the failing device and after it is restored. Each call
    // has its own ModalAnswers, so the choice between query and table is answered both times.
    checkPdfPrint(failure, [window](QPrinter *printer) {
        ModalAnswers modals;
        modals.on(QStringLiteral("DAVidarPrintDlg"), [](QWidget *w) {
            auto *dialog = qobject_cast<TDAVidarPrintDlg *>(w);
            dialog->rgPrint->setItemIndex(TDAVidarPrintDlg::Query);
            dialog->accept();
        });
        window->printDocument(printer);
        QVERIFY(modals.unexpected().isEmpty());
    });
}

// The table structure dialog's print into a PDF file.
void TestFailingDiskDbBrowser::printedTableStructureKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    // The dialog is never shown; printTo is called on it directly, with only the window title set.
    Ttsdlg dialog;
    dialog.setWindowTitle(QStringLiteral("Táblastruktúra - BOLT.VEVO"));
    checkPdfPrint(failure, [&dialog](QPrinter *printer) { dialog.printTo(printer); });
}

void TestFailingDiskDbBrowser::checkPdfPrint(FailingDevice::Failure failure,
                                             const std::function<void(QPrinter *)> &print)
{
    FailingDevice device;
    const QString pdf = device.filePath(QStringLiteral("nyomtatas.pdf"));
    const QByteArray old = "%PDF-1.4 régi\n%%EOF\n";
    writeFile(pdf, old);
    // Held by a unique_ptr so that the second half can replace it with a fresh printer, which also
    // destroys the one whose print failed.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);

    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    print(printer.get());
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains(pdf), qPrintable(boxes.last().text));
    QCOMPARE(readFile(pdf), old);
    QCOMPARE(allFiles(device), QStringList{QStringLiteral("nyomtatas.pdf")});
    // The printer belongs to the caller, so it must come back with the output name it was given,
    // even after a failure.
    QCOMPARE(printer->outputFileName(), pdf);

    // With room again a new printer writes the whole file.
    QVERIFY(device.restore());
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    print(printer.get());
    QCOMPARE(boxes.count(), 1);
    QVERIFY(readFile(pdf).startsWith("%PDF"));
    // A complete PDF ends with the %%EOF marker, so a file cut short would fail here. trimmed
    // drops a line end after the marker.
    QVERIFY(readFile(pdf).trimmed().endsWith("%%EOF"));
}

// A memo value saved into a file of its own from the memo panel.
void TestFailingDiskDbBrowser::memoValueFileKeepsItsFile()
{
    QUIB_REQUIRE_FAILING_DEVICE();
    QFETCH(FailingDevice::Failure, failure);
    FailingDevice device;
    TmdiDAVidar *window = windowOnFreshDatabase(
        m_env, DbTestEnv::sqlite(),
        {QStringLiteral("CREATE TABLE jegyzet (id integer primary key, note text)"),
         QStringLiteral("INSERT INTO jegyzet VALUES (1, 'új megjegyzés')")});
    QVERIFY(window);
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    tables->setCurrentIndex(tables->findText(QStringLiteral("jegyzet")));
    window->s4Click();
    QVERIFY(window->tableOpen());
    // Source row 0 and column 1 are the note of the only record (id is column 0), so the memo
    // panel has that value to save.
    window->grid()->goToSourceRow(0, 1);
    auto *memo = control<DbMemoPanel>(window, "pnldbm");
    const QString name = device.filePath(QStringLiteral("jegyzet.txt"));
    const QByteArray old = "régi megjegyzés";
    writeFile(name, old);
    // Takes the place of the panel's file dialog and gives the same name for both saves.
    memo->chooseFile = [&name](bool) { return name; };

    QVERIFY(device.fail(failure));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    memo->SpeedButton11->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Hiba: ") + name),
             qPrintable(boxes.last().text));
    QCOMPARE(readFile(name), old);
    QCOMPARE(allFiles(device), QStringList{QStringLiteral("jegyzet.txt")});

    QVERIFY(device.restore());
    // No press is queued this time: the save must succeed without a message, which the unchanged
    // count confirms.
    memo->SpeedButton11->click();
    QCOMPARE(boxes.count(), 1);
    // The value is written as UTF-8 with nothing added, not even a line end. An SQL page differs
    // in this, being saved with one byte for each letter.
    QCOMPARE(readFile(name), QStringLiteral("új megjegyzés").toUtf8());
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it.
QUIB_TEST_MAIN(TestFailingDiskDbBrowser)
#include "tst_failingdiskdbbrowser.moc"
