/*
 * Puts a store of keys and typed values through its paces by comparing what its objects report
 * with the bytes of the text file behind them. Tests write through a Registry object in an inner
 * scope, whose end must leave the changes in the file, or they plant a file first and then read it
 * through the object. Loaded content outlives a single object, so a test that wants a fresh load
 * calls resetForTests in between. Problems met while loading gather in one shared list, which
 * takeLoadProblems hands over and empties.
 */
#include "platform/appdirs.h"
#include "platform/registry.h"
#include "quibtest.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>

class TestRegistry : public QObject
{
    Q_OBJECT

private:
    // A file that is missing or cannot be opened gives empty bytes, the same as an empty file.
    static QByteArray fileContent(Registry::Root root = Registry::CurrentUser)
    {
        QFile f(Registry::fileName(root));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Goes round the Registry class, as a foreign program would. A QVERIFY that fails in here
    // leaves only this helper; the calling test is marked as failed but runs on.
    static void writeFile(const QByteArray &content)
    {
        // In a fresh sandbox the folder may not exist yet, and opening a file does not create it.
        QDir().mkpath(AppDirs::configDir());
        QFile f(Registry::fileName(Registry::CurrentUser));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no test sees the files of
    // another.
    void init() { QuibTest::resetSandbox(); }

    void writesRegedit4FileWithOwnerOnlyAccess()
    {
        {
            Registry reg;
            // With true, the missing parents are created too, which is why one call gives three
            // section headers in the file below.
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), true));
            QVERIFY(reg.writeString(QStringLiteral("Port"), QStringLiteral("8088")));
            QVERIFY(reg.writeString(QStringLiteral("Path"), QStringLiteral("C:\\a \"b\"")));
            QVERIFY(reg.writeInteger(QStringLiteral("Count"), 3));
        }
        const QString file = QuibTest::sandbox() + QStringLiteral("/config/quib/user.reg");
        QCOMPARE(Registry::fileName(Registry::CurrentUser), file);
        // The whole file is compared, so order counts: parents before children, values as they
        // were written. Backslash and quote are escaped, which turns C:\a "b" into C:\\a \"b\",
        // and the integer 3 is padded to eight hex digits.
        QCOMPARE(fileContent(), QByteArray("REGEDIT4\n\n"
                                           "[HKEY_CURRENT_USER\\Software]\n\n"
                                           "[HKEY_CURRENT_USER\\Software\\Quib]\n\n"
                                           "[HKEY_CURRENT_USER\\Software\\Quib\\Common]\n"
                                           "\"Port\"=\"8088\"\n"
                                           "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
                                           "\"Count\"=dword:00000003\n"));
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask drops the file type but keeps the special bits, so those must be clear as well.
        // Group and others get no access.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    void readsBackAfterReloadWithCrLfAndEscapes()
    {
        // Path ends in an escaped backslash just before its closing quote. A reader has to take
        // escapes in pairs, or it would see \" there and run past the end of the value.
        writeFile("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quib\\Common]\r\n"
                  "\"Path\"=\"C:\\\\temp\\\\\"\r\n\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                  "\"Count\"=dword:ffffffff\r\n\"Név\"=\"árvíztűrő\"\r\n");
        Registry reg;
        // Key and value names are asked for in a different case than in the file.
        QVERIFY(reg.openKey(QStringLiteral("software\\QUIB\\common"), false));
        QCOMPARE(reg.readString(QStringLiteral("path")).value(), QStringLiteral("C:\\temp\\"));
        QCOMPARE(reg.readString(QStringLiteral("Quote")).value(), QStringLiteral("say \"hi\""));
        // The dword is 32 bits wide and read as signed, so ffffffff gives -1.
        QCOMPARE(reg.readInteger(QStringLiteral("Count")).value(), -1);
        QCOMPARE(reg.readString(QStringLiteral("Név")).value(), QStringLiteral("árvíztűrő"));
        QVERIFY(Registry::takeLoadProblems().isEmpty());
    }

    void integerIsNotAString()
    {
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Services"), true));
        reg.writeInteger(QStringLiteral("Count"), 0);
        QCOMPARE(reg.valueType(QStringLiteral("Count")), Registry::ValueType::Integer);
        // The two types are not converted into each other: an integer has no string form, and the
        // string "12" further down is no integer. A wrong type and a missing value both give an
        // empty optional.
        QVERIFY(!reg.readString(QStringLiteral("Count")).has_value());
        QVERIFY(!reg.readInteger(QStringLiteral("Missing")).has_value());
        reg.writeString(QStringLiteral("Name"), QStringLiteral("12"));
        QVERIFY(!reg.readInteger(QStringLiteral("Name")).has_value());
    }

    void controlCharactersSurviveRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // Holds \n\r as well as \r\n, so any tidying of line ends on the way would change the
        // text.
        QTest::newRow("line breaks") << QStringLiteral("first\n\rsecond\r\nthird");
        // The hex form ends with one NUL of its own; those of the text stay.
        QTest::newRow("NUL at the end") << QStringLiteral("792") + QChar(0);
        QTest::newRow("NULs inside and at the end")
            << QChar(0) + QStringLiteral("a") + QChar(0) + QChar(0);
    }
    void controlCharactersSurviveRoundTrip()
    {
        QFETCH(QString, text);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), true));
            reg.writeString(QStringLiteral("Text"), text);
        }
        // Without this the second object could answer from memory, and the file form would not be
        // tested.
        Registry::resetForTests();
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), false));
        QCOMPARE(reg.readString(QStringLiteral("Text")).value(), text);
    }

    void keysAndValuesListAndDelete()
    {
        Registry reg;
        // Opening without the create flag must fail and also leave nothing behind, which the next
        // line checks.
        QVERIFY(!reg.openKey(QStringLiteral("Software\\Quib\\GridPrint"), false));
        QVERIFY(!reg.keyExists(QStringLiteral("Software\\Quib\\GridPrint")));
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\GridPrint\\A"), true));
        reg.writeString(QStringLiteral("x"), QStringLiteral("1"));
        reg.writeString(QStringLiteral("y"), QStringLiteral("2"));
        QCOMPARE(reg.valueNames(), QStringList({QStringLiteral("x"), QStringLiteral("y")}));
        // Deletes the value stored as "x", since names ignore case.
        QVERIFY(reg.deleteValue(QStringLiteral("X")));
        QVERIFY(!reg.valueExists(QStringLiteral("x")));
        QVERIFY(reg.createKey(QStringLiteral("Software\\Quib\\GridPrint\\B")));
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\GridPrint"), false));
        QCOMPARE(reg.subKeyNames(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
        // The path counts from the root even though GridPrint is the open key; the open key stays
        // usable and lists only B afterwards.
        QVERIFY(reg.deleteKey(QStringLiteral("Software\\Quib\\GridPrint\\a")));
        QCOMPARE(reg.subKeyNames(), QStringList({QStringLiteral("B")}));
        reg.closeKey();
        QVERIFY(!fileContent().contains("GridPrint\\A"));
    }

    void namesIgnoreCaseBeyondAscii()
    {
        {
            Registry reg;
            // U+10400 takes two UTF-16 units, and its small form is U+10428. Folding case one unit
            // at a time would miss the pair.
            QVERIFY(reg.openKey(QStringLiteral("Software\\Árvíz\\Ő\\\U00010400"), true));
            QVERIFY(reg.writeInteger(QStringLiteral("Szám"), 7));
        }
        Registry::resetForTests();
        Registry reg;
        // Leading, doubled and trailing backslashes count for nothing.
        QVERIFY(reg.openKey(QStringLiteral("\\software\\\\ÁRVÍZ\\ő\\\U00010428\\"), false));
        // The path has its separators tidied but keeps the caller's spelling, not the one stored
        // when the key was created.
        QCOMPARE(reg.currentPath(), QStringLiteral("software\\ÁRVÍZ\\ő\\\U00010428"));
        QCOMPARE(reg.readInteger(QStringLiteral("SZÁM")).value(), 7);
        // Case is ignored but accents are not: Arviz is a different name from Árvíz.
        QVERIFY(!reg.openKey(QStringLiteral("Software\\Arviz"), false));
        // The key still has subkeys at this point and is deleted together with them.
        QVERIFY(reg.deleteKey(QStringLiteral("SOFTWARE\\árvíz\\")));
        QVERIFY(!reg.keyExists(QStringLiteral("Software\\Árvíz")));
        // A path of separators alone names the root, which can be neither deleted nor opened, not
        // even with the create flag.
        QVERIFY(!reg.deleteKey(QStringLiteral("\\\\")));
        QVERIFY(!reg.openKey(QStringLiteral("\\"), true));
    }

    // An open key sees what happens to it through other objects and files.
    void openKeyFollowsDeletionAndRewrite()
    {
        Registry reader;
        QVERIFY(reader.openKey(QStringLiteral("Software\\Quib\\Open\\Inner"), true));
        QVERIFY(reader.writeString(QStringLiteral("v"), QStringLiteral("1")));
        QVERIFY(reader.flush());
        QCOMPARE(reader.readString(QStringLiteral("v")).value(), QStringLiteral("1"));
        {
            Registry other;
            // Removes the parent of the key that the reader has open, under another spelling.
            QVERIFY(other.deleteKey(QStringLiteral("software\\quib\\OPEN")));
        }
        // The reader must notice that its key is gone: it finds no value and lists none, instead
        // of answering from what it saw before.
        QVERIFY(!reader.readString(QStringLiteral("v")));
        QVERIFY(reader.valueNames().isEmpty());
        // Writing through the same object brings the deleted key back, with no need to open it
        // again.
        QVERIFY(reader.writeString(QStringLiteral("v"), QStringLiteral("2")));
        QVERIFY(reader.flush());
        QCOMPARE(reader.readString(QStringLiteral("v")).value(), QStringLiteral("2"));

        // Another process replaces the file.
        QByteArray rewritten = fileContent();
        // The new text is exactly as long as the old, so the size of the file does not give the
        // change away.
        rewritten.replace("\"v\"=\"2\"", "\"v\"=\"3\"");
        QFile::remove(Registry::fileName(Registry::CurrentUser));
        writeFile(rewritten);
        // No reopening and no reset here: the reader has to pick up the replaced file by itself.
        QCOMPARE(reader.readString(QStringLiteral("v")).value(), QStringLiteral("3"));
    }

    void machineHiveIsSeparate()
    {
        {
            // The hive is chosen when the object is made, and each hive has a file of its own.
            Registry reg(Registry::LocalMachine);
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\NEWS"), true));
            reg.writeString(QStringLiteral("NEWSDB"), QStringLiteral("/x/"));
        }
        QVERIFY(fileContent(Registry::LocalMachine)
                    .contains("[HKEY_LOCAL_MACHINE\\Software\\Quib\\NEWS]"));
        // A write to the machine hive must not even create the user's file.
        QVERIFY(!QFile::exists(Registry::fileName(Registry::CurrentUser)));
    }

    void damagedFileKeepsOtherKeysAndIsReportedOnce()
    {
        // Three lines are bad: the one without quotes, the dword that is not hex, and the Colors
        // header without its closing bracket. Port comes before them and DAVidar after, so reading
        // has to go on past each.
        const QByteArray damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quib\\Common]\n"
                                   "\"Port\"=\"8088\"\n"
                                   "garbage line without quotes\n"
                                   "\"Broken\"=dword:xyz\n"
                                   "[HKEY_CURRENT_USER\\Software\\Quib\\Colors\n"
                                   "[HKEY_CURRENT_USER\\Software\\Quib\\DAVidar]\n"
                                   "\"Thread\"=\"-1\"\n";
        writeFile(damaged);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), false));
            QCOMPARE(reg.readString(QStringLiteral("Port")).value(), QStringLiteral("8088"));
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\DAVidar"), false));
            QCOMPARE(reg.readString(QStringLiteral("Thread")).value(), QStringLiteral("-1"));
            // One entry for each bad line. The call empties the list, so the same damage is not
            // reported again by the next one.
            QCOMPARE(Registry::takeLoadProblems().size(), 3);
            QVERIFY(Registry::takeLoadProblems().isEmpty());
            // The write is what makes the file be saved again, and with that the backup come into
            // being.
            reg.writeString(QStringLiteral("New"), QStringLiteral("1"));
        }
        // The rewrite keeps every readable key, and the damaged original stays beside it.
        QVERIFY(fileContent().contains("\"Port\"=\"8088\""));
        QVERIFY(fileContent().contains("\"New\"=\"1\""));
        QFile backup(Registry::fileName(Registry::CurrentUser) + QStringLiteral(".damaged"));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The backup must equal the old file byte for byte, bad lines included.
        QCOMPARE(backup.readAll(), damaged);
    }

    void unreadableFileIsNeverOverwritten()
    {
        // A folder in the file's place cannot be read, whoever runs the test.
        QVERIFY(QDir().mkpath(Registry::fileName(Registry::CurrentUser) + QStringLiteral("/keep")));
        Registry reg;
        // Opening succeeds although nothing could be loaded: the program can go on working in
        // memory.
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), true));
        QCOMPARE(Registry::takeLoadProblems().size(), 1);
        reg.writeString(QStringLiteral("B"), QStringLiteral("2"));
        // The failure shows up when saving. Replacing something that could not be read would
        // destroy content nobody has seen.
        QVERIFY(!reg.flush());
        QVERIFY(!reg.errorString().isEmpty());
        QVERIFY(
            QFileInfo(Registry::fileName(Registry::CurrentUser) + QStringLiteral("/keep")).isDir());
    }

    void writesOfAnotherProcessAreKept()
    {
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), true));
            reg.writeString(QStringLiteral("Mine"), QStringLiteral("1"));
        }
        // Another instance rewrites the file behind our back.
        QByteArray other = fileContent();
        // Common is the last section of the file, so a line added at the end becomes one of its
        // values.
        other.append("\"Theirs\"=\"2\"\n");
        QFile::remove(Registry::fileName(Registry::CurrentUser));
        writeFile(other);
        {
            Registry reg;
            // This object has to start from the changed file. If it worked on what the first one
            // left in memory, its save would wipe out "Theirs".
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), true));
            reg.writeString(QStringLiteral("Later"), QStringLiteral("3"));
        }
        const QByteArray now = fileContent();
        QVERIFY(now.contains("\"Mine\"=\"1\""));
        QVERIFY(now.contains("\"Theirs\"=\"2\""));
        QVERIFY(now.contains("\"Later\"=\"3\""));
    }

    void deepKeysAreDroppedAsDamage_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("kept");
        // Levels are counted below the root: the name Deep and 511 times k make 512.
        QTest::newRow("as deep as allowed") << 512 << true;
        QTest::newRow("one level deeper") << 513 << false;
        // 200 KB on one line; writing it back used to overflow the stack.
        QTest::newRow("100,000 levels") << 100000 << false;
    }

    void deepKeysAreDroppedAsDamage()
    {
        QFETCH(int, depth);
        QFETCH(bool, kept);
        QStringList deep(depth, QStringLiteral("k"));
        // The first level gets a name of its own, so that a look-up of it alone shows whether part
        // of a rejected path was created.
        deep[0] = QStringLiteral("Deep");
        // The deep key stands between two ordinary ones, so the test sees both that the earlier
        // one is kept and that reading resumes after it.
        const QByteArray content = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quib\\Common]\n"
                                   "\"Port\"=\"8088\"\n\n[HKEY_CURRENT_USER\\" +
                                   deep.join(QLatin1Char('\\')).toUtf8() +
                                   "]\n\"Inside\"=\"1\"\n\"Also\"=\"2\"\n\n"
                                   "[HKEY_CURRENT_USER\\Software\\Quib\\Colors]\n"
                                   "\"ColorBG\"=\"7622691\"\n";
        writeFile(content);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), false));
            QCOMPARE(reg.readString(QStringLiteral("Port")).value(), QStringLiteral("8088"));
            // What follows the deep key is read as well.
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Colors"), false));
            QCOMPARE(reg.readString(QStringLiteral("ColorBG")).value(), QStringLiteral("7622691"));
            QCOMPARE(reg.keyExists(deep.join(QLatin1Char('\\'))), kept);
            // A path that is too deep is dropped whole; not even its first level may remain.
            QCOMPARE(reg.keyExists(QStringLiteral("Deep")), kept);
            // One problem for the key; its values go with it unreported.
            const QStringList problems = Registry::takeLoadProblems();
            QCOMPARE(problems.size(), kept ? 0 : 1);
            // The message has to name the limit, so that the user can tell what was wrong.
            if (!kept)
                QVERIFY2(problems.first().contains(QStringLiteral("512")),
                         qPrintable(problems.first()));
            // Forces a save, whose result is examined below.
            reg.writeString(QStringLiteral("New"), QStringLiteral("1"));
        }
        // A kept key is written with a header for each parent, and the paths grow by two
        // characters a level: for 512 levels about 2 × 512 × 513 / 2 = 262,656 bytes. The size
        // check below allows 2 × 512 × 512 = 524,288 for them; a dropped key gets no such
        // allowance.
        const QByteArray written = fileContent();
        QVERIFY(written.contains("\"Port\"=\"8088\""));
        QVERIFY(written.contains("\"New\"=\"1\""));
        // The values of a dropped key must vanish with it and not end up under the key before it.
        QCOMPARE(written.contains("\"Inside\"=\"1\""), kept);
        // Written back at about the size it was read, not once per level.
        QVERIFY2(written.size() < 4 * content.size() + 4096 + (kept ? 2 * depth * depth : 0),
                 QByteArray::number(written.size()).constData());
        // A backup is made only when something was lost in loading; a clean load leaves none.
        QCOMPARE(QFileInfo::exists(Registry::fileName(Registry::CurrentUser) +
                                   QStringLiteral(".damaged")),
                 !kept);
        if (!kept)
            QCOMPARE(QuibTest::readFile(Registry::fileName(Registry::CurrentUser) +
                                        QStringLiteral(".damaged")),
                     content);

        // What was written reads back the same, without a problem.
        Registry::resetForTests();
        Registry reg;
        QCOMPARE(reg.keyExists(deep.join(QLatin1Char('\\'))), kept);
        QVERIFY(Registry::takeLoadProblems().isEmpty());
    }

    void programCannotNestDeeper()
    {
        // The limit holds for keys made by the program as well as for those in a file, so the
        // program cannot write a file that it would later refuse in part.
        QStringList path(512, QStringLiteral("n"));
        Registry reg;
        QVERIFY(reg.openKey(path.join(QLatin1Char('\\')), true));
        QVERIFY(reg.writeString(QStringLiteral("v"), QStringLiteral("512")));
        path.append(QStringLiteral("n"));
        // With 513 levels, opening with the create flag and createKey both refuse, and the key
        // does not exist afterwards.
        QVERIFY(!reg.openKey(path.join(QLatin1Char('\\')), true));
        QVERIFY(!reg.createKey(path.join(QLatin1Char('\\'))));
        QVERIFY(!reg.keyExists(path.join(QLatin1Char('\\'))));
        QVERIFY(reg.flush());
        Registry::resetForTests();
        Registry again;
        // The list now has 513 equal names; leaving out the first gives the path of 512 that was
        // created above.
        QVERIFY(again.openKey(path.mid(1).join(QLatin1Char('\\')), false));
        QCOMPARE(again.readString(QStringLiteral("v")).value(), QStringLiteral("512"));
        QVERIFY(Registry::takeLoadProblems().isEmpty());
    }

    void manySiblingsKeepOrderAndLoadInLinearTime()
    {
        // Names in no sorted order, so the file's order is what must survive.
        auto siblings = [](int count) {
            QByteArray content = "REGEDIT4\n";
            QStringList names;
            // A fixed seed gives the same names on each run.
            QRandomGenerator random(7);
            for (int i = 0; i < count; ++i) {
                // The running number at the end keeps names unique even when the random part
                // repeats.
                const QString name = QStringLiteral("K%1_%2").arg(random.bounded(1000000)).arg(i);
                names.append(name);
                // The value is the position of the key, so names.at(12345) must later be found
                // with "12345".
                content += "\n[HKEY_CURRENT_USER\\Software\\Quib\\Many\\" + name.toUtf8() +
                           "]\n\"V\"=\"" + QByteArray::number(i) + "\"\n";
            }
            return std::pair{content, names};
        };
        auto loadSeconds = [this](const QByteArray &content) {
            // The best of three runs counts, as interruptions can only make a run slower.
            double best = 1e9;
            for (int run = 0; run < 3; ++run) {
                Registry::resetForTests();
                writeFile(content);
                // Started after the file is written, so that only loading is measured, and in CPU
                // time of this thread, which waiting for the disk or other programs does not add
                // to.
                const QuibTest::ThreadCpuTimer timer;
                Registry reg;
                // Any look-up will do here: it needs the content and so makes the load fall within
                // the measured time.
                reg.keyExists(QStringLiteral("Software"));
                best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
            }
            return best;
        };

        const auto [small, smallNames] = siblings(4000);
        const auto [large, names] = siblings(20000);
        const double smallTime = loadSeconds(small);
        // The large file goes last because the checks after the timing read what it leaves on
        // disk. The factor 12 lies between 5 and 25, and the added 0.05 s keeps very short times
        // from failing by chance.
        const double largeTime = loadSeconds(large);
        // Five times the keys: about five times the time when the look-up is
        // hashed, twenty-five when each key is compared with all before it.
        QVERIFY2(largeTime < 12 * smallTime + 0.05,
                 qPrintable(QStringLiteral("%1 s for 4,000 keys, %2 s for 20,000")
                                .arg(smallTime)
                                .arg(largeTime)));

        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Many"), false));
        QCOMPARE(reg.subKeyNames(), names);
        // Looks up one key among 20,000 in lower case, though the file has a capital K.
        QVERIFY(reg.openKey(QStringLiteral("software\\quib\\many\\") + names.at(12345).toLower(),
                            false));
        QCOMPARE(reg.readString(QStringLiteral("v")).value(), QStringLiteral("12345"));
        // Deleting one keeps the others' order and look-up.
        QVERIFY(reg.deleteKey(QStringLiteral("Software\\Quib\\Many\\") + names.at(5)));
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Many"), false));
        QStringList remaining = names;
        remaining.removeAt(5);
        QCOMPARE(reg.subKeyNames(), remaining);
        // The neighbour after the deleted key has moved up one place; a look-up that went by old
        // positions would miss it.
        QVERIFY(reg.keyExists(QStringLiteral("Software\\Quib\\Many\\") + names.at(6)));
        QVERIFY(Registry::takeLoadProblems().isEmpty());
    }

    void valuesKeepOrderAfterDeletion()
    {
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Order"), true));
        // Written in no alphabetical order, so a sorted list could not pass.
        for (const char *name : {"c", "a", "d", "b"})
            reg.writeString(QString::fromLatin1(name), QStringLiteral("x"));
        QVERIFY(reg.deleteValue(QStringLiteral("A")));
        // Changes the value stored as "b": it keeps its place and its old spelling.
        reg.writeString(QStringLiteral("B"), QStringLiteral("changed"));
        reg.writeString(QStringLiteral("e"), QStringLiteral("y"));
        // From c, a, d, b the deletion leaves c, d, b, and the new e goes to the end.
        QCOMPARE(reg.valueNames(), QStringList({"c", "d", "b", "e"}));
        QCOMPARE(reg.readString(QStringLiteral("b")).value(), QStringLiteral("changed"));
        QCOMPARE(reg.readString(QStringLiteral("E")).value(), QStringLiteral("y"));
        QVERIFY(!reg.valueExists(QStringLiteral("a")));
    }

    void otherValueTypesArePreserved()
    {
        // The hex value runs over two lines, joined by a backslash at the end of the first.
        writeFile("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quib]\n"
                  "\"Bin\"=hex:01,02,\\\n  03\n\"S\"=\"x\"\n");
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), false));
            // A type the class cannot interpret is still listed with its name, but gives no
            // string.
            QCOMPARE(reg.valueType(QStringLiteral("Bin")), Registry::ValueType::Other);
            QVERIFY(!reg.readString(QStringLiteral("Bin")).has_value());
            // Changing another value makes the file be written again, which is when the bytes of
            // Bin could get lost.
            reg.writeString(QStringLiteral("S"), QStringLiteral("y"));
        }
        // The bytes are kept but not the layout: the continued value comes back on one line.
        QVERIFY(fileContent().contains("\"Bin\"=hex:01,02,03\n"));
        QVERIFY(Registry::takeLoadProblems().isEmpty());
    }
};

QUIB_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
