#include "editor/replacelist.h"
#include "frame/messagetable.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

class TestReplaceList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("repl");
        QTest::newRow("plain") << "alma|körte"
                               << "alma"
                               << "körte";
        QTest::newRow("first separator only") << "a|b|c"
                                              << "a"
                                              << "b|c";
        QTest::newRow("no separator") << "alma"
                                      << ""
                                      << "";
        QTest::newRow("separator first") << "|alma"
                                         << ""
                                         << "";
        QTest::newRow("separator last") << "alma|"
                                        << "alma"
                                        << "";
        QTest::newRow("255 characters at most")
            << ("x|" + QString(300, u'y')) << "x" << QString(255, u'y');
    }
    void split()
    {
        QFETCH(QString, line);
        const ReplaceRule rule = SplitReplaceRule(line, u'|');
        QTEST(rule.find, "find");
        QTEST(rule.replacement, "repl");
    }

    void lineReplace_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("keepCase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case-sensitive")
            << "World WORLD world" << false << false << "Earth WORLD world";
        QTest::newRow("ignore case") << "World WORLD world" << true << false << "Earth Earth Earth";
        QTest::newRow("keep case") << "World WORLD world" << true << true << "Earth EARTH earth";
    }
    void lineReplace()
    {
        QFETCH(QString, line);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, keepCase);
        QTEST(ReplaceInLine(line, QStringLiteral("World"), QStringLiteral("Earth"),
                            {ignoreCase, keepCase}),
              "expected");
    }

    // Every warning of a list arrives in one list, in the order of the checks;
    // rules with an empty find text warn of nothing.
    void warningsInOneList()
    {
        const QStringList lines{QStringLiteral("ab|x"), QStringLiteral("xABy|q"),
                                QStringLiteral("c|zz"), QStringLiteral("zz|w"),
                                QStringLiteral("|xaby")};
        const MessageTable &mt = MessageTable::instance();
        QCOMPARE(ReplaceListWarnings(lines, u'|'),
                 (QStringList{mt.format(31, {lines[1], lines[0]}),
                              mt.format(32, {lines[2], lines[3]})}));
    }

    void warningsLargeList()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("w%1|v").arg(i);
        // "w1" is held by w10..w19, w100..w199: one list, no box per pair.
        const QStringList w = ReplaceListWarnings(lines, u'|');
        QVERIFY(w.size() > 100);
        QVERIFY(w.contains(MessageTable::instance().format(31, {lines[10], lines[1]})));
    }

    void readFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.txt"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(CodePage::toWin1250(QStringLiteral("árvíz|tűrő\r\nb|c\r\n")));
        f.close();
        QStringList lines, warnings;
        QString error;
        QVERIFY(LoadReplaceList(name, u'|', &lines, &warnings, &error));
        QCOMPARE(lines, (QStringList{QStringLiteral("árvíz|tűrő"), QStringLiteral("b|c")}));
        QVERIFY(warnings.isEmpty());
        QVERIFY(!LoadReplaceList(dir.filePath(QStringLiteral("missing")), u'|', &lines, &warnings,
                                 &error));
        QVERIFY(!error.isEmpty());
    }

    // No in ask mode leaves the line and no log row; Yes writes both.
    void documentPassWithConfirmAndLog()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("X one\nnothing\nX two"));
        QList<ReplaceLogRow> log;
        QStringList asked;
        QList<bool> answers{false, true};
        const int changed = ReplaceInDocument(
            &doc, QStringLiteral("X"), QStringLiteral("Y"), {}, QStringLiteral("doc.txt"),
            [&](const QString &before, const QString &after) {
                asked << before + u'>' + after;
                return answers.takeFirst();
            },
            &log, false);
        QCOMPARE(changed, 1);
        QCOMPARE(asked,
                 (QStringList{QStringLiteral("X one>Y one"), QStringLiteral("X two>Y two")}));
        QCOMPARE(doc.toPlainText(), QStringLiteral("X one\nnothing\nY two"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].fields(), (QStringList{QStringLiteral("doc.txt"), QStringLiteral("3"),
                                               QStringLiteral("X two"), QStringLiteral("Y two")}));
    }

    void stopAfterLine()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("a\na\na"));
        ReplaceInDocument(&doc, QStringLiteral("a"), QStringLiteral("b"), {}, {}, {}, nullptr,
                          false, [](int line) { return line == 2; });
        QCOMPARE(doc.toPlainText(), QStringLiteral("b\nb\na"));
    }

    // Quotes and commas inside fields read back in the same columns.
    void logCsvRoundTrip()
    {
        QTemporaryDir dir;
        const QList<ReplaceLogRow> rows{
            {QStringLiteral("a \"b\".txt"), 10, QStringLiteral("say \"hi\", x"),
             QStringLiteral("say \"yo\", x"), true, QStringLiteral("\"hi\""),
             QStringLiteral("\"yo\"")},
            {QStringLiteral("c.txt"), 9, QStringLiteral("p"), QStringLiteral("q"), false, {}, {}}};
        const QString name = dir.filePath(QStringLiteral("log.csv"));
        QString error;
        QVERIFY2(SaveReplaceLog(name, rows, &error), qPrintable(error));
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith(QStringLiteral("\"a \"\"b\"\".txt\",\"10\",")));
        const QList<QStringList> back = ParseCsv(text);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0], rows[0].fields());
        QCOMPARE(back[1], rows[1].fields());
        QVERIFY(!SaveReplaceLog(dir.filePath(QStringLiteral("no/such/dir/log.csv")), rows, &error));
    }
};

QUIB_TEST_MAIN(TestReplaceList)
#include "tst_replacelist.moc"
