/*
 * Runs the encryption and decryption jobs directly, without a dialog, on small files in a
 * temporary folder. Each test writes its input, runs RunEncryptJob or RunDecryptJob, and then
 * checks three things: the message number and file name in the result, the exact list of files
 * left in the folder, and their bytes. The message numbers are 99 and 102 for success, 100 and 103
 * for a failed encryption or decryption, and 101 for passwords that differ. Several tests also
 * check that the TSecret object holds no password once the job is over.
 */
#include "quibtest.h"

#include "utilities/cryptjob.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using QuibTest::readFile;
using QuibTest::writeFile;

namespace {

// The accented letters take two bytes each in UTF-8, so size() is 49 although the text has 46
// characters. The size check in encryptKeepingOriginal() counts these bytes.
const QByteArray kText = "Titkos jegyzet: a kulcs a lábtörlő alatt van.\n";
// Six characters, one more than the required minimum of five, with accented letters so that not
// only plain ASCII passwords are tried.
const QString kPassword = QStringLiteral("lámpás");

} // namespace

class TestCryptJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no test sees the files of
    // another.
    void init();
    void passwordsDiffer();
    void shortPasswordTouchesNothing();
    void encryptKeepingOriginal();
    void encryptReplacingOriginal();
    void emptyFileIsNotReplaced();
    void decryptKeepingOriginal_data();
    void decryptKeepingOriginal();
    void decryptReplacingMovesToTrash();
    void wrongPasswordKeepsEverything();

private:
    // Assigning a new directory in init() destroys the previous one together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A folder whose name holds a dot.
    QString folder() const { return m_dir->filePath(QStringLiteral("my.notes")); }
    QString path(const QString &name) const { return folder() + u'/' + name; }
    QStringList files() const
    {
        // Hidden files are listed too, so a temporary file left behind would make the comparisons
        // fail. Sorting by name gives a fixed order: "notes(Crypted).txt" comes before "notes.txt"
        // because the bracket sorts before the dot.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

void TestCryptJob::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("my.notes")));
}

void TestCryptJob::passwordsDiffer()
{
    writeFile(path(QStringLiteral("notes.txt")), kText);
    TSecret secret;
    const auto r =
        RunEncryptJob(secret, path(QStringLiteral("notes.txt")), kPassword, kPassword + u'x', true);
    // Both passwords are long enough, so only the difference between them can be the reason. The
    // check comes before any file is written.
    QCOMPARE(r.message, 101);
    QVERIFY(!r.ok());
    QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
    QVERIFY(secret.Password().isEmpty());
}

void TestCryptJob::shortPasswordTouchesNothing()
{
    writeFile(path(QStringLiteral("notes.txt")), kText);
    TSecret secret;
    const auto r = RunEncryptJob(secret, path(QStringLiteral("notes.txt")), QStringLiteral("abcd"),
                                 QStringLiteral("abcd"), false);
    // Four characters, one below the limit, and given twice alike so that the comparison of the
    // two passwords cannot answer first. The original is not to be kept here, which makes this the
    // case where a careless job would lose it.
    QCOMPARE(r.message, 100);
    QCOMPARE(r.error, QStringLiteral(
                          "Kriptográfiai hiba: A jelszónak legalább 5 karakterből kell állnia.."));
    QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(readFile(path(QStringLiteral("notes.txt"))), kText);
    QVERIFY(secret.Password().isEmpty());
}

void TestCryptJob::encryptKeepingOriginal()
{
    writeFile(path(QStringLiteral("notes.txt")), kText);
    TSecret secret;
    const auto r =
        RunEncryptJob(secret, path(QStringLiteral("notes.txt")), kPassword, kPassword, true);
    QCOMPARE(r.message, 99);
    QCOMPARE(r.fileName, path(QStringLiteral("notes(Crypted).txt")));
    QCOMPARE(files(),
             (QStringList{QStringLiteral("notes(Crypted).txt"), QStringLiteral("notes.txt")}));
    QCOMPARE(readFile(path(QStringLiteral("notes.txt"))), kText);
    const QByteArray enc = readFile(r.fileName);
    QVERIFY(enc.startsWith("Quib by Zelo"));
    // The 12 bytes are the text at the start. The data after it is filled up to whole blocks of
    // eight with at least one extra byte: 49 bytes give (49 / 8 + 1) * 8 = 56, so the file has 68.
    QCOMPARE(enc.size(), 12 + (kText.size() / 8 + 1) * 8);
    QVERIFY(secret.Password().isEmpty());

    // A name without extension gets the marker at its end and the source stays.
    writeFile(path(QStringLiteral("README")), kText);
    const auto r2 =
        RunEncryptJob(secret, path(QStringLiteral("README")), kPassword, kPassword, true);
    // The extension has to be looked for in the file name alone. Searching the whole path would
    // find the dot of the folder and put the marker into "my.notes" instead.
    QCOMPARE(r2.fileName, path(QStringLiteral("README(Crypted)")));
    QCOMPARE(readFile(path(QStringLiteral("README"))), kText);
}

void TestCryptJob::encryptReplacingOriginal()
{
    writeFile(path(QStringLiteral("notes.txt")), kText);
    TSecret secret;
    const auto r =
        RunEncryptJob(secret, path(QStringLiteral("notes.txt")), kPassword, kPassword, false);
    QCOMPARE(r.message, 99);
    // The result carries the source's own name, and the list below shows that no "(Crypted)" file
    // was left beside it.
    QCOMPARE(r.fileName, path(QStringLiteral("notes.txt")));
    QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
    QVERIFY(TSecret::IsEncryptedFile(path(QStringLiteral("notes.txt"))));
}

void TestCryptJob::emptyFileIsNotReplaced()
{
    writeFile(path(QStringLiteral("empty.txt")), {});
    TSecret secret;
    const auto r =
        RunEncryptJob(secret, path(QStringLiteral("empty.txt")), kPassword, kPassword, false);
    // An empty input counts as a failed encryption with a reason, not as a success with an empty
    // result.
    QCOMPARE(r.message, 100);
    QVERIFY(!r.error.isEmpty());
    // Nothing written, so the source must not go either.
    QCOMPARE(files(), QStringList{QStringLiteral("empty.txt")});
}

void TestCryptJob::decryptKeepingOriginal_data()
{
    QTest::addColumn<QString>("encryptedName");
    QTest::addColumn<bool>("plainExists");
    QTest::addColumn<QString>("resultName");
    // The marker is removed only when the plain name is free. If it is taken, or there is no
    // marker to remove, "(Decrypted)" is added to the encrypted file's own name before the
    // extension.
    QTest::newRow("from (Crypted)") << "notes(Crypted).txt" << false << "notes.txt";
    QTest::newRow("from (Crypted), original kept")
        << "notes(Crypted).txt" << true << "notes(Crypted)(Decrypted).txt";
    // Without markers the plain name is the encrypted file itself.
    QTest::newRow("encrypted in place") << "notes.txt" << false << "notes(Decrypted).txt";
}

void TestCryptJob::decryptKeepingOriginal()
{
    QFETCH(QString, encryptedName);
    QFETCH(bool, plainExists);
    QFETCH(QString, resultName);
    TSecret secret;
    // The encrypted file is made under a neutral name, renamed to the one in the row, and the
    // source is removed. The folder then holds just that file, so the name of the result depends
    // only on the row.
    writeFile(path(QStringLiteral("source.txt")), kText);
    QVERIFY(
        RunEncryptJob(secret, path(QStringLiteral("source.txt")), kPassword, kPassword, true).ok());
    QVERIFY(QFile::rename(path(QStringLiteral("source(Crypted).txt")), path(encryptedName)));
    QVERIFY(QFile::remove(path(QStringLiteral("source.txt"))));
    // Kept for the comparison after the job, since decrypting must leave its input as it was.
    const QByteArray encrypted = readFile(path(encryptedName));
    if (plainExists)
        writeFile(path(QStringLiteral("notes.txt")), "the kept original");

    const auto r = RunDecryptJob(secret, path(encryptedName), kPassword, true);
    QCOMPARE(r.message, 102);
    QCOMPARE(r.fileName, path(resultName));
    QCOMPARE(readFile(r.fileName), kText);
    QCOMPARE(readFile(path(encryptedName)), encrypted);
    // This file's text differs from kText, so the check would notice if the decrypted text had
    // been written over it.
    if (plainExists)
        QCOMPARE(readFile(path(QStringLiteral("notes.txt"))), QByteArray("the kept original"));
    QVERIFY(secret.Password().isEmpty());
}

void TestCryptJob::decryptReplacingMovesToTrash()
{
    TSecret secret;
    writeFile(path(QStringLiteral("notes.txt")), kText);
    QVERIFY(
        RunEncryptJob(secret, path(QStringLiteral("notes.txt")), kPassword, kPassword, false).ok());
    // Read now because after the job the same name holds the plain text. The trash is searched for
    // these bytes, not for a file name.
    const QByteArray encrypted = readFile(path(QStringLiteral("notes.txt")));

    const auto r = RunDecryptJob(secret, path(QStringLiteral("notes.txt")), kPassword, false);
    QCOMPARE(r.message, 102);
    // When the original is not kept, the decrypted text takes over the encrypted file's name, with
    // no "(Decrypted)" marker.
    QCOMPARE(r.fileName, path(QStringLiteral("notes.txt")));
    QCOMPARE(readFile(r.fileName), kText);
    QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
    // The encrypted file is in the trash, not gone.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files");
    bool found = false;
    for (QDirIterator it(trash, QDir::Files); it.hasNext();)
        found = found || readFile(it.next()) == encrypted;
    QVERIFY2(found, qPrintable(trash));
}

void TestCryptJob::wrongPasswordKeepsEverything()
{
    TSecret secret;
    writeFile(path(QStringLiteral("notes.txt")), kText);
    QVERIFY(
        RunEncryptJob(secret, path(QStringLiteral("notes.txt")), kPassword, kPassword, false).ok());
    const QByteArray encrypted = readFile(path(QStringLiteral("notes.txt")));
    // Seven characters, so the job gets past the length rule and fails on the data itself. The
    // original is not to be kept, yet a failed job must neither replace it nor move it away.
    const auto r =
        RunDecryptJob(secret, path(QStringLiteral("notes.txt")), QStringLiteral("not it!"), false);
    QCOMPARE(r.message, 103);
    QVERIFY(r.error.contains(QStringLiteral("Dekódolhatatlan adatbuffer.")));
    QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(readFile(path(QStringLiteral("notes.txt"))), encrypted);
    QVERIFY(secret.Password().isEmpty());
}

QUIB_TEST_MAIN(TestCryptJob)
#include "tst_cryptjob.moc"
