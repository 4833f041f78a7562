/*
 * Keeps the list of database aliases in memory, reads and writes it as a text file of sections,
 * and answers questions about drivers and parameters. load() replaces the list, addAlias(),
 * modifyAlias() and deleteAlias() change it in memory, and save() has to follow for a change to
 * reach the file. Parameters pass through withoutPasswords() on loading, on every change and again
 * on saving. Lookups by alias name go through indexOf(), which ignores letter case and outer
 * blanks, and methods that can fail leave their reason in m_error.
 */
#include "dbconfig.h"

#include "appdirs.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>

const QString DbConfig::standardDriver = QStringLiteral("STANDARD");
const QString DbConfig::localTablesFile = QStringLiteral("quib.db");

namespace {

const QString driverKey = QStringLiteral("DRIVER");

// The name ends at the first "=". A line without one is all name, so a bare "PASSWORD" is still
// recognised as a password line.
QString paramName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

bool isPasswordName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    return upper == QLatin1String("PASSWORD") || upper == QLatin1String("PWD") ||
           upper == QLatin1String("PASSWD") || upper == QLatin1String("SSLPASSWORD");
}

// Cuts "password=..." parts out of connect options and connection strings
// ("sslmode=require;password=x", "DSN=a;UID=b;PWD={x;y}", "host=h password='p q'").
QString withoutInlinePasswords(const QString &value)
{
    // Group 1 holds the separator before the name, which the replacement puts back. The quoted and
    // braced forms are tried first: the plain form stops at a blank or ";", and would leave "y}"
    // of "PWD={x;y}" behind.
    static const QRegularExpression inlinePassword(
        QStringLiteral("(^|[;\\s])\\s*(?:password|pwd|passwd|sslpassword)\\s*=\\s*"
                       "(?:'(?:[^'\\\\]|\\\\.)*'|\\{[^}]*\\}|[^;\\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Values without a match return exactly as written, since the tidying below also changes
    // blanks and separators elsewhere in the value.
    if (!inlinePassword.match(value).hasMatch())
        return value;
    QString out = value;
    out.replace(inlinePassword, QStringLiteral("\\1"));
    static const QRegularExpression doubledSeparators(QStringLiteral(";\\s*;"));
    // One pass is not enough for a longer run: ";;;" becomes ";;" first and ";" on the second
    // pass. "a=1;pwd=x;b=2" arrives here as "a=1;;b=2" and leaves as "a=1;b=2".
    while (out.contains(doubledSeparators))
        out.replace(doubledSeparators, QStringLiteral(";"));
    // A password at the very start leaves its separator in front: "pwd=x;a=1" has become ";a=1".
    while (out.startsWith(QLatin1Char(';')))
        out.remove(0, 1);
    static const QRegularExpression doubledBlanks(QStringLiteral("[ \\t]{2,}"));
    out.replace(doubledBlanks, QStringLiteral(" "));
    return out.trimmed();
}

} // namespace

DbConfig::DbConfig(const QString &fileName) : m_fileName(fileName) {}

QString DbConfig::defaultFileName()
{
    return AppDirs::configDir() + QStringLiteral("/dbengine.cfg");
}

bool DbConfig::load()
{
    m_error.clear();
    // Cleared before the file is opened, so after a failed read the list is empty rather than
    // stale.
    m_aliases.clear();
    QFile file(m_fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Points into m_aliases, where push_back() may move the elements; it is therefore taken anew
    // from back() after each insertion.
    Alias *current = nullptr;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) ||
            trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (name.isEmpty() || indexOf(name) >= 0) {
                current = nullptr; // a damaged or repeated section is skipped
                continue;
            }
            m_aliases.push_back({name, QString(), {}});
            current = &m_aliases.back();
            continue;
        }
        // Skips lines before the first section and those of a section that was passed over.
        if (!current)
            continue;
        // The first DRIVER line with a value sets the driver; a later one is kept as an ordinary
        // parameter. The driver is not checked against driverNames() here, so an alias whose
        // driver is not installed still loads.
        if (current->driver.isEmpty() &&
            paramName(trimmed).compare(driverKey, Qt::CaseInsensitive) == 0) {
            current->driver = trimmed.mid(trimmed.indexOf(QLatin1Char('=')) + 1).trimmed();
            continue;
        }
        current->params << trimmed;
    }
    // A file edited by hand may hold passwords; they are dropped before aliasParams() can hand
    // them out.
    for (Alias &alias : m_aliases)
        alias.params = withoutPasswords(alias.params);
    return true;
}

bool DbConfig::save()
{
    m_error.clear();
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!AppDirs::ensureDir(folder)) {
        m_error = QStringLiteral("A(z) %1 könyvtár nem hozható létre").arg(folder);
        return false;
    }
    QString text = QStringLiteral("# Quib database engine configuration. Passwords are never "
                                  "stored here.\n");
    for (const Alias &alias : m_aliases) {
        text += QLatin1Char('\n') + QLatin1Char('[') + alias.name + QStringLiteral("]\n");
        text += driverKey + QLatin1Char('=') + alias.driver + QLatin1Char('\n');
        for (const QString &param : withoutPasswords(alias.params))
            text += param + QLatin1Char('\n');
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so an early return
    // leaves the existing configuration as it was.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = m_fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // Access is narrowed before the text is written, not after.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    if (!CommitSaveFile(file)) {
        m_error = m_fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QStringList DbConfig::driverNames() const
{
    QStringList drivers = QSqlDatabase::drivers();
    drivers.sort();
    // Prepended after sorting, so "STANDARD" stays first whatever the other names are.
    drivers.prepend(standardDriver);
    return drivers;
}

bool DbConfig::hasDriver(const QString &driver) const
{
    // Driver names compare exactly, unlike alias names: "qpsql" is not "QPSQL".
    return driverNames().contains(driver);
}

QString DbConfig::qtDriverFor(const QString &driver)
{
    if (driver == standardDriver)
        return QStringLiteral("QSQLITE");
    return driver;
}

QStringList DbConfig::defaultDriverParams(const QString &driver) const
{
    if (driver == standardDriver)
        return {QStringLiteral("PATH="), QStringLiteral("DEFAULT DRIVER=SQLITE")};
    // Matches by prefix, so each driver whose name begins this way gets the file parameters,
    // without server or port.
    if (driver.startsWith(QLatin1String("QSQLITE")))
        return {QStringLiteral("DATABASE NAME="), QStringLiteral("CONNECT OPTIONS=")};
    if (driver == QLatin1String("QODBC"))
        return {QStringLiteral("DATABASE NAME="), QStringLiteral("USER NAME="),
                QStringLiteral("CONNECT OPTIONS=")};
    // Stays empty for a driver not named below, which then gets a bare "PORT=" to be filled in.
    QString port;
    if (driver == QLatin1String("QPSQL"))
        port = QStringLiteral("5432");
    else if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB"))
        port = QStringLiteral("3306");
    else if (driver == QLatin1String("QOCI"))
        port = QStringLiteral("1521");
    return {QStringLiteral("SERVER NAME=localhost"), QStringLiteral("PORT=") + port,
            QStringLiteral("DATABASE NAME="), QStringLiteral("USER NAME="),
            QStringLiteral("CONNECT OPTIONS=")};
}

QStringList DbConfig::aliasNames() const
{
    QStringList names;
    for (const Alias &alias : m_aliases)
        names << alias.name;
    return names;
}

// Stored names are already trimmed, so trimming the argument is enough. load() and addAlias() both
// refuse a name found here, which keeps the match unique.
int DbConfig::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_aliases.size(); ++i)
        if (m_aliases[i].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool DbConfig::hasAlias(const QString &name) const
{
    return indexOf(name) >= 0;
}

QString DbConfig::aliasDriver(const QString &name) const
{
    const int i = indexOf(name);
    // An empty result means an unknown alias or one without a driver; hasAlias() tells them apart.
    return i < 0 ? QString() : m_aliases[size_t(i)].driver;
}

QStringList DbConfig::aliasParams(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QStringList() : m_aliases[size_t(i)].params;
}

QStringList DbConfig::cleanParams(const QStringList &params)
{
    QStringList out;
    for (QString param : params) {
        // One parameter per line in the file.
        param.replace(QLatin1Char('\r'), QLatin1Char(' '));
        // A line break left in a value would be read back as a further parameter or even a
        // section: "A=1\nB=2" is kept as "A=1 B=2".
        param.replace(QLatin1Char('\n'), QLatin1Char(' '));
        param = param.trimmed();
        // "=x" has no name and is dropped, while "PORT=" with an empty value stays.
        if (param.isEmpty() || paramName(param).isEmpty())
            continue;
        out << param;
    }
    return withoutPasswords(out);
}

bool DbConfig::addAlias(const QString &name, const QString &driver, const QStringList &params)
{
    m_error.clear();
    const QString trimmed = name.trimmed();
    // These characters would break the "[name]" line that load() looks for. Every check comes
    // before the insertion, so a refused alias leaves the list untouched.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('[')) ||
        trimmed.contains(QLatin1Char(']')) || trimmed.contains(QLatin1Char('\n')) ||
        trimmed.contains(QLatin1Char('\r'))) {
        m_error = QStringLiteral("Érvénytelen Alias név: %1").arg(name);
        return false;
    }
    if (indexOf(trimmed) >= 0) {
        m_error = QStringLiteral("Már létezik ilyen nevű Alias: %1").arg(trimmed);
        return false;
    }
    if (driver.trimmed().isEmpty() || !hasDriver(driver.trimmed())) {
        m_error = QStringLiteral("Ismeretlen driver: %1").arg(driver);
        return false;
    }
    m_aliases.push_back({trimmed, driver.trimmed(), cleanParams(params)});
    return true;
}

bool DbConfig::modifyAlias(const QString &name, const QStringList &params)
{
    m_error.clear();
    const int i = indexOf(name);
    if (i < 0) {
        m_error = QStringLiteral("Ismeretlen Alias: %1").arg(name);
        return false;
    }
    // Replaces the whole list: a parameter absent from params is gone, while the driver and the
    // alias's place in the file stay.
    m_aliases[size_t(i)].params = cleanParams(params);
    return true;
}

bool DbConfig::deleteAlias(const QString &name)
{
    m_error.clear();
    const int i = indexOf(name);
    if (i < 0) {
        m_error = QStringLiteral("Ismeretlen Alias: %1").arg(name);
        return false;
    }
    m_aliases.erase(m_aliases.begin() + i);
    return true;
}

QStringList DbConfig::withoutPasswords(const QStringList &params)
{
    QStringList out;
    for (const QString &param : params) {
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (isPasswordName(paramName(param)))
            continue;
        if (eq < 0) {
            out << param;
            continue;
        }
        // Only the part after the first "=" is searched: "CONNECT
        // OPTIONS=sslmode=require;password=x" becomes "CONNECT OPTIONS=sslmode=require;".
        out << param.left(eq + 1) + withoutInlinePasswords(param.mid(eq + 1));
    }
    return out;
}

// The first match wins when a name is repeated, and blanks around the value are kept.
QString DbConfig::paramValue(const QStringList &params, const QString &name)
{
    for (const QString &param : params) {
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (param.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return param.mid(eq + 1);
    }
    return {};
}

// Also true for a line without "=", for which paramValue() gives an empty string.
bool DbConfig::hasParam(const QStringList &params, const QString &name)
{
    for (const QString &param : params)
        if (paramName(param).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
