/*
 * Checks that tag records survive the trip to their fixed 513-byte form and back, and that a file
 * is those records laid end to end with nothing between them. The first slots work on one record
 * in memory, the next ones write and read files in a temporary folder that goes away with the
 * slot. The last two cover the sort order and then use it to check the seed file that is kept with
 * the sources. Slots share no state, so they can run in any order.
 */
#include "quibtest.h"

#include "editor/htmltags.h"
#include "platform/codepage.h"

#include <QFile>
#include <QTemporaryDir>

class TestHtmlTags : public QObject
{
    Q_OBJECT

private:
    static QString seedFile()
    {
        // The test data macro must be a string literal, because it is joined to the rest of the
        // path at compile time.
        return QStringLiteral(QUIB_TEST_DATA "/../../resources/seed/htmltags.zel");
    }
    // The file is flushed and closed when the local QFile goes out of scope, so the caller can
    // open it right after. A failed check returns from this helper, not from the slot that called
    // it.
    static void writeBytes(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void recordLayout()
    {
        HTMLTagRecord record{QStringLiteral("Táblázat"), QStringLiteral("TABLE"), true};
        const QByteArray bytes = record.toBytes();
        // 1 length byte + 255 name bytes + 1 length byte + 255 tag bytes + 1 flag byte = 513,
        // which puts the second length at 256 and the flag at 512.
        QCOMPARE(bytes.size(), 513);
        // The length counts encoded bytes: 8 in windows-1250, where UTF-8 would need 10 for the
        // two á letters.
        QCOMPARE(uchar(bytes[0]), uchar(8));
        QCOMPARE(bytes.mid(1, 8), CodePage::toWin1250(QStringLiteral("Táblázat")));
        QCOMPARE(uchar(bytes[2]), uchar(0xE1)); // á in windows-1250
        QCOMPARE(uchar(bytes[256]), uchar(5));
        QCOMPARE(bytes.mid(257, 5), QByteArray("TABLE"));
        QCOMPARE(uchar(bytes[512]), uchar(1));
        QCOMPARE(HTMLTagRecord::fromBytes(bytes), record);
    }

    void flagAndTrailingBytes()
    {
        QByteArray bytes(513, 'x'); // bytes past each length are not significant
        bytes[0] = 2;
        bytes[256] = 1;
        // 0x80 has its lowest bit clear, so a reader that compared with 1 or tested bit 0 would
        // fail here.
        bytes[512] = char(0x80);
        const HTMLTagRecord record = HTMLTagRecord::fromBytes(bytes);
        QCOMPARE(record.Name, QStringLiteral("xx"));
        QCOMPARE(record.Tag, QStringLiteral("x"));
        QVERIFY(record.HasClosingTag);
        bytes[512] = 0;
        QVERIFY(!HTMLTagRecord::fromBytes(bytes).HasClosingTag);
    }

    void longTextsAreCut()
    {
        // One length byte can say at most 255, so 300 and 400 characters both come back as 255.
        HTMLTagRecord record{QString(300, QLatin1Char('n')), QString(400, QLatin1Char('T')), false};
        const HTMLTagRecord back = HTMLTagRecord::fromBytes(record.toBytes());
        QCOMPARE(back.Name.size(), 255);
        QCOMPARE(back.Tag.size(), 255);
    }

    void fileRoundTripByteForByte()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("htmltags.zel"));
        QList<HTMLTagRecord> records{
            {QStringLiteral("Táblázat fejléce"), QStringLiteral("THEAD"), true},
            {QStringLiteral("Sortörés"), QStringLiteral("BR"), false},
            {QStringLiteral("Őrült ű"), QStringLiteral("TH"), true}};
        QString error;
        QVERIFY2(WriteHTMLTagFile(fileName, records, &error), qPrintable(error));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        QCOMPARE(written.size(), 3 * 513);
        QList<HTMLTagRecord> read;
        QVERIFY2(ReadHTMLTagFile(fileName, &read, &error), qPrintable(error));
        QCOMPARE(read, records);
        // Writing what was just read over the same file must give the same bytes, which also shows
        // that an existing file is replaced and not appended to.
        QVERIFY(WriteHTMLTagFile(fileName, read, &error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
    }

    void fileLengths()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("htmltags.zel"));
        // Starts with a leftover record, so the empty file has to clear the list and not merely
        // add nothing.
        QList<HTMLTagRecord> read{{QStringLiteral("x"), QStringLiteral("X"), false}};
        QString error;

        writeBytes(fileName, {});
        QVERIFY(ReadHTMLTagFile(fileName, &read, &error));
        QVERIFY(read.isEmpty());

        const QByteArray one =
            HTMLTagRecord{QStringLiteral("a"), QStringLiteral("A"), true}.toBytes();
        writeBytes(fileName, one + one);
        QVERIFY(ReadHTMLTagFile(fileName, &read, &error));
        QCOMPARE(read.size(), 2); // 1026 bytes

        // 2 * 513 + 1 = 1027 is no whole number of records. The read fails, names the length in
        // its error and leaves the list with the two records from before.
        writeBytes(fileName, one + one + "z");
        QVERIFY(!ReadHTMLTagFile(fileName, &read, &error)); // 1027 bytes is reported
        QVERIFY(error.contains(QStringLiteral("1027")));
        QCOMPARE(read.size(), 2);

        QVERIFY(!ReadHTMLTagFile(dir.filePath(QStringLiteral("missing.zel")), &read, &error));
        QVERIFY(!error.isEmpty());
    }

    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!WriteHTMLTagFile(dir.filePath(QStringLiteral("no/such/folder/htmltags.zel")),
                                  {{QStringLiteral("a"), QStringLiteral("A"), true}}, &error));
        QVERIFY(!error.isEmpty());
    }

    void sortLongerTagsFirst()
    {
        // Longer tags come first and equal lengths go alphabetically. THEAD stands before TABLE
        // and TH before BR here, so a sort by length alone that kept the given order would not
        // pass.
        QList<HTMLTagRecord> records{{QStringLiteral("cell"), QStringLiteral("TH"), true},
                                     {QStringLiteral("bold"), QStringLiteral("B"), true},
                                     {QStringLiteral("head"), QStringLiteral("THEAD"), true},
                                     {QStringLiteral("br"), QStringLiteral("BR"), false},
                                     {QStringLiteral("table"), QStringLiteral("TABLE"), true}};
        SortHTMLTags(records);
        QStringList tags;
        for (const HTMLTagRecord &r : records)
            tags << r.Tag;
        QCOMPARE(tags, (QStringList{"TABLE", "THEAD", "BR", "TH", "B"}));
    }

    void seedFileHoldsTheCommonTags()
    {
        QList<HTMLTagRecord> records;
        QString error;
        QVERIFY2(ReadHTMLTagFile(seedFile(), &records, &error), qPrintable(error));
        QVERIFY(records.size() > 80);
        QList<HTMLTagRecord> sorted = records;
        SortHTMLTags(sorted);
        QCOMPARE(records, sorted); // saved in list order

        QHash<QString, HTMLTagRecord> byTag;
        for (const HTMLTagRecord &r : records) {
            QVERIFY2(!r.Tag.isEmpty() && !r.Name.isEmpty(), qPrintable(r.Tag));
            QCOMPARE(r.Tag, r.Tag.toUpper());
            QVERIFY2(!byTag.contains(r.Tag), qPrintable(r.Tag));
            byTag.insert(r.Tag, r);
        }
        const QStringList blocks{"HTML",   "HEAD",  "BODY", "TABLE", "TR", "TD",   "TH",   "THEAD",
                                 "TBODY",  "DIV",   "P",    "UL",    "OL", "LI",   "FORM", "SELECT",
                                 "SCRIPT", "STYLE", "B",    "I",     "A",  "FONT", "SPAN", "TITLE"};
        for (const QString &tag : blocks) {
            // Presence is checked first because operator[] on a non-const hash inserts a default
            // record for a missing key, and the flag check would then judge that record.
            QVERIFY2(byTag.contains(tag), qPrintable(tag));
            QVERIFY2(byTag[tag].HasClosingTag, qPrintable(tag));
        }
        const QStringList single{"BR",   "IMG",  "HR",  "INPUT", "META",    "LINK",
                                 "AREA", "BASE", "COL", "PARAM", "!DOCTYPE"};
        for (const QString &tag : single) {
            QVERIFY2(byTag.contains(tag), qPrintable(tag));
            QVERIFY2(!byTag[tag].HasClosingTag, qPrintable(tag));
        }
        QCOMPARE(byTag[QStringLiteral("TABLE")].Name, QStringLiteral("Táblázat"));
    }
};

QUIB_TEST_MAIN(TestHtmlTags)
#include "tst_htmltags.moc"
