/*
 * Drives editor windows inside a real main frame and checks what ends up in the document, in the
 * window's state and on disc. A slot typically builds the frame, then the options, calls hook(),
 * and opens editors with NewEditorWindowIn. hook() swaps the save dialog for a lambda that returns
 * saveAnswer and logs the proposed name, while MessageAnswers supplies the replies to message
 * boxes. Files live in a sandbox folder that init() empties before each run. Several slots rely on
 * the event loop, since long files load in pieces and closed windows are deleted later.
 */
#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that cannot be opened gives "<missing>" and not an empty array, so a comparison with an
// empty file's bytes cannot pass by accident.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Walks the blocks and the fragments inside them, and stops at the first format the predicate
// accepts. An empty document has no fragments and gives false.
bool anyFragment(const QTextDocument *doc, const std::function<bool(const QTextCharFormat &)> &pred)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (pred(it.fragment().charFormat()))
                return true;
        }
    }
    return false;
}

// The editor's text with "\n" line ends.
QString shown(const TmdiEditor *editor)
{
    // Raw text keeps no-break spaces, which toPlainText() would turn into ordinary ones. It also
    // keeps Qt's paragraph separators, hence the replacement.
    return editor->re->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// Numbered Hungarian lines, far more than one first page.
QString longText(int lines = 20000)
{
    // The accented letters take two bytes each in UTF-8, so a cut at a fixed byte count can fall
    // inside a character. The line number makes lost, doubled or swapped pieces show up in a
    // comparison.
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1. sor: árvíztűrő tükörfúrógép, ŐŰ őű\n").arg(i);
    return text;
}

// Builds the bytes a file with this text should have. Line ends are widened before encoding, and
// the byte order mark applies to UTF-8 alone: bom is ignored for windows-1250.
QByteArray onDisc(const QString &text, TextFileFormat::Encoding encoding, bool crlf, bool bom)
{
    QString lines = text;
    if (crlf)
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (encoding == TextFileFormat::Win1250)
        return CodePage::toWin1250(lines);
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + lines.toUtf8();
}

// A window whose memo this editor edits.
class MemoSource : public QWidget
{
public:
    // The tests hand setSourceForm() this window and not the memo inside it; the memo carries the
    // object name "dbm".
    MemoSource()
    {
        dbm = new QPlainTextEdit(this);
        dbm->setObjectName(QStringLiteral("dbm"));
        dbm->setPlainText(QStringLiteral("eredeti"));
    }
    QPlainTextEdit *dbm;
};

} // namespace

class TestMdiEditor : public QObject
{
    Q_OBJECT

    QString dir;
    // saveDialogs holds the names proposed to the save dialog, in order. saveAnswer is what the
    // dialog returns, and an empty string stands for cancel.
    QStringList saveDialogs;
    QString saveAnswer;
    QStringList recent;

    // Call it before opening editors or triggering commands. The lambdas capture this, which is
    // fine because the frame is local to a slot and dies before the test object.
    void hook(TQuibMain &main)
    {
        RegisterEditorCommands(&main);
        main.Documents->saveDialog = [this](const QString &proposed, int, bool) {
            saveDialogs.append(proposed);
            return saveAnswer;
        };
        main.Documents->addToQuickList = [this](const QString &f) { recent.append(f); };
    }

    // A closed window is deleted later by the event loop, so a non-null pointer alone does not
    // mean open. isClosing() covers the time between the close and the deletion.
    static bool isOpen(const QPointer<TmdiEditor> &editor)
    {
        return editor && !editor->isClosing();
    }

private Q_SLOTS:
    // Qt Test runs this before each slot and before each data row, so no row sees files or dialog
    // answers left by the one before.
    void init()
    {
        QuibTest::resetSandbox();
        dir = QuibTest::sandbox() + QStringLiteral("/docs");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        saveDialogs.clear();
        saveAnswer.clear();
        recent.clear();
    }

    void kindsAndModes()
    {
        TQuibMain main;
        // Declared after the frame, so it is destroyed before it.
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QCOMPARE(main.activeChild(), editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Névtelen"));
        QCOMPARE(editor->childKind(), 1);
        QCOMPARE(editor->formTag(), 1);
        QVERIFY(editor->isEditorWindow());
        // The frame is never shown here, so isVisible() would be false whatever the mode.
        // isVisibleTo() asks whether the bar would show if the editor did.
        QVERIFY(!editor->pnlRTF->isVisibleTo(editor));
        QVERIFY(!editor->re->acceptRichText());
        QCOMPARE(editor->re->lineWrapMode(), QTextEdit::NoWrap);
        QVERIFY(!main.menuAction(QStringLiteral("m2Bold"))->isEnabled());

        // Going rich changes several things together: the kind becomes 2, the bar appears, word
        // wrap goes on with its check box, and the formatting commands become available.
        editor->SetRTFMode(true);
        QCOMPARE(editor->childKind(), 2);
        QVERIFY(editor->RTFMode);
        QVERIFY(editor->pnlRTF->isVisibleTo(editor));
        QVERIFY(editor->sortordeles->isChecked());
        QCOMPARE(editor->re->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(editor->tbFontList->count() > 0);
        QVERIFY(main.menuAction(QStringLiteral("m2Bold"))->isEnabled());

        // Back to plain text: the bar goes, word wrap stays as it was.
        editor->SetRTFMode(false);
        QCOMPARE(editor->childKind(), 1);
        QVERIFY(!editor->pnlRTF->isVisibleTo(editor));
        QCOMPARE(editor->re->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(!main.menuAction(QStringLiteral("m2Bold"))->isEnabled());

        editor->sortordeles->setChecked(false);
        QCOMPARE(editor->re->lineWrapMode(), QTextEdit::NoWrap);

        // The document commands open editors through the same road.
        QVERIFY(main.Documents->NewEditorWindow(false, true));
        // The new window becomes the active child, so it is fetched from there. Comparing it with
        // the first editor rules out that the old window was merely switched to rich mode.
        auto *rich = qobject_cast<TmdiEditor *>(main.activeChild());
        QVERIFY(rich && rich != editor && rich->RTFMode);
    }

    void roundTripKeepsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::newRow("utf-8") << QByteArray("árvíztűrő tükörfúrógép\nőű\n")
                               << QStringLiteral("árvíztűrő tükörfúrógép\nőű\n")
                               << int(TextFileFormat::Utf8);
        // The document holds plain line feeds, so the mark and the CR LF pairs can only come back
        // on saving if the editor remembered them. The literal is split because the e of "első" is
        // a hex digit and would be read as part of the escape before it.
        QTest::newRow("utf-8 with mark and CR LF")
            << QByteArray("\xEF\xBB\xBF"
                          "első\r\nmásodik\r\n")
            << QStringLiteral("első\nmásodik\n") << int(TextFileFormat::Utf8);
        // 0xF5 cannot occur in valid UTF-8, so these bytes have to be read as windows-1250, where
        // F5 is ő and FB is ű.
        QTest::newRow("windows-1250")
            << QByteArray("\xF5\xFB \xE1rv\xEDzt\xFBr\xF5\r\nx")
            << QStringLiteral("őű árvíztűrő\nx") << int(TextFileFormat::Win1250);
        // In UTF-8 the no-break space is the pair C2 A0. It would be saved as 0x20 if the text
        // went through toPlainText().
        QTest::newRow("no-break space and tab")
            << QByteArray("a\xC2\xA0"
                          "b\tc")
            << QStringLiteral("a\u00A0b\tc") << int(TextFileFormat::Utf8);
        QTest::newRow("empty") << QByteArray() << QString() << int(TextFileFormat::Utf8);
    }

    void roundTripKeepsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, encoding);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString source = dir + QStringLiteral("/be.txt");
        const QString target = dir + QStringLiteral("/ki.txt");
        write(source, bytes);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->LoadFile(source));
        QCOMPARE(editor->windowTitle(), source);
        QCOMPARE(editor->FileName(), source);
        QCOMPARE(editor->re->document()->toRawText().replace(QChar::ParagraphSeparator, '\n'),
                 text);
        QCOMPARE(int(editor->textFormat().encoding), encoding);
        // Saving under another name moves the window to that name, which the title check below
        // confirms.
        QVERIFY(editor->SaveToFile(target));
        QCOMPARE(read(target), bytes);
        QCOMPARE(editor->windowTitle(), target);
    }

    void editedDocumentKeepsItsEncoding_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        // The file starts as the one byte E1, which is á. Adding ű keeps windows-1250 and gives E1
        // FB. Adding 日 turns the whole file into UTF-8, so á itself changes to the two bytes C3
        // A1.
        QTest::newRow("windows-1250 text") << QStringLiteral("ű") << QByteArray("\xE1\xFB");
        // Nothing typed is lost: text the code page cannot hold goes out as UTF-8.
        QTest::newRow("beyond windows-1250") << QStringLiteral("日") << QByteArray("á日");
    }

    void editedDocumentKeepsItsEncoding()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString file = dir + QStringLiteral("/doc.txt");
        // E1 opens a three-byte sequence in UTF-8. Alone it is invalid there, so the file is taken
        // as windows-1250.
        write(file, "\xE1");
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->LoadFile(file));
        // After loading the caret is at the start, and without this move the typed text would land
        // before the á.
        editor->re->moveCursor(QTextCursor::End);
        editor->re->insertPlainText(typed);
        QVERIFY(editor->SaveToFile(file));
        QCOMPARE(read(file), saved);
    }

    void longFileLoadsInPieces_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("bom");
        QTest::newRow("utf-8") << int(TextFileFormat::Utf8) << false << false;
        QTest::newRow("utf-8, mark, CR LF") << int(TextFileFormat::Utf8) << true << true;
        QTest::newRow("windows-1250, CR LF") << int(TextFileFormat::Win1250) << true << false;
    }

    void longFileLoadsInPieces()
    {
        QFETCH(int, encoding);
        QFETCH(bool, crlf);
        QFETCH(bool, bom);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString text = longText();
        const QByteArray bytes = onDisc(text, TextFileFormat::Encoding(encoding), crlf, bom);
        // Guards the test itself: with a shorter file the first page could be nearly the whole
        // text, and the checks on a partly loaded window would mean little.
        QVERIFY(bytes.size() > 10 * TmdiEditor::FirstPageBytes);
        const QString source = dir + QStringLiteral("/hosszú.txt");
        const QString target = dir + QStringLiteral("/másolat.txt");
        write(source, bytes);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        // This command works in a plain editor, so it shows that loading disables commands and
        // that they return afterwards.
        QAction *indent = main.menuAction(QStringLiteral("m2IncIndent"));
        QVERIFY(indent->isEnabled());

        // The first page at once; read-only and saying so until the rest is in.
        QVERIFY(editor->StartLoading(source));
        QVERIFY(editor->isLoading());
        QCOMPARE(editor->windowTitle(), source);
        const QString firstPage = shown(editor);
        QVERIFY(!firstPage.isEmpty());
        QVERIFY(firstPage.size() < text.size() / 10);
        QVERIFY(text.startsWith(firstPage));
        QVERIFY(editor->re->isReadOnly());
        QVERIFY(editor->pnlLoading->isVisibleTo(editor));
        QCOMPARE(editor->lblLoading->text(),
                 QStringLiteral("Az állomány betöltése folyamatban, addig csak olvasható."));
        // Putting the first page in is not an edit. If it counted as one, closing an untouched
        // file would ask about saving.
        QVERIFY(!editor->isDocumentModified());
        // Kind 0 holds while loading and becomes 1 once the text is complete, and the indent
        // command follows it.
        QCOMPARE(editor->childKind(), 0);
        QVERIFY(!indent->isEnabled());
        // The keys must have no effect on a read-only page. The comparison with the full text
        // after the load would show any that got in.
        QTest::keyClicks(editor->re, QStringLiteral("typed"));
        // The reader puts the caret somewhere on the first page meanwhile.
        QTextCursor caret(editor->re->document());
        caret.setPosition(25);
        editor->re->setTextCursor(caret);

        QVERIFY(editor->waitForLoad());
        QVERIFY(!editor->isLoading());
        QVERIFY(shown(editor) == text);
        QVERIFY(!editor->isDocumentModified());
        // With the load on the undo stack, one undo could remove text that the file really
        // contains, and a save would then shorten the file.
        QVERIFY(!editor->re->document()->isUndoAvailable());
        QVERIFY(!editor->re->isReadOnly());
        QVERIFY(!editor->pnlLoading->isVisibleTo(editor));
        QCOMPARE(editor->childKind(), 1);
        QVERIFY(indent->isEnabled());
        QCOMPARE(editor->re->textCursor().position(), 25);
        QCOMPARE(int(editor->textFormat().encoding), encoding);
        QCOMPARE(editor->textFormat().crlf, crlf);
        QVERIFY(editor->SaveToFile(target));
        QVERIFY(read(target) == bytes);

        // Loading the same file again through LoadFile waits for the whole.
        QVERIFY(editor->LoadFile(source));
        QVERIFY(shown(editor) == text);
        QVERIFY(!editor->isDocumentModified());
    }

    void saveWaitsForTheWholeText()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QByteArray bytes = onDisc(longText(), TextFileFormat::Utf8, true, false);
        const QString source = dir + QStringLiteral("/a.txt");
        const QString target = dir + QStringLiteral("/b.txt");
        write(source, bytes);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->StartLoading(source));
        QVERIFY(editor->isLoading());
        // The save has to finish the load before it writes. Otherwise the target would receive the
        // first page and the rest of the text would be missing from it.
        QVERIFY(editor->SaveToFile(target));
        QVERIFY(!editor->isLoading());
        QVERIFY(read(target) == bytes);
        QCOMPARE(editor->windowTitle(), target);
    }

    void firstPageChangedWhileLoadingKeepsTheChange()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString text = longText();
        const QString source = dir + QStringLiteral("/a.txt");
        write(source, text.toUtf8());
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->StartLoading(source));
        // A command that works on every window, as the batch replace does.
        QTextCursor cursor(editor->re->document());
        // A cursor on the document gets past the widget's read-only state, which stops typing
        // alone. The insertion is at position 0, so the pieces still to come must follow the
        // shifted text.
        cursor.insertText(QStringLiteral("ELŐTTE "));
        QVERIFY(editor->waitForLoad());
        QVERIFY(shown(editor) == QStringLiteral("ELŐTTE ") + text);
        // The end of the load normally leaves the document unmodified, but it must not wipe out a
        // change made meanwhile.
        QVERIFY(editor->isDocumentModified());
    }

    void closingWhileLoading_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while decoding") << "decoding";
        QTest::newRow("while filling the document") << "filling";
        QTest::newRow("while a save waits") << "saving";
    }

    void closingWhileLoading()
    {
        QFETCH(QString, when);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        // Twice the default length, to leave time for the close to arrive before the load is done.
        const QByteArray bytes = onDisc(longText(40000), TextFileFormat::Utf8, false, false);
        const QString source = dir + QStringLiteral("/a.txt");
        const QString target = dir + QStringLiteral("/b.txt");
        write(source, bytes);
        QPointer<TmdiEditor> editor = NewEditorWindowIn(&main, false);
        MessageAnswers answers;
        QVERIFY(editor->StartLoading(source));
        if (when == QLatin1String("filling")) {
            // A progress value above 0 marks the step from decoding to filling. QTRY_VERIFY keeps
            // the event loop running while it waits, and the next check makes sure that the load
            // has not finished already.
            QTRY_VERIFY(editor->pbLoading->value() > 0);
            QVERIFY(editor->isLoading());
        }
        if (when == QLatin1String("saving")) {
            // The close is queued now and runs when SaveToFile() turns the event loop while
            // waiting for the text. The save then has to give up, because the text will never be
            // complete.
            QTimer::singleShot(0, editor->subWindow(), &QMdiSubWindow::close);
            QVERIFY(!editor->SaveToFile(target));
            // The editor can still be asked for its error here, since a closed window is deleted
            // later and not inside the save call.
            QVERIFY(editor->errorString().contains(QStringLiteral("nem menthető")));
        } else {
            QVERIFY(editor->subWindow()->close());
        }
        // Nothing asked, nothing written, nothing left running.
        QTRY_VERIFY(!editor);
        QCOMPARE(answers.count(), 0);
        QVERIFY(!QFile::exists(target));
        QVERIFY(read(source) == bytes);
        QVERIFY(main.activeChild() == nullptr);
    }

    void openingWaitsForEachLoad()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        // The restructure hook is expected to run after opening, so the option for it is switched
        // on.
        options.cbmdiStructure->setChecked(true);
        const QString text = longText();
        const QStringList files{dir + QStringLiteral("/a.txt"), dir + QStringLiteral("/b.txt")};
        for (const QString &file : files)
            write(file, text.toUtf8());
        // What the next window and the restructuring after opening find.
        QStringList seen;
        QList<QPointer<TmdiEditor>> editors;
        // "part" means that loading is over but the text differs from the file, which must not
        // happen any more than "loading".
        const auto describe = [&text](TmdiEditor *editor) {
            return editor->isLoading()     ? QStringLiteral("loading")
                   : shown(editor) == text ? QStringLiteral("whole")
                                           : QStringLiteral("part");
        };
        // The original factory is kept and called from the wrapper, so the windows are real ones.
        // The wrapper records the state of the earlier editors before it makes the next.
        const auto makeEditor = main.Documents->newEditor;
        main.Documents->newEditor = [&](bool rtf) {
            for (const QPointer<TmdiEditor> &editor : std::as_const(editors))
                seen << QStringLiteral("new window, earlier ") + describe(editor);
            MdiChild *child = makeEditor(rtf);
            editors << qobject_cast<TmdiEditor *>(child);
            return child;
        };
        main.Documents->restructure = [&](MdiChild *child) {
            seen << QStringLiteral("restructure ") + describe(qobject_cast<TmdiEditor *>(child));
        };
        MessageAnswers answers;
        answers.press(QStringLiteral("Yes")); // a new window for the second file
        main.PendingFiles = files;
        main.OpenPendingFiles();
        // The first file adds no "new window" entry because there is no earlier editor to
        // describe. Any overlap would show: had the second window been made during the first load,
        // the entry would say "loading".
        QCOMPARE(seen, QStringList({"restructure whole", "new window, earlier whole",
                                    "restructure whole"}));
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(editors.size(), 2);
        for (qsizetype i = 0; i < editors.size(); ++i) {
            QCOMPARE(editors[i]->windowTitle(), files[i]);
            QVERIFY(editors[i]->hasFileName());
            QVERIFY(!editors[i]->isDocumentModified());
        }
    }

    void closingWhileOpening_data()
    {
        QTest::addColumn<bool>("program");
        // The next file opens in a window of its own.
        QTest::newRow("the window") << false;
        // Nothing more opens, and no error box shows while the program ends.
        QTest::newRow("the program") << true;
    }

    void closingWhileOpening()
    {
        QFETCH(bool, program);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString text = longText();
        const QStringList files{dir + QStringLiteral("/a.txt"), dir + QStringLiteral("/b.txt")};
        for (const QString &file : files)
            write(file, text.toUtf8());
        // The user closes while the first file loads.
        QPointer<TmdiEditor> first;
        bool asked = false;
        bool closed = false;
        // With interval 0 it fires on each turn of the event loop, including the turns taken
        // inside OpenPendingFiles() while that waits for a load.
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *editor = qobject_cast<TmdiEditor *>(main.activeChild());
            if (editor && editor->isLoading() && !asked) {
                // Set before closing, because closing may run the event loop and bring the timer
                // back in here.
                asked = true;
                first = editor;
                closed = program ? main.close() : editor->subWindow()->close();
            }
        });
        closer.start();
        MessageAnswers answers;
        main.PendingFiles = files;
        main.OpenPendingFiles();
        closer.stop();
        QVERIFY(closed);
        // No question about a new window for the second file either: once the first window is gone
        // there is nothing it would have to share or replace.
        QCOMPARE(answers.count(), 0);
        const QList<MdiChild *> left = main.childWindows();
        // One window is left in both rows, but not the same one: after a program close it is the
        // first, with the second file never opened, and after a window close it is the second.
        QCOMPARE(left.size(), 1);
        if (program) {
            QVERIFY(left.first() == first);
            QCOMPARE(first->windowTitle(), files[0]);
            return;
        }
        QTRY_VERIFY(!first);
        auto *second = qobject_cast<TmdiEditor *>(left.first());
        QVERIFY(second);
        QCOMPARE(second->windowTitle(), files[1]);
        QVERIFY(!second->isLoading());
        QVERIFY(shown(second) == text);
    }

    // A new document has no format taken over from a file. It is written as UTF-8 with plain line
    // feeds and without a byte order mark.
    void newDocumentSavesUtf8()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->FileName().isEmpty());
        editor->re->insertPlainText(QStringLiteral("őű\nx"));
        QVERIFY(editor->isDocumentModified());
        const QString file = dir + QStringLiteral("/uj.txt");
        QVERIFY(editor->SaveToFile(file));
        QCOMPARE(read(file), QByteArray("őű\nx"));
        QVERIFY(!editor->isDocumentModified());
    }

    void failedSaveKeepsNameAndFile()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString file = dir + QStringLiteral("/a.txt");
        write(file, "régi");
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->LoadFile(file));
        // Files opened through the frame end up with this flag set. LoadFile() is called directly
        // here, so the test sets it.
        editor->setHasFileName(true);
        editor->re->insertPlainText(QStringLiteral("új "));
        // The folder "nincs" is not created, so the write must fail. Title, file name and modified
        // flag stay as they were, and the changed text can still be saved elsewhere.
        const QString missing = dir + QStringLiteral("/nincs/b.txt");
        QVERIFY(!editor->SaveToFile(missing));
        QVERIFY(editor->errorString().contains(missing));
        QCOMPARE(editor->windowTitle(), file);
        QCOMPARE(editor->FileName(), file);
        QVERIFY(editor->isDocumentModified());
        QCOMPARE(read(file), QByteArray("régi"));
        QVERIFY(!QFile::exists(missing));

        // Save as through the menu: the error box, and the window as before.
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        // The replaced save dialog returns this path, so the menu command runs into the same
        // failure, now with an error box that the queued OK closes.
        saveAnswer = missing;
        main.Documents->doSaveAs();
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(missing));
        QCOMPARE(editor->windowTitle(), file);
        QVERIFY(editor->isDocumentModified());
        QCOMPARE(read(file), QByteArray("régi"));
    }

    void richDocumentsSaveAsRtf()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, true);
        QTextCursor cursor = editor->re->textCursor();
        cursor.insertText(QStringLiteral("sima "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("kövér"), bold);
        const QString file = dir + QStringLiteral("/doc.rtf");
        QVERIFY(editor->SaveToFile(file));
        QVERIFY(read(file).startsWith("{\\rtf1"));

        // A second editor reads the file back, so the bold text found below comes from the file
        // and not from the document that was saved.
        TmdiEditor *again = NewEditorWindowIn(&main, true);
        QVERIFY(again->LoadFile(file));
        QCOMPARE(again->re->toPlainText(), QStringLiteral("sima kövér"));
        QVERIFY(anyFragment(again->re->document(), [](const QTextCharFormat &f) {
            return f.fontWeight() == QFont::Bold;
        }));

        // The same file in a plain editor shows its source.
        TmdiEditor *plain = NewEditorWindowIn(&main, false);
        QVERIFY(plain->LoadFile(file));
        QVERIFY(plain->re->toPlainText().startsWith(QStringLiteral("{\\rtf1")));
    }

    void textFileInRichEditorShowsAsText()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString file = dir + QStringLiteral("/doc.txt");
        // The leading brace alone must not pass for RTF. The last two bytes also show that text in
        // a rich editor gets the same windows-1250 decoding as in a plain one.
        write(file, "{nem rtf} \xF5\xFB");
        TmdiEditor *editor = NewEditorWindowIn(&main, true);
        QVERIFY(editor->LoadFile(file));
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("{nem rtf} őű"));
    }

    void missingFileLeavesTextAlone()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        // There is text to lose here: a load that cleared the document before opening the file
        // would leave it empty.
        editor->re->setPlainText(QStringLiteral("marad"));
        QString error;
        QVERIFY(!editor->loadDocument(dir + QStringLiteral("/nincs.txt"), &error));
        QVERIFY(error.contains(QStringLiteral("nincs.txt")));
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("marad"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Névtelen"));
    }

    void appendLineStaysLiteral_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::newRow("plain") << false;
        QTest::newRow("rich") << true;
    }

    // QTextEdit's own append() may take such lines for HTML. The tags and the five characters of
    // "&amp;" have to come out as typed, in both modes.
    void appendLineStaysLiteral()
    {
        QFETCH(bool, rich);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, rich);
        editor->appendLine(QStringLiteral("<b>x</b>"));
        editor->appendLine(QStringLiteral("<i>y</i> &amp;"));
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("<b>x</b>\n<i>y</i> &amp;"));
        // Two lines give two blocks, so the first one fills the empty block of a new document and
        // does not start another below it.
        QCOMPARE(editor->re->document()->blockCount(), 2);
        QVERIFY(!anyFragment(editor->re->document(), [](const QTextCharFormat &f) {
            return f.fontWeight() > QFont::Normal || f.fontItalic();
        }));
    }

    void memoWriteBack_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("withoutSave");
        QTest::addColumn<QString>("memo");
        QTest::newRow("unchanged") << false << false << QStringLiteral("eredeti");
        QTest::newRow("edited") << true << false << QStringLiteral("eredeti\núj sor");
        // Closing without saving skips questions and files, but the memo still gets the edited
        // text.
        QTest::newRow("edited, close all without saving")
            << true << true << QStringLiteral("eredeti\núj sor");
    }

    void memoWriteBack()
    {
        QFETCH(bool, edit);
        QFETCH(bool, withoutSave);
        QFETCH(QString, memo);
        // Declared before the frame, so it outlives the editor that writes to it and enables it
        // again.
        MemoSource source;
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        QPointer<TmdiEditor> editor = NewEditorWindowIn(&main, false);
        editor->appendLine(source.dbm->toPlainText());
        // The text copied from the memo is the starting point and no edit, so the flag is cleared
        // before the source is attached.
        editor->setDocumentModified(false);
        editor->setSourceForm(&source);
        // The source window is locked while its memo is edited elsewhere, so the two texts cannot
        // drift apart. It has to be usable again after the close.
        QVERIFY(!source.isEnabled());
        QVERIFY(editor->hasSourceForm());
        if (edit)
            editor->appendLine(QStringLiteral("új sor"));
        MessageAnswers answers;
        if (withoutSave)
            main.menuAction(QStringLiteral("m4CloseAllWithoutSave"))->trigger();
        else
            QVERIFY(editor->subWindow()->close());
        QVERIFY(!isOpen(editor));
        QCOMPARE(answers.count(), 0);
        QCOMPARE(source.dbm->toPlainText(), memo);
        QVERIFY(source.isEnabled());
    }

    void memoEditorWritesBackAtProgramExit()
    {
        MemoSource source;
        {
            TQuibMain main;
            TOptions options(&main);
            hook(main);
            TmdiEditor *editor = NewEditorWindowIn(&main, false);
            editor->setSourceForm(&source);
            editor->re->insertPlainText(QStringLiteral("átírt "));
            MessageAnswers answers;
            // The step is called directly, without closing the frame. The memo takes the place of
            // a file, so neither a question nor a save dialog may come up.
            QVERIFY(editor->saveForFrameClose());
            QCOMPARE(answers.count(), 0);
            QVERIFY(saveDialogs.isEmpty());
            // The editor began empty, so "eredeti" is gone: the memo's text is replaced as a whole
            // and not added to.
            QCOMPARE(source.dbm->toPlainText(), QStringLiteral("átírt "));
        }
        // However the editor went, its source is usable again.
        QVERIFY(source.isEnabled());
    }

    void altZAndAltQScrollOneLine()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        main.resize(900, 700);
        main.show();
        // Scroll range and line heights are only settled once the window is really on screen, and
        // the values below are measured from them.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("sor %1").arg(i);
        editor->re->setPlainText(lines.join('\n'));
        editor->re->setFocus();
        QTextCursor caret = editor->re->textCursor();
        // The caret is placed two characters into a line near the top, away from the start, so a
        // shortcut that reset it or moved it with the view would be noticed.
        caret.setPosition(editor->re->document()->findBlockByNumber(5).position() + 2);
        editor->re->setTextCursor(caret);
        QApplication::processEvents();

        const QTextDocument *doc = editor->re->document();
        // One line's height is the distance between the tops of the first two blocks. It is
        // measured, not fixed, because it depends on the font.
        const qreal step =
            doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(1)).top() -
            doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top();
        // With a step near zero the scroll checks would pass without any scrolling.
        QVERIFY(step > 5);
        QScrollBar *bar = editor->re->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        const int position = editor->re->textCursor().position();

        QTest::keyClick(editor->re, Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(bar->value(), qRound(step));
        QTest::keyClick(editor->re, Qt::Key_Z, Qt::AltModifier);
        // Rounding comes after the multiplication, so the error does not add up: with a step of
        // 17.6, two lines make 35 and not 2 * 18 = 36.
        QCOMPARE(bar->value(), qRound(2 * step));
        QTest::keyClick(editor->re, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(bar->value(), qRound(step));
        QCOMPARE(editor->re->textCursor().position(), position);
        // The letters must not reach the text: the shortcut scrolls and types nothing.
        QCOMPARE(editor->re->toPlainText(), lines.join('\n'));

        // Another modifier beside Alt: nothing special.
        QTest::keyClick(editor->re, Qt::Key_Z, Qt::AltModifier | Qt::ControlModifier);
        QCOMPARE(bar->value(), qRound(step));
    }

    void ctrlF3PressesFindNextWhileTheFindDialogShows()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        main.show();
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        // The editor is not told about this dialog. It is a child of the frame, and it and its
        // button carry the object names set here.
        QDialog search(&main);
        search.setObjectName(QStringLiteral("EditorSearch"));
        auto *next = new QPushButton(QStringLiteral("Következő"), &search);
        next->setObjectName(QStringLiteral("kovetkezo"));
        int pressed = 0;
        connect(next, &QPushButton::clicked, this, [&pressed] { ++pressed; });
        editor->re->setFocus();
        QTest::keyClick(editor->re, Qt::Key_F3, Qt::ControlModifier);
        // The dialog exists but is hidden, so the shortcut must leave its button alone.
        QCOMPARE(pressed, 0);
        search.show();
        QTest::keyClick(editor->re, Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(pressed, 1);
    }

    void closingModifiedUntitled_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("chosen"); // file name from the save dialog, "" cancels
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("written");
        // An empty name cancels the dialog, and a cancelled or failed save must keep the window
        // open with its text. Only a finished save or a No lets it close.
        QTest::newRow("yes, dialog cancelled") << "Yes"
                                               << "" << true << false;
        QTest::newRow("yes, saved") << "Yes"
                                    << "mentett.txt" << false << true;
        QTest::newRow("yes, write fails") << "Yes"
                                          << "nincs/mentett.txt" << true << false;
        QTest::newRow("no") << "No"
                            << "" << false << false;
    }

    void closingModifiedUntitled()
    {
        QFETCH(QString, answer);
        QFETCH(QString, chosen);
        QFETCH(bool, staysOpen);
        QFETCH(bool, written);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        QPointer<TmdiEditor> editor = NewEditorWindowIn(&main, false);
        editor->re->insertPlainText(QStringLiteral("fontos szöveg"));
        saveAnswer = chosen.isEmpty() ? QString() : dir + QLatin1Char('/') + chosen;
        MessageAnswers answers;
        answers.press(answer);
        // This row needs a second reply: the folder is missing, so a write error follows the
        // question.
        if (chosen.startsWith(QLatin1String("nincs")))
            answers.press(QStringLiteral("OK")); // the write error
        editor->subWindow()->close();
        QVERIFY(answers.count() >= 1);
        // The expected text is built from message 499 in the table with the same line break
        // conversion, so rewording the message does not break the test.
        QCOMPARE(answers.shown().first().text,
                 MessageLineBreaks(MessageTable::instance().format(499, {QStringLiteral("\r\r")})));
        // The question has two buttons and no third to cancel with. Staying open is possible by
        // cancelling the save dialog after Yes.
        QCOMPARE(answers.shown().first().buttons.size(), 2);
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(isOpen(editor), staysOpen);
        if (staysOpen)
            QCOMPARE(editor->re->toPlainText(), QStringLiteral("fontos szöveg"));
        // The dialog comes up after Yes and not after No, and it proposes the window title, as
        // there is no file name yet.
        QCOMPARE(saveDialogs.size(), answer == QLatin1String("Yes") ? 1 : 0);
        if (!saveDialogs.isEmpty())
            QCOMPARE(saveDialogs.first(), QStringLiteral("Névtelen"));
        if (written)
            QCOMPARE(read(saveAnswer), QByteArray("fontos szöveg"));
        else if (!saveAnswer.isEmpty())
            QVERIFY(!QFile::exists(saveAnswer));
    }

    void closeQuestionSavesThatEditor()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        const QString fileA = dir + QStringLiteral("/a.txt");
        const QString fileB = dir + QStringLiteral("/b.txt");
        write(fileA, "a");
        write(fileB, "b");
        TmdiEditor *a = NewEditorWindowIn(&main, false);
        QVERIFY(a->LoadFile(fileA));
        a->setHasFileName(true);
        a->re->insertPlainText(QStringLiteral("a2"));
        TmdiEditor *b = NewEditorWindowIn(&main, false);
        QVERIFY(b->LoadFile(fileB));
        b->setHasFileName(true);
        b->re->insertPlainText(QStringLiteral("b2"));
        // Editor b is active while a is being closed. A save that went to the active window would
        // write b's text and leave a's changes unsaved.
        QCOMPARE(main.activeChild(), b);
        MessageAnswers answers;
        answers.press(QStringLiteral("Yes"));
        QVERIFY(a->subWindow()->close());
        // The save dialog would return nothing here, so the written file shows that a window with
        // a file name is saved without it. "a2" went in at the start, hence "a2a".
        QCOMPARE(read(fileA), QByteArray("a2a"));
        QCOMPARE(read(fileB), QByteArray("b"));
    }

    void closeAllWithoutSavingAsksNothing()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        QPointer<TmdiEditor> editor = NewEditorWindowIn(&main, false);
        editor->re->insertPlainText(QStringLiteral("eldobható"));
        MessageAnswers answers;
        // The counterpart of closing a single modified window: the same unsaved text is dropped
        // here without a question.
        main.menuAction(QStringLiteral("m4CloseAllWithoutSave"))->trigger();
        QCOMPARE(answers.count(), 0);
        QVERIFY(!isOpen(editor));
    }

    void frameCloseSavesModifiedEditors_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("closes");
        QTest::newRow("unmodified") << false << "" << true;
        QTest::newRow("modified, dialog cancelled") << true << "" << false;
        QTest::newRow("modified, saved") << true << "kilepes.txt" << true;
    }

    void frameCloseSavesModifiedEditors()
    {
        QFETCH(bool, modified);
        QFETCH(QString, chosen);
        QFETCH(bool, closes);
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        main.show();
        QPointer<TmdiEditor> editor = NewEditorWindowIn(&main, false);
        if (modified)
            editor->re->insertPlainText(QStringLiteral("munka"));
        saveAnswer = chosen.isEmpty() ? QString() : dir + QLatin1Char('/') + chosen;
        MessageAnswers answers;
        // With this set, closing the frame skips the yes or no question and goes straight to the
        // save dialog for a modified editor. Cancelling that dialog keeps the frame open.
        main.ShuttingDown = true;
        QCOMPARE(main.close(), closes);
        QCOMPARE(answers.count(), 0);
        QCOMPARE(saveDialogs.size(), modified ? 1 : 0);
        // A closed frame does not delete its editors, so the pointer holds in each row, whether
        // the close went through or not.
        QVERIFY(editor);
        if (!closes)
            QCOMPARE(editor->re->toPlainText(), QStringLiteral("munka"));
        if (!saveAnswer.isEmpty())
            QCOMPARE(read(saveAnswer), QByteArray("munka"));
    }

    void printsWithCaptionAsTitle()
    {
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("Nyomtatott sor"));
        const QString pdf = dir + QStringLiteral("/ki.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        editor->printDocument(&printer);
        // The document name is left unset above, so the title can only have come from the editor's
        // caption.
        QCOMPARE(printer.docName(), QStringLiteral("Névtelen"));
        QVERIFY(read(pdf).startsWith("%PDF"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Reading the text back needs an external tool. Where it is not installed, the check ends
        // with the title and the PDF header.
        if (pdftotext.isEmpty())
            return;
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished());
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                    .contains(QStringLiteral("Nyomtatott sor")));
    }
};

QUIB_TEST_MAIN(TestMdiEditor)
#include "tst_mdieditor.moc"
