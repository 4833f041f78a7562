/*
 * Drives the HTML commands of the editor the way a user does: a test builds a main window, opens
 * an editor with known text, triggers a menu action by name and checks what the editor, the
 * dialogs and the status bar show. The action runs to its end before the next statement, so
 * results are compared at once; whatever must happen during a run, such as an answer or a
 * deletion, is queued on a timer beforehand. The tag list and the tool windows are shared by the
 * whole process, so the frame sets the list again and the sandbox is reset before each test.
 */
#include "editor/adminhtmltags.h"
#include "editor/dechexconvert.h"
#include "editor/editorcommands.h"
#include "editor/editorformat.h"
#include "editor/editorhtmlstructure.h"
#include "editor/editorreplace.h"
#include "editor/editorsearch.h"
#include "editor/htmlcommands.h"
#include "editor/mdieditor.h"
#include "editor/searchcommands.h"
#include "frame/documentdispatcher.h"
#include "frame/htmltaglist.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "quibtest.h"
#include "shared/radiogroup.h"
#include "shared/statuspanels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// Four tags are enough to nest a table three levels deep. The list is sorted before use because
// tagEditor checks positions in it: THEAD must land at index 1 and CAPTION at index 0.
QList<HTMLTagRecord> tableTags()
{
    QList<HTMLTagRecord> tags{{QStringLiteral("Táblázat"), QStringLiteral("TABLE"), true},
                              {QStringLiteral("Sor"), QStringLiteral("TR"), true},
                              {QStringLiteral("Cella"), QStringLiteral("TD"), true},
                              {QStringLiteral("Fejléc cella"), QStringLiteral("TH"), true}};
    SortHTMLTags(tags);
    return tags;
}

// Restructured, this becomes seven lines and an empty last block: block 0 is <table>, 1 <tr>, 2
// <td>, 3 the word, 4 to 6 the closing tags. The blank after <table> is there to show that it
// leaves no line of its own.
const QString Page = QStringLiteral("<table> <tr><td>word</td></tr></table>");

QStringList items(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

} // namespace

class TestHtmlCommands : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // Members are destroyed in reverse order, so main outlives options, which holds on to its
        // address during construction at least; keep main first.
        TQuibMain main;
        TOptions options{&main};
        HtmlCommands *commands = nullptr;
        Frame()
        {
            RegisterEditorCommands(&main);
            RegisterHtmlCommands(&main);
            // Fetched only after registration. The frame does not own the object and never deletes
            // it.
            commands = HtmlCommands::instance();
            // Set last, because building the main window and the options loads a tag list too, and
            // the tests count on exactly these four tags.
            SetCurrentHTMLTags(tableTags());
        }
        // setPlainText clears the undo history, so the first undo step recorded afterwards belongs
        // to the command under test.
        TmdiEditor *editor(const QString &text)
        {
            TmdiEditor *e = NewEditorWindowIn(&main, false);
            e->re->setPlainText(text);
            return e;
        }
        // trigger() returns when the command has finished. Events are delivered meanwhile only if
        // the command processes them itself or opens a dialog.
        void run(const char *command) { main.menuAction(QString::fromLatin1(command))->trigger(); }
    };

private Q_SLOTS:
    void init()
    {
        // The data folder as a first start seeds it: the settings find the tag list.
        QuibTest::resetSandbox();
    }

    void seededTagListLoads()
    {
        // Emptied first, so that a list found later can only come from the start below and not
        // from an earlier test.
        HTMLTags.reset();
        // Stands before the main window so that messages raised while it and the options are built
        // are counted as well.
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(answers.count(), 0); // no message 80
        QVERIFY(HTMLTags.exists());
        const QList<HTMLTagRecord> tags = CurrentHTMLTags();
        // Tells the seeded list from the four tags of the frame.
        QVERIFY(tags.size() > 80);
        // The lookup ignores case: the lower-case tag finds the upper-case entry.
        QCOMPARE(tags[HtmlFormat::matchTag(QStringLiteral("<thead>"), tags, false)].Tag,
                 QStringLiteral("THEAD"));
    }

    void restructureIsOneUndoStep()
    {
        Frame f;
        // With this box checked the command skips its options dialog, which would otherwise wait
        // for an answer that no one gives.
        f.commands->EditorFormat->nomore->setChecked(true);
        TmdiEditor *editor = f.editor(Page);
        f.run("m2Restrukture");
        QCOMPARE(editor->re->toPlainText(),
                 QStringLiteral("<table>\n<tr>\n<td>\nword\n</td>\n</tr>\n</table>\n"));
        // Three tags are open around the word, at 10 each: 3 * 10 = 30.
        QCOMPARE(editor->re->document()->findBlockByNumber(3).blockFormat().textIndent(), 30.0);
        // isHidden() reports only an explicit hide, so the check works although the main window
        // was never shown; an editor hidden during the run must be shown again.
        QVERIFY(!editor->re->isHidden());
        QCOMPARE(editor->re->textCursor().position(), 0);
        // One undo has to take back the text, the indentation and the modified mark together.
        // Replacing the text and indenting it in separate steps would fail here.
        editor->re->undo();
        QCOMPARE(editor->re->toPlainText(), Page);
        QCOMPARE(editor->re->document()->firstBlock().blockFormat().textIndent(), 0.0);
        QVERIFY(!editor->isDocumentModified());

        // Indenting again after an edit is a step of its own.
        f.run("m2Restrukture");
        // The new line pushes <tr> from block 1 to block 2. Its old indentation of 10 moves with
        // it, but it now stands inside both <table> and the new <td>, so indenting must give it
        // 20.
        QTextCursor line(editor->re->document()->findBlockByNumber(1));
        line.insertText(QStringLiteral("<td>\n"));
        editor->re->setTextCursor(QTextCursor(editor->re->document()->findBlockByNumber(2)));
        f.run("m2Behuzas");
        QCOMPARE(editor->re->document()->findBlockByNumber(2).blockFormat().textIndent(), 20.0);
        // Unlike restructuring, which puts the caret at the start, indenting leaves it on its
        // line.
        QCOMPARE(editor->re->textCursor().blockNumber(), 2);
        QVERIFY(editor->isDocumentModified());
        editor->re->undo(); // the indentation
        QCOMPARE(editor->re->document()->findBlockByNumber(2).blockFormat().textIndent(), 10.0);
        editor->re->undo(); // the edit
        editor->re->undo(); // the restructuring
        QCOMPARE(editor->re->toPlainText(), Page);
    }

    void textChangedMidRunIsKept()
    {
        // A change that reaches the text while the run breathes wins; the
        // run's result, made of the older text, is not swapped in.
        Frame f;
        // The page must be big enough for the run to process events before it ends; on a small one
        // the timer would fire too late to interfere.
        f.commands->EditorFormat->nomore->setChecked(true);
        QString big;
        for (int i = 0; i < 15000; ++i)
            big += QStringLiteral("<table><tr><td>%1</td></tr></table>").arg(i);
        TmdiEditor *editor = f.editor(big);
        // A zero timer cannot fire before the command lets events through, so the insertion surely
        // falls inside the run. A cursor made from the document starts at 0, which puts the new
        // word in front.
        QTimer::singleShot(0, editor, [editor] {
            QTextCursor(editor->re->document()).insertText(QStringLiteral("kept"));
        });
        f.run("m2Restrukture");
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("kept") + big);
        // The busy flag has to be cleared on the path that throws the result away too, not just
        // after a successful swap.
        QVERIFY(!f.commands->EditorBusy);
    }

    void largePageInAShownEditorFinishes()
    {
        // Thousands of lines in a visible editor: text kept, one undo step.
        Frame f;
        f.commands->EditorFormat->nomore->setChecked(true);
        QString page;
        QString words;
        // Each table gives seven lines, so 1500 of them make 10500 blocks and the last empty one,
        // above the 10000 checked below.
        for (int i = 0; i < 1500; ++i) {
            page += QStringLiteral("<table a=1 b=\"2\"><tr><td>cell %1</td></tr></table>").arg(i);
            words += QStringLiteral("cell %1").arg(i);
        }
        TmdiEditor *editor = f.editor(page);
        // Shown before the command runs, so that the result is put into an editor that is really
        // laid out and painted.
        f.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.main));
        f.run("m2Restrukture");
        QString text = editor->re->toPlainText();
        // With tags and line ends removed, only the cell texts may remain, in their order. This
        // finds lost or doubled text without spelling out thousands of expected lines.
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        text.remove(QLatin1Char('\n'));
        QCOMPARE(text, words);
        QVERIFY(editor->re->document()->blockCount() > 10000);
        editor->re->undo();
        QCOMPARE(editor->re->toPlainText(), page);
    }

    void editorClosedMidRun_data()
    {
        // The number of the timer shot at which the editor is deleted; the higher it is, the later
        // the stage of the run that loses its editor.
        QTest::addColumn<int>("tick");
        // The run breathes every few dozen milliseconds, while the text is
        // worked out and while the result is built.
        for (int tick : {1, 2, 4, 8})
            QTest::addRow("breath %d", tick) << tick;
    }
    void editorClosedMidRun()
    {
        QFETCH(int, tick);
        Frame f;
        f.commands->EditorFormat->nomore->setChecked(true);
        QString big;
        for (int i = 0; i < 15000; ++i)
            big += QStringLiteral("<table a=1 b=\"2\"><tr><td>%1</td></tr></table>").arg(i);
        // The pointer turns null when the editor dies with its subwindow, which lets the timer and
        // the check below ask for it without touching freed memory.
        QPointer<TmdiEditor> editor = f.editor(big);
        int ticks = 0;
        QTimer timer;
        // Each pass through the event loop can fire the timer, but the counter equals the tick
        // just once, so the window is deleted a single time.
        connect(&timer, &QTimer::timeout, &f.main, [&] {
            if (++ticks == tick && editor)
                delete editor->subWindow();
        });
        timer.start(0);
        f.run("m2Restrukture");
        // A null pointer also proves that the run let events through at least as often as the tick
        // says; otherwise the editor would still be there.
        QVERIFY(!editor);
        // A flag left set by the aborted run would show up here, and the run on the next editor
        // checks that the command can start again.
        QVERIFY(!f.commands->EditorBusy);
        // The commands still work on the next editor.
        timer.stop();
        TmdiEditor *next = f.editor(Page);
        f.run("m2Restrukture");
        QVERIFY(next->re->toPlainText().startsWith(QStringLiteral("<table>\n")));
    }

    void optionsDialog()
    {
        Frame f;
        TmdiEditor *editor = f.editor(Page);
        editor->setWindowTitle(QStringLiteral("oldal.html"));
        TEditorFormat *dialog = f.commands->EditorFormat;
        // Queued before the command, because the call below does not return while the dialog is
        // open; the shot is delivered by the dialog's own event loop. The same pattern serves for
        // accept.
        QTimer::singleShot(0, dialog, &QDialog::reject);
        f.run("m2Restrukture");
        QCOMPARE(editor->re->toPlainText(), Page); // Cancel cancels
        // The dialog names the document by its window title, and keeps the name after it was
        // cancelled.
        QCOMPARE(dialog->fn->text(), QStringLiteral("oldal.html"));

        // Accepted without line breaking, the one-line page keeps its text: indentation and
        // colours are formats and add no characters.
        dialog->CheckBox5->setChecked(false); // no line breaking
        QTimer::singleShot(0, dialog, &QDialog::accept);
        f.run("m2Restrukture");
        QCOMPARE(editor->re->toPlainText(), Page);

        // A caller that clears the flag skips the dialog once.
        dialog->CheckBox5->setChecked(true);
        // No answer is queued for this run, so a dialog that opened in spite of the flag would
        // block the test instead of passing unnoticed.
        f.commands->AskRestructureOptions = false;
        f.run("m2Restrukture");
        QVERIFY(editor->re->toPlainText().startsWith(QStringLiteral("<table>\n")));
        // The run sets the flag back, so skipping holds for one command and the next one asks
        // again.
        QVERIFY(f.commands->AskRestructureOptions);
    }

    void indentOnlyAndOff()
    {
        Frame f;
        TmdiEditor *editor = f.editor(QStringLiteral("<table>\n<tr>\nx\n</tr>\n</table>\n"));
        QTextCursor c = editor->re->textCursor();
        // "<table>\n" takes positions 0 to 7, so 9 lies just behind the "<" of <tr>. It is checked
        // again at the end to show that indenting does not move the caret.
        c.setPosition(9);
        editor->re->setTextCursor(c);
        // The box governs the separate indent command too: while it is off, the command leaves
        // every block at 0.
        f.commands->EditorFormat->CheckBox4->setChecked(false);
        f.run("m2Behuzas");
        QCOMPARE(editor->re->document()->findBlockByNumber(2).blockFormat().textIndent(), 0.0);
        f.commands->EditorFormat->CheckBox4->setChecked(true);
        f.run("m2Behuzas");
        QCOMPARE(editor->re->document()->findBlockByNumber(2).blockFormat().textIndent(), 20.0);
        QCOMPARE(editor->re->textCursor().position(), 9);

        // A restructuring that only indents keeps the colours of an earlier one.
        TEditorFormat *dialog = f.commands->EditorFormat;
        // The text already has one item per line, so this run changes no characters; it is here to
        // give the page the colours that the next run must keep.
        dialog->nomore->setChecked(true);
        f.run("m2Restrukture");
        // Everything but CheckBox4 goes off, which leaves a restructuring that does nothing except
        // indent.
        for (QCheckBox *box : {dialog->CheckBox1, dialog->CheckBox2, dialog->CheckBox3,
                               dialog->CheckBox5, dialog->CheckBox6})
            box->setChecked(false);
        // Put before the "x", the new tag moves it to block 3 and adds a level: 20 becomes 30.
        QTextCursor(editor->re->document()->findBlockByNumber(2))
            .insertText(QStringLiteral("<td>\n"));
        f.run("m2Restrukture");
        QCOMPARE(editor->re->document()->findBlockByNumber(3).blockFormat().textIndent(), 30.0);
        QTextCursor tag(editor->re->document());
        // charFormat() describes the character before the cursor, so position 2 reads the "t" of
        // <table>. For the same reason the cursor below steps over the "x" before its colour is
        // read.
        tag.setPosition(2);
        QCOMPARE(tag.charFormat().foreground().color(), QColor(0, 0, 128));
        QTextCursor word(editor->re->document()->findBlockByNumber(3));
        word.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(word.block().text(), QStringLiteral("x"));
        QCOMPARE(word.charFormat().foreground().color(), QColor(0, 0, 0));
    }

    void restructureAfterOpenOnlyForHtml()
    {
        Frame f;
        f.commands->EditorFormat->nomore->setChecked(true);
        const QString dir = QuibTest::sandbox();
        // The upper-case ending shows that the file type is recognised whatever the case of its
        // letters.
        for (const char *name : {"a.sql", "b.txt", "c.HTML"}) {
            const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Page.toUtf8());
            // Closed before loading, so that the bytes are on disk when the editor reads them.
            file.close();
            TmdiEditor *editor = NewEditorWindowIn(&f.main, false);
            QVERIFY(editor->LoadFile(path));
            f.main.Documents->restructure(editor);
            const bool html = QByteArray(name).endsWith("HTML");
            // One check covers both outcomes: the text must change for the HTML file and stay
            // untouched for the other two.
            QCOMPARE(editor->re->toPlainText() != Page, html);
        }
    }

    // "Ne kérdezze meg többet" spares the questions of one batch of opened
    // files only: the next batch asks again.
    void doNotAskAgainLastsOneBatch()
    {
        Frame f;
        // With this option on, opening a file leads to the restructuring questions that are
        // counted here.
        f.options.cbmdiStructure->setChecked(true);
        const QString dir = QuibTest::sandbox();
        QStringList pages;
        for (const char *name : {"a.html", "b.html", "c.html"}) {
            pages << dir + QLatin1Char('/') + QString::fromLatin1(name);
            QuibTest::writeFile(pages.last(), Page.toUtf8());
        }
        int asked = 0;
        // Polls every 5 ms instead of a single shot, because the dialog opens at a moment the test
        // cannot know and may open again for a later file. It also fires inside the dialog's own
        // event loop, and counts a question only when the dialog is visible.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            if (!f.commands->EditorFormat->isVisible())
                return;
            ++asked;
            f.commands->EditorFormat->nomore->setChecked(true);
            f.commands->EditorFormat->accept();
        });
        answer.start(5);
        MessageAnswers answers;
        // Answers are prepared ahead of the message they belong to. One "All" covers both files of
        // the first batch.
        answers.press(QStringLiteral("All"));
        f.main.PendingFiles = pages.mid(0, 2);
        f.main.OpenPendingFiles();
        QTRY_COMPARE(f.main.childWindows().size(), 2);
        // The first file raised the dialog and the answer checked "nomore"; the second went
        // through without it. At the end of the batch the box must be clear again.
        QCOMPARE(asked, 1);
        QVERIFY(!f.commands->EditorFormat->nomore->isChecked());

        answers.press(QStringLiteral("Yes"));
        f.main.PendingFiles = pages.mid(2);
        f.main.OpenPendingFiles();
        QTRY_COMPARE(f.main.childWindows().size(), 3);
        // Two questions for three files: one for the first batch, one for the second.
        QCOMPARE(asked, 2);
        QVERIFY(answers.unexpected().isEmpty());
    }

    void structureWindowAndStatus()
    {
        Frame f;
        f.commands->EditorFormat->nomore->setChecked(true);
        TmdiEditor *editor = f.editor(Page);
        f.run("m2Restrukture");
        f.run("m2HTMLStrukt");
        TEditorHTMLStructure *window = f.commands->EditorHTMLStructure;
        QVERIFY(window->isVisible());
        // The structure lists are filled when the caret moves, so the caret is set after the
        // window was opened.
        QTextCursor c(editor->re->document()->findBlockByNumber(3));
        editor->re->setTextCursor(c);
        // Items carry line numbers counted from 1, one more than the block number. Both lists run
        // from the outermost tag inwards, so equal rows pair an opening tag with its closing one.
        QCOMPARE(items(window->nt), (QStringList{"<table> [1]", "<tr> [2]", "<td> [3]"}));
        QCOMPARE(items(window->nt2), (QStringList{"</table> [7]", "</tr> [6]", "</td> [5]"}));
        QVERIFY(f.main.Status->panelText(0).contains(QStringLiteral("4. sor")));

        // Block 4 is </td>: the description of TD is put into the sentence for closing tags.
        editor->re->setTextCursor(QTextCursor(editor->re->document()->findBlockByNumber(4)));
        QCOMPARE(f.main.statusText(), QStringLiteral("Cella bezárása."));

        // Another document never indented shows no stale structure.
        TmdiEditor *other = f.editor(Page);
        // Moving the caret in the other editor refreshes the lists; since this page has no
        // indentation, both must become empty.
        other->re->setTextCursor(QTextCursor(other->re->document()));
        QVERIFY(items(window->nt).isEmpty());
        QVERIFY(items(window->nt2).isEmpty());

        f.main.mdi()->setActiveSubWindow(editor->subWindow());
        editor->re->setTextCursor(QTextCursor(editor->re->document()->findBlockByNumber(3)));
        window->nt2->setCurrentRow(0);
        // The signal is emitted directly in place of a mouse event. Row 0 is "</table> [7]", so
        // the caret goes to block 6, at the start of the line.
        Q_EMIT window->nt2->itemDoubleClicked(window->nt2->item(0));
        QCOMPARE(editor->re->textCursor().blockNumber(), 6);
        QCOMPARE(editor->re->textCursor().positionInBlock(), 0);
    }

    void statusFollowsTheActiveEditorAndFind()
    {
        Frame f;
        RegisterSearchCommands(&f.main);
        TmdiEditor *first = f.editor(QStringLiteral("<table>\n<tr>\n<td>\nword\n</td>"));
        first->re->setTextCursor(QTextCursor(first->re->document()->findBlockByNumber(4)));
        QVERIFY(f.main.Status->panelText(0).contains(QStringLiteral("5. sor")));
        QCOMPARE(f.main.statusText(), QStringLiteral("Cella bezárása."));

        // Another editor shows its own caret; the first one's tag goes.
        TmdiEditor *second = f.editor(QStringLiteral("one\ntwo ab"));
        QVERIFY(f.main.Status->panelText(0).contains(QStringLiteral("1. sor")));
        QCOMPARE(f.main.statusText(), QString());
        // Only the active window changes here, no caret moves; the status must still switch to
        // this editor's line.
        f.main.mdi()->setActiveSubWindow(first->subWindow());
        QVERIFY(f.main.Status->panelText(0).contains(QStringLiteral("5. sor")));

        // A match found by "Keresés" moves the caret and the status with it.
        f.main.mdi()->setActiveSubWindow(second->subWindow());
        EditorSearch->mit->setEditText(QStringLiteral("ab"));
        EditorSearch->hova->setItemIndex(2);
        EditorSearch->keresgomb->click();
        // "one\n" takes four characters and "two ab" six, so the match ends at 10. That is offset
        // 6 in the second line, shown as column 7 because columns count from 1.
        QCOMPARE(second->re->textCursor().position(), 10);
        QVERIFY(f.main.Status->panelText(0).contains(QStringLiteral("2. sor")));
        QVERIFY(f.main.Status->panelText(0).contains(QStringLiteral("7. oszlop")));

        // With the last window gone, nothing of them is left.
        f.main.menuAction(QStringLiteral("m4CloseAllWithoutSave"))->trigger();
        // Both checks wait, as the windows and the status may need the event loop to run before
        // they are gone.
        QTRY_VERIFY(f.main.childWindows().isEmpty());
        QTRY_COMPARE(f.main.Status->panelText(0), QString());
    }

    void toolWindowsOpenCentredOnTheMainWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("replace") << QStringLiteral("m2Replace");
        QTest::newRow("Dec<->HEX") << QStringLiteral("m2DecHexConvert");
        QTest::newRow("HTML structure") << QStringLiteral("m2HTMLStrukt");
    }

    void toolWindowsOpenCentredOnTheMainWindow()
    {
        QFETCH(QString, command);
        Frame f;
        RegisterSearchCommands(&f.main);
        f.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.main));
        f.editor(Page);
        // Taken before the command runs, so the windows must exist by then. One created only by
        // the command would be null in this list, be skipped below, and fail the test.
        const QList<QWidget *> windows{EditorReplace, DecHexConvert,
                                       f.commands->EditorHTMLStructure};
        f.run(qPrintable(command));
        QWidget *shown = nullptr;
        for (QWidget *w : windows) {
            if (w && w->isVisible())
                shown = w;
        }
        QVERIFY(shown);
        // Positions are compared only after the window is exposed, when its frame geometry has
        // settled.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // Horizontal and vertical offsets are added; up to 6 pixels are allowed for rounding and
        // window frames.
        QVERIFY(
            (shown->frameGeometry().center() - f.main.frameGeometry().center()).manhattanLength() <=
            6);
        shown->close();
    }

    void mismatchMark()
    {
        // Only the tag names count: the slash and the differing line numbers make no mismatch.
        QVERIFY(!TEditorHTMLStructure::closingMismatch(QStringLiteral("<td> [3]"),
                                                       QStringLiteral("</td> [5]")));
        QVERIFY(TEditorHTMLStructure::closingMismatch(QStringLiteral("<td> [3]"),
                                                      QStringLiteral("</tr> [5]")));
    }

    void tagEditor()
    {
        Frame f;
        MessageAnswers answers;
        TAdminHTMLTags *admin = f.commands->AdminHTMLTags;
        admin->FillTagLists();
        QCOMPARE(admin->tagszer->count(), 4);

        admin->megn->setText(QStringLiteral("Táblázat fejléce"));
        // Typed key by key, since the field turns typed letters into capitals, which the next
        // check expects.
        QTest::keyClicks(admin->jel, QStringLiteral("thead"));
        QCOMPARE(admin->jel->text(), QStringLiteral("THEAD"));
        admin->lez->setChecked(true);
        admin->Button2->click();
        // The new entry is sorted in, not appended, and both lists select it.
        QCOMPARE(admin->tagszer->itemData(1).toString(), QStringLiteral("THEAD")); // before TH
        QCOMPARE(admin->tagszer->itemText(1), QStringLiteral("<THEAD> ... </THEAD>"));
        QCOMPARE(admin->tagszer->currentData().toString(), QStringLiteral("THEAD"));
        QCOMPARE(admin->megnszer->currentText(), QStringLiteral("Táblázat fejléce"));
        QVERIFY(admin->tagsModified());
        QVERIFY(admin->megn->text().isEmpty());

        // Choosing TH and modifying it: an empty tag is refused without a question.
        const int th = admin->tagszer->findData(QStringLiteral("TH"));
        admin->tagszer->setCurrentIndex(th);
        // Setting the index from code does not emit activated(), the signal a user's choice sends,
        // so it is emitted by hand to load the entry into the fields.
        Q_EMIT admin->tagszer->activated(th);
        QCOMPARE(admin->megn->text(), QStringLiteral("Fejléc cella"));
        admin->jel->clear();
        admin->Button1->click();
        QCOMPARE(answers.count(), 0);
        QCOMPARE(CurrentHTMLTags().size(), 5);

        admin->jel->setText(QStringLiteral("CAPTION"));
        admin->megn->setText(QStringLiteral("Felirat"));
        // The answer has to be waiting before the click, because the question is asked within it.
        // Its text names the old entry, not the new one.
        answers.press(QStringLiteral("Yes"));
        admin->Button1->click();
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(QStringLiteral("Fejléc cella")));
        QCOMPARE(admin->tagszer->currentData().toString(), QStringLiteral("CAPTION"));
        QCOMPARE(admin->tagszer->itemData(0).toString(), QStringLiteral("CAPTION"));

        // Delete asks; afterwards no selection.
        answers.press(QStringLiteral("Yes"));
        admin->Button3->click();
        QCOMPARE(admin->tagszer->findData(QStringLiteral("CAPTION")), -1);
        QCOMPARE(admin->tagszer->currentIndex(), -1);

        // Saving asks with message 5 and writes the list in its order.
        f.options.edhtmltagsdir->setText(QuibTest::sandbox());
        // Refusing still returns true, but no file may appear and the list stays marked as
        // modified, so the next call asks again.
        answers.press(QStringLiteral("No"));
        QVERIFY(f.commands->doHTMLsave());
        QVERIFY(!QFile::exists(QuibTest::sandbox() + QStringLiteral("/htmltags.zel")));
        QVERIFY(admin->tagsModified());
        answers.press(QStringLiteral("Yes"));
        QVERIFY(f.commands->doHTMLsave());
        QCOMPARE(answers.last().text, QStringLiteral("Valóban menteni szeretné a HTML tag-okat?"));
        QVERIFY(!admin->tagsModified());
        // Reading the file back and comparing whole lists checks the contents and the order at
        // once.
        QList<HTMLTagRecord> saved;
        QString error;
        QVERIFY(
            ReadHTMLTagFile(QuibTest::sandbox() + QStringLiteral("/htmltags.zel"), &saved, &error));
        QCOMPARE(saved, CurrentHTMLTags());
        const int before = answers.count();
        QVERIFY(f.commands->doHTMLsave()); // nothing changed: no question
        QCOMPARE(answers.count(), before);
        QVERIFY(answers.unexpected().isEmpty());
    }

    void rtfToHtmlCommand()
    {
        Frame f;
        TmdiEditor *source = f.editor(QStringLiteral("{\\rtf1 a<b\\par\r\nHello}"));
        f.run("m2RTFHTML");
        // The converted text opens in a new window that becomes the active one; the source editor
        // is not reused. Each paragraph starts with a line end and <P>, and "\\par" begins the
        // second.
        auto *result = qobject_cast<TmdiEditor *>(f.main.activeChild());
        QVERIFY(result && result != source);
        QVERIFY(!result->RTFMode);
        QCOMPARE(result->re->toPlainText(), QStringLiteral("\n<P>a&ltb\n<P>Hello"));
    }
};

QUIB_TEST_MAIN(TestHtmlCommands)
#include "tst_htmlcommands.moc"
