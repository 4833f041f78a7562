/*
 * Checks the conversions between QString and the Windows-1250 and IBM852 code pages, and the test
 * that tells UTF-8 bytes from other bytes.
 */
#include "platform/codepage.h"
#include "quibtest.h"

class TestCodePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void utf8Detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("plain") << true;
        QTest::newRow("utf-8 accents") << QByteArray("f\xc3\xa9l") << true;
        // 0xE9 would open a three-byte UTF-8 sequence, but 'l' follows where a continuation byte
        // must stand, so the bytes are refused.
        QTest::newRow("windows-1250 accents") << QByteArray("f\xe9l \x8a") << false;
        QTest::newRow("cut sequence") << QByteArray("\xc5") << false;
        QTest::newRow("empty") << QByteArray() << true;
    }

    void utf8Detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(CodePage::isValidUtf8(bytes), valid);
    }

    void win1250RoundTrip()
    {
        const QString text = QStringLiteral("árvíztűrő tükörfúrógép ŠŽ „idézet” €");
        QVERIFY(CodePage::fitsWin1250(text));
        QCOMPARE(CodePage::fromWin1250(CodePage::toWin1250(text)), text);
        QCOMPARE(CodePage::toWin1250(QStringLiteral("ő")), QByteArray("\xf5"));
        // 138 is 0x8A, the byte that the utf8Detection table also uses.
        QCOMPARE(CodePage::win1250Char(138), QChar(0x160));
    }

    void unmappableBecomesQuestionMark()
    {
        // U+1F600 takes two UTF-16 units in a QString, yet one '?' is expected for it: a surrogate
        // pair has to be replaced as one character.
        const QString text = QStringLiteral("a\u4e2db") + QString::fromUcs4(U"\U0001F600");
        QVERIFY(!CodePage::fitsWin1250(text));
        QCOMPARE(CodePage::toWin1250(text), QByteArray("a?b?"));
    }

    void ibm852()
    {
        QCOMPARE(CodePage::fromIbm852(QByteArray("\xa0\x8b")), QStringLiteral("áő"));
        QCOMPARE(CodePage::toIbm852(QStringLiteral("Ő")), QByteArray("\x8a"));
    }
};

QUIB_TEST_MAIN(TestCodePage)
#include "tst_codepage.moc"
