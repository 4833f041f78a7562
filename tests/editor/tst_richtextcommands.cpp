/*
 * Drives the rich text commands of an editor window through menu actions, format bar widgets and
 * direct calls, then reads the outcome back from the document. Each test gets a new main window
 * with the editor commands registered; most then open an editor through one helper, set a
 * selection by character positions and run a command by its action name. What counts as the
 * outcome is the character or block format, the modified flag and the state of the bar, so the
 * document and the bar that mirrors it are checked together. Tests that need a colour install
 * their own prompt function, which cleanup removes again.
 */
#include "editor/dechexconvert.h"
#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "editor/richtextcommands.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "shared/rtfreader.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using RichTextCommands::Style;

namespace {

// The format of the character at position (the one after the position).
QTextCharFormat formatAt(const QTextEdit *re, int position)
{
    QTextCursor c(re->document());
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // wanted one: for position 5 it stands at 6. The position must therefore be that of an
    // existing character, not the end of the text.
    c.setPosition(position + 1);
    return c.charFormat();
}

// Bold means exactly QFont::Bold here; a heavier or lighter weight does not count.
bool styled(const QTextCharFormat &f, Style style)
{
    switch (style) {
    case Style::Bold:
        return f.fontWeight() == QFont::Bold;
    case Style::Italic:
        return f.fontItalic();
    case Style::Underline:
        return f.fontUnderline();
    }
    return false;
}

// The end is exclusive: from 5 to 9 selects characters 5 to 8, and equal numbers leave a bare
// caret. textCursor() returns a copy, so the selection takes effect only once it is set back on
// the editor.
void select(QTextEdit *re, int from, int to)
{
    QTextCursor c = re->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    re->setTextCursor(c);
}

} // namespace

// One object runs all the tests, but init() and cleanup() run around each data row too, so no
// window or document carries over from one row to the next.
class TestRichTextCommands : public QObject
{
    Q_OBJECT

    TQuibMain *main = nullptr;
    TOptions *options = nullptr;

    // The modified flag is cleared after the text is filled in, so a later isDocumentModified()
    // tells only of what the test itself did.
    TmdiEditor *editor(bool rich, const QString &text)
    {
        TmdiEditor *e = NewEditorWindowIn(main, rich);
        e->re->setPlainText(text);
        e->setDocumentModified(false);
        return e;
    }
    // Triggering a disabled action does nothing and reports nothing, so the state is checked first
    // and the action's name given as the message. A failed check returns from this helper only;
    // the calling test runs on to its next line.
    void trigger(const char *name)
    {
        QAction *action = main->menuAction(QString::fromLatin1(name));
        QVERIFY2(action && action->isEnabled(), name);
        action->trigger();
    }

private Q_SLOTS:
    void init()
    {
        QuibTest::resetSandbox();
        // The main window has to exist first, since both the options and the command registration
        // take it.
        main = new TQuibMain;
        options = new TOptions(main);
        RegisterEditorCommands(main);
    }
    void cleanup()
    {
        // The prompt is set outside main and would survive its deletion. fontColorCommand()
        // installs a lambda that refers to its own local variables, so it must not stay installed
        // after that test returns.
        RichTextCommands::setColorPrompt({});
        delete main;
        main = nullptr;
    }

    void styleCommandsToggle_data()
    {
        QTest::addColumn<QString>("command");
        // The button column is an object name, looked up with findChild(), so a renamed widget on
        // the format bar fails these rows.
        QTest::addColumn<Style>("style");
        QTest::addColumn<QString>("button");
        QTest::newRow("bold") << "m2Bold" << Style::Bold << "tbBold";
        QTest::newRow("italic") << "m2Italic" << Style::Italic << "tbItalic";
        QTest::newRow("underline") << "m2Underlined" << Style::Underline << "tbUnderLined";
    }

    // Walks one style through its cases: caret only, unstyled, fully styled and partly styled
    // selection. The text has nine characters, with "alfa" at 0 to 3 and "béta" at 5 to 8.
    void styleCommandsToggle()
    {
        QFETCH(QString, command);
        QFETCH(Style, style);
        QFETCH(QString, button);
        const QByteArray name = command.toLatin1();
        TmdiEditor *e = editor(true, QStringLiteral("alfa béta"));
        auto *bar = e->findChild<QToolButton *>(button);
        QVERIFY(bar);

        // Without a selection nothing changes.
        select(e->re, 2, 2);
        trigger(name.constData());
        // The modified flag also catches a command that would touch the document without a visible
        // change of style.
        QVERIFY(!e->isDocumentModified());
        QVERIFY(!styled(formatAt(e->re, 2), style));

        select(e->re, 5, 9);
        trigger(name.constData());
        QVERIFY(styled(formatAt(e->re, 5), style));
        QVERIFY(styled(formatAt(e->re, 8), style));
        // Character 3 lies before the selection and shows that the style did not spread.
        QVERIFY(!styled(formatAt(e->re, 3), style));
        QVERIFY(bar->isChecked());

        // A selection that has the style loses it.
        trigger(name.constData());
        QVERIFY(!styled(formatAt(e->re, 5), style));
        QVERIFY(!bar->isChecked());

        // A partly styled selection gets it whole.
        select(e->re, 5, 7);
        trigger(name.constData());
        select(e->re, 0, 9);
        // Only characters 5 and 6 have the style now, so with all nine selected the button must be
        // up. The next trigger then sets the style on the whole range instead of removing it.
        QVERIFY(!bar->isChecked());
        trigger(name.constData());
        for (int i = 0; i < 9; ++i)
            QVERIFY(styled(formatAt(e->re, i), style));
        QVERIFY(bar->isChecked());
    }

    void formatBarButtonsRunTheCommands()
    {
        TmdiEditor *e = editor(true, QStringLiteral("alfa béta"));
        main->show();
        select(e->re, 0, 4);
        QTest::mouseClick(e->tbBold, Qt::LeftButton);
        QCOMPARE(formatAt(e->re, 0).fontWeight(), int(QFont::Bold));
        QVERIFY(e->tbBold->isChecked());
        QTest::mouseClick(e->tbCenterAlign, Qt::LeftButton);
        // The mask drops the vertical and other alignment flags, so only the horizontal part is
        // compared.
        QCOMPARE(e->re->document()->firstBlock().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QVERIFY(e->tbCenterAlign->isChecked());
        QVERIFY(!e->tbLeftAlign->isChecked());
        // A button pressed without a selection does not stay down.
        select(e->re, 6, 6);
        QTest::mouseClick(e->tbItalic, Qt::LeftButton);
        // A checkable button toggles itself when clicked, before any command has a say. With only
        // a caret at 6 nothing gets styled, so the bar has to put the button back up.
        QVERIFY(!e->tbItalic->isChecked());
    }

    void plainEditorIgnoresRichCommands()
    {
        TmdiEditor *e = editor(false, QStringLiteral("alfa béta"));
        for (const char *name :
             {"m2Bold", "m2Italic", "m2Underlined", "m2LeftAlign", "m2CenterAlign", "m2RightAlign"})
            QVERIFY2(!main->menuAction(QString::fromLatin1(name))->isEnabled(), name);
        select(e->re, 0, 4);
        // Direct calls bypass the disabled actions, so the command functions must refuse a plain
        // editor themselves and say so by returning false.
        QVERIFY(!RichTextCommands::doBold(e));
        QVERIFY(!RichTextCommands::doAlign(e, Qt::AlignRight));
        // The prompt would answer red, so an unmodified document cannot be explained by a
        // cancelled choice.
        RichTextCommands::setColorPrompt([](QWidget *, const QColor &) { return QColor(Qt::red); });
        main->menuAction(QStringLiteral("m2FontColor"))->trigger();
        QVERIFY(!e->isDocumentModified());
        QCOMPARE(formatAt(e->re, 0).fontWeight(), int(QFont::Normal));
    }

    void alignmentCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("button");
        QTest::newRow("right") << "m2RightAlign" << int(Qt::AlignRight) << "tbRightAlign";
        QTest::newRow("centre") << "m2CenterAlign" << int(Qt::AlignHCenter) << "tbCenterAlign";
        QTest::newRow("left") << "m2LeftAlign" << int(Qt::AlignLeft) << "tbLeftAlign";
    }

    void alignmentCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, alignment);
        QFETCH(QString, button);
        TmdiEditor *e = editor(true, QStringLiteral("első\nmásodik"));
        // Both paragraphs start centred. For "left" and "right" the command must make a real
        // change, for "centre" it must keep what is there, and the first paragraph reveals a
        // command that reaches beyond the caret's own.
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        QTextCursor(e->re->document()->lastBlock()).setBlockFormat(centred);
        QTextCursor(e->re->document()->firstBlock()).setBlockFormat(centred);
        // The first paragraph takes positions 0 to 4 with its separator, so 8 is a caret inside
        // the second one.
        select(e->re, 8, 8);
        trigger(command.toLatin1().constData());
        const auto align = [e](int block) {
            return int(e->re->document()->findBlockByNumber(block).blockFormat().alignment() &
                       Qt::AlignHorizontal_Mask);
        };
        QCOMPARE(align(1), alignment);
        QCOMPARE(align(0), int(Qt::AlignHCenter));
        QVERIFY(e->findChild<QToolButton *>(button)->isChecked());
        // Counts the pressed buttons, because the right one being down does not prove that the
        // other two are up.
        int down = 0;
        for (QToolButton *b : {e->tbLeftAlign, e->tbCenterAlign, e->tbRightAlign})
            down += b->isChecked();
        QCOMPARE(down, 1);
    }

    void indentsWorkInBothModes_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::newRow("plain") << false;
        QTest::newRow("rich") << true;
    }

    void indentsWorkInBothModes()
    {
        QFETCH(bool, rich);
        TmdiEditor *e = editor(rich, QStringLiteral("első\nmásodik\nharmadik"));
        // The second paragraph spans 5 to 11, so a caret at 7 must indent that one alone, without
        // any selection.
        select(e->re, 7, 7);
        const auto margin = [e](int block) {
            return e->re->document()->findBlockByNumber(block).blockFormat().leftMargin();
        };
        trigger("m2IncIndent");
        QCOMPARE(margin(1), RtfTenPointsInPixels);
        QCOMPARE(margin(0), 0.0);
        QCOMPARE(margin(2), 0.0);
        trigger("m2IncIndent");
        QCOMPARE(margin(1), 2 * RtfTenPointsInPixels);
        // A selection over two paragraphs moves both.
        select(e->re, 2, 10);
        trigger("m2IncIndent");
        QCOMPARE(margin(0), RtfTenPointsInPixels);
        QCOMPARE(margin(1), 3 * RtfTenPointsInPixels);
        // Four steps back from a margin of three steps go 3, 2, 1, 0 and stay at 0: a margin never
        // turns negative.
        select(e->re, 7, 7);
        for (int i = 0; i < 4; ++i)
            trigger("m2DecIndent");
        QCOMPARE(margin(1), 0.0);
        // Indenting works through the paragraph's left margin and must not put spaces or tabs into
        // the text.
        QCOMPARE(e->re->toPlainText(), QStringLiteral("első\nmásodik\nharmadik"));
    }

    void fontColorCommand()
    {
        TmdiEditor *e = editor(true, QStringLiteral("alfa béta"));
        QColor offered;
        QColor answer;
        // Both variables are captured by reference, so each later assignment to answer changes
        // what the next prompt returns.
        RichTextCommands::setColorPrompt([&](QWidget *, const QColor &initial) {
            offered = initial;
            return answer;
        });
        select(e->re, 0, 4);
        // An invalid colour stands for a cancelled prompt and must leave the document unmodified.
        answer = QColor(); // cancelled
        trigger("m2FontColor");
        QVERIFY(!e->isDocumentModified());
        answer = QColor(255, 128, 0);
        trigger("m2FontColor");
        QCOMPARE(formatAt(e->re, 0).foreground().color(), QColor(255, 128, 0));
        QCOMPARE(formatAt(e->re, 3).foreground().color(), QColor(255, 128, 0));
        QVERIFY(formatAt(e->re, 6).foreground().color() != QColor(255, 128, 0));
        // Clicking the format bar's colour button asks the same way.
        select(e->re, 5, 9);
        answer = QColor(0, 0, 255);
        QTest::mouseClick(e->tbFontColor, Qt::LeftButton);
        QCOMPARE(formatAt(e->re, 6).foreground().color(), QColor(0, 0, 255));
    }

    void formatBarFollowsTheSelection()
    {
        TmdiEditor *e = editor(true, QString());
        QTextCursor c = e->re->textCursor();
        QTextCharFormat big;
        big.setFontPointSize(14);
        big.setFontWeight(QFont::Bold);
        // The family comes from the combo box's own first entry, so the test does not depend on
        // which fonts are installed.
        big.setFontFamilies({e->tbFontList->itemText(0)});
        c.insertText(QStringLiteral("nagy"), big);
        c.insertText(QStringLiteral(" kicsi"), QTextCharFormat());
        select(e->re, 0, 3);
        QVERIFY(e->tbBold->isChecked());
        QCOMPARE(e->tbFontSize->currentText(), QStringLiteral("14"));
        QCOMPARE(e->tbFontList->currentText(), e->tbFontList->itemText(0));
        // Positions 6 and 7 lie in " kicsi", whose format sets no size; the 10 shown is thus a
        // default and not read from the character format.
        select(e->re, 6, 8);
        QVERIFY(!e->tbBold->isChecked());
        QCOMPARE(e->tbFontSize->currentText(), QStringLiteral("10"));
    }

    void formatBarSetsFontAndSize()
    {
        TmdiEditor *e = editor(true, QStringLiteral("alfa béta"));
        main->show();
        select(e->re, 0, 4);
        const QString family = e->tbFontList->itemText(e->tbFontList->count() - 1);
        e->tbFontList->setCurrentIndex(e->tbFontList->count() - 1);
        // setCurrentIndex() does not emit textActivated(), which is kept for a choice by the user,
        // so the signal is emitted by hand.
        Q_EMIT e->tbFontList->textActivated(family);
        QCOMPARE(formatAt(e->re, 1).fontFamilies().toStringList().value(0), family);

        // Selecting the old entry makes the typed digits replace it instead of being added to it;
        // Return then commits the size.
        e->tbFontSize->lineEdit()->selectAll();
        QTest::keyClicks(e->tbFontSize->lineEdit(), QStringLiteral("13"));
        QTest::keyClick(e->tbFontSize->lineEdit(), Qt::Key_Return);
        QCOMPARE(formatAt(e->re, 1).fontPointSize(), 13.0);

        // The answer must be ready before Return is pressed, because the message appears during
        // that key press. The entry "1x" is refused: the message quotes it, the text stays at 13
        // and the box shows 13 again.
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        e->tbFontSize->lineEdit()->selectAll();
        QTest::keyClicks(e->tbFontSize->lineEdit(), QStringLiteral("1x"));
        QTest::keyClick(e->tbFontSize->lineEdit(), Qt::Key_Return);
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(QStringLiteral("1x")));
        QCOMPARE(formatAt(e->re, 1).fontPointSize(), 13.0);
        QCOMPARE(e->tbFontSize->currentText(), QStringLiteral("13"));
        // The text after the selection kept its size.
        QVERIFY(formatAt(e->re, 6).fontPointSize() != 13.0);
    }

    void commandsWithoutAnEditorDoNothing()
    {
        // No child at all: the commands of kind 2 are disabled, the others
        // find no editor and do nothing.
        QVERIFY(!main->menuAction(QStringLiteral("m2Bold"))->isEnabled());
        QVERIFY(!main->menuAction(QStringLiteral("m2IncIndent"))->isEnabled());
        // There is no result to compare; the point is that the call returns normally with no
        // editor open.
        main->menuAction(QStringLiteral("m2FontColor"))->trigger();
    }

    void colourConverterCommandShowsTheConverter()
    {
        // The converter already exists before the command runs, and the command works with no
        // editor open; it only shows the window, without blocking the main one.
        QVERIFY(DecHexConvert);
        QVERIFY(!DecHexConvert->isVisible());
        trigger("m2DecHexConvert");
        QVERIFY(DecHexConvert->isVisible());
        QVERIFY(!DecHexConvert->isModal());
        QCOMPARE(DecHexConvert->parentWidget(), main);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc has to be included
// after it.
QUIB_TEST_MAIN(TestRichTextCommands)
#include "tst_richtextcommands.moc"
