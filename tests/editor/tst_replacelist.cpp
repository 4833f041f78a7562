#include "editor/replacelist.h"
#include "frame/messagetable.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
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
        const ReplaceListWarningList warnings = ReplaceListWarnings(lines, u'|');
        QCOMPARE(warnings.stored, (QStringList{mt.format(31, {lines[1], lines[0]}),
                                               mt.format(32, {lines[2], lines[3]})}));
        QCOMPARE(warnings.notStored, 0);
    }

    void warningsLargeList()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("w%1|v").arg(i);
        // "w1" is held by w10..w19, w100..w199: one list, no box per pair.
        const ReplaceListWarningList w = ReplaceListWarnings(lines, u'|');
        QVERIFY(w.total() > 100);
        QVERIFY(w.stored.contains(MessageTable::instance().format(31, {lines[10], lines[1]})));
    }

    // n alike rules warn n²/2 times: the first hundred are kept as text, the
    // rest only counted, so a short file cannot fill the memory.
    void warningsCapped_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<QString>("last");
        const MessageTable &mt = MessageTable::instance();
        const QStringList alike(4000, QStringLiteral("a|b"));
        // The hundredth pair of the checks' order: first rule, 101st rule.
        QTest::newRow("alike rules")
            << alike << qsizetype(7'998'000) << mt.format(31, {alike[100], alike[0]});
        QStringList growing;
        for (int i = 1; i <= 300; ++i)
            growing << QString(i, u'a') + QStringLiteral("|x");
        QTest::newRow("each holding the one before")
            << growing << qsizetype(44'850) << mt.format(31, {growing[100], growing[0]});
        const QStringList few{QStringLiteral("x|aaa"), QStringLiteral("a|y"),
                              QStringLiteral("aa|z")};
        QTest::newRow("replacements holding later finds")
            << few << qsizetype(3) << mt.format(32, {few[0], few[2]});
    }
    void warningsCapped()
    {
        QFETCH(QStringList, lines);
        QFETCH(qsizetype, total);
        QFETCH(QString, last);
        const ReplaceListWarningList w = ReplaceListWarnings(lines, u'|');
        QCOMPARE(w.total(), total);
        QCOMPARE(w.stored.size(), std::min<qsizetype>(total, 100));
        QCOMPARE(w.stored.last(), last);
    }

    void readFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.txt"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(CodePage::toWin1250(QStringLiteral("árvíz|tűrő\r\nb|c\r\n")));
        f.close();
        QStringList lines;
        ReplaceListWarningList warnings;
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

    // A list run reads the document's lines once; whatever else changes the
    // document between rules or during a question is seen by the next rule.
    void linesKeptAcrossRules()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Alpha x\nbeta x\nALPHA"));
        DocumentLines lines(&doc);
        QCOMPARE(ReplaceInDocument(lines, QStringLiteral("x"), QStringLiteral("y"), {}, {}, {},
                                   nullptr, false),
                 2);
        QTextCursor(&doc).insertText(QStringLiteral("new x\n"));
        QCOMPARE(ReplaceInDocument(lines, QStringLiteral("x"), QStringLiteral("z"), {}, {}, {},
                                   nullptr, false),
                 1);
        // Case-insensitive: only A to Z fold, as the line replace compares.
        QCOMPARE(ReplaceInDocument(lines, QStringLiteral("alpha"), QStringLiteral("omega"),
                                   {true, true}, {}, {}, nullptr, false),
                 2);
        QCOMPARE(doc.toPlainText(), QStringLiteral("new z\nOmega y\nbeta y\nOMEGA"));
        // An edit made while the first question is open: the line asked about
        // is left, the next one is replaced.
        bool edited = false;
        const int changed = ReplaceInDocument(
            lines, QStringLiteral("y"), QStringLiteral("w"), {}, {},
            [&doc, &edited](const QString &, const QString &) {
                if (std::exchange(edited, true))
                    return true;
                QTextCursor end(&doc);
                end.movePosition(QTextCursor::End);
                end.insertText(QStringLiteral("!"));
                QTextCursor second(doc.findBlockByNumber(1));
                second.insertText(QStringLiteral("-"));
                return true;
            },
            nullptr, false);
        QCOMPARE(changed, 1);
        QCOMPARE(doc.toPlainText(), QStringLiteral("new z\n-Omega y\nbeta w\nOMEGA!"));
    }

    // A replacement holding a line break splits the line; the pass goes on
    // with the line after the first part, as it visits the document.
    void replacementSplitsLine()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("1x2\nx"));
        DocumentLines lines(&doc);
        QList<ReplaceLogRow> log;
        QCOMPARE(ReplaceInDocument(lines, QStringLiteral("x"), QStringLiteral("y\nz"), {}, {}, {},
                                   &log, false),
                 2);
        QCOMPARE(doc.toPlainText(), QStringLiteral("1y\nz2\ny\nz"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1].line, 3);
        QCOMPARE(lines.count(), 4);
        QCOMPARE(lines.line(3), QStringLiteral("z"));
    }

    // What a replacement puts into a line is not searched again, not even
    // where its line break makes lines of their own (which count in the
    // line numbers of the log from then on).
    void replacementWithLineBreak()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("b\nx\nb"));
        QList<ReplaceLogRow> log;
        const int changed = ReplaceInDocument(&doc, QStringLiteral("b"), QStringLiteral("a\rb"), {},
                                              QStringLiteral("doc.txt"), {}, &log, false);
        QCOMPARE(changed, 2);
        QCOMPARE(doc.toPlainText(), QStringLiteral("a\nb\nx\na\nb"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1].line, 4);
    }

    // Quotes and commas inside fields read back in the same columns.
    void logCsvRoundTrip()
    {
        QTemporaryDir dir;
        const QList<ReplaceLogRow> rows{
            {QStringLiteral("a \"b\".txt"), 10, QStringLiteral("say \"hi\", x"),
             QStringLiteral("say \"yo\", x"), true, QStringLiteral("\"hi\""),
             QStringLiteral("\"yo\"")},
            {QStringLiteral("c.txt"), 9, QStringLiteral("p"), QStringLiteral("q"), false, {}, {}},
            {QStringLiteral("\"\""), 1, QString(), QStringLiteral("two\nlines \"end\""), true,
             QStringLiteral("\""), QStringLiteral(",")}};
        const QString name = dir.filePath(QStringLiteral("log.csv"));
        QString error;
        QVERIFY2(SaveReplaceLog(name, rows, &error), qPrintable(error));
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith(QStringLiteral("\"a \"\"b\"\".txt\",\"10\",")));
        const QList<QStringList> back = ParseCsv(text);
        QCOMPARE(back.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(back[i], rows[i].fields());
        QVERIFY(!SaveReplaceLog(dir.filePath(QStringLiteral("no/such/dir/log.csv")), rows, &error));
    }
};

QUIB_TEST_MAIN(TestReplaceList)
#include "tst_replacelist.moc"
