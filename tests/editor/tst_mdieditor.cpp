#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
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
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextEdit>

namespace {

void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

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

// A window whose memo this editor edits.
class MemoSource : public QWidget
{
public:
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
    QStringList saveDialogs;
    QString saveAnswer;
    QStringList recent;

    void hook(TQuibMain &main)
    {
        RegisterEditorCommands(&main);
        main.Documents->saveDialog = [this](const QString &proposed, int, bool) {
            saveDialogs.append(proposed);
            return saveAnswer;
        };
        main.Documents->addToQuickList = [this](const QString &f) { recent.append(f); };
    }

    static bool isOpen(const QPointer<TmdiEditor> &editor)
    {
        return editor && !editor->isClosing();
    }

private Q_SLOTS:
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
        TOptions options(&main);
        hook(main);
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QCOMPARE(main.activeChild(), editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Névtelen"));
        QCOMPARE(editor->childKind(), 1);
        QCOMPARE(editor->formTag(), 1);
        QVERIFY(editor->isEditorWindow());
        QVERIFY(!editor->pnlRTF->isVisibleTo(editor));
        QVERIFY(!editor->re->acceptRichText());
        QCOMPARE(editor->re->lineWrapMode(), QTextEdit::NoWrap);
        QVERIFY(!main.menuAction(QStringLiteral("m2Bold"))->isEnabled());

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
        QTest::newRow("utf-8 with mark and CR LF")
            << QByteArray("\xEF\xBB\xBF"
                          "első\r\nmásodik\r\n")
            << QStringLiteral("első\nmásodik\n") << int(TextFileFormat::Utf8);
        QTest::newRow("windows-1250")
            << QByteArray("\xF5\xFB \xE1rv\xEDzt\xFBr\xF5\r\nx")
            << QStringLiteral("őű árvíztűrő\nx") << int(TextFileFormat::Win1250);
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
        QVERIFY(editor->SaveToFile(target));
        QCOMPARE(read(target), bytes);
        QCOMPARE(editor->windowTitle(), target);
    }

    void editedDocumentKeepsItsEncoding_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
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
        write(file, "\xE1");
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QVERIFY(editor->LoadFile(file));
        editor->re->moveCursor(QTextCursor::End);
        editor->re->insertPlainText(typed);
        QVERIFY(editor->SaveToFile(file));
        QCOMPARE(read(file), saved);
    }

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
        editor->setHasFileName(true);
        editor->re->insertPlainText(QStringLiteral("új "));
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
        QTest::newRow("edited, close all without saving")
            << true << true << QStringLiteral("eredeti\núj sor");
    }

    void memoWriteBack()
    {
        QFETCH(bool, edit);
        QFETCH(bool, withoutSave);
        QFETCH(QString, memo);
        MemoSource source;
        TQuibMain main;
        TOptions options(&main);
        hook(main);
        QPointer<TmdiEditor> editor = NewEditorWindowIn(&main, false);
        editor->appendLine(source.dbm->toPlainText());
        editor->setDocumentModified(false);
        editor->setSourceForm(&source);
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
            QVERIFY(editor->saveForFrameClose());
            QCOMPARE(answers.count(), 0);
            QVERIFY(saveDialogs.isEmpty());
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
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TmdiEditor *editor = NewEditorWindowIn(&main, false);
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("sor %1").arg(i);
        editor->re->setPlainText(lines.join('\n'));
        editor->re->setFocus();
        QTextCursor caret = editor->re->textCursor();
        caret.setPosition(editor->re->document()->findBlockByNumber(5).position() + 2);
        editor->re->setTextCursor(caret);
        QApplication::processEvents();

        const QTextDocument *doc = editor->re->document();
        const qreal step =
            doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(1)).top() -
            doc->documentLayout()->blockBoundingRect(doc->firstBlock()).top();
        QVERIFY(step > 5);
        QScrollBar *bar = editor->re->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        const int position = editor->re->textCursor().position();

        QTest::keyClick(editor->re, Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(bar->value(), qRound(step));
        QTest::keyClick(editor->re, Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(bar->value(), qRound(2 * step));
        QTest::keyClick(editor->re, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(bar->value(), qRound(step));
        QCOMPARE(editor->re->textCursor().position(), position);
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
        QDialog search(&main);
        search.setObjectName(QStringLiteral("EditorSearch"));
        auto *next = new QPushButton(QStringLiteral("Következő"), &search);
        next->setObjectName(QStringLiteral("kovetkezo"));
        int pressed = 0;
        connect(next, &QPushButton::clicked, this, [&pressed] { ++pressed; });
        editor->re->setFocus();
        QTest::keyClick(editor->re, Qt::Key_F3, Qt::ControlModifier);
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
        if (chosen.startsWith(QLatin1String("nincs")))
            answers.press(QStringLiteral("OK")); // the write error
        editor->subWindow()->close();
        QVERIFY(answers.count() >= 1);
        QCOMPARE(answers.shown().first().text,
                 MessageLineBreaks(MessageTable::instance().format(499, {QStringLiteral("\r\r")})));
        QCOMPARE(answers.shown().first().buttons.size(), 2);
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(isOpen(editor), staysOpen);
        if (staysOpen)
            QCOMPARE(editor->re->toPlainText(), QStringLiteral("fontos szöveg"));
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
        QCOMPARE(main.activeChild(), b);
        MessageAnswers answers;
        answers.press(QStringLiteral("Yes"));
        QVERIFY(a->subWindow()->close());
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
        main.ShuttingDown = true;
        QCOMPARE(main.close(), closes);
        QCOMPARE(answers.count(), 0);
        QCOMPARE(saveDialogs.size(), modified ? 1 : 0);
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
        QCOMPARE(printer.docName(), QStringLiteral("Névtelen"));
        QVERIFY(read(pdf).startsWith("%PDF"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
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
