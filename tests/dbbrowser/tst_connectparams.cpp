/*
 * Calls ConnectParams on short literal lists of NAME=value entries and compares whole lists, so
 * the order of the entries is checked along with their content. The ini tests take their input
 * from nativeExport(), let writeIni() write into a temporary folder and read the result back
 * through IniFile, with ownerOnly() checking the file's permissions. No state passes from one test
 * to the next.
 */
#include "dbbrowser/connectparams.h"
#include "platform/inifile.h"
#include "quibtest.h"

#include <QFile>
#include <QTemporaryDir>

class TestConnectParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setReplacesByName();
    void reconnectUsesNewLogin();
    void standardDriverTakesNoUser();
    void passwordsLeftOutOrEmptied();
    void databaseNames();
    void iniWithoutLogin();
    void iniWithLogin();
    void iniAsAlias();
};

void TestConnectParams::setReplacesByName()
{
    // The same name stands twice in different case, so a case-sensitive match, or one that stops
    // at the first hit, would show.
    const QStringList params{"USER NAME=a", "PORT=1", "user name=b"};
    // The first match keeps its place and its own spelling and takes the new value; the second
    // match is dropped, so three entries become two.
    QCOMPARE(ConnectParams::set(params, "User Name", "c"), (QStringList{"USER NAME=c", "PORT=1"}));
    // A name that is not in the list goes to the end, and duplicates of other names are left
    // alone.
    QCOMPARE(ConnectParams::set(params, "HOST", "h"),
             (QStringList{"USER NAME=a", "PORT=1", "user name=b", "HOST=h"}));
    QCOMPARE(ConnectParams::remove(params, "USER NAME"), QStringList{"PORT=1"});
}

void TestConnectParams::reconnectUsesNewLogin()
{
    // The grid still holds the first login; the one typed now wins.
    QStringList params =
        ConnectParams::forDriver("QPSQL", {"SERVER NAME=h", "USER NAME="}, "old", "first");
    // shown() drops the password but lets the user name through, so the second call has to replace
    // the old name rather than add to it.
    params = ConnectParams::forDriver("QPSQL", ConnectParams::shown(params), "new", "second");
    // The user name is expected under both spellings. USER NAME keeps the place it had as an empty
    // entry.
    QCOMPARE(params,
             (QStringList{"SERVER NAME=h", "USER NAME=new", "USERNAME=new", "PASSWORD=second"}));
}

void TestConnectParams::standardDriverTakesNoUser()
{
    // This driver gets no login entries even when a name and a password are passed in.
    QCOMPARE(ConnectParams::forDriver("STANDARD", {"PATH=/x"}, "bob", "pw"),
             QStringList{"PATH=/x"});
    QVERIFY(ConnectParams::forAlias("STANDARD", "bob", "pw").isEmpty());
    // With no list to start from, USERNAME comes first; in reconnectUsesNewLogin() USER NAME leads
    // because the list already held it.
    QCOMPARE(ConnectParams::forAlias("QPSQL", "bob", "pw"),
             (QStringList{"USERNAME=bob", "USER NAME=bob", "PASSWORD=pw"}));
}

void TestConnectParams::passwordsLeftOutOrEmptied()
{
    // The password hides in three forms: an entry of its own, a part of the connect options, and
    // the lower-case short name.
    const QStringList params{"USER NAME=bob", "PASSWORD=pw",
                             "CONNECT OPTIONS=sslmode=require;password=x", "pwd=y"};
    // Password entries vanish whole, while the connect options lose just the password part and
    // keep the semicolon before it.
    QCOMPARE(ConnectParams::shown(params),
             (QStringList{"USER NAME=bob", "CONNECT OPTIONS=sslmode=require;"}));
    // Here the password entries stay with nothing after the equals sign, but the part inside the
    // connect options is still cut out.
    QCOMPARE(
        ConnectParams::emptied(params),
        (QStringList{"USER NAME=bob", "PASSWORD=", "CONNECT OPTIONS=sslmode=require;", "pwd="}));
}

void TestConnectParams::databaseNames()
{
    QStringList taken;
    // Takes QPSQL0 to QPSQL998, so the search has to find the single number still free below 1000.
    for (int i = 0; i < 999; ++i)
        taken << QStringLiteral("QPSQL%1").arg(i);
    // Only one number is left.
    QCOMPARE(ConnectParams::databaseNameFor("QPSQL", taken), QStringLiteral("QPSQL999"));
    const QString fresh = ConnectParams::databaseNameFor("QSQLITE", {});
    // The number is not fixed, so the test checks the prefix and, after its seven characters, the
    // upper bound.
    QVERIFY(fresh.startsWith("QSQLITE"));
    QVERIFY(fresh.mid(7).toInt() < 1000);

    const QStringList drivers{"STANDARD", "QSQLITE", "QSQLITE3", "QPSQL"};
    // A driver's name must be followed by a number: QSQLITE3 is therefore read as QSQLITE with 3,
    // not as the driver QSQLITE3 with nothing after it.
    QCOMPARE(ConnectParams::driverOfDatabaseName("QSQLITE3", drivers), QStringLiteral("QSQLITE"));
    // This could be QSQLITE with 3123 or QSQLITE3 with 123; the longer driver name has to win.
    QCOMPARE(ConnectParams::driverOfDatabaseName("QSQLITE3123", drivers),
             QStringLiteral("QSQLITE3"));
    QCOMPARE(ConnectParams::driverOfDatabaseName("QPSQL7", drivers), QStringLiteral("QPSQL"));
    QCOMPARE(ConnectParams::driverOfDatabaseName("raktar", drivers), QString());
    // A bare driver name has no number and so does not count as a generated database name.
    QCOMPARE(ConnectParams::driverOfDatabaseName("QPSQL", drivers), QString());
}

namespace {

// The owner must be able to read and none of the six group and other bits may be set. A missing
// file reports no permissions and fails too.
bool ownerOnly(const QString &file)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(file);
    return (permissions & QFileDevice::ReadOwner) && !(permissions & others);
}

// Three different passwords sit in the options, the rows and the password field, so a search of
// the written file tells which one got out. Callers set withLogin or aliasName themselves.
ConnectParams::IniExport nativeExport()
{
    ConnectParams::IniExport data;
    data.driverName = "QPSQL";
    data.rows = {{"SERVER NAME", "db"},
                 {"CONNECT OPTIONS", "sslmode=require;password=x"},
                 {"PASSWORD", "typed"}};
    data.userName = "bob";
    data.password = "secret";
    data.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    return data;
}

} // namespace

void TestConnectParams::iniWithoutLogin()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("conn.ini");
    QString error;
    QVERIFY2(ConnectParams::writeIni(file, nativeExport(), &error), qPrintable(error));
    QVERIFY(ownerOnly(file));
    // The raw bytes are searched instead of known keys, so a password under an unexpected key or
    // section is found as well.
    const QByteArray bytes = QuibTest::readFile(file);
    QVERIFY(!bytes.contains("secret"));
    QVERIFY(!bytes.contains("typed"));
    QVERIFY(!bytes.contains("password=x"));
    IniFile ini(file);
    QCOMPARE(ini.readString("Information", "Created with").value_or(""),
             QStringLiteral("Quib by Orvalink"));
    QCOMPARE(ini.readString("DatabaseAsNative", "DriverName").value_or(""),
             QStringLiteral("QPSQL"));
    QCOMPARE(ini.readString("DatabaseAsNative", "SERVER NAME").value_or(""), QStringLiteral("db"));
    QCOMPARE(ini.readString("DatabaseCommon", "HandleShared").value_or(""), QStringLiteral("0"));
    QCOMPARE(ini.readString("DatabaseCommon", "LoginPrompt").value_or(""), QStringLiteral("0"));
    // readString() gives an optional, so this asks that the key be absent, not merely empty.
    QVERIFY(!ini.readString("DatabaseCommon", "username"));
    QVERIFY(!ini.readString("DatabaseAsAlias", "AliasName"));
}

void TestConnectParams::iniWithLogin()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("conn.ini");
    // An existing file's other sections stay; it becomes the owner's alone.
    QuibTest::writeFile(file, "[Mine]\r\nkeep=1\r\n");
    // Others may read the file beforehand, so ownerOnly() below passes only if writeIni()
    // tightened an existing file.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    ConnectParams::IniExport data = nativeExport();
    data.withLogin = true;
    QString error;
    QVERIFY2(ConnectParams::writeIni(file, data, &error), qPrintable(error));
    QVERIFY(ownerOnly(file));
    IniFile ini(file);
    QCOMPARE(ini.readString("Mine", "keep").value_or(""), QStringLiteral("1"));
    QCOMPARE(ini.readString("DatabaseCommon", "LoginPrompt").value_or(""), QStringLiteral("1"));
    QCOMPARE(ini.readString("DatabaseCommon", "username").value_or(""), QStringLiteral("bob"));
    // The value comes from the password field, not from the PASSWORD row, which holds "typed".
    QCOMPARE(ini.readString("DatabaseCommon", "password").value_or(""), QStringLiteral("secret"));
}

void TestConnectParams::iniAsAlias()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("alias.ini");
    ConnectParams::IniExport data = nativeExport();
    // Setting the alias name is enough to switch sections: driverName is still filled in, yet no
    // DriverName may appear in the native section.
    data.aliasName = "raktar";
    QString error;
    QVERIFY2(ConnectParams::writeIni(file, data, &error), qPrintable(error));
    IniFile ini(file);
    QCOMPARE(ini.readString("DatabaseAsAlias", "AliasName").value_or(""), QStringLiteral("raktar"));
    QVERIFY(!ini.readString("DatabaseAsNative", "DriverName"));
}

// The moc output included below needs the full class definition, so it has to come after the
// class.
QUIB_TEST_MAIN(TestConnectParams)
#include "tst_connectparams.moc"
