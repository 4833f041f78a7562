/*
 * Drives the replace-all window through its own widgets and checks the resulting editor texts, log
 * rows, message boxes and button states. A test builds a main window and options, registers the
 * search commands, and only then uses the global EditorReplaceAll. After that it opens editors,
 * fills in the fields and clicks btnReplace. The run finishes inside that click, so results are
 * compared right after it, and whatever must happen during a run hangs on the documentDone signal
 * or on answers queued beforehand.
 */
#include "editor/editorreplaceall.h"
#include "editor/htmlcommands.h"
#include "editor/mdieditor.h"
#include "editor/searchcommands.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// The title matters beyond display: askAndLog expects it back as the first column of a log row.
// The modified flag is cleared last, so the document starts a test as unchanged whatever filling
// it did.
TmdiEditor *editorWith(TQuibMain &main, const QString &title, const QString &text)
{
    TmdiEditor *editor = NewEditorWindowIn(&main, false);
    editor->setWindowTitle(title);
    editor->re->setPlainText(text);
    editor->re->document()->setModified(false);
    return editor;
}

// Walks the top-level items by index, so the result follows the order currently shown and reveals
// the effect of a sort.
QStringList column(QTreeWidget *tree, int col)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(col);
    return out;
}

} // namespace

class TestReplaceAll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caseOptions_data()
    {
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("keepCase");
        QTest::addColumn<QString>("expected");
        // Only the first word equals "World" exactly, so the other two stay.
        QTest::newRow("exact") << false << false << "Earth WORLD world";
        QTest::newRow("cbCase") << true << false << "Earth Earth Earth";
        // The replacement takes over the case pattern of each word found: World gives Earth, WORLD
        // gives EARTH, world gives earth.
        QTest::newRow("cbCase + cbOrig") << true << true << "Earth EARTH earth";
    }
    void caseOptions()
    {
        QFETCH(bool, ignoreCase);
        QFETCH(bool, keepCase);
        TQuibMain main;
        // Locals are destroyed in reverse order, so options goes before the main window whose
        // address it holds as its argument.
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor =
            editorWith(main, QStringLiteral("a.txt"), QStringLiteral("World WORLD world"));
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        dlg.cbCase->setChecked(ignoreCase);
        dlg.cbOrig->setChecked(keepCase);
        dlg.mit->setEditText(QStringLiteral("World"));
        dlg.mire->setEditText(QStringLiteral("Earth"));
        dlg.btnReplace->click();
        QTEST(editor->re->toPlainText(), "expected");
        QVERIFY(dlg.stopped());
        QVERIFY(dlg.btnReplace->isEnabled());
        QVERIFY(!dlg.btnSTOP->isEnabled());
        QCOMPARE(dlg.allnev->text(), MessageTable::instance().text(362));
        // setEditText adds no item to a combo box, so the single entry counted here does not come
        // from the typing above.
        QCOMPARE(dlg.mit->count(), 1);
    }

    // Asking: No keeps the line and logs nothing, Yes writes and logs it.
    void askAndLog()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor =
            editorWith(main, QStringLiteral("doc.txt"), QStringLiteral("cat 1\ndog\ncat 2"));
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        dlg.cbAsk->setChecked(true);
        dlg.cblog->setChecked(true);
        dlg.mit->setEditText(QStringLiteral("cat"));
        dlg.mire->setEditText(QStringLiteral("cow"));
        MessageAnswers answers;
        answers.press(QStringList{QStringLiteral("No"), QStringLiteral("Yes")});
        dlg.btnReplace->click();
        QCOMPARE(answers.count(), 2);
        // The question quotes the whole line before and after the change, not just the find and
        // replacement texts.
        QCOMPARE(answers.shown().at(0).text, MessageLineBreaks(MessageTable::instance().format(
                                                 30, {QStringLiteral("\n\rcat 1\n\rcow 1")})));
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("cat 1\ndog\ncow 2"));
        QCOMPARE(dlg.lvlog->topLevelItemCount(), 1);
        QCOMPARE(dlg.lvlog->topLevelItem(0)->text(0), QStringLiteral("doc.txt"));
        QCOMPARE(dlg.lvlog->topLevelItem(0)->text(1), QStringLiteral("3"));
        QCOMPARE(dlg.lvlog->topLevelItem(0)->text(2), QStringLiteral("cat 2"));
        QCOMPARE(dlg.lvlog->topLevelItem(0)->text(3), QStringLiteral("cow 2"));
    }

    // Stopping after the first of three documents leaves the rest untouched;
    // closing is refused while the run goes on.
    void stopDuringAllDocuments()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        QList<TmdiEditor *> editors;
        for (int i = 1; i <= 3; ++i)
            editors << editorWith(main, QStringLiteral("d%1").arg(i), QStringLiteral("foo\nfoo"));
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        dlg.show();
        dlg.rgReplaceKind->setItemIndex(1);
        dlg.mit->setEditText(QStringLiteral("foo"));
        dlg.mire->setEditText(QStringLiteral("bar"));
        RegisterHtmlCommands(&main);
        // The flags start at the values that would fail the checks below, so a handler that never
        // ran cannot pass for a good result.
        bool closed = true;
        bool stopEnabled = false;
        bool busyDuringRun = false;
        int done = 0;
        // Declared after the locals the lambda captures by reference, so it is destroyed first and
        // takes the connection with it before they go.
        QObject context;
        connect(&dlg, &TEditorReplaceAll::documentDone, &context, [&](TmdiEditor *) {
            // Counting goes on past the first document, so done == 1 after the click proves that
            // no second document was finished.
            if (++done == 1) {
                stopEnabled = dlg.btnSTOP->isEnabled() && !dlg.btnReplace->isEnabled();
                busyDuringRun = HtmlCommands::instance()->EditorBusy;
                closed = dlg.close();
                // By the time the signal arrives both lines of d1 are replaced, so stopping here
                // leaves "bar\nbar" there and "foo\nfoo" in the other two.
                dlg.btnSTOP->click();
            }
        });
        dlg.btnReplace->click();
        QCOMPARE(done, 1);
        QVERIFY(stopEnabled);
        QVERIFY(!closed);
        // The caret handler rested during the run and works again after it.
        QVERIFY(busyDuringRun);
        QVERIFY(!HtmlCommands::instance()->EditorBusy);
        QCOMPARE(editors[0]->re->toPlainText(), QStringLiteral("bar\nbar"));
        QCOMPARE(editors[1]->re->toPlainText(), QStringLiteral("foo\nfoo"));
        QCOMPARE(editors[2]->re->toPlainText(), QStringLiteral("foo\nfoo"));
        QVERIFY(dlg.stopped());
        QVERIFY(dlg.btnReplace->isEnabled());
        // Every window has its state back.
        for (TmdiEditor *e : editors)
            QVERIFY(!e->subWindow()->isMinimized());
        QVERIFY(dlg.close());
    }

    // A document closed and another opened during the run: the run works on
    // the windows it started with and skips the closed one.
    void windowsChangeDuringRun()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *first = editorWith(main, QStringLiteral("d1"), QStringLiteral("foo"));
        // A QPointer turns null when the editor is destroyed, which lets the test check a window
        // that is closed halfway through the run.
        QPointer<TmdiEditor> second = editorWith(main, QStringLiteral("d2"), QStringLiteral("foo"));
        TmdiEditor *third = editorWith(main, QStringLiteral("d3"), QStringLiteral("foo"));
        TmdiEditor *opened = nullptr;
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        dlg.rgReplaceKind->setItemIndex(1);
        dlg.mit->setEditText(QStringLiteral("foo"));
        dlg.mire->setEditText(QStringLiteral("bar"));
        QObject context;
        connect(&dlg, &TEditorReplaceAll::documentDone, &context, [&](TmdiEditor *e) {
            if (e == first) {
                // A failing QVERIFY returns from the lambda only, not from the test; opened would
                // then stay null and be caught by the check after the run.
                QVERIFY(second->subWindow()->close());
                opened = editorWith(main, QStringLiteral("new"), QStringLiteral("foo"));
            }
        });
        dlg.btnReplace->click();
        // Deferred deletes wait for an event loop, which the test does not return to here, so they
        // are delivered by hand before second is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second);
        QCOMPARE(first->re->toPlainText(), QStringLiteral("bar"));
        QCOMPARE(third->re->toPlainText(), QStringLiteral("bar"));
        QVERIFY(opened);
        QCOMPARE(opened->re->toPlainText(), QStringLiteral("foo"));
        QVERIFY(dlg.stopped());
    }

    // A rule list over every document, with the rule in the log; a line
    // without a separator changes nothing but shows in "Mire".
    void listRunAndLogFile()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("rules.txt"));
        {
            // The inner scope closes the file, and so flushes it, before the run reads it by name.
            QFile f(list);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("say \"hi\"|say \"yo\"\nb|c\nnoseparator\n");
        }
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        QStringList lines;
        // Eleven lines put the matches on 9 and 10, one number of one digit and one of two, which
        // the text sort below needs.
        for (int i = 1; i <= 11; ++i)
            lines << (i == 9 || i == 10 ? QStringLiteral("say \"hi\", b") : QStringLiteral("x"));
        TmdiEditor *a = editorWith(main, QStringLiteral("a.txt"), lines.join(u'\n'));
        // Holds the text of the rule without a separator, so a run that wrongly applied that rule
        // would show here.
        TmdiEditor *b = editorWith(main, QStringLiteral("b.txt"), QStringLiteral("noseparator b"));
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        dlg.rgReplaceKind->setItemIndex(2);
        dlg.cblog->setChecked(true);
        dlg.filename->setText(list);
        dlg.btnReplace->click();
        QCOMPARE(a->re->document()->findBlockByNumber(8).text(), QStringLiteral("say \"yo\", c"));
        QCOMPARE(b->re->toPlainText(), QStringLiteral("noseparator c"));
        QCOMPARE(dlg.mire->currentText(), QStringLiteral("noseparator"));
        QCOMPARE(dlg.mit->currentText(), QString());
        // a: lines 9 and 10 by two rules, b: one line.
        QCOMPARE(dlg.lvlog->topLevelItemCount(), 5);
        QCOMPARE(dlg.lvlog->topLevelItem(0)->text(4), QStringLiteral("say \"hi\""));
        QCOMPARE(dlg.lvlog->topLevelItem(0)->text(5), QStringLiteral("say \"yo\""));

        // Sorting by "Sor" compares text: 10 before 9.
        dlg.lvlogColumnClick(1);
        QCOMPARE(column(dlg.lvlog, 1),
                 (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("10"),
                              QStringLiteral("9"), QStringLiteral("9")}));

        // Saved where asked, quotes doubled, in the order shown.
        const QString logName = dir.filePath(QStringLiteral("replace.log"));
        QVERIFY(dlg.saveLogTo(logName));
        QFile f(logName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = ParseCsv(QString::fromUtf8(f.readAll()));
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[1],
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("10"),
                              QStringLiteral("say \"hi\", b"), QStringLiteral("say \"yo\", b"),
                              QStringLiteral("say \"hi\""), QStringLiteral("say \"yo\"")}));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        // The folder does not exist, so the save must return false and report it in one box, which
        // the queued "OK" closes.
        QVERIFY(!dlg.saveLogTo(dir.filePath(QStringLiteral("missing/replace.log"))));
        QCOMPARE(answers.count(), 1);
    }

    // Many warnings arrive in one box; a missing list is one error box.
    void listWarningsInOneBox()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("rules.txt"));
        QStringList rules;
        {
            QFile f(list);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 200; ++i) {
                rules << QStringLiteral("w%1|v").arg(i);
                f.write((rules.last() + u'\n').toUtf8());
            }
        }
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        MessageAnswers answers;
        answers.press(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
        dlg.filename->setText(list);
        dlg.checkReplaceList();
        QCOMPARE(answers.count(), 1);
        // w0 is part of no other find text, so the first pair to warn is w10, which holds w1.
        QVERIFY(answers.last().text.startsWith(MessageTable::instance().format(
            31, {QStringLiteral("w10|v"), QStringLiteral("w1|v")})));
        // The maximum follows the number of rules, not the number of warnings.
        QCOMPARE(dlg.pb2->maximum(), 200);
        // The box lists the first forty; the rest, stored or only counted,
        // are one line at its end.
        const qsizetype total = ReplaceListWarnings(rules, u'|').total();
        // w1 alone is held by w10 to w19 and w100 to w199, which makes 110 warnings, more than the
        // hundred that are stored as text.
        QVERIFY(total > 100);
        QVERIFY2(answers.last().text.endsWith(
                     QStringLiteral("... és még %1 figyelmeztetés.").arg(total - 40)),
                 qPrintable(answers.last().text.right(80)));
        // Forty warnings and the closing line make 41 lines, so 40 line breaks.
        QCOMPARE(answers.last().text.count(u'\n'), 40);
        dlg.filename->setText(dir.filePath(QStringLiteral("gone.txt")));
        dlg.checkReplaceList();
        QCOMPARE(answers.count(), 2);
        // A list run with the file gone: one error box, and the window is idle again.
        TmdiEditor *editor = editorWith(main, QStringLiteral("d"), QStringLiteral("w1"));
        dlg.rgReplaceKind->setItemIndex(2);
        answers.press(QStringLiteral("OK"));
        dlg.btnReplace->click();
        // The count runs on over the whole test, so 3 means that this run added a single box.
        QCOMPARE(answers.count(), 3);
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("w1"));
        QVERIFY(dlg.stopped());
        QVERIFY(dlg.btnReplace->isEnabled());
        QVERIFY(answers.unexpected().isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after the
// class; without it the meta-object code would be missing at link time.
QUIB_TEST_MAIN(TestReplaceAll)
#include "tst_replaceall.moc"
