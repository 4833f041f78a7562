#include "quibtest.h"

#include "shared/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>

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
    void typeColumnInTheProgramsLanguage();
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

// The type column speaks the program's language (Hungarian), not the
// system's, and still tells types by the name alone.
void TestFileDialogs::typeColumnInTheProgramsLanguage()
{
    QLocale::setDefault(QLocale::c());
    const QFileInfo text(QStringLiteral("/nowhere/levél.txt"));
    FileDialogs::setTypeLanguage(QStringLiteral("hu"));
    QCOMPARE(FileDialogs::typeName(text), QStringLiteral("egyszerű szöveg"));
    QCOMPARE(FileDialogs::typeName(QFileInfo(QDir::tempPath())), QStringLiteral("mappa"));
    // Without a language of its own the system's is used.
    FileDialogs::setTypeLanguage(QString());
    QCOMPARE(FileDialogs::typeName(text), QMimeDatabase().mimeTypeForName("text/plain").comment());
    QVERIFY(FileDialogs::typeName(text) != QStringLiteral("egyszerű szöveg"));
    FileDialogs::setTypeLanguage(QStringLiteral("hu"));
}

QUIB_TEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
