/*
 * Manages a session's lifetime: its registration in DbEngine, its locked temporary folder and the
 * DbDatabase objects it owns. The constructor claims the name, open() makes the folder and takes
 * the lock, and createDatabase() opens the session by itself when needed. close() undoes this in
 * reverse, connections first and the folder last, and the session can then be opened again. Alias
 * and driver questions go to the engine's configuration, table and procedure names to the metadata
 * of an open connection.
 */
#include "dbsession.h"

#include "dbdatabase.h"
#include "dbengine.h"
#include "dbmetadata.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Shared by all sessions of the process and never set back, so a database created again under an
// old name still gets a new Qt connection name.
QAtomicInt connectionCounter;
const char netFolder[] = "NET";
const char lockName[] = "quib.lock";
const char folderPrefix[] = "quib-";

// Turns a session name into a piece of a folder name: "My DB/1" gives "My_DB_1", and at most 40
// characters are kept. Different names can give the same result; the random suffix of
// QTemporaryDir keeps the folders apart.
QString folderSafe(const QString &name)
{
    QString out = name;
    out.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return out.left(40);
}

} // namespace

// A taken name does not stop construction: the object stays unregistered with m_error set, and
// open() refuses it for as long as the engine finds another session, or none, under that name.
DbSession::DbSession(const QString &sessionName, QObject *parent)
    : QObject(parent), m_name(sessionName.trimmed())
{
    DbEngine &engine = DbEngine::instance();
    if (m_name.isEmpty())
        m_name = engine.uniqueSessionName(QStringLiteral("quibsess"));
    if (engine.findSession(m_name))
        m_error = QStringLiteral("Már létezik ilyen nevű session: %1").arg(m_name);
    else
        engine.registerSession(this);
}

DbSession::~DbSession()
{
    close();
    DbEngine::instance().unregisterSession(this);
}

bool DbSession::open()
{
    if (m_open)
        return true;
    // Compares with this and not with nullptr, since a properly registered session finds itself
    // here.
    if (DbEngine::instance().findSession(m_name) != this) {
        m_error = QStringLiteral("Már létezik ilyen nevű session: %1").arg(m_name);
        return false;
    }
    m_error.clear();
    // Folder and lock stay in local pointers until everything has worked. On an early return
    // QTemporaryDir deletes the folder again, and the members keep their closed state.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                               QLatin1String(folderPrefix) + folderSafe(m_name) +
                                               QStringLiteral("-XXXXXX"));
    if (!dir->isValid()) {
        m_error = dir->errorString();
        return false;
    }
    // Private to the user whatever the umask says.
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString net = dir->filePath(QLatin1String(netFolder));
    if (!QFile::setPermissions(dir->path(), ownerOnly) || !QDir().mkdir(net) ||
        !QFile::setPermissions(net, ownerOnly)) {
        m_error = QStringLiteral("A session könyvtára nem hozható létre: %1").arg(net);
        return false;
    }
    auto lock = std::make_unique<QLockFile>(dir->filePath(QLatin1String(lockName)));
    if (!lock->tryLock(0)) {
        m_error = QStringLiteral("A session könyvtára nem zárolható: %1").arg(dir->path());
        return false;
    }
    m_dir = std::move(dir);
    m_lock = std::move(lock);
    m_open = true;
    return true;
}

int DbSession::removeLeftOverFolders()
{
    int removed = 0;
    QDirIterator it(QDir::tempPath(), {QLatin1String(folderPrefix) + QLatin1Char('*')},
                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QString folder = it.next();
        const QFileInfo info(folder);
        // A session's folder: the user's own, with its network folder and lock.
        if (info.ownerId() != uint(::getuid()))
            continue;
        if (!QFileInfo(folder + QLatin1Char('/') + QLatin1String(netFolder)).isDir() ||
            !QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(lockName)))
            continue;
        // With a stale time of 0 the age of a lock does not count. Under QLockFile's default of 30
        // seconds the lock of a program that has run longer could be taken as stale, and its
        // folder deleted while in use.
        QLockFile lock(folder + QLatin1Char('/') + QLatin1String(lockName));
        // Taken only when its program is gone.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

void DbSession::close()
{
    // A second close(), such as the destructor's after an explicit one, ends here and does not
    // emit closing() again.
    if (!m_open && m_databases.isEmpty())
        return;
    Q_EMIT closing();
    // Loops over a copy, because removeDatabase() takes each entry out of m_databases.
    const QList<DbDatabase *> databases = m_databases;
    for (DbDatabase *database : databases)
        removeDatabase(database);
    // The lock file lies inside the folder, so it is released before QTemporaryDir deletes the
    // folder with its contents.
    m_lock.reset();
    m_dir.reset();
    m_open = false;
}

QString DbSession::privateDir() const
{
    return m_dir ? m_dir->path() : QString();
}

QString DbSession::netFileDir() const
{
    return m_dir ? m_dir->filePath(QLatin1String(netFolder)) : QString();
}

DbDatabase *DbSession::createDatabase(const QString &databaseName)
{
    if (!m_open && !open())
        return nullptr;
    QString name = databaseName.trimmed();
    if (name.isEmpty()) {
        // Takes the lowest free number: with db1 and db3 present the new name is db2.
        for (int n = 1;; ++n) {
            name = QStringLiteral("db%1").arg(n);
            if (!findDatabase(name))
                break;
        }
    } else if (findDatabase(name)) {
        m_error = QStringLiteral("Már létezik ilyen nevű adatbázis: %1").arg(name);
        return nullptr;
    }
    // The seventh connection of the process, named db1 in session main, becomes "quib:main:db1:7".
    const QString connectionName = QStringLiteral("quib:%1:%2:%3")
                                       .arg(m_name, name)
                                       .arg(connectionCounter.fetchAndAddRelaxed(1) + 1);
    auto *database = new DbDatabase(this, name, connectionName);
    m_databases.append(database);
    return database;
}

// Ignores case and outer blanks, so " Sales" finds "SALES". createDatabase() tests names through
// this method, which makes two names differing only in case count as the same.
DbDatabase *DbSession::findDatabase(const QString &databaseName) const
{
    for (DbDatabase *database : m_databases)
        if (database->databaseName().compare(databaseName.trimmed(), Qt::CaseInsensitive) == 0)
            return database;
    return nullptr;
}

DbDatabase *DbSession::openDatabase(const QString &aliasName)
{
    DbDatabase *database = findDatabase(aliasName);
    const bool created = !database;
    if (created) {
        database = createDatabase(aliasName);
        if (!database)
            return nullptr;
        database->setAliasName(aliasName);
    }
    if (!database->open()) {
        // The error text is copied before the connection may be deleted. Only a connection made by
        // this call is removed; one that existed before stays in the session, closed or not, since
        // others may hold its pointer.
        m_error = database->errorString();
        if (created)
            removeDatabase(database);
        return nullptr;
    }
    return database;
}

void DbSession::removeDatabase(DbDatabase *database)
{
    // Membership is tested by pointer value before anything is called on it, so a connection of
    // another session, or one already removed, is left alone.
    if (!database || !m_databases.removeOne(database))
        return;
    database->close();
    delete database;
}

QStringList DbSession::aliasNames() const
{
    return DbEngine::instance().config().aliasNames();
}

QStringList DbSession::driverNames() const
{
    return DbEngine::instance().config().driverNames();
}

QString DbSession::aliasDriver(const QString &alias) const
{
    return DbEngine::instance().config().aliasDriver(alias);
}

QStringList DbSession::aliasParams(const QString &alias) const
{
    return DbEngine::instance().config().aliasParams(alias);
}

QStringList DbSession::driverParams(const QString &driver) const
{
    return DbEngine::instance().config().defaultDriverParams(driver);
}

QStringList DbSession::tableNames(const QString &databaseName, const QString &pattern,
                                  bool systemTables) const
{
    const DbDatabase *database = findDatabase(databaseName);
    if (!database || !database->isOpen())
        return {};
    return database->metadata().tableNames(pattern, systemTables);
}

QStringList DbSession::storedProcNames(const QString &databaseName) const
{
    const DbDatabase *database = findDatabase(databaseName);
    if (!database || !database->isOpen())
        return {};
    return database->metadata().procedureNames();
}
