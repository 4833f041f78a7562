/*
 * Checks how the bytes of a text file become text and then a document. DecodeTextFile is tested
 * first, on encodings and line ends, and afterwards serves as the yardstick: DecodeTextFileStart
 * has to return a beginning of its text, and TextLoader has to build the same document as
 * setPlainText would from that text. The loader works asynchronously, so its cases start it, wait
 * for finished and only then take the document, which can be taken once.
 */
#include "quibtest.h"

#include "editor/textfileformat.h"
#include "editor/textloader.h"
#include "platform/codepage.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

// toRawText puts U+2029 between blocks, which is turned back into a line feed here. Raw text is
// used because toPlainText would also change other characters, such as no-break spaces, and could
// hide a difference.
QString shownText(const QTextDocument *doc)
{
    return doc->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Hungarian lines of 40-70 characters, numbered.
QString lines(int count)
{
    static const QStringList words{QStringLiteral("árvíztűrő"), QStringLiteral("tükörfúrógép"),
                                   QStringLiteral("szöveg"),    QStringLiteral("ablak"),
                                   QStringLiteral("őű"),        QStringLiteral("állomány")};
    QString text;
    for (int i = 0; i < count; ++i) {
        QString line = QString::number(i);
        for (int w = 0; line.size() < 40 + (i * 7) % 30; ++w)
            line += QLatin1Char(' ') + words[(i + w) % words.size()];
        text += line + QLatin1Char('\n');
    }
    return text;
}

} // namespace

class TestTextLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void decodesByValidity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // empty: the bytes as windows-1250
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("crlf");
        QTest::newRow("utf-8") << QByteArray("őű\nx") << QStringLiteral("őű\nx")
                               << int(TextFileFormat::Utf8) << false;
        QTest::newRow("4-byte character") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("😀")
                                          << int(TextFileFormat::Utf8) << false;
        // The first line end decides for the whole file: the pairs become plain line feeds in the
        // text, and the format remembers that the file used CR LF.
        QTest::newRow("crlf from the first line")
            << QByteArray("a\r\nb\nc\r\n") << QStringLiteral("a\nb\nc\n")
            << int(TextFileFormat::Utf8) << true;
        // Here the first line ends in LF alone, so the later CR is ordinary text and has to
        // survive decoding.
        QTest::newRow("lf first line keeps later cr lf")
            << QByteArray("a\nb\r\n") << QStringLiteral("a\nb\r\n") << int(TextFileFormat::Utf8)
            << false;
        // Bytes that only look like UTF-8 make the whole windows-1250.
        QTest::newRow("overlong") << QByteArray("x\xC0\xAF") << QString()
                                  << int(TextFileFormat::Win1250) << false;
        // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow.
        QTest::newRow("surrogate")
            << QByteArray("x\xED\xA0\x80") << QString() << int(TextFileFormat::Win1250) << false;
        // C3 opens a two-byte character whose second byte is missing. The file is then not valid
        // UTF-8, and in windows-1250 the same byte is "Ă".
        QTest::newRow("cut at the end") << QByteArray("ab\xC3") << QStringLiteral("abĂ")
                                        << int(TextFileFormat::Win1250) << false;
        // F4 90 80 80 would be U+110000, one past the last Unicode code point.
        QTest::newRow("beyond unicode") << QByteArray("x\xF4\x90\x80\x80") << QString()
                                        << int(TextFileFormat::Win1250) << false;
    }

    void decodesByValidity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(bool, crlf);
        const DecodedTextFile decoded = DecodeTextFile(bytes);
        QCOMPARE(decoded.text, text.isEmpty() ? CodePage::fromWin1250(bytes) : text);
        QCOMPARE(int(decoded.format.encoding), encoding);
        QCOMPARE(decoded.format.crlf, crlf);
    }

    void longUtf8DecodesAcrossPieces()
    {
        // Pieces of a megabyte must never split a character.
        const QString text = lines(40000);
        QByteArray bytes = text.toUtf8();
        // Guards the test itself: the text must span more than two pieces, or no border would be
        // crossed.
        QVERIFY(bytes.size() > 2 * 1024 * 1024);
        const DecodedTextFile decoded = DecodeTextFile(bytes);
        QCOMPARE(int(decoded.format.encoding), int(TextFileFormat::Utf8));
        QVERIFY(decoded.text == text);

        int asked = 0;
        // The callback returns true on its first call and false on its second, so decoding is
        // stopped midway. A stopped decode must give back an empty text, not the part already
        // done.
        const DecodedTextFile stopped = DecodeTextFile(bytes, [&asked] { return ++asked < 2; });
        QVERIFY(stopped.text.isEmpty());
    }

    void firstPage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("short file whole") << QByteArray("ab\ncd") << 10 << QStringLiteral("ab\ncd");
        // The first 7 bytes are "ab", "cd" and the start of "ef". The page is cut back to the last
        // full line, which leaves 6 bytes.
        QTest::newRow("whole lines only")
            << QByteArray("ab\ncd\nef\n") << 7 << QStringLiteral("ab\ncd\n");
        QTest::newRow("cr lf lines")
            << QByteArray("ab\r\ncd\r\nef\r\n") << 9 << QStringLiteral("ab\ncd\n");
        // A first line longer than the page is cut, never inside a character
        // or a line end.
        QTest::newRow("long line, character kept whole")
            << QByteArray("abő\nc") << 3 << QStringLiteral("ab");
        // The limit of 4 falls between CR and LF. The CR is left out too, since on its own it
        // would appear in the text as a stray character.
        QTest::newRow("long line, cr kept with its lf")
            << QByteArray("abc\r\nd") << 4 << QStringLiteral("abc");
        // The 7 bytes end exactly after the second CR LF, so both lines are kept. F5 and FB are
        // not valid UTF-8 here, and windows-1250 reads them as "ő" and "ű".
        QTest::newRow("windows-1250")
            << QByteArray("\xF5\xFB\r\n\xE1\r\nx") << 7 << QStringLiteral("őű\ná\n");
        // The three bytes of the mark count towards the limit but do not appear in the text: 3 for
        // the mark, 3 for "ő" and its line feed, 2 for "x" and its line feed make 8.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "ő\nx\ny")
                                         << 8 << QStringLiteral("ő\nx\n");
    }

    void firstPage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxBytes);
        QFETCH(QString, text);
        const DecodedTextFile start = DecodeTextFileStart(bytes, maxBytes);
        QCOMPARE(start.text, text);
        // The page must be a true beginning of the full text, so a view that shows it first does
        // not change when the rest arrives.
        QVERIFY(DecodeTextFile(bytes).text.startsWith(start.text));
    }

    void documentAsOneGo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The first line ends in LF alone, so later CR LF pairs stay in the
        // text; what follows falls on the border between the first two pieces.
        const QString head = QStringLiteral("eleje\n");
        // Head and filler together are one character short of a piece. The next character is
        // therefore the last of the first piece, and the one after it opens the second, which
        // splits the CR LF pair in one row and the surrogate pair of the first emoji in the other.
        const QString filler(TextLoader::PieceChars - 1 - head.size(), QLatin1Char('x'));
        QTest::newRow("cr lf on a border")
            << (head + filler + QStringLiteral("\r\nvége\n") + lines(2000)).toUtf8();
        QTest::newRow("surrogates on a border")
            << (head + filler + QStringLiteral("😀😀\n") + lines(2000)).toUtf8();
        // More than the thread decodes at a time.
        QTest::newRow("windows-1250, CR LF") << CodePage::toWin1250(
            lines(25000).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + lines(25000).toUtf8();
        // A file of zero bytes must still run through to finished and 100 percent, and must still
        // yield a document.
        QTest::newRow("empty") << QByteArray();
    }

    void documentAsOneGo()
    {
        QFETCH(QByteArray, bytes);
        const DecodedTextFile expected = DecodeTextFile(bytes);
        TextLoader loader(bytes);
        // Both spies are connected before start, so no signal can be missed.
        QSignalSpy finished(&loader, &TextLoader::finished);
        QSignalSpy progress(&loader, &TextLoader::progress);
        loader.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(loader.isDone());
        QVERIFY(loader.errorString().isEmpty());
        QCOMPARE(loader.percent(), 100);
        QCOMPARE(progress.last().first().toInt(), 100);
        QVERIFY(loader.format() == expected.format);
        std::unique_ptr<QTextDocument> doc = loader.takeDocument();
        QVERIFY(doc);
        // The first call handed the document over to the caller, so a second one has nothing left
        // to give and returns null.
        QVERIFY(!loader.takeDocument());
        QTextDocument oneGo;
        oneGo.setPlainText(expected.text);
        QCOMPARE(doc->blockCount(), oneGo.blockCount());
        QVERIFY(shownText(doc.get()) == shownText(&oneGo));
        // Filling the document piece by piece must not look like editing: an untouched file is not
        // modified, and undo must not be able to take the loaded text away.
        QVERIFY(!doc->isModified());
        QVERIFY(!doc->isUndoAvailable());
    }
};

QUIB_TEST_MAIN(TestTextLoader)
#include "tst_textloader.moc"
