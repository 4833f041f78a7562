/*
 * Turns connection settings, kept as lists of "NAME=value" lines, into the forms needed to
 * connect, display, keep and export them. The list functions find a line through name(), so they
 * share one rule for where a name ends and ignore case when comparing. They take their lists by
 * const reference and return new ones, so callers must use the result. The password filters work
 * in two stages: isPasswordName() judges the name, then DbConfig::withoutPasswords() looks at what
 * is left. writeIni() uses shown() for the rows of an export without login.
 */
#include "connectparams.h"

#include "frame/translate.h"
#include "platform/dbconfig.h"
#include "platform/inifile.h"

#include <QFile>
#include <QRandomGenerator>

namespace ConnectParams {

namespace {
const QString kStandard = QStringLiteral("STANDARD");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

// A line without "=" counts as a name as a whole, so a bare "PWD" is still recognised as a
// password line.
QString name(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// Only the first "=" separates, so "A=b=c" gives "b=c". Without "=" the result is a null string.
QString value(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Compares the whole name, not a part of it: " pwd " matches, "PWD2" does not. A new spelling of a
// password parameter must be added here for shown() and emptied() to catch it by name.
bool isPasswordName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    return upper == QLatin1String("PASSWORD") || upper == QLatin1String("PWD") ||
           upper == QLatin1String("PASSWD") || upper == QLatin1String("SSLPASSWORD");
}

QStringList set(const QStringList &params, const QString &paramName, const QString &newValue)
{
    QStringList out;
    bool done = false;
    for (const QString &line : params) {
        if (name(line).compare(paramName, Qt::CaseInsensitive) != 0) {
            out << line;
            continue;
        }
        // The first match keeps its place and its own spelling of the name. Setting PASSWORD to c
        // in {"password=a", "X=1", "PASSWORD=b"} gives {"password=c", "X=1"}.
        if (!done)
            out << name(line) + QLatin1Char('=') + newValue;
        done = true;
    }
    if (!done)
        out << paramName + QLatin1Char('=') + newValue;
    return out;
}

QStringList remove(const QStringList &params, const QString &paramName)
{
    QStringList out;
    for (const QString &line : params) {
        if (name(line).compare(paramName, Qt::CaseInsensitive) != 0)
            out << line;
    }
    return out;
}

QStringList shown(const QStringList &params)
{
    QStringList out;
    for (const QString &line : params) {
        if (isPasswordName(name(line)))
            continue;
        // Lines go in one at a time, so an empty result means that this very line was withheld.
        const QStringList cleaned = DbConfig::withoutPasswords({line});
        if (!cleaned.isEmpty())
            out << cleaned.first();
    }
    return out;
}

// Unlike shown(), this gives one output line for each input line, in the same order, so the
// parameter names survive and only the secrets go.
QStringList emptied(const QStringList &params)
{
    QStringList out;
    for (const QString &line : params) {
        if (isPasswordName(name(line))) {
            out << name(line) + QLatin1Char('=');
            continue;
        }
        const QStringList cleaned = DbConfig::withoutPasswords({line});
        out << (cleaned.isEmpty() ? name(line) + QLatin1Char('=') : cleaned.first());
    }
    return out;
}

QStringList forDriver(const QString &driver, const QStringList &gridLines, const QString &userName,
                      const QString &password)
{
    QStringList params;
    for (const QString &line : gridLines) {
        // Blank lines and lines such as "=x" have no name and are dropped.
        if (!name(line).isEmpty())
            params << line;
    }
    // Without a user name the grid's lines go through as they are, and the password argument is
    // not used.
    if (userName.isEmpty() || driver == kStandard)
        return params;
    // The user goes in under both names, USERNAME and USER NAME. set() replaces such lines of the
    // grid, so the dialog's user and password win over those typed there.
    params = set(params, QStringLiteral("USERNAME"), userName);
    params = set(params, QStringLiteral("USER NAME"), userName);
    return set(params, QStringLiteral("PASSWORD"), password);
}

// Follows the same rule as forDriver() for an empty user and for STANDARD, but starts from no
// lines, since the alias has its own parameters.
QStringList forAlias(const QString &aliasDriver, const QString &userName, const QString &password)
{
    if (userName.isEmpty() || aliasDriver == kStandard)
        return {};
    return {QStringLiteral("USERNAME=") + userName, QStringLiteral("USER NAME=") + userName,
            QStringLiteral("PASSWORD=") + password};
}

QString databaseNameFor(const QString &driver, const QStringList &taken)
{
    auto isTaken = [&](const QString &candidate) {
        for (const QString &name : taken) {
            if (name.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // Starts at a random number and walks round: from 998 the tries are 998, 999, 0, 1 and so on,
    // so 1000 steps try each number once.
    const int start = int(QRandomGenerator::global()->bounded(1000));
    for (int step = 0; step < 1000; ++step) {
        const QString candidate = driver + QString::number((start + step) % 1000);
        if (!isTaken(candidate))
            return candidate;
    }
    // Reached only when all 1000 numbers are in use; the name then repeats a taken one.
    return driver + QString::number(start);
}

QString driverOfDatabaseName(const QString &databaseName, const QStringList &drivers)
{
    QString best;
    for (const QString &driver : drivers) {
        // A driver no longer than the best so far is skipped, so the longest match wins whatever
        // the order of the list. With drivers DB and DB2, "DB217" gives DB2, while "DB2" gives DB,
        // because after DB2 no digit is left.
        if (driver.isEmpty() || driver.size() <= best.size() ||
            !databaseName.startsWith(driver, Qt::CaseInsensitive))
            continue;
        const QString rest = databaseName.mid(driver.size());
        bool digits = !rest.isEmpty();
        for (const QChar c : rest)
            digits = digits && c.isDigit();
        if (digits)
            best = driver;
    }
    return best;
}

bool writeIni(const QString &fileName, const IniExport &data, QString *error)
{
    // The file may hold a password: it is the owner's alone before anything
    // goes into it.
    const bool made = !QFile::exists(fileName);
    if (made) {
        QFile file(fileName);
        // NewOnly makes the open fail if the file has appeared since the check above, and the
        // permissions apply from its creation. The QFile closes at the end of this block, before
        // IniFile uses the name.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
            *error = fileName + QStringLiteral(": ") + file.errorString();
            return false;
        }
    } else if (!QFile::setPermissions(fileName, kOwnerOnly)) {
        *error = QStringLiteral("Nem lehet korlátozni a(z) %1 állomány hozzáférési jogait")
                     .arg(fileName);
        return false;
    }
    IniFile ini(fileName);
    auto put = [&ini](const char *section, const QString &name, const QString &value) {
        ini.writeString(QString::fromLatin1(section), name, value);
    };
    auto boolean = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    put("Information", QStringLiteral("Created with"), QStringLiteral("Quib by Orvalink"));
    put("Information", QStringLiteral("Date"), ShortDateTimeText(data.created));
    if (!data.aliasName.isEmpty()) {
        put("DatabaseAsAlias", QStringLiteral("AliasName"), data.aliasName);
    } else {
        put("DatabaseAsNative", QStringLiteral("DriverName"), data.driverName);
        for (const auto &row : data.rows) {
            if (row.first.trimmed().isEmpty())
                continue;
            // Only an explicit yes stores a password, also one typed into the grid.
            if (data.withLogin) {
                put("DatabaseAsNative", row.first, row.second);
                continue;
            }
            // shown() works on whole lines, so the row is joined into one and its value taken out
            // again. A row PWD with value x gives an empty list and is not written.
            const QStringList kept = shown({row.first + QLatin1Char('=') + row.second});
            if (!kept.isEmpty())
                put("DatabaseAsNative", row.first, ConnectParams::value(kept.first()));
        }
    }
    put("DatabaseCommon", QStringLiteral("HandleShared"), boolean(false));
    put("DatabaseCommon", QStringLiteral("KeepConnection"), boolean(false));
    put("DatabaseCommon", QStringLiteral("LoginPrompt"), boolean(data.withLogin));
    // Applies to alias exports too. Without withLogin, userName and password of the export are not
    // read at all.
    if (data.withLogin) {
        put("DatabaseCommon", QStringLiteral("username"), data.userName);
        put("DatabaseCommon", QStringLiteral("password"), data.password);
    }
    if (!ini.flush()) {
        *error = fileName + QStringLiteral(": ") + ini.errorString();
        // No empty file of ours stays behind where none was.
        if (made)
            QFile::remove(fileName);
        return false;
    }
    // Repeated after the write, so that the permissions hold even if flush() put a new file in
    // place of the old one.
    QFile::setPermissions(fileName, kOwnerOnly);
    return true;
}

} // namespace ConnectParams
