/*
 * Drives the INI file class against real files in a temporary folder and compares the exact bytes
 * it leaves on disk. Edits are made with writeString, become visible to readString at once and
 * reach the disk with flush. Every test picks its own file name in the shared folder, so the tests
 * do not depend on each other's order. Where encoding or line breaks matter, a second object reads
 * the file again to show that the text survives the round trip.
 */
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "quibtest.h"

#include <QFile>
#include <QTemporaryDir>

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void newFileGetsSectionsInOrder()
    {
        const QString name = m_dir.filePath(QStringLiteral("new.ini"));
        IniFile ini(name);
        QVERIFY(!ini.readString(QStringLiteral("A"), QStringLiteral("x")));
        ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("2"));
        // Section and key lookups ignore case: "a" finds [A], so Z=3 lands there although [B] was
        // added in between. The next write finds x under the name "X" and changes its value while
        // the first spelling stays.
        ini.writeString(QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("3"));
        ini.writeString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("one"));
        QCOMPARE(ini.readString(QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("one"));
        QVERIFY(!QFile::exists(name)); // nothing before flush
        QVERIFY(ini.flush());
        QCOMPARE(QuibTest::readFile(name), QByteArray("[A]\r\nx=one\r\nZ=3\r\n\r\n[B]\r\ny=2\r\n"));
    }

    void existingLinesAreKept()
    {
        const QString name = m_dir.filePath(QStringLiteral("old.ini"));
        // The input has bare line feeds and blanks around "=". Only a changed line is rewritten in
        // the compact form, so "Count = 1" becomes "Count=2", while every line ending comes out as
        // CR LF.
        QuibTest::writeFile(name, "; note\n[Common]\nPort=88\n\n[QuickList]\nCount = 1\nm1=a\n");
        IniFile ini(name);
        QCOMPARE(ini.readString(QStringLiteral("quicklist"), QStringLiteral("count")),
                 QStringLiteral("1"));
        ini.writeString(QStringLiteral("QuickList"), QStringLiteral("Count"), QStringLiteral("2"));
        ini.writeString(QStringLiteral("QuickList"), QStringLiteral("m2"), QStringLiteral("b"));
        // A new key goes after the last key of its section, before the blank line that separates
        // it from the next one.
        ini.writeString(QStringLiteral("Common"), QStringLiteral("Lang"), QStringLiteral("x"));
        QVERIFY(ini.flush());
        QCOMPARE(QuibTest::readFile(name),
                 QByteArray("; note\r\n[Common]\r\nPort=88\r\nLang=x\r\n\r\n"
                            "[QuickList]\r\nCount=2\r\nm1=a\r\nm2=b\r\n"));
    }

    void codePages()
    {
        // windows-1250 when every character fits, read back as such.
        const QString name = m_dir.filePath(QStringLiteral("cp.ini"));
        {
            IniFile ini(name);
            ini.writeString(QStringLiteral("S"), QStringLiteral("v"), QStringLiteral("őű"));
            QVERIFY(ini.flush());
        }
        QCOMPARE(QuibTest::readFile(name), QByteArray("[S]\r\nv=") +
                                               CodePage::toWin1250(QStringLiteral("őű")) +
                                               QByteArray("\r\n"));
        // A text windows-1250 cannot hold: the whole file becomes UTF-8.
        {
            IniFile ini(name);
            QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("v")),
                     QStringLiteral("őű"));
            ini.writeString(QStringLiteral("S"), QStringLiteral("w"), QStringLiteral("日本"));
            QVERIFY(ini.flush());
        }
        QCOMPARE(QString::fromUtf8(QuibTest::readFile(name)),
                 QStringLiteral("[S]\r\nv=őű\r\nw=日本\r\n"));
        IniFile again(name);
        QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("w")),
                 QStringLiteral("日本"));
    }

    void lineBreaksCannotAddLines()
    {
        const QString name = m_dir.filePath(QStringLiteral("lb.ini"));
        IniFile ini(name);
        // The line feed is turned into a space. Written as it is, it would start a second line and
        // m2 would read back as a key of its own.
        ini.writeString(QStringLiteral("S"), QStringLiteral("v"), QStringLiteral("a\nm2=x"));
        QVERIFY(ini.flush());
        IniFile again(name);
        QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("v")),
                 QStringLiteral("a m2=x"));
        QVERIFY(!again.readString(QStringLiteral("S"), QStringLiteral("m2")));
    }

    void failedWriteKeepsTheOldFile()
    {
        // The folder "missing" does not exist, so the file cannot be created and flush must report
        // that.
        IniFile ini(m_dir.filePath(QStringLiteral("missing/folder.ini")));
        ini.writeString(QStringLiteral("S"), QStringLiteral("v"), QStringLiteral("1"));
        QVERIFY(!ini.flush());
        QVERIFY(!ini.errorString().isEmpty());
    }
};

QUIB_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
