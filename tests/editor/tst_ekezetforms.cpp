/*
 * Runs the accent and OEM conversions through the real main window, its dialog and its menu
 * action. Each test starts with the shipped tables seeded into the data folder, then uses, removes
 * or replaces them there before converting. The results are read back from the editors, and
 * MessageAnswers shows whether the user was told anything.
 */
#include "editor/accentconvert.h"
#include "editor/editorekezethtml.h"
#include "editor/mdieditor.h"
#include "editor/searchcommands.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "quibtest.h"
#include "shared/radiogroup.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

namespace {

TmdiEditor *editorWith(TQuibMain &main, const QString &text)
{
    TmdiEditor *editor = NewEditorWindowIn(&main, false);
    editor->re->setPlainText(text);
    editor->re->document()->setModified(false);
    return editor;
}

// The document's lines as stored (the plain-text view turns a no-break
// space into a blank).
QString blockTexts(TmdiEditor *editor)
{
    // oemConversion needs this view of the text, since á becomes A0 there, which is a no-break
    // space.
    QStringList lines;
    for (QTextBlock b = editor->re->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(u'\n');
}

// The file is closed on return, so a conversion that follows reads the complete table. A failed
// QVERIFY leaves only this helper: the test is marked as failed, but its caller runs on.
void writeTable(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(ConversionTableFolder());
    QFile f(QDir(ConversionTableFolder()).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestEkezetForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QuibTest::resetSandbox();
        AppDirs::seedDataDir();
    }

    // Accents -> HTML -> accents in the active editor, and over every editor.
    void accentsRoundTrip()
    {
        // The options take the address of the main window, so the window is created first and
        // destroyed last.
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        const QString text = QStringLiteral("Árvíztűrő tükörfúrógép\nŐrült ő");
        TmdiEditor *other = editorWith(main, text);
        // The editor created last is the active one, which the single conversion below depends on.
        TmdiEditor *editor = editorWith(main, text);
        QCOMPARE(main.activeChild(), editor);
        TEditorEkezetHTML &dlg = *EditorEkezetHTML;
        // Index 1 converts accents to HTML, index 0 converts back.
        dlg.mitmire->setItemIndex(1);
        dlg.OKBtn->click();
        QCOMPARE(
            editor->re->toPlainText(),
            QStringLiteral(
                "&Aacute;rv&iacute;zt&#369;r&#337; t&uuml;k&ouml;rf&uacute;r&oacute;g&eacute;p\n"
                "&#336;r&uuml;lt &#337;"));
        QCOMPARE(other->re->toPlainText(), text);
        QCOMPARE(dlg.allnev->text(), MessageTable::instance().text(362));
        dlg.mitmire->setItemIndex(0);
        // This button works on every editor. The other one holds no entities, so converting back
        // must leave its accents as they are.
        dlg.EditorReplaceAllinall->click();
        QCOMPARE(editor->re->toPlainText(), text);
        QCOMPARE(other->re->toPlainText(), text);
    }

    // Without the table nothing happens.
    void missingTable()
    {
        QFile::remove(HtmlKonvertFileName());
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = editorWith(main, QStringLiteral("á"));
        EditorEkezetHTML->mitmire->setItemIndex(1);
        MessageAnswers answers;
        EditorEkezetHTML->OKBtn->click();
        QCOMPARE(editor->re->toPlainText(), QStringLiteral("á"));
        // No answer was queued, and none was needed: a missing table is passed over without a
        // message.
        QCOMPARE(answers.count(), 0);
    }

    void oemConversion()
    {
        TQuibMain main;
        TOptions options(&main);
        RegisterSearchCommands(&main);
        TmdiEditor *editor = editorWith(main, QStringLiteral("árvíz tűrő\nx"));
        writeTable(QStringLiteral("oemkonvert.zel"),
                   CodePage::toWin1250(QStringLiteral("x20\r\n\r\náA0\r\n")));
        MessageAnswers answers;
        // The first conversion goes through the menu action, the later ones call doOEMConvert
        // directly.
        main.menuAction(QStringLiteral("m2OEM"))->trigger();
        QCOMPARE(answers.count(), 0);
        // Only á and x have rules in this table, so í, ű and ő stay, and the x on the second line
        // becomes a blank.
        QCOMPARE(blockTexts(editor),
                 QString(CodePage::win1250Char(0xA0)) + QStringLiteral("rvíz tűrő\n "));

        // A bad code: reported, and nothing converted, not even by the lines before it.
        editor->re->setPlainText(QStringLiteral("árvíz tűrő\nx"));
        // The x20 line is valid, so an x still in the text afterwards shows that the table was
        // refused as a whole.
        writeTable(QStringLiteral("oemkonvert.zel"),
                   CodePage::toWin1250(QStringLiteral("x20\r\náQQ\r\n")));
        answers.press(QStringLiteral("OK"));
        doOEMConvert();
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(QStringLiteral("áQQ")));
        QCOMPARE(blockTexts(editor), QStringLiteral("árvíz tűrő\nx"));

        // The shipped table: the text as windows-1250 bytes is its IBM852 form.
        QFile::remove(OemKonvertFileName());
        // The test's own table has been deleted, so seeding puts the shipped one back.
        AppDirs::seedDataDir();
        doOEMConvert();
        QCOMPARE(CodePage::toWin1250(blockTexts(editor)),
                 CodePage::toIbm852(QStringLiteral("árvíz tűrő\nx")));
        QVERIFY(answers.unexpected().isEmpty());
    }
};

QUIB_TEST_MAIN(TestEkezetForms)
#include "tst_ekezetforms.moc"
