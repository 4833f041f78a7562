/*
 * Checks TSecret from two sides: its static functions on byte arrays, against recorded ciphertexts
 * and known hashes, and its file functions on real files in a temporary folder. The byte tests
 * settle which key and cipher belong to a password, and some file tests then compare file content
 * with the 12-byte marker followed by Rc2Cbc output. The failure tests look at the false result
 * and then at the error text, the folder or both, because a refused run must leave no new output
 * and must not alter an old one. QtTest runs the slots on one object, so they share that folder
 * and keep apart by their file names.
 */
#include "quibtest.h"

#include "platform/secret.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using QuibTest::readFile;
using QuibTest::writeFile;

namespace {

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The array starts
// uninitialized, which is fine because the loop overwrites all n bytes with values from 0 to 255.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray data(n, Qt::Uninitialized);
    for (char &c : data)
        c = char(gen.bounded(256));
    return data;
}

// Returns the 16 raw digest bytes, not hex text, so the result can serve directly as an RC2 key.
QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// One RC2 block is 8 bytes, and CBC needs an IV of that length.
const QByteArray kZeroIv(8, '\0');

// The key of the password "secret" under the default key-derivation text:
// MD5 of "Keep (secret) near my lamp".
const QByteArray kSecretKeyHex = "ae0488b4cce174c1be912b40e8bc2b91";

// Plain text and what `openssl enc -rc2-cbc -provider legacy -provider default
// -K <kSecretKeyHex> -iv 0000000000000000` makes of it (128 effective bits).
const QByteArray kCliPlain = "Files from later installations decrypt too.\n";
// The plain text has 44 bytes, and padding to the next multiple of 8 gives the 48 bytes recorded
// here.
const QByteArray kCliCipher =
    QByteArray::fromHex("5a91dfde6c10ec6ab24d3072701b14bda9055d61e34624a0855016"
                        "76378fb069dd436ba1b497f583ba27554b11edf486");

// Lowers the file size limit of this process for the lifetime of the object,
// so that writes past it fail as on a full disc (also for root).
class FileSizeLimit
{
public:
    // Lowers just the soft limit and leaves the hard one, so the destructor can raise it again
    // without special rights. SIGXFSZ has to be ignored first: its default action ends the
    // process, while an ignored signal lets the write return an error that the tested code can
    // report.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Puts the limit back before the signal handler, so there is no moment in which the low limit
    // is active together with the default, fatal signal action.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limit and the handler belong to the whole process, so the old values are kept here.
    // While an object lives, writes to other files are limited too.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// QtTest pairs a slot with the one of the same name ending in _data: the data slot runs first, and
// the test slot then runs once for each row it added. A new test with rows needs both names to
// match.
class TestSecret : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void providerIsLoaded();
    void rfc2268Vectors_data();
    void rfc2268Vectors();
    void classicProviderSaltedKey();
    void effectiveBitsChangeTheOutput();
    void passwordKey_data();
    void passwordKey();
    void laterProviderMatchesOpenSslCli();
    void laterProviderFileDecrypts();
    void roundTrip_data();
    void roundTrip();
    void streamedOutputEqualsOneCall();
    void emptyFileWritesNothing();
    void shortPasswordTouchesNoFile();
    void passwordOutsideCodePageRefused();
    void wrongPasswordWritesNothing();
    void notEncryptedRefused_data();
    void notEncryptedRefused();
    void alreadyEncryptedRefused();
    void failingOutputKeepsOldFile_data();
    void failingOutputKeepsOldFile();
    void missingSourceReported();
    void keyFormatMustMatch();
    void outputKeepsSourcePermissions();
    void outputFileName_data();
    void outputFileName();

private:
    // Lives as long as the test object, so files of earlier slots are still present in later ones.
    // A new test should choose unused file names, or write the files it reads itself, as the
    // existing ones do.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Encrypted form of plain, made through the file interface.
    QByteArray encrypted(const QByteArray &plain, const QString &password);
};

// Overwrites enc-src and enc-dst on each call and leaves them in the folder, so a test that
// compares folder listings must take its first listing after this call. A failed encryption shows
// up as an empty array, not as a test failure at this point.
QByteArray TestSecret::encrypted(const QByteArray &plain, const QString &password)
{
    writeFile(path(QStringLiteral("enc-src")), plain);
    TSecret secret;
    secret.SetPassword(password);
    if (!secret.EncryptFile(path(QStringLiteral("enc-src")), path(QStringLiteral("enc-dst"))))
        return {};
    return readFile(path(QStringLiteral("enc-dst")));
}

void TestSecret::providerIsLoaded()
{
    TSecret secret;
    QVERIFY(secret.IsAvailable());
    QVERIFY(!secret.ProviderName().isEmpty());
    // Expects exactly two groups of digits with a dot between them: "1.0" matches, "1" and "1.0.2"
    // do not.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(secret.Version()).hasMatch(),
             qPrintable(secret.Version()));
}

// The rows vary key length and effective bits independently: a 1-byte key is used with 64 bits,
// and the same 16-byte key appears with 64 and with 128 bits and gives two different blocks. A
// cipher that took the bits from the key length would fail here.
void TestSecret::rfc2268Vectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // Takes everything as hex text and decodes it here, so the rows below can be compared with the
    // published table by eye.
    const auto row = [](const char *name, const char *key, int bits, const char *plain,
                        const char *cipher) {
        QTest::newRow(name) << QByteArray::fromHex(key) << bits << QByteArray::fromHex(plain)
                            << QByteArray::fromHex(cipher);
    };
    row("8 bytes, 63 bits", "0000000000000000", 63, "0000000000000000", "ebb773f993278eff");
    row("8 bytes ff, 64 bits", "ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49");
    row("8 bytes 30, 64 bits", "3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2");
    row("1 byte, 64 bits", "88", 64, "0000000000000000", "61a8a244adacccf0");
    row("7 bytes, 64 bits", "88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f");
    row("16 bytes, 64 bits", "88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000",
        "1a807d272bbe5db1");
    row("16 bytes, 128 bits", "88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000",
        "2269552ab0f85ca6");
    row("33 bytes, 129 bits", "88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e",
        129, "0000000000000000", "5b78d3a43dfff1f1");
}

// One block with a zero IV is the bare block cipher, so the published vectors
// prove that the effective key bits reach the key schedule.
void TestSecret::rfc2268Vectors()
{
    QFETCH(QByteArray, key);
    QFETCH(int, bits);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // The last argument turns padding off. With it on, the 8 plain bytes would become 16 bytes of
    // ciphertext and could not equal the single published block.
    const auto enc = TSecret::Rc2Cbc(key, bits, kZeroIv, plain, true, false);
    QVERIFY(enc);
    QCOMPARE(enc->toHex(), cipher.toHex());
    // Decryption starts from the published block, not from enc, so an error that cancels itself
    // out in both directions would still be noticed.
    const auto dec = TSecret::Rc2Cbc(key, bits, kZeroIv, cipher, false, false);
    QVERIFY(dec);
    QCOMPARE(dec->toHex(), plain.toHex());
}

// Published output of the Windows base provider (recorded on Windows for
// Wine's conformance tests): a 40-bit RC2 key derived with CRYPT_CREATE_SALT
// from the MD5 of 2000 known bytes, encrypting 16 bytes of 0xAF with the final
// flag. The provider keeps the 11 unused hash bytes as salt, so all 16 hash
// bytes form the key, with 40 effective bits.
void TestSecret::classicProviderSaltedKey()
{
    QByteArray data(2000, Qt::Uninitialized);
    // The counter wraps at 256, so byte 256 is 0 again and byte 257 is 1. The first 16 bytes are
    // then replaced by the recorded head; the length stays 2000 because replace swaps equal
    // lengths.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    const QByteArray head = QByteArray::fromHex("23c87013422ea8985cdf7a9beadb961b");
    data.replace(0, head.size(), head);
    const QByteArray expected =
        QByteArray::fromHex("8c4ea6009b15ef9e8881d065d65357080a7780fa7e891455");

    // Padding is left on here: 16 bytes of input fill two blocks exactly, so a whole padding block
    // follows and the result has 24 bytes.
    const auto out = TSecret::Rc2Cbc(md5(data), TSecret::ClassicKeyBits, kZeroIv,
                                     QByteArray(16, char(0xAF)), true);
    QVERIFY(out);
    QCOMPARE(out->toHex(), expected.toHex());

    // Only 5 key bytes with a zero salt give something else: the salt matters.
    QByteArray unsalted = md5(data).left(5) + QByteArray(11, '\0');
    // Length and effective bits are the same as above; just key bytes 5 to 15 differ. This keeps
    // the key from being cut to 5 bytes because 40 bits are asked for.
    QVERIFY(TSecret::Rc2Cbc(unsalted, 40, kZeroIv, QByteArray(16, char(0xAF)), true) != out);
}

// The same 16 key bytes are used with both bit counts, so the difference in output can come from
// the effective bits alone.
void TestSecret::effectiveBitsChangeTheOutput()
{
    const QByteArray key = QByteArray::fromHex(kSecretKeyHex);
    const QByteArray plain = randomBytes(64, 7);
    const auto c40 = TSecret::Rc2Cbc(key, 40, kZeroIv, plain, true);
    const auto c128 = TSecret::Rc2Cbc(key, 128, kZeroIv, plain, true);
    QVERIFY(c40 && c128);
    // 64 bytes are 8 full blocks, and padding adds a ninth: 9 * 8 = 72.
    QCOMPARE(c40->size(), 72);
    QVERIFY(*c40 != *c128);
    QCOMPARE(TSecret::Rc2Cbc(key, 40, kZeroIv, *c40, false), plain);
    // Decrypting with the other key length fails or gives something else.
    QVERIFY(TSecret::Rc2Cbc(key, 128, kZeroIv, *c40, false) != plain);
}

// Each row gives the exact bytes that must go into MD5, so a wrong encoding or a wrong
// substitution shows up as a different hash.
void TestSecret::passwordKey_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("default") << QStringLiteral("secret") << TSecret::DefaultKeyFormat()
                             << QByteArray("Keep (secret) near my lamp");
    // ő and ű are single windows-1250 bytes, not UTF-8 pairs.
    QTest::newRow("accents") << QStringLiteral("tűzőgép") << TSecret::DefaultKeyFormat()
                             << QByteArray("Keep (t\xfbz\xf5g\xe9p) near my lamp");
    // The password goes in as plain text, in one pass. If the result were searched for
    // placeholders again, the %s or %1 inside the password would be replaced too, and the key
    // would change.
    QTest::newRow("percent in password") << QStringLiteral("a%sb%1") << TSecret::DefaultKeyFormat()
                                         << QByteArray("Keep (a%sb%1) near my lamp");
    QTest::newRow("own format") << QStringLiteral("secret") << QStringLiteral("[%s]")
                                << QByteArray("[secret]");
}

void TestSecret::passwordKey()
{
    QFETCH(QString, password);
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QCOMPARE(TSecret::PasswordKey(password, format).toHex(), md5(text).toHex());
}

// Runs in two stages: the recorded ciphertext is checked on every machine, the comparison with a
// live openssl command only where one is found. The order matters, since QSKIP leaves the function
// and would otherwise skip the recorded check too.
void TestSecret::laterProviderMatchesOpenSslCli()
{
    const QByteArray key =
        TSecret::PasswordKey(QStringLiteral("secret"), TSecret::DefaultKeyFormat());
    QCOMPARE(key.toHex(), kSecretKeyHex);
    const auto ours = TSecret::Rc2Cbc(key, TSecret::LaterKeyBits, kZeroIv, kCliPlain, true);
    QVERIFY(ours);
    QCOMPARE(ours->toHex(), kCliCipher.toHex());

    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("no openssl command; the recorded bytes were checked above");
    const QByteArray input = randomBytes(1000, 42);
    QProcess cli;
    cli.start(openssl,
              {QStringLiteral("enc"), QStringLiteral("-rc2-cbc"), QStringLiteral("-provider"),
               QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
               QStringLiteral("-K"), QString::fromLatin1(kSecretKeyHex), QStringLiteral("-iv"),
               QStringLiteral("0000000000000000")});
    QVERIFY(cli.waitForStarted());
    cli.write(input);
    // openssl enc reads its input to the end and writes the last, padded block after that. Without
    // closing the channel it would keep waiting, and waitForFinished would time out.
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    // Read after the process has ended, so the output is complete: 1000 bytes are 125 full blocks,
    // and with the padding block that makes 126 * 8 = 1008.
    const QByteArray expected = cli.readAllStandardOutput();
    QCOMPARE(TSecret::Rc2Cbc(key, 128, kZeroIv, input, true)->toHex(), expected.toHex());
}

// A file made with 128 effective bits carries the same marker as one made with 40, and DecryptFile
// is not told which it is. It has to find the right key length itself and report it through
// LastKeyBits; files written by EncryptFile give 40 there, as roundTrip shows.
void TestSecret::laterProviderFileDecrypts()
{
    const QString src = path(QStringLiteral("later.enc"));
    const QString dst = path(QStringLiteral("later.txt"));
    writeFile(src, TSecret::EncryptedFileMarker() + kCliCipher);
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    QVERIFY2(secret.DecryptFile(src, dst), qPrintable(secret.ErrorString()));
    QCOMPARE(readFile(dst), kCliPlain);
    QCOMPARE(secret.LastKeyBits(), 128);
}

// The small sizes lie around the 8-byte block: 7 is padded within one block, 8 and 16 gain a whole
// padding block, and 9 spills into a second. The last size, 1048581, is a little over 1 MiB and
// not a multiple of 8.
void TestSecret::roundTrip_data()
{
    QTest::addColumn<qsizetype>("size");
    for (qsizetype n : {1, 7, 8, 9, 16, 1000000, (1 << 20) + 5})
        QTest::addRow("%lld bytes", qlonglong(n)) << n;
}

void TestSecret::roundTrip()
{
    QFETCH(qsizetype, size);
    const QByteArray plain = randomBytes(size, quint32(size));
    const QString src = path(QStringLiteral("plain.bin"));
    const QString enc = path(QStringLiteral("plain(Crypted).bin"));
    const QString dec = path(QStringLiteral("plain(Decrypted).bin"));
    writeFile(src, plain);

    TSecret secret;
    // The letter ó takes the key through the code page conversion as well, and the number of
    // characters meets the minimum of 5.
    secret.SetPassword(QStringLiteral("jelszó123"));
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    // Each report must be greater than the one before, so a repeated or falling value fails the
    // test. QVERIFY returns from the lambda alone; the file operation goes on, but QtTest has
    // already recorded the failure.
    const auto progress = [&](qint64 done, qint64 total) {
        QVERIFY(done > lastDone);
        lastDone = done;
        lastTotal = total;
    };
    QVERIFY2(secret.EncryptFile(src, enc, progress), qPrintable(secret.ErrorString()));
    QCOMPARE(lastDone, qint64(size));
    QCOMPARE(lastTotal, qint64(size));

    const QByteArray cipher = readFile(enc);
    // The marker takes 12 bytes and padding adds 1 to 8. Size 7 gives 12 + (0 + 1) * 8 = 20, and
    // size 8 gives 12 + (1 + 1) * 8 = 28.
    QCOMPARE(cipher.size(), 12 + (size / 8 + 1) * 8);
    QVERIFY(cipher.startsWith("Quib by Zelo"));
    QVERIFY(TSecret::IsEncryptedFile(enc));

    // The count starts anew for the second run. Without this reset its early reports could be
    // lower than the final value of the first run and break the rising order.
    lastDone = -1;
    QVERIFY2(secret.DecryptFile(enc, dec, progress), qPrintable(secret.ErrorString()));
    QCOMPARE(secret.LastKeyBits(), 40);
    // Decryption counts ciphertext bytes without the marker, not plain bytes: for 9 plain bytes
    // the file has 28 bytes and the final report is 16.
    QCOMPARE(lastDone, qint64(cipher.size() - 12));
    QVERIFY(readFile(dec) == plain);
    // The source must come through both operations unchanged.
    QCOMPARE(readFile(src), plain);
}

// Blocks of the stream join into exactly the ciphertext of one call over the
// whole file with 40 effective key bits.
void TestSecret::streamedOutputEqualsOneCall()
{
    // 3145731 bytes leave 3 over after the last full block, so the result is 3145736 bytes plus
    // the marker. Equality means that the chaining value is carried through the whole stream and
    // that padding appears just once, at the end.
    const QByteArray plain = randomBytes(3 * (1 << 20) + 3, 99);
    const QByteArray cipher = encrypted(plain, QStringLiteral("secret"));
    const auto oneCall =
        TSecret::Rc2Cbc(QByteArray::fromHex(kSecretKeyHex), 40, kZeroIv, plain, true);
    QVERIFY(oneCall);
    QVERIFY(cipher == TSecret::EncryptedFileMarker() + *oneCall);
}

// Empty input counts as an error that names the source. It does not produce a file holding the
// marker and a lone padding block.
void TestSecret::emptyFileWritesNothing()
{
    const QString src = path(QStringLiteral("empty.txt"));
    const QString dst = path(QStringLiteral("empty(Crypted).txt"));
    writeFile(src, {});
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    QVERIFY(!secret.EncryptFile(src, dst));
    QVERIFY(secret.ErrorString().contains(src));
    QVERIFY(!QFile::exists(dst));
}

// The source does not exist, so receiving the password message and not the one for an unreadable
// file shows that the password is checked before the source is opened. The old content of dst
// shows that the output was not opened for writing either.
void TestSecret::shortPasswordTouchesNoFile()
{
    const QString src = path(QStringLiteral("does-not-exist.txt"));
    const QString dst = path(QStringLiteral("short-out.txt"));
    writeFile(dst, "old");
    TSecret secret;
    secret.SetPassword(QStringLiteral("abcd"));
    QVERIFY(!secret.EncryptFile(src, dst));
    QCOMPARE(
        secret.ErrorString(),
        QStringLiteral("Kriptográfiai hiba: A jelszónak legalább 5 karakterből kell állnia.."));
    QVERIFY(!secret.DecryptFile(src, dst));
    QCOMPARE(
        secret.ErrorString(),
        QStringLiteral("Kriptográfiai hiba: A jelszónak legalább 5 karakterből kell állnia.."));
    QCOMPARE(readFile(dst), QByteArray("old"));

    // Five characters is the lowest accepted length; the four of "abcd" above were refused.
    secret.SetPassword(QStringLiteral("abcde"));
    QVERIFY(secret.DerivePasswordKey());
}

// The password has six characters, so the length rule lets it through and the refusal comes from
// the missing windows-1250 characters. Replacing them with question marks would give all such
// passwords of one length the same key.
void TestSecret::passwordOutsideCodePageRefused()
{
    TSecret secret;
    secret.SetPassword(QStringLiteral("密码密码密码"));
    QVERIFY(!secret.DerivePasswordKey());
    // "??????" must not open what such a password closed.
    QVERIFY(!secret.EncryptFile(path(QStringLiteral("x")), path(QStringLiteral("y"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("y"))));
}

void TestSecret::wrongPasswordWritesNothing()
{
    const QString src = path(QStringLiteral("wrong.enc"));
    const QString dst = path(QStringLiteral("wrong(Decrypted).txt"));
    // Data and passwords are fixed, so the outcome is the same on each run. With changing data a
    // wrong key could now and then end in bytes that look like valid padding.
    writeFile(src, encrypted(randomBytes(5000, 5), QStringLiteral("right password")));
    TSecret secret;
    secret.SetPassword(QStringLiteral("wrong password"));
    QVERIFY(!secret.DecryptFile(src, dst));
    QCOMPARE(secret.ErrorString(),
             QStringLiteral("Kriptográfiai hiba: Dekódolhatatlan adatbuffer.\n"
                            "Valószínuleg rossz a jelszó.."));
    QVERIFY(!QFile::exists(dst));
    // Hidden files are listed too, because a temporary file beside the output could have such a
    // name. The pattern does not match the source, wrong.enc.
    QCOMPARE(QDir(m_dir.path())
                 .entryList({QStringLiteral("wrong(Decrypted)*")}, QDir::Files | QDir::Hidden),
             QStringList());

    // An existing output stays as it was.
    writeFile(dst, "keep me");
    QVERIFY(!secret.DecryptFile(src, dst));
    QCOMPARE(readFile(dst), QByteArray("keep me"));
}

// The first two rows lack the full 12-byte marker. The other two have it but no usable ciphertext:
// zero bytes, and 5 bytes, which is not a multiple of 8. The shortest possible ciphertext is one
// padded block.
void TestSecret::notEncryptedRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain text") << QByteArray("This is just some text, long enough.");
    QTest::newRow("shorter than the marker") << QByteArray("Quib by");
    QTest::newRow("marker only, no ciphertext") << QByteArray("Quib by Zelo");
    QTest::newRow("broken length") << QByteArray("Quib by Zelo12345");
}

void TestSecret::notEncryptedRefused()
{
    QFETCH(QByteArray, content);
    const QString src = path(QStringLiteral("notenc.txt"));
    const QString dst = path(QStringLiteral("notenc-out.txt"));
    writeFile(src, content);
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    QVERIFY(!secret.DecryptFile(src, dst));
    // The marker decides which message is due. Without it the file is called not encrypted and its
    // path is given; with it the content is called undecodable, in the same words that a wrong
    // password gets.
    if (content.startsWith("Quib by Zelo"))
        QVERIFY(secret.ErrorString().contains(QStringLiteral("Dekódolhatatlan adatbuffer.")));
    else
        QCOMPARE(secret.ErrorString(),
                 QStringLiteral("Kriptográfiai hiba: Nem titkosított állomány: %1.").arg(src));
    QVERIFY(!QFile::exists(dst));
}

// Encrypting twice is refused on the strength of the source's content: neither the name nor the
// folder of twice.txt says that it is encrypted.
void TestSecret::alreadyEncryptedRefused()
{
    const QString src = path(QStringLiteral("twice.txt"));
    const QString dst = path(QStringLiteral("twice(Crypted).txt"));
    writeFile(src, encrypted("some text", QStringLiteral("secret")));
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    QVERIFY(!secret.EncryptFile(src, dst));
    QCOMPARE(secret.ErrorString(),
             QStringLiteral("Kriptográfiai hiba: Az állomány már titkosított: %1.").arg(src));
    QVERIFY(!QFile::exists(dst));
}

// Both directions run through the same steps, since each writes about 1 MiB of output and so meets
// the limit.
void TestSecret::failingOutputKeepsOldFile_data()
{
    QTest::addColumn<bool>("decrypt");
    QTest::newRow("encrypt") << false;
    QTest::newRow("decrypt") << true;
}

void TestSecret::failingOutputKeepsOldFile()
{
    QFETCH(bool, decrypt);
    const QByteArray plain = randomBytes(1 << 20, 3);
    const QString src = path(QStringLiteral("big.src"));
    const QString dst = path(QStringLiteral("big.out"));
    // The source is prepared before the limit is set, as it is itself larger than the limit
    // allows.
    writeFile(src, decrypt ? encrypted(plain, QStringLiteral("secret")) : plain);
    writeFile(dst, "the old file");
    // Taken after all the input files exist, including those left by encrypted(), so any later
    // difference comes from the failing run.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);

    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    bool ok = true;
    {
        // 256 KiB is a quarter of the output, so writing begins normally and fails on the way. The
        // result is kept in ok and checked after the block, when QtTest can write its own log
        // without the limit.
        FileSizeLimit limit(256 * 1024);
        ok = decrypt ? secret.DecryptFile(src, dst) : secret.EncryptFile(src, dst);
    }
    QVERIFY(!ok);
    QVERIFY2(secret.ErrorString().contains(QStringLiteral("Nem lehet a célállományt létrehozni.")),
             qPrintable(secret.ErrorString()));
    QCOMPARE(readFile(dst), QByteArray("the old file"));
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before);

    // A folder that does not exist cannot take the output either.
    const QString nowhere = path(QStringLiteral("no/such/folder/out"));
    // This failure comes before a single byte can be written, yet it must give the same message as
    // the one in the middle of writing.
    QVERIFY(decrypt ? !secret.DecryptFile(src, nowhere) : !secret.EncryptFile(src, nowhere));
    QVERIFY(secret.ErrorString().startsWith(
        QStringLiteral("Kriptográfiai hiba: Nem lehet a célállományt létrehozni. (")));
}

// The two directions have different messages for a source that cannot be opened. The texts are
// compared up to the opening bracket, so what follows it is left open.
void TestSecret::missingSourceReported()
{
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    QVERIFY(!secret.EncryptFile(path(QStringLiteral("missing")), path(QStringLiteral("m-out"))));
    QVERIFY(secret.ErrorString().startsWith(
        QStringLiteral("Kriptográfiai hiba: Nem lehet az titkosítandó állományt megnyitni! (")));
    QVERIFY(!secret.DecryptFile(path(QStringLiteral("missing")), path(QStringLiteral("m-out"))));
    QVERIFY(secret.ErrorString().startsWith(
        QStringLiteral("Kriptográfiai hiba: Nem lehet a forrásállományt megnyitni. (")));
    QVERIFY(!QFile::exists(path(QStringLiteral("m-out"))));
}

// The password is the same throughout; the text around it alone makes the difference. Both enter
// the MD5, so a file opens only under the pair that closed it.
void TestSecret::keyFormatMustMatch()
{
    const QString src = path(QStringLiteral("fmt.txt"));
    const QString enc = path(QStringLiteral("fmt.enc"));
    const QString dec = path(QStringLiteral("fmt.dec"));
    writeFile(src, "formatted key text");
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    secret.SetKeyFormat(QStringLiteral("Another %s lamp"));
    QVERIFY(secret.EncryptFile(src, enc));
    // mid(12) skips the marker. The remainder must equal a direct Rc2Cbc call with the key hashed
    // from the filled-in text, at 40 effective bits.
    QCOMPARE(readFile(enc).mid(12),
             *TSecret::Rc2Cbc(md5("Another secret lamp"), 40, kZeroIv, "formatted key text", true));

    TSecret other;
    other.SetPassword(QStringLiteral("secret"));
    // This object keeps the default key text, so it derives another key from the same password and
    // must fail before dec is used for the successful run.
    QVERIFY(!other.DecryptFile(enc, dec));
    QVERIFY(secret.DecryptFile(enc, dec));
    QCOMPARE(readFile(dec), QByteArray("formatted key text"));

    // A text without a place for the password would give every password one key.
    secret.SetKeyFormat(QStringLiteral("Keep it near my lamp"));
    QVERIFY(!secret.DerivePasswordKey());
    QCOMPARE(secret.ErrorString(),
             QStringLiteral("Kriptográfiai hiba: Unable to hash password data "
                            "(a kulcsképző szövegben nincs %s)."));
    // The refused key text must also stop the file function, and before it creates an output.
    QVERIFY(!secret.EncryptFile(src, path(QStringLiteral("fmt2.enc"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("fmt2.enc"))));
}

void TestSecret::outputKeepsSourcePermissions()
{
    const QString src = path(QStringLiteral("private.txt"));
    const QString enc = path(QStringLiteral("private.enc"));
    const QString dec = path(QStringLiteral("private.dec"));
    writeFile(src, "only for me");
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(QFile::setPermissions(src, ownerOnly));
    TSecret secret;
    secret.SetPassword(QStringLiteral("secret"));
    QVERIFY(secret.EncryptFile(src, enc));
    // Gives the second step a source with known rights, so the check on dec does not depend on
    // what the first step did.
    QVERIFY(QFile::setPermissions(enc, ownerOnly));
    QVERIFY(secret.DecryptFile(enc, dec));
    // Only the group and other bits are compared, and none of them may be set. The owner bits are
    // left out because Qt can report the current user's rights next to them.
    const auto mask = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFile::permissions(dec) & mask, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(enc) & mask, QFileDevice::Permissions());
}

// The tag goes before the last dot of the file name, so "b.tar.gz" keeps ".gz" as its extension. A
// dot in a folder name or at the start of the file name does not begin an extension; the tag then
// goes at the end. A tag already present is kept and the new one follows it.
void TestSecret::outputFileName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << "/home/u/notes.txt"
                               << "(Crypted)"
                               << "/home/u/notes(Crypted).txt";
    QTest::newRow("dotted folder") << "/home/u/my.docs/notes.txt"
                                   << "(Crypted)"
                                   << "/home/u/my.docs/notes(Crypted).txt";
    QTest::newRow("dotted folder, no extension") << "/home/u/my.docs/notes"
                                                 << "(Crypted)"
                                                 << "/home/u/my.docs/notes(Crypted)";
    QTest::newRow("two extensions") << "/a/b.tar.gz"
                                    << "(Decrypted)"
                                    << "/a/b.tar(Decrypted).gz";
    QTest::newRow("hidden file") << "/a/.profile"
                                 << "(Crypted)"
                                 << "/a/.profile(Crypted)";
    QTest::newRow("after crypting") << "/a/notes(Crypted).txt"
                                    << "(Decrypted)"
                                    << "/a/notes(Crypted)(Decrypted).txt";
}

// The paths in the rows need not exist: the expected name follows from the text of the input and
// the tag.
void TestSecret::outputFileName()
{
    QFETCH(QString, input);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(TSecret::OutputFileName(input, tag), expected);
}

// The class is declared in this source file, so the moc output is included after it, where the
// full declaration is visible.
QUIB_TEST_MAIN(TestSecret)
#include "tst_secret.moc"
