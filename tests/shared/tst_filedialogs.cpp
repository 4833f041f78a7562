#include "quibtest.h"

#include "shared/filedialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <sys/inotify.h>
#include <unistd.h>

// The program's file dialogs list a folder without opening the files in it:
// closing any descriptor of a file drops the locks this process holds on it,
// such as those of an open SQLite database.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listingOpensNoFile_data();
    void listingOpensNoFile();
    void typeNames();
    void datesAndSizes_data();
    void datesAndSizes();
};

void TestFileDialogs::listingOpensNoFile_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("opened");
    // Qt's plain dialog reads a file whose name does not tell its type; the
    // row shows the watch below sees such a read.
    QTest::newRow("Qt's own dialog") << false << true;
    QTest::newRow("the program's dialog") << true << false;
}

void TestFileDialogs::listingOpensNoFile()
{
    QFETCH(bool, prepared);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An SQLite database under a name that says nothing of its type, and the
    // write-ahead log beside it.
    const QString database = dir.filePath(QStringLiteral("site.data"));
    QuibTest::writeFile(database, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
    QuibTest::writeFile(database + QStringLiteral("-wal"), QByteArray(32, '\x37'));

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    for (const QString &file : QStringList{database, database + QStringLiteral("-wal")})
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN) >= 0);

    QFileDialog dialog(nullptr, QStringLiteral("Megnyitás"), dir.path());
    if (prepared)
        FileDialogs::prepare(&dialog);
    else
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *model = dialog.findChild<QFileSystemModel *>();
    QVERIFY(model);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    QVERIFY(loaded.wait(10000) || !loaded.isEmpty());
    // The types and icons are gathered with the listing; give the gatherer
    // a moment for any late ones.
    QTest::qWait(300);
    dialog.reject();

    char buffer[4096];
    const ssize_t read = ::read(watch, buffer, sizeof buffer);
    ::close(watch);
    QCOMPARE(read > 0, opened);
}

// The type column speaks the program's language whatever the system's is,
// and knows the program's own files.
void TestFileDialogs::typeNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString catalogue = dir.filePath(QStringLiteral("lemez.CDQ"));
    const QString text = dir.filePath(QStringLiteral("olvass.txt"));
    QuibTest::writeFile(catalogue, "--- Adat ---\r\n");
    QuibTest::writeFile(text, "szöveg\n");
    const QString folder = dir.filePath(QStringLiteral("képek"));
    QVERIFY(QDir().mkpath(folder));
    FileDialogs::registerFileType(QStringLiteral("cdq"), QStringLiteral("DURazed állomány"),
                                  QStringLiteral("media-optical"));
    QCOMPARE(FileDialogs::typeName(catalogue), QStringLiteral("DURazed állomány"));

    // The system's shared MIME database names its types in many languages.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("mime/text/plain.xml"))
            .isEmpty())
        QSKIP("no shared MIME database with type files on this machine");
    const QLocale system;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FileDialogs::setTypeLanguage(QStringLiteral("hu_HU"));
    const QString hungarian = FileDialogs::typeName(text);
    FileDialogs::setTypeLanguage(QStringLiteral("en_US"));
    const QString english = FileDialogs::typeName(text);
    FileDialogs::setTypeLanguage(QStringLiteral("hu_HU"));
    QLocale::setDefault(system);
    QCOMPARE(hungarian, QStringLiteral("egyszerű szöveg"));
    QCOMPARE(english, QStringLiteral("plain text document"));

    // The dialog's column shows them.
    QFileDialog dialog(nullptr, QStringLiteral("Megnyitás"), dir.path());
    FileDialogs::prepare(&dialog);
    auto *model = dialog.findChild<QFileSystemModel *>();
    QVERIFY(model);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    QVERIFY(loaded.wait(10000) || !loaded.isEmpty());
    QTRY_COMPARE(model->type(model->index(catalogue)), QStringLiteral("DURazed állomány"));
    QTRY_COMPARE(model->type(model->index(text)), QStringLiteral("egyszerű szöveg"));
    QTRY_COMPARE(model->type(model->index(folder)), QStringLiteral("mappa"));
    dialog.reject();
}

void TestFileDialogs::datesAndSizes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("sizes"); // of 500, 1536 and 2,000,000 bytes
    QTest::newRow("Hungarian") << "hu_HU"
                               << "2026. 12. 18. 10:15"
                               << QStringList{"500 bájt", "1,50 KiB", "1,91 MiB"};
    QTest::newRow("English") << "en_US"
                             << "12/18/26 10:15 AM"
                             << QStringList{"500 bytes", "1.50 KiB", "1.91 MiB"};
}

// The date and size columns are written in the program's language whatever
// the system's is, and still sort by the real sizes.
void TestFileDialogs::datesAndSizes()
{
    QFETCH(QString, language);
    QFETCH(QString, date);
    QFETCH(QStringList, sizes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names = {"kicsi.dat", "kozepes.dat", "nagy.dat"};
    const int bytes[] = {500, 1536, 2000000};
    const QDateTime modified(QDate(2026, 12, 18), QTime(10, 15));
    for (int i = 0; i < names.size(); ++i) {
        QFile file(dir.filePath(names.at(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(bytes[i]));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    FileDialogs::setTypeLanguage(language);
    QFileDialog dialog(nullptr, QStringLiteral("Megnyitás"), dir.path());
    FileDialogs::prepare(&dialog);
    dialog.setViewMode(QFileDialog::Detail);
    auto *files = dialog.findChild<QFileSystemModel *>();
    QVERIFY(files);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    dialog.show();
    QVERIFY(loaded.wait(10000) || !loaded.isEmpty());
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    const QAbstractItemModel *shown = view->model();
    const auto rowTexts = [&](int column) {
        QStringList texts;
        for (int row = 0; row < shown->rowCount(view->rootIndex()); ++row)
            texts << shown->index(row, column, view->rootIndex()).data().toString();
        return texts;
    };
    // By name (the dialog keeps the last order it was sorted in).
    view->sortByColumn(0, Qt::AscendingOrder);
    QTRY_COMPARE(rowTexts(0), names);
    QTRY_COMPARE(rowTexts(1), sizes);
    QCOMPARE(rowTexts(3), QStringList(names.size(), date));

    // Biggest first by the sizes themselves, not by their texts.
    view->sortByColumn(1, Qt::DescendingOrder);
    QTRY_COMPARE(rowTexts(0), (QStringList{"nagy.dat", "kozepes.dat", "kicsi.dat"}));
    dialog.reject();
    FileDialogs::setTypeLanguage(QStringLiteral("hu_HU"));
}

QUIB_TEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
