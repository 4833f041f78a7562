// The structure window's saves on a device that fails for real: structure
// files (save, save as, the save on closing) and printed PDFs. After a failed
// save the old file is intact, the window keeps its name and its unsaved
// changes, and the user is told.
#include "failingdevice.h"
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "quibtest.h"
#include "structure/mdistructure.h"
#include "structure/structurecommands.h"
#include "structure/structurefile.h"
#include "structure/structurevocabulary.h"

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QPrinter>

// The tests share one course: put a good file in place, make the device fail, run the command with
// the answers to its messages queued, then compare the file's bytes, the device's listing and the
// state that must survive. Each test runs once for every failure row that FailingDevice adds.
class TestFailingDiskStructure : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // Comes before options, which is constructed with its address; members are built in the
        // order they are declared.
        TQuibMain main;
        TOptions options{&main};
        // Names the replaced save dialog will hand out, one per call. With none left it returns an
        // empty string.
        QStringList saveNames;
        QStringList recent;

        Frame()
        {
            main.resize(1000, 700);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            RegisterStructureCommands(&main);
            options.cbSaveMsg->setChecked(false);
            // Stands in for the real file dialog, which would wait for a user. Taking the name out
            // of the list means that every save that asks needs its own entry.
            main.Documents->saveDialog = [this](const QString &, int, bool) {
                return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
            };
            main.Documents->addToQuickList = [this](const QString &name) { recent << name; };
        }

        // A new structure window with one table, saved as fileName.
        TmdiStructure *savedWindow(const QString &fileName)
        {
            main.menuAction(QStringLiteral("m9NewWindow"))->trigger();
            auto *window = qobject_cast<TmdiStructure *>(main.activeChild());
            if (!window)
                return nullptr;
            window->AddTable(QStringLiteral("BOLT"), QStringLiteral("VEVO"),
                             QStringLiteral("Vevők"));
            // The new window has no file name yet, so the save asks for one and gets this entry.
            saveNames = {fileName};
            main.menuAction(QStringLiteral("m1Save"))->trigger();
            // Gives the window back only if the save took effect, so a caller's single check for
            // null covers the whole preparation.
            return window->fileName() == fileName && !window->isModified() ? window : nullptr;
        }

        void trigger(const char *command)
        {
            main.menuAction(QString::fromLatin1(command))->trigger();
        }
    };

    static QString title(const QString &fileName)
    {
        return fileName + QStringLiteral(" - Adatbázis struktúra");
    }

private Q_SLOTS:
    void initTestCase() { AppDirs::seedDataDir(); }
    // Runs before every data row, so files and vocabulary from one kind of failure do not reach
    // the next.
    void init()
    {
        QuibTest::resetSandbox();
        StructureVocabulary::Reset();
    }

    void structureFileKeepsItsFileAndName_data() { FailingDevice::addFailureRows(); }
    void structureFileKeepsItsFileAndName()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        Frame f;
        const QString name = device.filePath(QStringLiteral("bolt.qst"));
        TmdiStructure *window = f.savedWindow(name);
        QVERIFY(window);
        // Taken after the good save, as the state the file must still have when the failed ones
        // are over.
        const QByteArray old = QuibTest::readFile(name);
        QVERIFY(old.contains("VEVO"));
        // A second table: the window has unsaved work.
        window->AddTable(QStringLiteral("BOLT"), QStringLiteral("SZAMLA"),
                         QStringLiteral("Számlák"));
        QVERIFY(window->isModified());

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        // Has to be queued before the command, because the message appears and waits for its
        // answer while the trigger call is still running.
        answers.press(QStringLiteral("OK"));
        f.trigger("m1Save");
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.startsWith(QStringLiteral("Hiba: ") + name),
                 qPrintable(answers.last().text));

        // Save as another file of the device: the window keeps its old name.
        const QString other = device.filePath(QStringLiteral("masik.qst"));
        // Save as asks for a name again, so the list needs a new entry; the one from savedWindow
        // has been used.
        f.saveNames = {other};
        answers.press(QStringLiteral("OK"));
        f.trigger("m1SaveAs");
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.startsWith(QStringLiteral("Hiba: ") + other),
                 qPrintable(answers.last().text));

        QCOMPARE(QuibTest::readFile(name), old);
        // The full listing is compared, so neither masik.qst nor a leftover temporary file may
        // remain on the device.
        QCOMPARE(device.files(), QStringList{QStringLiteral("bolt.qst")});
        QCOMPARE(window->fileName(), name);
        QCOMPARE(window->windowTitle(), title(name));
        QVERIFY(window->isModified());
        // Both tables are still in memory: the failed saves did not roll the model back to what is
        // on disk.
        QCOMPARE(window->model().tables.size(), 2);
        // A file that was not written is no recent file.
        QCOMPARE(f.recent, QStringList{name});

        // Once the device takes the bytes again, the same command saves.
        QVERIFY(device.restore());
        f.trigger("m1Save");
        // The count runs over the whole test, so staying at 2 means that the successful save
        // showed no message.
        QCOMPARE(answers.count(), 2);
        QVERIFY(!window->isModified());
        QVERIFY(QuibTest::readFile(name).contains("SZAMLA"));
    }

    // The program's exit asks to save; a save that fails keeps the window and
    // the program running.
    void closingKeepsTheWindowWhenTheSaveFails_data() { FailingDevice::addFailureRows(); }
    void closingKeepsTheWindowWhenTheSaveFails()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        Frame f;
        const QString name = device.filePath(QStringLiteral("bolt.qst"));
        // A QPointer, so that a window deleted in spite of the failed save shows up as null below
        // instead of leaving a dangling pointer.
        QPointer<TmdiStructure> window = f.savedWindow(name);
        QVERIFY(window);
        const QByteArray old = QuibTest::readFile(name);
        window->AddTable(QStringLiteral("BOLT"), QStringLiteral("SZAMLA"),
                         QStringLiteral("Számlák"));

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        // Used in this order: Yes to the question whether to save, then OK to the message that the
        // save failed.
        answers.press({QStringLiteral("Yes"), QStringLiteral("OK")});
        f.main.ShuttingDown = true;
        // QWidget::close returns false when the close event was refused, which is how the test
        // sees that the main window stays open.
        QVERIFY(!f.main.close());
        f.main.ShuttingDown = false;
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.contains(name), qPrintable(answers.last().text));
        QVERIFY(window);
        QVERIFY(window->isModified());
        QCOMPARE(window->fileName(), name);
        QCOMPARE(QuibTest::readFile(name), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("bolt.qst")});
    }

    void printedPdfKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void printedPdfKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        Frame f;
        // The structure file lives in the sandbox and not on the device, so the device's listing
        // holds nothing but the PDF.
        TmdiStructure *window = f.savedWindow(QuibTest::sandbox() + QStringLiteral("/b.qst"));
        QVERIFY(window);
        const QString pdf = device.filePath(QStringLiteral("bolt.pdf"));
        // An ordinary string and no format, so both percent signs of the end marker are really in
        // the file.
        const QByteArray old = "%PDF-1.4 régi\n%%EOF\n";
        QuibTest::writeFile(pdf, old);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        // The first answer goes to the message that comes up before printing, the second to the
        // report of the failure.
        answers.press({QStringLiteral("YesToAll"), QStringLiteral("OK")});
        window->printit(&printer);
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.contains(pdf), qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(pdf), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("bolt.pdf")});
        // The caller's printer must still name the target it was given, even after the failed
        // print.
        QCOMPARE(printer.outputFileName(), pdf);

        // With room again a new printer writes the whole file.
        QVERIFY(device.restore());
        QPrinter fresh(QPrinter::HighResolution);
        fresh.setOutputFormat(QPrinter::PdfFormat);
        fresh.setOutputFileName(pdf);
        // Only one answer this time: no error is expected, so the count goes from 2 to 3.
        answers.press(QStringLiteral("YesToAll"));
        window->printit(&fresh);
        QCOMPARE(answers.count(), 3);
        const QByteArray printed = QuibTest::readFile(pdf);
        QVERIFY(printed.startsWith("%PDF"));
        // The end marker is the last thing in a PDF, so a file cut short would lack it. Trimming
        // drops a line break that may follow it.
        QVERIFY(printed.trimmed().endsWith("%%EOF"));
        QCOMPARE(device.files(), QStringList{QStringLiteral("bolt.pdf")});
    }
};

QUIB_TEST_MAIN(TestFailingDiskStructure)
#include "tst_failingdiskstructure.moc"
