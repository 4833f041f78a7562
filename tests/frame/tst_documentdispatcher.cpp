/*
 * Drives the frame's document commands with the editor, the browser, the quick list and the save
 * dialog replaced. hook() puts lambdas into the dispatcher that log what they are given in
 * browsed, recent and saveDialogs, while saveAnswer is what the save dialog returns. Message boxes
 * are answered from a queue filled before the step that raises them. Names then go in through
 * PendingFiles, the drop signal or an instance message, or a save command runs, and the test
 * compares the logs, the windows and the files on disk. The language test leaves the hooks out,
 * because it reads the real file dialogs.
 */
#include "frame/documentdispatcher.h"
#include "frame/mdichild.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/startup.h"
#include "frame/translate.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "shared/filedrag.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// A plain-text document window standing in for the editor.
class TextWindow : public MdiChild
{
public:
    QString text;
    bool modified = false;
    bool named = false;

    int childKind() const override { return Editor; }
    bool isEditorWindow() const override { return true; }
    // A failed open fills error and keeps the old text. The modified and named flags are not
    // touched here on either path.
    bool loadDocument(const QString &fileName, QString *error) override
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = f.errorString();
            return false;
        }
        // Read as UTF-8 without newline translation, the counterpart of writeDocument(), so a text
        // with \r\n comes back unchanged.
        text = QString::fromUtf8(f.readAll());
        return true;
    }
    bool writeDocument(const QString &fileName, QString *error) override
    {
        QFile f(fileName);
        // WriteOnly empties an existing file at open, so a shorter text leaves no old tail. It
        // creates no folders, which failedWriteKeepsTheWindowAsItWas uses to make a save fail.
        if (!f.open(QIODevice::WriteOnly)) {
            *error = f.errorString();
            return false;
        }
        f.write(text.toUtf8());
        return true;
    }
    bool isDocumentModified() const override { return modified; }
    void setDocumentModified(bool m) override { modified = m; }
    bool hasFileName() const override { return named; }
    void setHasFileName(bool has) override { named = has; }
};

void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // On failure QVERIFY leaves only this helper: the test is marked as failed, but its caller
    // runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

class TestDocumentDispatcher : public QObject
{
    Q_OBJECT

    QString dir;
    // Local paths given to the browser hook, in call order.
    QStringList browsed;
    // Names given to the quick list, in call order and with repeats kept, so that a comparison
    // also shows a name added twice.
    QStringList recent;
    // One proposed name for each save dialog, so the size tells how often the user was asked.
    QStringList saveDialogs;
    // Empty means the dialog was cancelled. hook() does not reset it, so a test sets it before the
    // save that reads it.
    QString saveAnswer;

    // Call it before the test delivers names or runs commands. The logs are cleared because one
    // test object serves all test functions and data rows. The lambdas refer to main and to this
    // object, so both must outlive their use.
    void hook(TQuibMain &main)
    {
        browsed.clear();
        recent.clear();
        saveDialogs.clear();
        DocumentDispatcher *d = main.Documents;
        // The window is added before it is activated, because an MDI area activates only a
        // subwindow it contains. The caption is the one the save tests expect on a window that has
        // no file yet.
        d->newEditor = [&main](bool) {
            auto *w = new TextWindow;
            w->setWindowTitle(QStringLiteral("Névtelen"));
            main.addChild(w);
            main.mdi()->setActiveSubWindow(w->subWindow());
            return w;
        };
        // The path is taken back out of the URL, so a name with "#" or "?" comes out whole only if
        // those characters were not read as the start of a fragment or query.
        d->openInBrowser = [this](const QUrl &url) {
            browsed.append(url.toLocalFile());
            return true;
        };
        d->addToQuickList = [this](const QString &f) { recent.append(f); };
        d->saveDialog = [this](const QString &proposed, int, bool) {
            saveDialogs.append(proposed);
            return saveAnswer;
        };
    }

    // The cast is unchecked. It holds because the hooked newEditor creates nothing but TextWindow,
    // so use this only on a frame that went through hook().
    static QList<TextWindow *> editors(TQuibMain &main)
    {
        QList<TextWindow *> list;
        for (MdiChild *c : main.childWindows())
            list.append(static_cast<TextWindow *>(c));
        return list;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test function and data row. The folder is made after the reset, so the
        // reset cannot take it away.
        QuibTest::resetSandbox();
        dir = QuibTest::sandbox() + QStringLiteral("/docs");
        QDir().mkpath(dir);
    }

    // p1 lists a.txt, an empty line and missing.txt; p2 lists b.txt. The empty line opens nothing
    // and raises no box, missing.txt costs one message, and c.cdq gets a hint instead of a window.
    // That leaves two editors from three pending names.
    void projectsExpandAndKindsDispatch()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        write(dir + "/a.txt", "alpha");
        write(dir + "/b.txt", "beta");
        write(dir + "/p1.qprj", (dir + "/a.txt\r\n\r\n" + dir + "/missing.txt\r\n").toUtf8());
        write(dir + "/p2.qprj", (dir + "/b.txt\r\n").toUtf8());
        MessageAnswers answers;
        // missing project document, then the .cdq hint, then "new window?" for b.txt
        answers.press({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("All")});
        main.PendingFiles = {dir + "/p1.qprj", dir + "/p2.qprj", dir + "/c.cdq"};
        main.OpenPendingFiles();

        QCOMPARE(answers.shown().size(), 3);
        QVERIFY(answers.shown()[0].text.startsWith(
            QStringLiteral("A következő állomány nem létezik:")));
        QVERIFY(answers.shown()[0].text.endsWith(dir + "/missing.txt"));
        QCOMPARE(answers.shown()[1].text,
                 QStringLiteral("Kérem, hogy a DURazed állományainak megnyitására használja a "
                                "DURazed menüpontjait!"));
        // a.txt went into a frame without windows and raised no question; b.txt finds a window
        // already there, so the user is asked.
        QCOMPARE(answers.shown()[2].text,
                 QStringLiteral("Kíván új ablakot nyitni az állománynak?"));
        QVERIFY(answers.unexpected().isEmpty());
        const auto windows = editors(main);
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows[0]->text, QStringLiteral("alpha"));
        QCOMPARE(windows[0]->windowTitle(), dir + "/a.txt");
        // The main window names the program once.
        QCOMPARE(main.windowTitle(), QStringLiteral("Quib™ by Orvalink®"));
        QCOMPARE(windows[1]->text, QStringLiteral("beta"));
        // c.cdq is recorded before the documents from the projects, although it was last in the
        // pending list. Neither the project files nor missing.txt are recorded.
        QCOMPARE(recent, QStringList({dir + "/c.cdq", dir + "/a.txt", dir + "/b.txt"}));
        // A file missing inside a project is dropped with its message. A name handed in directly
        // that cannot be read stays pending, as laterBatchesReplaceWhatFailed shows.
        QVERIFY(main.PendingFiles.isEmpty());
    }

    void unknownTypesGoToTheBrowser()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        options.cbUnknownType->setChecked(true);
        // With the box checked, this list decides: page.htm matches .htm and gets an editor,
        // data.csv matches nothing and goes to the browser, and README, having no extension, goes
        // there too.
        options.edFileExts->setText(QStringLiteral(".txt;.log;.sql;.htm;.html"));
        for (const char *name : {"data.csv", "page.htm", "README", "notes.xt", "a#1?.csv"})
            write(dir + "/" + name, "x");
        main.PendingFiles = {dir + "/data.csv", dir + "/page.htm", dir + "/README",
                             dir + "/notes.xt", dir + "/a#1?.csv"};
        main.OpenPendingFiles();
        // ".xt" is not ".txt": extensions compare whole; "#" and "?" belong
        // to the file's name.
        QCOMPARE(browsed, QStringList({dir + "/data.csv", dir + "/README", dir + "/notes.xt",
                                       dir + "/a#1?.csv"}));
        QCOMPARE(editors(main).size(), 1);
        QCOMPARE(editors(main).first()->windowTitle(), dir + "/page.htm");
    }

    // A name that cannot be opened stays pending, but the next drop or second
    // start replaces it: it is not tried again before the new names.
    void laterBatchesReplaceWhatFailed_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("dropped files") << true;
        QTest::newRow("second start") << false;
    }

    void laterBatchesReplaceWhatFailed()
    {
        QFETCH(bool, drop);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        // Both routes must lead to the same result, so the rest of the test does not depend on the
        // row.
        auto deliver = [&main, drop](const QStringList &files) {
            if (drop)
                Q_EMIT main.DragAndDropFiles->dropped(files);
            else
                main.handleInstanceMessage(instanceMessage(files, QStringLiteral("/")));
        };
        write(dir + "/good.txt", "good");
        write(dir + "/later.txt", "later");
        const QString missing = dir + "/missing.txt";
        MessageAnswers answers;
        answers.press(QStringLiteral("OK")); // cannot be read
        deliver({missing, dir + "/later.txt"});
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.startsWith(QStringLiteral("Hiba: ")),
                 qPrintable(answers.last().text));
        // The failure stops the batch: later.txt can be read, but it is not opened and waits
        // behind the name that failed.
        QCOMPARE(main.PendingFiles, QStringList({missing, dir + "/later.txt"}));

        answers.press(QStringLiteral("No")); // into the window the failure left
        deliver({dir + "/good.txt"});
        // One more box than before. Had missing.txt been tried again, its error would have made it
        // three.
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.last().text, QStringLiteral("Kíván új ablakot nyitni az állománynak?"));
        QVERIFY(answers.unexpected().isEmpty());
        // The failed load left its new window behind, and "No" put good.txt into that one, so
        // there is still a single editor.
        QCOMPARE(editors(main).size(), 1);
        QCOMPARE(editors(main).first()->text, QStringLiteral("good"));
        QVERIFY(main.PendingFiles.isEmpty());
        // The name that failed is recorded as well, but just once; later.txt never had its turn.
        QCOMPARE(recent, QStringList({missing, dir + "/good.txt"}));
    }

    void saveAsksForANameOnlyOnce()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        MessageAnswers answers;
        answers.press(QStringLiteral("No")); // not rich text
        main.Documents->doNewWindow();
        QCOMPARE(answers.last().text, QStringLiteral("Az állomány RTF formátumú?"));
        auto *w = editors(main).first();
        w->text = QStringLiteral("hello");
        // Set by hand, since TextWindow does not follow changes to its text.
        w->modified = true;

        saveAnswer.clear(); // cancelled
        // A cancelled dialog makes doSave() return false, and the window keeps its caption and its
        // modified mark.
        QVERIFY(!main.Documents->doSave());
        QCOMPARE(saveDialogs.size(), 1);
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), QStringLiteral("Névtelen"));

        saveAnswer = dir + "/saved.txt";
        QVERIFY(main.Documents->doSave());
        QCOMPARE(w->windowTitle(), saveAnswer);
        QVERIFY(!w->modified);
        w->text = QStringLiteral("hello again");
        QVERIFY(main.Documents->doSave());
        // Three saves, two dialogs: the cancelled one and the one that gave the name. The third
        // save wrote straight to the file named in the caption.
        QCOMPARE(saveDialogs.size(), 2);
        QFile f(saveAnswer);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("hello again"));
        QCOMPARE(recent, QStringList({saveAnswer}));
    }

    void newDocumentCommandOpensAnEditor()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        // Goes through the menu action instead of calling doNewWindow(), so the connection between
        // the two is tested as well.
        QAction *command = main.menuAction(QStringLiteral("m1NewWindow"));
        QVERIFY(command->isEnabled());
        MessageAnswers answers;
        answers.press(QStringLiteral("No"));
        command->trigger();
        QCOMPARE(editors(main).size(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Az állomány RTF formátumú?"));
    }

    void failedWriteKeepsTheWindowAsItWas()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        MessageAnswers answers;
        answers.press(QStringLiteral("No"));
        main.Documents->doNewWindow();
        auto *w = editors(main).first();
        w->modified = true;
        saveAnswer = dir + "/no/such/folder/x.txt";
        answers.press(QStringLiteral("OK"));
        QVERIFY(!main.Documents->doSave());
        // The RTF question and the error message. The caption and both flags may change only after
        // a write that worked.
        QCOMPARE(answers.count(), 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("Névtelen"));
        QVERIFY(!w->named);
        QVERIFY(w->modified);
    }

    void saveAllAndProject()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        // The second window's caption is a bare name, so its file lands in the current folder.
        QDir::setCurrent(dir);
        MessageAnswers answers;
        answers.press({QStringLiteral("No"), QStringLiteral("No")});
        main.Documents->doNewWindow();
        main.Documents->doNewWindow();
        auto ws = editors(main);
        // The first window is made to look like one with a file: full path as caption and named
        // set. The second stays unnamed.
        ws[0]->setWindowTitle(dir + "/one.txt");
        ws[0]->named = true;
        ws[0]->text = QStringLiteral("1");
        ws[1]->setWindowTitle(QStringLiteral("untitled.txt"));
        ws[1]->text = QStringLiteral("2");

        // Save all with "Yes to all" writes the untitled one under its caption.
        answers.press(QStringLiteral("YesToAll"));
        main.Documents->doSaveAll();
        QCOMPARE(answers.last().text, QStringLiteral("Minden állományt kíván felülírni?"));
        QVERIFY(QFile::exists(dir + "/one.txt"));
        QVERIFY(QFile::exists(dir + "/untitled.txt"));

        // The project lists editors whose file exists.
        QFile::remove(dir + "/untitled.txt");
        saveAnswer = dir + "/work.qprj";
        answers.press(QStringLiteral("No"));
        main.Documents->doSaveProjekt();
        QFile project(saveAnswer);
        QVERIFY(project.open(QIODevice::ReadOnly));
        QCOMPARE(project.readAll(), (dir + "/one.txt\r\n").toUtf8());
    }

    void fileDialogsTakeTheirTitlesFromTheLanguageFile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("hex");
        QTest::newRow("built in") << "MAGYAR"
                                  << "Dokumentum megnyitása"
                                  << "Dokumentum mentése"
                                  << "Állomány megnyitása a HEX-editorban";
        QTest::newRow("translated") << "ENGLISH"
                                    << "Open a document"
                                    << "Save the document"
                                    << "Open in the hex viewer";
    }

    void fileDialogsTakeTheirTitlesFromTheLanguageFile()
    {
        QFETCH(QString, language);
        QFETCH(QString, open);
        QFETCH(QString, save);
        QFETCH(QString, hex);
        QTemporaryDir languages;
        // Written for both rows, so the built-in row also shows that an ENGLISH file in the folder
        // does not affect MAGYAR.
        write(languages.filePath(QStringLiteral("ENGLISH.olLang")),
              "QuibMain.od.Title=Open a document\r\n"
              "QuibMain.sd.Title=Save the document\r\n"
              "QuibMain.od2.Title=Open in the hex viewer\r\n");
        QVERIFY(SelectLanguage(language, languages.path()));
        TQuibMain main;
        // The dialogs are made when used: read each title as it shows.
        QStringList titles;
        // Arm it before each dialog call. The call blocks in the dialog's own event loop, where
        // the zero timer fires, notes the title and rejects the dialog, which makes the call
        // return an empty name.
        const auto closeWhenShown = [&titles] {
            QTimer::singleShot(0, qApp, [&titles] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *dialog = qobject_cast<QFileDialog *>(w);
                    if (dialog && dialog->isVisible()) {
                        titles.append(dialog->objectName() + u'=' + dialog->windowTitle());
                        dialog->reject();
                    }
                }
            });
        };
        closeWhenShown();
        QVERIFY(main.Documents->openDialog(12).isEmpty());
        closeWhenShown();
        QVERIFY(main.Documents->saveDialog(QStringLiteral("x.txt"), 12, true).isEmpty());
        QCOMPARE(titles, (QStringList{QStringLiteral("od=") + open, QStringLiteral("sd=") + save}));
        // This title is asked for directly, without showing a dialog.
        QCOMPARE(DocumentDispatcher::dialogTitle(QStringLiteral("od2")), hex);
        // The language is shared by the whole process, so it is set back for the tests that
        // follow, while the temporary folder still exists.
        ClearTranslations(true);
        QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), languages.path()));
    }
};

QUIB_TEST_MAIN(TestDocumentDispatcher)
#include "tst_documentdispatcher.moc"
