/*
 * Checks that catalogue bytes survive reading and writing, and that parsed records become the
 * expected tree. The byte tests pass through CatalogueFile::read and write, so a change in
 * encoding, line breaks or record layout shows up here. The tree tests build a Catalogue in
 * memory, hand it to CatalogueTree::layout and flatten the node list with outline.
 */
#include "cdcatalog/catalogfile.h"
#include "cdcatalog/cataloguetree.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QDateTime>

// The catalogue file as other installations write it, and the tree the
// viewer makes of it.
namespace {

using CatalogueFile::Catalogue;
using CatalogueTree::NodeKind;

// The last line gets its CR LF too, as write ends the file with one; without it the byte
// comparison in the round trip would fail.
QByteArray crlf(const QStringList &lines)
{
    return CodePage::toWin1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The tree as "depth:text" lines, depth-first, children in order.
QStringList outline(const QList<CatalogueTree::Node> &nodes)
{
    QStringList lines;
    // A std::function, since the lambda has to call itself by name. Nodes refer to their parent by
    // index in the same list and top nodes have -1, so each call scans the whole list for one
    // parent's children.
    std::function<void(int, int)> walk = [&](int parent, int depth) {
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (nodes.at(i).parent != parent)
                continue;
            lines << QString::number(depth) + QLatin1Char(':') + nodes.at(i).text;
            walk(int(i), depth + 1);
        }
    };
    walk(-1, 0);
    return lines;
}

} // namespace

class TestCatalogueFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A catalogue written on another installation: windows-1250, CR LF.
    void otherInstallationRoundTrips()
    {
        const QByteArray original = crlf({
            "--- Adat ---",
            "Fényképek 2001",
            "2001.03.06.",
            "--- Dirs ---",
            "Nyár",
            "D:\\",
            "Őszi képek",
            "D:\\Nyár",
            "--- Files ---",
            "olvass el.txt",
            "D:\\",
            "0",
            "2001.03.05. 14:07:09",
            "tűzijáték.jpg",
            "D:\\Nyár\\Őszi képek",
            "2147483648",
            "2000.08.20. 21:00:00",
        });
        // A folder takes two lines, name and parent, and a file four: name, folder, size and time.
        // The size 2147483648 is one more than a signed 32-bit number holds; Catalogue keeps sizes
        // as text.
        const std::optional<Catalogue> read = CatalogueFile::read(original);
        QVERIFY(read);
        QCOMPARE(read->description, QStringLiteral("Fényképek 2001"));
        QCOMPARE(read->folders.size(), 2);
        QCOMPARE(read->folders.at(1).name, QStringLiteral("Őszi képek"));
        QCOMPARE(read->files.size(), 2);
        QCOMPARE(read->files.at(1).folder, QStringLiteral("D:\\Nyár\\Őszi képek"));
        QCOMPARE(read->files.at(1).size, QStringLiteral("2147483648"));
        QCOMPARE(CatalogueFile::write(*read), original);
    }

    void rootOnlyDiscHasNoFolderRecords()
    {
        Catalogue catalogue{
            "CD", "2024.01.02.", {}, {{"a.txt", "X:\\", "0", "2001.03.05. 14:07:09"}}};
        QCOMPARE(CatalogueFile::write(catalogue),
                 QByteArray("--- Adat ---\r\nCD\r\n2024.01.02.\r\n--- Dirs ---\r\n--- Files ---\r\n"
                            "a.txt\r\nX:\\\r\n0\r\n2001.03.05. 14:07:09\r\n"));
    }

    // A name windows-1250 cannot hold: the file is UTF-8 with a byte order
    // mark, and it reads back.
    void namesOutsideTheCodePageWriteUtf8()
    {
        Catalogue catalogue{"Disc", "2024.01.02.", {{"日本", "X:\\"}}, {}};
        const QByteArray bytes = CatalogueFile::write(catalogue);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF--- Adat ---\r\n"));
        const std::optional<Catalogue> read = CatalogueFile::read(bytes);
        QVERIFY(read);
        QCOMPARE(read->folders.at(0).name, QStringLiteral("日本"));
        QCOMPARE(read->description, QStringLiteral("Disc"));
    }

    void readersTakeTheLastMarkersAndWholeRecords()
    {
        // A stray marker earlier on, a half file record at the end, LF only.
        const QByteArray bytes("--- Files ---\n--- Adat ---\nD\n2001\n--- Dirs ---\nA\nX:\\\nB\n"
                               "--- Dirs ---\nC\nX:\\\n--- Files ---\nf\nX:\\C\n1\nt\ng\nX:\\C\n");
        // The second Dirs marker counts, so A and B are dropped and C stays. Six lines follow the
        // last Files marker: four make the record f, and the two left for g are too few and are
        // ignored.
        const std::optional<Catalogue> read = CatalogueFile::read(bytes);
        QVERIFY(read);
        QCOMPARE(read->folders.size(), 1);
        QCOMPARE(read->folders.at(0).name, QStringLiteral("C"));
        QCOMPARE(read->files.size(), 1);
        QCOMPARE(read->files.at(0).name, QStringLiteral("f"));
        // A missing Files marker or empty input gives an empty optional, not an empty catalogue.
        QVERIFY(!CatalogueFile::read("--- Adat ---\r\nD\r\n2001\r\n--- Dirs ---\r\n"));
        QVERIFY(!CatalogueFile::read(QByteArray()));
    }

    void modificationTime()
    {
        // The time is built as local time and passed on as seconds since the epoch, so timeText
        // has to convert back to local time and pad with zeros for the text to match.
        const QDateTime time(QDate(2001, 3, 5), QTime(14, 7, 9));
        QCOMPARE(CatalogueFile::timeText(time.toSecsSinceEpoch()),
                 QStringLiteral("2001.03.05. 14:07:09"));
    }

    void pathDepth_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("root");
        QTest::newRow("drive root") << "X:\\" << 1 << true;
        QTest::newRow("top folder") << "X:\\A" << 2 << false;
        QTest::newRow("deeper") << "X:\\A\\B" << 3 << false;
        // Depth 1 alone does not make a drive root: this path has it too, yet isDriveRoot refuses
        // it.
        QTest::newRow("no backslash") << "abc" << 1 << false;
    }

    void pathDepth()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        QFETCH(bool, root);
        QCOMPARE(CatalogueFile::PathDepth(path), depth);
        QCOMPARE(CatalogueFile::isDriveRoot(path), root);
    }

    void treeOfACatalogue()
    {
        Catalogue catalogue;
        catalogue.folders = {{"A", "X:\\"}, {"B", "X:\\A"}, {"C", "X:\\"}};
        catalogue.files = {{"root.txt", "X:\\", "1", "t"}, {"b1", "X:\\A\\B", "1", "t"},
                           {"a1", "X:\\A", "1", "t"},      {"c1", "X:\\C", "1", "t"},
                           {"c2", "X:\\C", "1", "t"},      {"c3", "X:\\C", "1", "t"}};
        // Node 0 is the disc, with empty text because the description is empty. The files of a
        // folder come before its subfolders here: root.txt before A, a1 before B.
        QCOMPARE(outline(CatalogueTree::layout(catalogue)),
                 (QStringList{"0:", "1:root.txt", "1:A", "2:a1", "2:B", "3:b1", "1:C", "2:c1",
                              "2:c2", "2:c3"}));
    }

    // Folders before the folder that holds them, a folder named only by its
    // files, a folder listed twice: each still lands once, where it belongs.
    void unusualFolderOrder()
    {
        Catalogue catalogue;
        catalogue.folders = {{"B", "X:\\A"}, {"A", "X:\\"}, {"A", "X:\\"}};
        catalogue.files = {{"b1", "X:\\A\\B", "1", "t"},
                           {"a1", "X:\\A", "1", "t"},
                           {"lost", "X:\\Q\\R", "1", "t"}};
        // A has to exist as soon as B is placed, so B comes before a1 here. Q and R have no
        // records and are made from the path of lost.
        QCOMPARE(outline(CatalogueTree::layout(catalogue)),
                 (QStringList{"0:", "1:A", "2:B", "3:b1", "2:a1", "1:Q", "2:R", "3:lost"}));
    }

    void deepFoldersShareTheLastLevel()
    {
        Catalogue catalogue;
        QString parent = QStringLiteral("X:\\");
        for (int level = 1; level <= 6; ++level) {
            catalogue.folders.append({QStringLiteral("L%1").arg(level), parent});
            parent = CatalogueFile::childPath(parent, QStringLiteral("L%1").arg(level));
        }
        catalogue.files = {{"deep", parent, "1", "t"}};
        // With 4 as the last level, folders go down to level 3 and leave level 4 to files. L4, L5
        // and L6 become siblings of L3, and their text carries the path from L3 down to tell them
        // apart.
        const QList<CatalogueTree::Node> nodes = CatalogueTree::layout(catalogue, 4);
        // Each folder below the last level is a node of its own on it.
        QCOMPARE(outline(nodes), (QStringList{"0:", "1:L1", "2:L2", "3:L3", "3:L3\\L4",
                                              "3:L3\\L4\\L5", "3:L3\\L4\\L5\\L6", "4:deep"}));
    }
};

QUIB_TEST_MAIN(TestCatalogueFile)
#include "tst_catalogfile.moc"
