/*
 * Checks how the memo panel presents a binary column, and separately the text layout of the hex
 * dump it uses. One data-driven test stores a value in a new table, opens the table in a connected
 * window and moves the grid cursor from cell to cell, watching which editor the panel shows. The
 * data rows combine both backends with four picture formats and one value that is no picture. An
 * empty expected info text marks that last kind and selects the hex dump checks.
 */
#include "dbbrowser/binaryvalue.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSqlQuery>

using namespace DbBrowserTest;

// The memo panel beside the grid shows a binary value as a picture when its
// bytes are one, on SQLite (BLOB) and PostgreSQL (bytea); any other binary
// value as a read-only hex dump that says its size.
class TestMemoPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // If the environment does not start, Qt Test runs none of the test functions, and the error
    // text is what gets reported.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void hexDumpLines();
    void picturesAndBytes_data();
    void picturesAndBytes();

private:
    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
};

namespace {

// A 40 x 30 picture with a red square in it, in the given format.
QByteArray pictureBytes(const char *format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is saved.
    QPainter(&image).fillRect(5, 5, 10, 10, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF (Qt reads GIF but does not write it).
QByteArray gifBytes()
{
    return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000"
                               "00010001000002024401003b");
}

} // namespace

void TestMemoPicture::init()
{
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    // The test looks at tableOpen() straight after s4Click() without waiting, so it relies on
    // cbThread being off.
    setOption(&TOptions::cbThread, false);
}

void TestMemoPicture::cleanup()
{
    // The frame goes first, so that its windows and their connections are gone before the
    // databases are dropped; PostgreSQL refuses to drop a database that is still in use.
    m_frame.reset();
    m_env.dropDatabases();
}

void TestMemoPicture::hexDumpLines()
{
    // The length is given because the literal contains a zero byte; without it the array would end
    // after ABC. With 14 more bytes the value has 20, which makes one full line of 16 and a rest
    // of 4, so the second line starts at offset 00000010. Bytes 00, 01 and FF appear as dots in
    // the text column.
    QByteArray bytes("ABC\x00\x01\xff", 6);
    bytes += QByteArray(14, 'z');
    const QString dump = BinaryValue::hexDump(bytes);
    QCOMPARE(dump.split(QLatin1Char('\n')),
             (QStringList{
                 "Bináris érték: 20 bájt", "",
                 "00000000  41 42 43 00 01 FF 7A 7A  7A 7A 7A 7A 7A 7A 7A 7A |ABC...zzzzzzzzzz|",
                 "00000010  7A 7A 7A 7A                                      |zzzz|"}));
    // A long value shows its beginning and says so.
    const QString cut = BinaryValue::hexDump(QByteArray(100000, 'x'), 32);
    // A limit of 32 gives two dump lines. With the heading, the blank line and the closing note
    // that makes five lines, hence four line breaks.
    QCOMPARE(cut.count(QLatin1Char('\n')), 4);
    QVERIFY(cut.startsWith(QStringLiteral("Bináris érték: 100 000 bájt")));
    QVERIFY(cut.endsWith(QStringLiteral("(az első 32 bájt látható)")));
}

void TestMemoPicture::picturesAndBytes_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("info");
    const QByteArray png = pictureBytes("PNG");
    const QByteArray jpeg = pictureBytes("JPEG");
    const QByteArray bmp = pictureBytes("BMP");
    // The length counts bytes, not letters: é takes two in UTF-8, which brings the total to 15.
    // The leading zero byte would otherwise end the array at once.
    const QByteArray other("\x00\x01\x02 nem kép \xfe\xff", 15);
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        const QByteArray name = backend.toLatin1();
        // The expected size is taken from the encoded bytes, since the length an image encoder
        // produces can differ between builds.
        const auto sized = [](const char *kind, const QByteArray &picture) {
            return QStringLiteral("%1, 40 × 30, %2")
                .arg(QLatin1String(kind), BinaryValue::sizeText(picture.size()));
        };
        QTest::newRow(QByteArray(name + " PNG").constData()) << backend << png << sized("PNG", png);
        QTest::newRow(QByteArray(name + " JPEG").constData())
            << backend << jpeg << sized("JPEG", jpeg);
        QTest::newRow(QByteArray(name + " GIF").constData())
            << backend << gifBytes() << QStringLiteral("GIF, 1 × 1, 43 bájt");
        QTest::newRow(QByteArray(name + " BMP").constData()) << backend << bmp << sized("BMP", bmp);
        // The empty info text tells picturesAndBytes() to expect a hex dump.
        QTest::newRow(QByteArray(name + " bytes").constData()) << backend << other << QString();
    }
}

void TestMemoPicture::picturesAndBytes()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, info);
    QUIB_NEED_BACKEND(m_env, backend);
    const bool postgres = backend == DbTestEnv::postgres();
    // Row 1 has no value, for the check of the empty editor at the end; row 2 is added below with
    // the bytes under test.
    const DbTestEnv::Target target = m_env.freshWith(
        backend, {postgres ? "create table pics (id integer primary key, name text, data bytea)"
                           : "create table pics (id integer primary key, name text, data blob)",
                  "insert into pics values (1, 'üres', null)"});
    QVERIFY(!target.driver.isEmpty());
    {
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, target);
        QVERIFY(db);
        QSqlQuery insert(db->connection());
        // Binding the value passes the raw bytes through the driver, so one statement serves both
        // backends without a binary literal in either dialect.
        QVERIFY(insert.prepare(QStringLiteral("insert into pics values (2, 'kép', ?)")));
        insert.addBindValue(bytes);
        QVERIFY(insert.exec());
    }
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    tables->setCurrentIndex(tables->findText(QStringLiteral("pics")));
    window->s4Click();
    QVERIFY(window->tableOpen());
    DbMemoPanel *memo = control<DbMemoPanel>(window, "pnldbm");

    // Row and column count from 0, so this is the record with id 2 and its data column.
    window->grid()->goToSourceRow(1, 2);
    QTRY_VERIFY(memo->isVisible());
    if (info.isEmpty()) {
        // Bytes that are no picture: a hex dump with the size, never text.
        QCOMPARE(memo->shownEditor(), DbMemoPanel::MemoEditor);
        QVERIFY(memo->dbm->isVisible());
        QVERIFY(!memo->dbim->isVisible());
        QVERIFY(memo->dbm->isReadOnly());
        QCOMPARE(memo->dbm->toPlainText(), BinaryValue::hexDump(bytes));
        QVERIFY(memo->dbm->toPlainText().startsWith(QStringLiteral("Bináris érték: 15 bájt")));
        QVERIFY(memo->dbm->toPlainText().contains(QStringLiteral("00 01 02 20 6E 65 6D 20")));
        // The dump's heading already gives the size, so the separate info label stays hidden.
        QVERIFY(!memo->lblValueInfo->isVisible());
    } else {
        QCOMPARE(memo->shownEditor(), DbMemoPanel::PictureEditor);
        QVERIFY(memo->dbim->isVisible());
        QVERIFY(!memo->dbm->isVisible());
        QVERIFY(!memo->dbim->pixmap().isNull());
        QCOMPARE(memo->lblValueInfo->text(), info);
        QVERIFY(memo->lblValueInfo->isVisible());
        // The picture as stored is what is saved.
        const QString out = QuibTest::sandbox() + QStringLiteral("/out.bin");
        // Replaces the file dialog, so the click saves without asking. The function refers to the
        // local out, so the click has to happen inside this block.
        memo->chooseFile = [&out](bool) { return out; };
        memo->SpeedButton11->click();
        // A byte-for-byte match means the stored value was written out and not the displayed
        // picture encoded again, which for JPEG would generally give other bytes.
        QCOMPARE(QuibTest::readFile(out), bytes);
    }

    // A record without a value shows the column's editor empty.
    window->grid()->goToSourceRow(0, 2);
    // Coming from a picture, the panel has to change back to the memo editor, because a null holds
    // no bytes to recognise.
    QTRY_COMPARE(memo->shownEditor(), DbMemoPanel::MemoEditor);
    QCOMPARE(memo->dbm->toPlainText(), QString());
    QVERIFY(!memo->dbim->isVisible());
    // A text column never shows bytes.
    window->grid()->goToSourceRow(1, 1);
    QTRY_COMPARE(memo->dbm->toPlainText(), QStringLiteral("kép"));
}

QUIB_TEST_MAIN(TestMemoPicture)
#include "tst_memopicture.moc"
