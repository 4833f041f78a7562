/*
 * Drives the find and replace dialogs through their own widgets against a real editor window, then
 * checks the caret, the selection, the text and the messages shown. Each case builds a main window
 * and its options and calls RegisterSearchCommands before it opens an editor or touches
 * EditorSearch or EditorReplace, so that order has to stay. Button presses for message boxes are
 * queued in MessageAnswers ahead of the click that raises the box. The replace question is
 * answered by the static TEditorReplaceNext::answerHook instead, which is shared by the cases and
 * is therefore cleared after each one.
 */
#include "editor/editorreplace.h"
#include "editor/editorreplacenext.h"
#include "editor/editorsearch.h"
#include "editor/mdieditor.h"
#include "editor/searchcommands.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "shared/radiogroup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The first setPosition moves anchor and caret together to start; the second, with KeepAnchor,
// drags only the caret to end. Equal values therefore give a bare caret with no selection.
// textCursor() returns a copy, so nothing shows in the control until setTextCursor hands it back.
void selectRange(QTextEdit *edit, int start, int end)
{
    QTextCursor c = edit->textCursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// The table text goes through MessageLineBreaks first, so the result can be compared directly with
// the text that a message box recorded.
QString msg(int id)
{
    return MessageLineBreaks(MessageTable::instance().text(id));
}

} // namespace

class TestSearchForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The hooks are lambdas that capture locals of a test by reference. A failed QCOMPARE returns
    // from the test early, so the reset sits here, where it runs in that case too, and no later
    // test can call into a dead stack frame.
    void cleanup() { TEditorReplaceNext::answerHook = nullptr; }

    // Range 1 on a selection that does not start at 0: "Következő" stops at
    // that selection's end, then says there is no more.
    void findInSelection()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("ab ab [ab ab] ab ab"));
        // Positions 7 to 12 are the "ab ab" between the brackets: one match at 7, one at 10. The
        // matches at 0 and 3 lie before the selection and those at 14 and 17 after it, so a search
        // that ignored the range would land on a different number.
        selectRange(editor->re, 7, 12);
        TEditorSearch &dlg = *EditorSearch;
        dlg.mit->setEditText(QStringLiteral("ab"));
        dlg.rg->setItemIndex(1);
        MessageAnswers answers;
        // The OK is queued before the first click but is not used until the third search, the one
        // that runs out of matches. The count of 0 further down proves that the first two searches
        // raised no box.
        answers.press(QStringLiteral("OK"));
        dlg.keresgomb->click();
        QCOMPARE(editor->re->textCursor().selectionStart(), 7);
        QCOMPARE(editor->re->textCursor().selectionEnd(), 9);
        QVERIFY(dlg.kovetkezo->isEnabled());
        QVERIFY(!dlg.keresgomb->isEnabled());
        // The first match has by now replaced the user's selection with 7 to 9. Reaching 10 shows
        // that the range was fixed when the search began and is not read again from the current
        // selection.
        main.menuAction(QStringLiteral("m2SearchNext"))->trigger();
        QCOMPARE(editor->re->textCursor().selectionStart(), 10);
        QCOMPARE(answers.count(), 0);
        // Ctrl+F3 in the dialog is "Következő".
        QTest::keyClick(&dlg, Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, msg(34));
        // Running out of matches swaps the two buttons back: a new search can be started, but
        // there is nothing left to continue.
        QVERIFY(!dlg.kovetkezo->isEnabled());
        QVERIFY(dlg.keresgomb->isEnabled());
        QCOMPARE(editor->re->textCursor().selectionStart(), 10); // stays on the last match
        // The history holds the text once, however often it was searched.
        dlg.keresgomb->click();
        QCOMPARE(dlg.mit->count(), 1);
        // Changing an option disables "Következő".
        dlg.teljszo->setChecked(true);
        QVERIFY(!dlg.kovetkezo->isEnabled());
    }

    // The find dialog comes only for an editor.
    void searchCommand()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        QAction *search = main.menuAction(QStringLiteral("m2Search"));
        // With no editor open the command must leave the dialog hidden. The same action is
        // triggered again after an editor exists, so the editor is the only difference between the
        // two outcomes.
        search->trigger();
        QVERIFY(!EditorSearch->isVisible());
        NewEditorWindowIn(&main, false);
        search->trigger();
        QVERIFY(EditorSearch->isVisible());
        EditorSearch->close();
    }

    // With the caret at 0 the range from the start to the caret is empty, so even the "alma" that
    // begins at 0 does not count as a match. An empty range must not be taken to mean the whole
    // text.
    void startToCaretAtZeroFindsNothing()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("alma alma"));
        selectRange(editor->re, 0, 0);
        EditorSearch->mit->setEditText(QStringLiteral("alma"));
        EditorSearch->rg->setItemIndex(2);
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        EditorSearch->keresgomb->click();
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, msg(33));
        QVERIFY(!EditorSearch->kovetkezo->isEnabled());
        // An empty text is refused the same way, never searched for.
        EditorSearch->rg->setItemIndex(0);
        EditorSearch->mit->setEditText(QString());
        // A second box needs its own queued press. The count is cumulative, so it reads 2 after
        // this search.
        answers.press(QStringLiteral("OK"));
        EditorSearch->keresgomb->click();
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.last().text, msg(33));
    }

    // The caret before the match: "Következő" moves on to the next match.
    void caretBeforeMatch()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("xx Xx"));
        EditorSearch->mit->setEditText(QStringLiteral("xx"));
        // This choice puts a bare caret in front of the match instead of selecting it, which is
        // why the position is 0 and no selection is expected.
        EditorSearch->hova->setItemIndex(1);
        EditorSearch->keresgomb->click();
        QCOMPARE(editor->re->textCursor().position(), 0);
        QVERIFY(!editor->re->textCursor().hasSelection());
        // The caret still stands at 0, where the first match begins, so the next search has to
        // step over its two characters before looking. It then finds "Xx" at 3, which also shows
        // that letter case is ignored here.
        EditorSearch->kovetkezo->click();
        QCOMPARE(editor->re->textCursor().position(), 3);
    }

    // Yes to all with a replacement that holds the find text replaces each
    // original match once and reports the count.
    void replaceYesToAll()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("X-X\nX"));
        EditorReplace->mit->setEditText(QStringLiteral("X"));
        EditorReplace->mire->setEditText(QStringLiteral("aX"));
        QStringList shown;
        // The hook takes the place of the user at the replace question. It records the replacement
        // shown in the label and answers yes to all; the single entry in the list afterwards
        // proves that the question came once for three matches.
        TEditorReplaceNext::answerHook = [&](TEditorReplaceNext &q) {
            shown << q.Label2->text();
            return int(mrYesToAll);
        };
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        EditorReplace->EditorReplaceAllgomb->click();
        // The inserted "aX" itself contains "X". The run has to go on behind the inserted text, or
        // it would find its own output again and never reach the end.
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("aX-aX\naX"));
        QCOMPARE(shown, QStringList{QStringLiteral("aX")});
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, MessageTable::instance().format(36, {QStringLiteral("3")}));
        // The busy state must be dropped when the run ends, here after the closing message was
        // answered.
        QVERIFY(!EditorReplace->busy());
    }

    void replaceAnswersAndCodes()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("one;two;three;four"));
        // With codes switched on, "#59" is searched as a semicolon and "#13#10" is inserted as a
        // line break, not as the typed characters.
        EditorReplace->vezkod->setChecked(true);
        EditorReplace->mit->setEditText(QStringLiteral("#59")); // ";"
        EditorReplace->mire->setEditText(QStringLiteral("#13#10"));
        // One reply for each expected question: the first semicolon is replaced, the second kept,
        // and the third ends the run. The fourth is never asked about; takeFirst on an empty list
        // would be an error, and isEmpty below shows that no reply was left over.
        QList<int> replies{mrYes, mrNo, mrAbort};
        TEditorReplaceNext::answerHook = [&](TEditorReplaceNext &) { return replies.takeFirst(); };
        MessageAnswers answers;
        EditorReplace->EditorReplaceAllgomb->click();
        QVERIFY(replies.isEmpty());
        QCOMPARE(answers.count(), 0); // no count without "all"
        // The CR LF pair has to become one paragraph break. Two blocks, not three, show that the
        // two codes were not turned into a break each.
        QCOMPARE(editor->re->document()->blockCount(), 2);
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("one\ntwo;three;four"));
        // The history keeps the codes as they were typed, so that picking the entry again gives
        // the same replacement.
        QCOMPARE(EditorReplace->mire->itemText(0), QStringLiteral("#13#10"));
    }

    void replaceNotFoundAndEmpty()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("abc"));
        int asked = 0;
        TEditorReplaceNext::answerHook = [&](TEditorReplaceNext &) {
            ++asked;
            return int(mrYesToAll);
        };
        MessageAnswers answers;
        // One OK for the text that is not found and one for the empty text. Both end with message
        // 35, and the question hook is not reached in either run.
        answers.press(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
        EditorReplace->mit->setEditText(QStringLiteral("zzz"));
        EditorReplace->EditorReplaceAllgomb->click();
        EditorReplace->mit->setEditText(QString());
        EditorReplace->EditorReplaceAllgomb->click();
        QCOMPARE(asked, 0);
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.shown().at(0).text, msg(35));
        QCOMPARE(answers.shown().at(1).text, msg(35));
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("abc"));
    }

    // The editor closed while the question is open ends the run quietly.
    void editorClosedDuringQuestion()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        editor->re->setPlainText(QStringLiteral("a a a"));
        editor->re->document()->setModified(false);
        QPointer<TmdiEditor> guard(editor);
        EditorReplace->mit->setEditText(QStringLiteral("a"));
        EditorReplace->mire->setEditText(QStringLiteral("b"));
        // The hook destroys the editor and then still answers yes, so the replace loop comes back
        // to a target that is gone. It has to notice this before it touches the text again.
        TEditorReplaceNext::answerHook = [&](TEditorReplaceNext &) {
            delete guard->subWindow();
            return int(mrYes);
        };
        MessageAnswers answers;
        EditorReplace->EditorReplaceAllgomb->click();
        // QPointer clears itself when its object is destroyed, so a null guard confirms that
        // deleting the sub-window took the editor with it.
        QVERIFY(!guard);
        QCOMPARE(answers.count(), 0);
    }
};

QUIB_TEST_MAIN(TestSearchForms)
#include "tst_searchforms.moc"
