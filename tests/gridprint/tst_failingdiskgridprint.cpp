// The grid print's saves on a device that fails for real: presets in the
// registry stand-in and in the table USERPROF, and printed PDFs. After a
// failed save the old file (or the old rows) is intact, the preset keeps its
// old name and the user is told.
#include "failingdevice.h"
#include "gridprinttest.h"
#include "messageanswers.h"
#include "platform/registry.h"
#include "quibtest.h"

#include <QScopeGuard>

// Each test puts good content in place while the device works, makes the device fail in the way
// its data row names, tries to write again and compares what is left with the content kept from
// before.
class TestFailingDiskGridPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void registryPresetKeepsTheFile_data() { FailingDevice::addFailureRows(); }
    void registryPresetKeepsTheFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        // Comes before the first save, so that the registry file is on the device that fails
        // later.
        device.holdConfigFolder();

        TOlkGridPrint gp;
        gp.Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
        gp.Title.Caption = QStringLiteral("Régi cím");
        QVERIFY(gp.SavePreset(QStringLiteral("Havi")));
        const QString file = Registry::fileName(Registry::CurrentUser);
        const QByteArray old = QuibTest::readFile(file);
        // Makes sure the kept bytes really hold the preset, since two empty files would also
        // compare equal at the end.
        QVERIFY(old.contains("Régi cím"));

        QVERIFY(device.fail(failure));
        gp.Title.Caption = QStringLiteral("Új cím");
        MessageAnswers answers;
        // The answer is queued before the save, because the message appears while SavePreset() is
        // still running.
        answers.press(QStringLiteral("OK"));
        QVERIFY(!gp.SavePreset(QStringLiteral("Éves")));
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.contains(file), qPrintable(answers.last().text));
        QCOMPARE(gp.Preset.Name(), QStringLiteral("Havi"));
        QCOMPARE(QuibTest::readFile(file), old);
        // The program sees the presets the file holds.
        TOlkGridPrint other;
        // A second object reads the presets afresh. Finding only "Havi" shows that the failed
        // "Éves" did not linger in the registry's memory either.
        other.Preset.KeyPath = gp.Preset.KeyPath;
        QCOMPARE(other.presetNames(), QStringList{QStringLiteral("Havi")});
    }

    void tablePresetKeepsItsRows_data() { FailingDevice::addFailureRows(); }
    void tablePresetKeepsItsRows()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(128 * 1024);
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("failingpresets"));
        // removeDatabase() needs every handle and query of the connection gone, so db is emptied
        // first. The guard also runs when a check fails, which frees the connection name for the
        // next data row. q and gp are declared later and so destroyed earlier; device is declared
        // before and outlives the connection.
        const auto closeDb = qScopeGuard([&db] {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("failingpresets"));
        });
        db.setDatabaseName(device.filePath(QStringLiteral("presets.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table USERPROF (USID integer, NEV varchar(60), "
                                      "ERTEK varchar(2000), OPTNAME varchar(60))")));
        TOlkGridPrint gp;
        gp.Preset.Source = psDataset;
        gp.Dataset = db;
        gp.UserID = QStringLiteral("7");
        gp.Title.Caption = QStringLiteral("Régi cím");
        QVERIFY(gp.SavePreset(QStringLiteral("Havi")));
        // Sorted, so that two readings can be compared as lists. db is captured by reference,
        // which lets the same lambda serve after the database is reopened.
        auto rows = [&db] {
            QStringList all;
            QSqlQuery read(db);
            read.exec(QStringLiteral("select USID, NEV, ERTEK, OPTNAME from USERPROF "
                                     "order by OPTNAME, NEV"));
            while (read.next())
                all << QStringLiteral("%1|%2|%3|%4")
                           .arg(read.value(0).toString(), read.value(1).toString(),
                                read.value(2).toString(), read.value(3).toString());
            return all;
        };
        const QStringList old = rows();
        // One preset takes 88 rows, so a save that stopped halfway would show up as a changed
        // list.
        QCOMPARE(old.size(), 88);

        // A file open for writing keeps a device from going read-only: the
        // database is opened again on the failed device, as a program
        // started afterwards would.
        db.close();
        QVERIFY(device.fail(failure));
        QVERIFY(db.open());
        gp.Dataset = db;
        // Long values: the new rows do not fit in what the file has left.
        gp.Title.Caption = QString(1500, u'ű');
        MessageAnswers answers;
        answers.press({QStringLiteral("OK"), QStringLiteral("OK")});
        // The first save replaces a preset that exists, the second adds a new one. Both must fail
        // with one message each and leave the old rows alone.
        QVERIFY(!gp.SavePreset(QStringLiteral("Havi")));
        QVERIFY(!gp.SavePreset(QStringLiteral("Éves")));
        QCOMPARE(answers.count(), 2);
        QCOMPARE(gp.Preset.Name(), QStringLiteral("Havi"));
        // The rows are compared through a connection opened after the device is restored, so they
        // come from the file and not from a cache of the failed connection.
        db.close();
        QVERIFY(device.restore());
        QVERIFY(db.open());
        QCOMPARE(rows(), old);
    }

    void printedPdfKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void printedPdfKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(64 * 1024);
        // The source table is in the sandbox and not on the device, so its rows are not stored
        // where the failure is set off.
        QSqlDatabase db = GridPrintTest::tableDatabase(QuibTest::sandbox(), 3000);
        QVERIFY(db.isOpen());
        auto data = GridPrintTest::rows(db);
        const QString pdf = device.filePath(QStringLiteral("rács.pdf"));
        const QByteArray old = "%PDF-1.4 régi\n%%EOF\n";
        QuibTest::writeFile(pdf, old);
        auto printer = GridPrintTest::pdfPrinter(pdf);
        TOlkGridPrint gp;
        // gp gets raw pointers, while data and printer keep ownership. Both are declared before gp
        // and therefore outlive it.
        gp.Grid = data.get();
        gp.SetPrinter(printer.get());

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        // No result is returned here; the failure is seen through the message and the files.
        gp.PrintGrid();
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.contains(pdf), qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(pdf), old);
        // No partial or temporary file may remain beside the old PDF.
        QCOMPARE(device.files(), QStringList{QStringLiteral("rács.pdf")});
        // The caller's printer must still name the requested file after the failure.
        QCOMPARE(printer->outputFileName(), pdf);
    }
};

QUIB_TEST_MAIN(TestFailingDiskGridPrint)
#include "tst_failingdiskgridprint.moc"
