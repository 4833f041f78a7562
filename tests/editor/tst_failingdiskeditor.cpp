// The editor's saves on a device that fails for real: documents (save and
// save as), the HTML tag list, the replace log and printed PDFs. After a
// failed save the old file is intact, the window keeps its name and its
// unsaved changes, and the user is told.
#include "editor/adminhtmltags.h"
#include "editor/editorcommands.h"
#include "editor/editorreplaceall.h"
#include "editor/htmlcommands.h"
#include "editor/htmltags.h"
#include "editor/mdieditor.h"
#include "editor/searchcommands.h"
#include "failingdevice.h"
#include "frame/documentdispatcher.h"
#include "frame/htmltaglist.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

// The tests share one order: write a good file to the device, make the device fail, save, then
// compare. The device's file list must hold just the old file at the end, so that a failed save
// leaves no partial or temporary file behind.
class TestFailingDiskEditor : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // Declared before options, which takes its address, so it is constructed first and
        // destroyed last.
        TQuibMain main;
        TOptions options{&main};
        // The name that the replaced save dialog returns. A test sets it before doSaveAs instead
        // of operating a real dialog.
        QString saveAnswer;
        // Collects the names given to the quick list, so a test can see which files were recorded.
        QStringList recent;
        Frame()
        {
            RegisterEditorCommands(&main);
            RegisterHtmlCommands(&main);
            RegisterSearchCommands(&main);
            // Both handlers capture this frame, so it must stay where it was created while the
            // main window lives. The tests keep it as a local variable.
            main.Documents->saveDialog = [this](const QString &, int, bool) { return saveAnswer; };
            main.Documents->addToQuickList = [this](const QString &f) { recent.append(f); };
        }
    };

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    // Qt Test pairs this with the function of the same name and runs that once for each kind of
    // failure added here.
    void documentKeepsItsFileAndName_data() { FailingDevice::addFailureRows(); }
    void documentKeepsItsFileAndName()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        // Declared before the frame and so destroyed after it: the windows are gone before the
        // device is.
        FailingDevice device;
        Frame f;
        const QString name = device.filePath(QStringLiteral("levél.txt"));
        const QByteArray old = "régi szöveg\n";
        QuibTest::writeFile(name, old);
        MessageAnswers answers;
        // Opens the file through the pending list, so the editor gets its name and content in the
        // same way as for files waiting at startup.
        f.main.PendingFiles = {name};
        f.main.OpenPendingFiles();
        auto *editor = qobject_cast<TmdiEditor *>(f.main.activeChild());
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), name);
        // Typed: the document is modified.
        editor->re->textCursor().insertText(QString(200000, u'ő'));
        QVERIFY(editor->isDocumentModified());

        // The device starts to fail only now, because the old file had to be written and opened
        // first.
        QVERIFY(device.fail(failure));
        answers.press(QStringLiteral("OK"));
        QVERIFY(!f.main.Documents->doSave());
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.contains(name), qPrintable(answers.last().text));

        // Save as another file of the device: the window keeps its old name.
        f.saveAnswer = device.filePath(QStringLiteral("másik.txt"));
        // One answer is queued for each message expected, so the second failure needs its own.
        answers.press(QStringLiteral("OK"));
        f.main.Documents->doSaveAs();
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.contains(f.saveAnswer), qPrintable(answers.last().text));

        QCOMPARE(QuibTest::readFile(name), old);
        // The name chosen in save as must not appear here, not even as an empty file.
        QCOMPARE(device.files(), QStringList{QStringLiteral("levél.txt")});
        QCOMPARE(editor->windowTitle(), name);
        QVERIFY(editor->isDocumentModified());
        QVERIFY(editor->re->toPlainText().startsWith(QString(200000, u'ő')));
        // Only opening the file recorded a name. The failed save as must not add másik.txt.
        QVERIFY(f.recent == QStringList{name});
    }

    void tagListKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void tagListKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        Frame f;
        const QString fileName = HTMLTagList::fileIn(device.path());
        QList<HTMLTagRecord> tags = CurrentHTMLTags();
        QString error;
        // A complete, valid tag file is written while the device still works. Its bytes are what
        // must survive the failed save.
        QVERIFY(WriteHTMLTagFile(fileName, tags, &error));
        const QByteArray old = QuibTest::readFile(fileName);
        QVERIFY(!old.isEmpty());

        TAdminHTMLTags *admin = HtmlCommands::instance()->AdminHTMLTags;
        admin->FillTagLists();
        admin->megn->setText(QStringLiteral("Új címke"));
        admin->jel->setText(QStringLiteral("QUIBNEW"));
        // Adds the tag typed above, which marks the list as modified. Without a change there would
        // be nothing unsaved to keep.
        admin->Button2->click();
        QVERIFY(admin->tagsModified());
        // Points the tag folder at the device, so that doHTMLsave writes to the same file that
        // fileIn named above.
        f.options.edhtmltagsdir->setText(device.path());

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        // Two messages are expected, in this order: the first is answered with Yes, the second
        // with OK.
        answers.press({QStringLiteral("Yes"), QStringLiteral("OK")});
        QVERIFY(!HtmlCommands::instance()->doHTMLsave());
        QCOMPARE(answers.count(), 2);
        QCOMPARE(QuibTest::readFile(fileName), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("htmltags.zel")});
        // Still unsaved: closing asks again.
        QVERIFY(admin->tagsModified());
    }

    void replaceLogKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void replaceLogKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        Frame f;
        TmdiEditor *editor = NewEditorWindowIn(&f.main, false);
        editor->re->setPlainText(QStringLiteral("alma körte alma"));
        TEditorReplaceAll &dlg = *EditorReplaceAll;
        // Logging is switched on before the replace, so that its replacements are recorded for
        // saveLogTo.
        dlg.cblog->setChecked(true);
        dlg.mit->setEditText(QStringLiteral("alma"));
        dlg.mire->setEditText(QStringLiteral("szilva"));
        dlg.btnReplace->click();
        // Makes sure the log has rows, so the failing save has something to write.
        QVERIFY(dlg.lvlog->topLevelItemCount() > 0);

        const QString logName = device.filePath(QStringLiteral("csere.log"));
        const QByteArray old = "régi napló\r\n";
        QuibTest::writeFile(logName, old);
        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        // The name is passed in directly, so no file dialog is involved, and the result reports
        // the failure.
        QVERIFY(!dlg.saveLogTo(logName));
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.contains(logName), qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(logName), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("csere.log")});
    }

    void printedPdfKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void printedPdfKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        // Larger than the old PDF, smaller than the new one.
        FailingDevice device(64 * 1024);
        Frame f;
        TmdiEditor *editor = NewEditorWindowIn(&f.main, false);
        QString text;
        // Enough lines to push the PDF past the 65536 bytes of the device. The size check at the
        // end confirms this on the larger one.
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("%1. nyomtatott sor, árvíztűrő tükörfúrógép\n").arg(i);
        editor->re->setPlainText(text);
        const QString pdf = device.filePath(QStringLiteral("ki.pdf"));
        const QByteArray old = "%PDF-1.4 régi\n%%EOF\n";
        QuibTest::writeFile(pdf, old);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        editor->printDocument(&printer);
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.contains(pdf), qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(pdf), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("ki.pdf")});
        // The caller's printer must still carry its own output name after the failed print.
        QCOMPARE(printer.outputFileName(), pdf);

        // With room on a device the same print replaces the file. (A fresh
        // printer: Qt's PDF engine keeps a printer that failed to start
        // failing.)
        QVERIFY(device.restore());
        // 4 MiB leaves ample room for the PDF that could not fit in 64 KiB.
        FailingDevice roomy(4 * 1024 * 1024);
        const QString bigger = roomy.filePath(QStringLiteral("ki.pdf"));
        QuibTest::writeFile(bigger, old);
        QPrinter fresh(QPrinter::HighResolution);
        fresh.setOutputFormat(QPrinter::PdfFormat);
        fresh.setOutputFileName(bigger);
        editor->printDocument(&fresh);
        // Still the one message from the failed print: a successful one shows none.
        QCOMPARE(answers.count(), 1);
        QVERIFY(QuibTest::readFile(bigger).startsWith("%PDF"));
        // The old content starts with "%PDF" as well, so it is the size that proves the file was
        // replaced.
        QVERIFY(QuibTest::readFile(bigger).size() > 64 * 1024);
    }
};

QUIB_TEST_MAIN(TestFailingDiskEditor)
#include "tst_failingdiskeditor.moc"
