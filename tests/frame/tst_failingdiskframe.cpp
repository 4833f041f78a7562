// The frame's saves on a device that fails for real: the settings (user.reg
// and machine.reg) and their export, project files and the printer's PDF
// file. After a failed save the old file is intact, the program keeps the old
// state and the user is told.
#include "failingdevice.h"
#include "frame/documentdispatcher.h"
#include "frame/mdichild.h"
#include "frame/options.h"
#include "frame/printfile.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "quibtest.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

namespace {

std::optional<QString> storedPort()
{
    Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Quib\\Common"), false))
        return std::nullopt;
    return reg.readString(QStringLiteral("Port"));
}

// A document window whose file is named, standing in for the editor.
class NamedWindow : public MdiChild
{
public:
    int childKind() const override { return Editor; }
    bool isEditorWindow() const override { return true; }
};

// A document window that prints pages of text as the tools do: into a
// temporary file that takes the PDF's place when complete.
class PrintingWindow : public MdiChild
{
public:
    QStringList errors;

    void printDocument(QPrinter *printer) override
    {
        PrintFile file(printer);
        QString error;
        if (file.begin(&error)) {
            QPainter painter;
            if (painter.begin(printer)) {
                for (int page = 0; page < 20; ++page) {
                    if (page > 0)
                        printer->newPage();
                    for (int line = 0; line < 60; ++line)
                        painter.drawText(
                            200, 200 + line * 150,
                            QStringLiteral("%1/%2 árvíztűrő tükörfúrógép").arg(page).arg(line));
                }
                painter.end();
            }
            if (file.finish(&error))
                return;
        }
        errors << error;
    }
};

} // namespace

class TestFailingDiskFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void settingsKeepTheirFiles_data() { FailingDevice::addFailureRows(); }
    void settingsKeepTheirFiles()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        device.holdConfigFolder();

        TOptions options;
        options.sePORT->setValue(8090);
        QVERIFY(options.SaveSettings());
        const QString user = Registry::fileName(Registry::CurrentUser);
        const QString machine = Registry::fileName(Registry::LocalMachine);
        QVERIFY(user.startsWith(device.path()));
        const QByteArray oldUser = QuibTest::readFile(user);
        const QByteArray oldMachine = QuibTest::readFile(machine);
        QVERIFY(oldUser.contains("\"Port\"=\"8090\""));
        QVERIFY(!oldMachine.isEmpty());

        QVERIFY(device.fail(failure));
        options.sePORT->setValue(8091);
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        options.btnSave->click();
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.contains(user), qPrintable(answers.last().text));
        // The dialog stays open with what the user typed, to try again.
        QCOMPARE(options.result(), int(QDialog::Rejected));
        QCOMPARE(options.sePORT->value(), 8091);
        QCOMPARE(QuibTest::readFile(user), oldUser);
        QCOMPARE(QuibTest::readFile(machine), oldMachine);
        // The program goes on with the settings its file holds.
        QCOMPARE(storedPort(), std::optional<QString>(QStringLiteral("8090")));
        QVERIFY(!QFile::exists(device.filePath(QStringLiteral("quib/user.reg.damaged"))));

        // Once the device takes the bytes again, the same press saves.
        QVERIFY(device.restore());
        answers.clear();
        options.btnSave->click();
        QCOMPARE(answers.count(), 0);
        QVERIFY(QuibTest::readFile(user).contains("\"Port\"=\"8091\""));
    }

    // The settings' export (the recent files) over an old export.
    void settingsExportKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void settingsExportKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        TQuibMain main;
        TOptions options(&main);
        const QString ini = device.filePath(QStringLiteral("beállítás.ini"));
        main.Documents->saveDialog = [&ini](const QString &, int, bool) { return ini; };
        options.AddToQuickList(QuibTest::sandbox() + QStringLiteral("/levél.txt"));
        const QByteArray old = "[QuickList]\r\nCount=0\r\n";
        QuibTest::writeFile(ini, old);

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press({QStringLiteral("Yes"), QStringLiteral("OK")});
        options.btnExport->click();
        QCOMPARE(answers.count(), 2);
        QVERIFY2(
            answers.last().text.startsWith(QStringLiteral("Hiba: ") + ini + QStringLiteral(": ")),
            qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(ini), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("beállítás.ini")});

        QVERIFY(device.restore());
        answers.press({QStringLiteral("Yes"), QStringLiteral("OK")});
        options.btnExport->click();
        QCOMPARE(answers.last().text, QStringLiteral("Az exportálás befejezödött!"));
        QVERIFY(CodePage::fromWin1250(QuibTest::readFile(ini)).contains("levél.txt"));
    }

    void projectKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void projectKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        TQuibMain main;
        TOptions options(&main);
        QStringList recent;
        QString saveAnswer = device.filePath(QStringLiteral("work.qprj"));
        main.Documents->addToQuickList = [&recent](const QString &f) { recent.append(f); };
        main.Documents->saveDialog = [&saveAnswer](const QString &, int, bool) {
            return saveAnswer;
        };
        const QString document = QuibTest::sandbox() + QStringLiteral("/one.txt");
        QuibTest::writeFile(document, "1");
        auto *window = new NamedWindow;
        window->setWindowTitle(document);
        main.addChild(window);

        const QByteArray old = "old project\r\n";
        QuibTest::writeFile(saveAnswer, old);
        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press({QStringLiteral("No"), QStringLiteral("OK")});
        main.Documents->doSaveProjekt();
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.contains(saveAnswer), qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(saveAnswer), old);
        QCOMPARE(device.files(), QStringList{"work.qprj"});
        // A project that was not written is no recent file.
        QVERIFY(recent.isEmpty());
    }

    // Qt's PDF engine writes nothing more through a printer whose print ran
    // out of room, not even to another file: the frame's printer is a new
    // one, with the same settings, once a print on it failed.
    void printerWorksAfterAFailedPrint_data() { FailingDevice::addFailureRows(); }
    void printerWorksAfterAFailedPrint()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(1024 * 1024);
        TQuibMain main;
        auto *window = new PrintingWindow;
        main.addChild(window);
        const QString pdf = device.filePath(QStringLiteral("quib.pdf"));
        const QByteArray old = "%PDF-1.4 régi\n%%EOF\n";
        QuibTest::writeFile(pdf, old);
        QPrinter *printer = main.printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setCopyCount(2);

        QVERIFY(device.fail(failure));
        window->printDocument(main.printer());
        QCOMPARE(window->errors.size(), 1);
        QVERIFY2(window->errors.first().contains(pdf), qPrintable(window->errors.first()));
        QCOMPARE(QuibTest::readFile(pdf), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("quib.pdf")});

        // With room again the next print is complete, on the same settings.
        QVERIFY(device.restore());
        QPrinter *next = main.printer();
        QCOMPARE(next->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(next->outputFileName(), pdf);
        QCOMPARE(next->pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(next->copyCount(), 2);
        window->printDocument(next);
        QCOMPARE(window->errors.size(), 1);
        const QByteArray printed = QuibTest::readFile(pdf);
        QVERIFY(printed.startsWith("%PDF"));
        QVERIFY(printed.trimmed().endsWith("%%EOF"));
        QVERIFY(printed.size() > 1024);
        // A print that worked keeps its printer.
        QCOMPARE(main.printer(), next);
    }
};

QUIB_TEST_MAIN(TestFailingDiskFrame)
#include "tst_failingdiskframe.moc"
