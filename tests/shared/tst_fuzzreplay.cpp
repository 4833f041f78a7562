// Every stored input of the fuzz targets, fed to its target as an ordinary
// test: the seeds of fuzz/corpus/<target>/ and the reproducers of faults the
// fuzzers found, fuzz/regressions/<target>/. A target aborts on a fault, so a
// failing input ends this test with its name printed.

#include "fuzztarget.h"
#include "quibtest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

const QString FuzzDir = QStringLiteral(QUIB_FUZZ_DIR);

// A folder that does not exist gives an empty list, so a kind with nothing stored simply adds no
// rows.
QStringList storedFolders(const QString &kind)
{
    return QDir(FuzzDir + QLatin1Char('/') + kind).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so the targets are set up before the first input reaches
    // them.
    void initTestCase() { QuibFuzz::initialize(); }

    void everyTargetHasSeeds()
    {
        QVERIFY(!QuibFuzz::targets().empty());
        for (const auto &[name, function] : QuibFuzz::targets()) {
            const QDir seeds(FuzzDir + QStringLiteral("/corpus/") + QString::fromStdString(name));
            // Hidden files are not listed here, so a folder holding nothing but a dot file counts
            // as having no seeds.
            QVERIFY2(!seeds.entryList(QDir::Files).isEmpty(), name.c_str());
        }
    }

    void everyFolderHasItsTarget_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString &kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
            for (const QString &folder : storedFolders(kind))
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + folder)) << folder;
        }
    }

    void everyFolderHasItsTarget()
    {
        QFETCH(QString, folder);
        // The reverse of the check above: a folder left behind by a renamed or misspelt target
        // fails here, even if it is empty and would give replay() no rows.
        QVERIFY(QuibFuzz::targets().count(folder.toStdString()) == 1);
    }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        for (const QString &kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
            for (const QString &folder : storedFolders(kind)) {
                const QDir dir(FuzzDir + QLatin1Char('/') + kind + QLatin1Char('/') + folder);
                // Hidden files are included so that an input whose name starts with a dot is
                // replayed too. Sorting by name keeps the order of the rows the same from run to
                // run.
                for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                    QTest::newRow(
                        qPrintable(kind + QLatin1Char('/') + folder + QLatin1Char('/') + file))
                        << folder << dir.filePath(file);
                }
            }
        }
    }

    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        const auto found = QuibFuzz::targets().find(target.toStdString());
        QVERIFY2(found != QuibFuzz::targets().end(), qPrintable(target));
        QFile input(file);
        QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = input.readAll();
        // Has to come before the call: a target that aborts never returns, so the name must
        // already be stored for it to be printed.
        QuibFuzz::setCurrentInput(file);
        // The target gets the raw bytes and their count. An empty file is a valid input with size
        // 0, and 0 is the normal return value of a fuzz target.
        QCOMPARE(found->second(reinterpret_cast<const uint8_t *>(bytes.constData()),
                               size_t(bytes.size())),
                 0);
    }
};

QUIB_TEST_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
