/*
 * Opens, reopens and closes one named Qt SQL connection per object, runs transactions and single
 * statements on it, and keeps a small pool of PostgreSQL connections for reading. open() resolves
 * alias and parameters, has configure() write them into the QSqlDatabase, asks the login handler
 * where needed, and ends in afterOpen(), which prepares the native client handle. The QSqlDatabase
 * is looked up by m_connectionName when needed, while a second registry, guarded by a mutex, leads
 * from that name back to the object. Transaction state comes from the client library where it can
 * tell; noteTransactionState() compares it with the last known state and emits a signal only on a
 * change.
 */
#include "dbdatabase.h"

#include "dbconfig.h"
#include "dbcursor.h"
#include "dbengine.h"
#include "dberror.h"
#include "dbhandles.h"
#include "dbmetadata.h"
#include "dbsession.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <vector>

namespace {

// The layer's connection objects by Qt connection name.
QMutex registryMutex;
// The returned reference carries no lock: callers hold registryMutex for as long as they use the
// hash.
QHash<QString, DbDatabase *> &registry()
{
    static QHash<QString, DbDatabase *> objects;
    return objects;
}

// Idle read connections kept per database beyond the one in use.
constexpr size_t idleReadConnectionsKept = 2;
constexpr int sqliteBusyTimeoutMs = 5000;

// SQLite's busy handler: a write that finds the file's read lock held first
// lets this thread's own readers of the file rest (with a rollback journal a
// result read halfway holds that lock), then waits as the busy timeout
// would, at most sqliteBusyTimeoutMs.
int waitForSqliteLock(void *handle, int attempt)
{
    // SQLite passes how often it has already called for the same lock, so readers are rested only
    // on the first call. Returning 1 makes it try the lock again at once; when no reader was
    // rested, the same call goes on to the first delay.
    if (attempt == 0 && DbCursor::restReadersOfFile(static_cast<sqlite3 *>(handle)) > 0)
        return 1;
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int steps = int(sizeof delays / sizeof delays[0]);
    int waited = 0;
    // The time waited is summed from the table, not measured. For attempt 3 it is 1 + 2 + 5 = 8
    // ms, and the next sleep is 10 ms.
    for (int i = 0; i < qMin(attempt, steps); ++i)
        waited += delays[i];
    // Past the table each attempt counts its last delay, 100 ms. The twelve entries sum to 328, so
    // attempt 14 has waited 328 + 2 * 100 = 528 ms.
    if (attempt >= steps)
        waited += (attempt - steps) * delays[steps - 1];
    const int delay = delays[qMin(attempt, steps - 1)];
    // Returning 0 makes SQLite report the file as busy. That happens at attempt 58: 4928 ms waited
    // plus 100 would exceed 5000.
    if (waited + delay > sqliteBusyTimeoutMs)
        return 0;
    sqlite3_sleep(delay);
    return 1;
}

QString param(const QStringList &params, const char *name)
{
    return DbConfig::paramValue(params, QLatin1String(name));
}

// The engine's parameters of the database, overridden by those given to the
// connection itself (a user name and password typed at connect time).
QStringList overlay(const QStringList &base, const QStringList &overrides)
{
    QStringList out;
    // A base line is left out when the overrides name the same parameter, so one name does not
    // appear with two values. PORT=5432 and USER NAME=a overridden by USER NAME=b give PORT=5432
    // and USER NAME=b.
    for (const QString &line : base) {
        const QString name = line.section(QLatin1Char('='), 0, 0).trimmed();
        if (!DbConfig::hasParam(overrides, name))
            out << line;
    }
    out << overrides;
    return out;
}

// libpq keyword/value pairs for the connection as the Qt driver would make it,
// so the client library can tell whether the server wants a password.
bool postgresProbeNeedsPassword(const QSqlDatabase &db)
{
    // Makes a real connection attempt of its own through libpq and closes it again. keys and
    // values run in parallel: entry i of one belongs to entry i of the other.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto add = [&](const char *key, const QString &value) {
        // An empty value is left out, so libpq falls back on its own default for that keyword.
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", db.hostName());
    if (db.port() > 0)
        add("port", QString::number(db.port()));
    add("dbname", db.databaseName());
    add("user", db.userName());
    add("password", db.password());
    add("connect_timeout", QStringLiteral("10"));
    const QStringList options = db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &option : options) {
        // Only the first '=' splits, so a value may contain more of them: "options=-c a=b" gives
        // the value "-c a=b". An entry with no '=' or with nothing before it is skipped.
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        keys.push_back(option.left(eq).trimmed().toUtf8());
        values.push_back(option.mid(eq + 1).trimmed().toUtf8());
    }
    // These pointers borrow the byte arrays' data, so keys and values must stay alive and
    // unchanged until the connect call returns.
    std::vector<const char *> keyPtrs;
    std::vector<const char *> valuePtrs;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPtrs.push_back(keys[i].constData());
        valuePtrs.push_back(values[i].constData());
    }
    // libpq has no count to go by; it reads the keywords up to a null pointer.
    keyPtrs.push_back(nullptr);
    valuePtrs.push_back(nullptr);
    // The final 0 turns off the expansion of dbname, so a database name that looks like a
    // connection string is still taken as a plain name.
    PGconn *conn = PQconnectdbParams(keyPtrs.data(), valuePtrs.data(), 0);
    const bool needs = conn && PQstatus(conn) == CONNECTION_BAD && PQconnectionNeedsPassword(conn);
    // A failed attempt also returns an object that has to be freed, so this runs whatever the
    // outcome.
    PQfinish(conn);
    return needs;
}

// The connect options of a connection that must be confirmed, without those
// that would lead elsewhere than the server, database and user that the
// login question names, or log in with what the user did not type there.
QString confirmedOptions(const QString &options)
{
    static const QStringList elsewhere = {
        QStringLiteral("host"),     QStringLiteral("hostaddr"),    QStringLiteral("port"),
        QStringLiteral("dbname"),   QStringLiteral("user"),        QStringLiteral("password"),
        QStringLiteral("passfile"), QStringLiteral("service"),     QStringLiteral("servicefile"),
        QStringLiteral("options"),  QStringLiteral("sslpassword"),
    };
    QStringList kept;
    for (const QString &option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The name is trimmed and put in lower case before the look-up, so " Host=x" is caught as
        // well: "sslmode=require; Host=x" leaves "sslmode=require".
        const QString name = option.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        if (!elsewhere.contains(name))
            kept << option.trimmed();
    }
    return kept.join(QLatin1Char(';'));
}

} // namespace

DbDatabase::DbDatabase(DbSession *session, const QString &databaseName,
                       const QString &connectionName)
    : QObject(session), m_session(session), m_databaseName(databaseName),
      m_connectionName(connectionName)
{
    // The hash holds one object per name, and a second object with the same name would replace the
    // first, so connection names must be unique in the process.
    QMutexLocker lock(&registryMutex);
    registry().insert(m_connectionName, this);
}

DbDatabase::~DbDatabase()
{
    // Closing comes first, while fromConnection() still finds the object and its signals can still
    // reach their receivers. The Qt connection is removed last; Qt warns if a QSqlDatabase copy of
    // it is still alive then.
    close();
    {
        QMutexLocker lock(&registryMutex);
        registry().remove(m_connectionName);
    }
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

DbDatabase *DbDatabase::fromConnection(const QSqlDatabase &db)
{
    QMutexLocker lock(&registryMutex);
    DbDatabase *object = registry().value(db.connectionName());
    // The thread is compared while the mutex is held: the destructor needs the same mutex to
    // unregister, so the object cannot go away in between. A caller on another thread gets
    // nullptr, as for an unknown connection.
    return object && object->thread() == QThread::currentThread() ? object : nullptr;
}

QString DbDatabase::effectiveDriver() const
{
    if (!m_aliasName.isEmpty())
        return DbEngine::instance().config().aliasDriver(m_aliasName);
    return m_driverName;
}

QStringList DbDatabase::effectiveParams() const
{
    if (!m_aliasName.isEmpty())
        return overlay(DbEngine::instance().config().aliasParams(m_aliasName), m_params);
    return m_params;
}

QString DbDatabase::title() const
{
    if (!m_aliasName.isEmpty())
        return m_databaseName;
    const QString named = titleFor(m_driverName, m_params);
    return named.isEmpty() ? m_databaseName : named;
}

QString DbDatabase::titleFor(const QString &driver, const QStringList &params)
{
    // The local tables' driver names its database by PATH, the others by DATABASE NAME. A QSQLITE
    // database /data/news.db is titled "news.db", while a server's database name is returned as it
    // stands.
    const bool standard = driver.compare(DbConfig::standardDriver, Qt::CaseInsensitive) == 0;
    const QString named = param(params, standard ? "PATH" : "DATABASE NAME").trimmed();
    if (named.isEmpty() || (!standard && !driver.startsWith(QLatin1String("QSQLITE"))))
        return named;
    // An in-memory database has no file name and keeps its own.
    const QString file = QFileInfo(QDir::cleanPath(named)).fileName();
    // cleanPath() has dropped a trailing slash, so the folder /data/tables/ gives "tables". A path
    // without a last part, such as the root folder, is returned whole.
    return file.isEmpty() ? named : file;
}

bool DbDatabase::isLocalDriver(const QString &driver)
{
    // The second test goes through the mapped Qt driver, so an engine driver of another name that
    // maps to QSQLITE also counts as local.
    return driver.compare(DbConfig::standardDriver, Qt::CaseInsensitive) == 0 ||
           DbConfig::qtDriverFor(driver).startsWith(QLatin1String("QSQLITE"));
}

QString DbDatabase::serverFor(const QString &driver, const QStringList &params)
{
    if (isLocalDriver(driver))
        return {};
    // Without a SERVER NAME the text names localhost: PORT=5433 alone gives "localhost:5433".
    QString host = param(params, "SERVER NAME").trimmed();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString port = param(params, "PORT").trimmed();
    return port.isEmpty() ? host : host + QLatin1Char(':') + port;
}

DbLoginRequest DbDatabase::loginRequest(bool beforeConnecting) const
{
    DbLoginRequest request;
    const QString driver = effectiveDriver();
    request.local = isLocalDriver(driver);
    request.server = serverFor(driver, effectiveParams());
    request.database = title();
    // For a local file the question shows the name as configure() set it, not just the title, so
    // open() must configure the connection before it asks.
    if (request.local && QSqlDatabase::contains(m_connectionName)) {
        request.database = connection().databaseName();
    } else if (!m_aliasName.isEmpty()) {
        // The alias, and the server's database it leads to.
        const QString named = titleFor(driver, effectiveParams());
        // An alias Sales that leads to the database sales_2 is shown as "Sales (sales_2)"; when
        // both names are equal the title stays alone.
        if (!named.isEmpty() && named != m_aliasName)
            request.database = m_aliasName + QStringLiteral(" (") + named + QLatin1Char(')');
    }
    request.beforeConnecting = beforeConnecting;
    return request;
}

QString DbDatabase::qtDriverName() const
{
    return DbConfig::qtDriverFor(effectiveDriver());
}

SqlDialect DbDatabase::dialect() const
{
    return SqlText::dialectForDriver(qtDriverName());
}

// Only fills in the settings; nothing connects here. On false m_error holds the reason and open()
// stops.
bool DbDatabase::configure(QSqlDatabase &db, const QString &driver, const QStringList &params)
{
    if (driver == DbConfig::standardDriver) {
        const QString path = param(params, "PATH").trimmed();
        if (path.isEmpty()) {
            m_error = QStringLiteral("A helyi táblák PATH paramétere üres");
            return false;
        }
        // PATH may be a folder or the file itself. An existing folder gets the local tables' file
        // name appended; anything else, also a path that does not exist yet, is taken as the file.
        db.setDatabaseName(
            QFileInfo(path).isDir() ? path + QLatin1Char('/') + DbConfig::localTablesFile : path);
        return true;
    }
    if (driver.startsWith(QLatin1String("QSQLITE"))) {
        const QString file = param(params, "DATABASE NAME").trimmed();
        // SQLite takes no name for a private temporary database that is gone
        // with the connection: whatever was written there would be lost.
        if (file.isEmpty()) {
            m_error = QStringLiteral("Az SQLite adatbázis állománya (DATABASE NAME) nincs megadva");
            return false;
        }
        db.setDatabaseName(file);
        db.setConnectOptions(param(params, "CONNECT OPTIONS").trimmed());
        return true;
    }
    db.setHostName(param(params, "SERVER NAME").trimmed());
    const QString port = param(params, "PORT").trimmed();
    // -1 is Qt's value for a port that is not set.
    db.setPort(port.isEmpty() ? -1 : port.toInt());
    db.setDatabaseName(param(params, "DATABASE NAME").trimmed());
    QString user = param(params, "USER NAME").trimmed();
    if (user.isEmpty())
        user = param(params, "USERNAME").trimmed();
    db.setUserName(user);
    // Unlike the values around it the password is not trimmed, since spaces at its ends may belong
    // to it.
    db.setPassword(param(params, "PASSWORD"));
    db.setConnectOptions(param(params, "CONNECT OPTIONS").trimmed());
    return true;
}

bool DbDatabase::serverWantsPassword(const QSqlDatabase &db) const
{
    // Called after a failed db.open(). For PostgreSQL the answer costs a second connection attempt
    // with the same settings.
    const QString driver = db.driverName();
    if (driver.startsWith(QLatin1String("QSQLITE")))
        return false;
    if (driver == QLatin1String("QPSQL"))
        return postgresProbeNeedsPassword(db);
    // Other client libraries cannot be asked; a refused connection without a
    // password is taken as a request for one.
    return db.password().isEmpty();
}

bool DbDatabase::open()
{
    if (isOpen())
        return true;
    // One the server dropped goes first, with what was read through it.
    if (m_opened)
        close();
    m_error.clear();
    if (!m_aliasName.isEmpty() && !DbEngine::instance().config().hasAlias(m_aliasName)) {
        m_error = QStringLiteral("Ismeretlen Alias: %1").arg(m_aliasName);
        return false;
    }
    const QString driver = effectiveDriver();
    if (driver.isEmpty()) {
        m_error = QStringLiteral("Nincs megadva sem driver, sem Alias");
        return false;
    }
    const QString qtDriver = DbConfig::qtDriverFor(driver);
    if (!QSqlDatabase::isDriverAvailable(qtDriver)) {
        m_error = QStringLiteral("A(z) %1 driver nincs telepítve").arg(driver);
        return false;
    }
    // A Qt connection is bound to the driver it was added with. If the alias or driver name has
    // changed since the last open(), the old one must go before the name can be added again.
    if (QSqlDatabase::contains(m_connectionName) &&
        QSqlDatabase::database(m_connectionName, false).driverName() != qtDriver)
        QSqlDatabase::removeDatabase(m_connectionName);
    // Passing false only looks the connection up; by default database() would also open it, before
    // configure() has run.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(qtDriver, m_connectionName);
    // Runs at every open(), so changed parameters take effect, and for a server the user and
    // password typed last time are replaced by those of the parameters.
    if (!configure(db, driver, effectiveParams()))
        return false;

    m_cancelled = false;
    const DbLoginHandler handler =
        m_loginHandler ? m_loginHandler : DbEngine::instance().loginHandler();
    const QString cancelled = QStringLiteral("A kapcsolódás megszakítva");
    if (m_confirmFirst) {
        const DbLoginRequest request = loginRequest(true);
        QString user = db.userName();
        QString password;
        // The password starts out empty, so one from the parameters is not shown to the handler.
        // Without a handler nobody can confirm, which counts as a cancel.
        if (!handler || !handler(request, &user, &password)) {
            m_cancelled = true;
            m_error = cancelled;
            return false;
        }
        // The answer replaces user and password even when it is empty; otherwise the password that
        // configure() took from the parameters would be sent.
        if (!request.local) {
            db.setUserName(user);
            db.setPassword(password);
            db.setConnectOptions(confirmedOptions(db.connectOptions()));
        }
    }
    bool ok = db.open();
    // The first try has already failed here. There are at most three questions, each followed by
    // one more try, so db.open() runs at most four times.
    for (int attempt = 0; !ok && attempt < 3; ++attempt) {
        if ((!m_loginPrompt && !m_confirmFirst) || !handler || !serverWantsPassword(db))
            break;
        QString user = db.userName();
        QString password;
        if (!handler(loginRequest(false), &user, &password)) {
            // Cancel gives up: nothing connects, whatever the server might
            // take without a password.
            m_cancelled = true;
            m_error = cancelled;
            db.close();
            return false;
        }
        db.setUserName(user);
        db.setPassword(password);
        ok = db.open();
    }
    if (!ok) {
        m_error = DbError::reason(db.lastError());
        if (m_error.isEmpty())
            m_error = QStringLiteral("Nem lehet kapcsolódni az adatbázishoz: %1").arg(title());
        db.close();
        return false;
    }
    // A new connection has no transaction. The last state is set directly, not through
    // noteTransactionState(), so opening emits no transaction signal.
    m_transactionFlag = false;
    m_lastTransactionState = false;
    m_levels.clear();
    m_opened = true;
    // Runs before opened() is emitted, so that receivers which read at once find the busy handler
    // and the first read connection in place.
    afterOpen();
    Q_EMIT opened();
    return true;
}

void DbDatabase::afterOpen()
{
    QSqlDatabase db = connection();
    if (sqlite3 *handle = DbHandles::sqlite(db)) {
        // The handler belongs to the native handle and must be set again after each connect,
        // reconnect() included. SQLite keeps one per connection, so this replaces any busy timeout
        // the Qt driver set. The handle is also passed as the context that waitForSqliteLock()
        // receives.
        sqlite3_busy_handler(handle, waitForSqliteLock, handle);
        // Only the program's own files (not an in-memory or temporary
        // database, never a user's file): readers then never block writers,
        // nor writers readers.
        const char *file = sqlite3_db_filename(handle, "main");
        // The result is not looked at: if the switch fails, the file keeps its journal mode and
        // opening goes on.
        if (m_programDatabase && file && *file && !sqlite3_db_readonly(handle, "main"))
            sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    if (PGconn *handle = DbHandles::postgres(db)) {
        // One read connection ready, so the first result shows at once.
        QString error;
        // A failure here does not fail open(): the pool stays empty and takeReadConnection() tries
        // again when a reader needs one.
        if (DbPg::Connection read = DbPg::connectLike(handle, &error)) {
            // A new server process reads its catalog on its first statements,
            // which would double the time the first table takes to show. The
            // same kind of read on a catalog table, sent now and not waited
            // for, loads what any table's read needs while the user looks at
            // the table list; the first use of the connection takes its answer.
            PQsendQuery(read.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; "
                                    "DECLARE quib_warm_up SCROLL CURSOR FOR "
                                    "SELECT * FROM pg_catalog.pg_class ORDER BY oid; "
                                    "FETCH FORWARD 1 FROM quib_warm_up; ROLLBACK");
            // 0 means that none of the session settings has been repeated on it yet. The entry
            // also marks the connection as belonging to the present session, and it must be made
            // before the move below empties read.
            m_settingsApplied.insert(read.get(), 0);
            m_readPool.push_back(std::move(read));
        }
        // The session's own process likewise: the look-ups of a table's
        // columns and key, once on a catalog table, while connecting.
        const DbMetadata meta(db);
        meta.fields(QStringLiteral("pg_catalog.pg_class"));
        meta.rowIdentity(QStringLiteral("pg_catalog.pg_class"));
    }
}

void DbDatabase::dropReadConnections()
{
    // Connections lent out at this moment are disowned too: without an entry in m_settingsApplied,
    // giveBackReadConnection() does not take them back. The settings go as well, because a new
    // session starts without them.
    m_readPool.clear();
    m_settingsApplied.clear();
    m_sessionSettings.clear();
}

DbPg::Connection DbDatabase::takeReadConnection(QString *error)
{
    PGconn *session = isOpen() ? DbHandles::postgres(connection()) : nullptr;
    if (!session) {
        if (error)
            *error = QStringLiteral("Az adatbázis nincs megnyitva");
        return nullptr;
    }
    DbPg::Connection conn;
    while (!conn && !m_readPool.empty()) {
        // Taken from the back, the same end that planAheadOnReadConnection() uses, so a plan sent
        // ahead is on the connection handed out next.
        conn = std::move(m_readPool.back());
        m_readPool.pop_back();
        if (PQstatus(conn.get()) != CONNECTION_OK) {
            // The entry goes before the connection is freed. A later connection may get the same
            // address and would otherwise inherit the old count.
            m_settingsApplied.remove(conn.get());
            conn.reset();
        }
    }
    if (!conn) {
        conn = DbPg::connectLike(session, error);
        if (!conn)
            return nullptr;
        m_settingsApplied.insert(conn.get(), 0);
    }
    // A warm-up or EXPLAIN sent earlier may still have unread results, and libpq needs those read
    // before the next command.
    DbPg::settle(conn.get());
    // applied is a reference into the hash, so the loop updates the stored count. With three
    // settings and a count of 1 it runs the second and third and leaves 3. They run in their
    // original order, as a later SET may override an earlier one.
    qsizetype &applied = m_settingsApplied[conn.get()];
    for (; applied < m_sessionSettings.size(); ++applied)
        DbPg::exec(conn.get(), m_sessionSettings.at(applied));
    return conn;
}

void DbDatabase::planAheadOnReadConnection(const QString &statement)
{
    if (m_readPool.empty() || !isOpen())
        return;
    PGconn *conn = m_readPool.back().get();
    if (PQstatus(conn) != CONNECTION_OK)
        return;
    DbPg::settle(conn);
    // Settling may leave the connection inside a transaction; then nothing is sent.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        return;
    // EXPLAIN plans the statement without running it. The answer stays unread until
    // takeReadConnection() settles the connection.
    PQsendQuery(conn, (QStringLiteral("EXPLAIN ") + statement).toUtf8().constData());
}

// conn is passed by value, so an early return gives it up instead of keeping it.
void DbDatabase::giveBackReadConnection(DbPg::Connection conn)
{
    if (!conn)
        return;
    // One made before the database was closed may lead to another server now.
    if (!m_settingsApplied.contains(conn.get()))
        return;
    // Only a working connection without an open transaction goes back, and only while fewer than
    // two are idle. The count is removed with it, since its address may be used again.
    if (!isOpen() || PQstatus(conn.get()) != CONNECTION_OK ||
        PQtransactionStatus(conn.get()) != PQTRANS_IDLE ||
        m_readPool.size() >= idleReadConnectionsKept) {
        m_settingsApplied.remove(conn.get());
        return;
    }
    m_readPool.push_back(std::move(conn));
}

void DbDatabase::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // A connection the server dropped counts as open until it is closed.
    if (!db.isOpen() && !m_opened)
        return;
    m_opened = false;
    // Emitted while the connection is still open, so that receivers can finish with their results
    // before it goes.
    Q_EMIT aboutToClose();
    dropReadConnections();
    db.close();
    m_transactionFlag = false;
    m_levels.clear();
    // With the connection closed inTransaction() is false, so a transaction that was still open is
    // reported as ended here.
    noteTransactionState();
    Q_EMIT closed();
}

bool DbDatabase::connectionLost()
{
    // Qt's driver tells a dropped connection as closed; it was opened all the same.
    if (!m_opened || !QSqlDatabase::contains(m_connectionName))
        return false;
    // Only PostgreSQL connections are examined; for other drivers the answer is false.
    PGconn *handle = DbHandles::postgres(connection());
    if (!handle)
        return false;
    if (PQstatus(handle) == CONNECTION_OK) {
        // The client library notices a dropped connection only when it uses it.
        DbPg::settle(handle);
        // The statement's own result is ignored and only the connection status counts: a SELECT
        // refused inside a failed transaction does not mean a lost connection.
        DbPg::exec(handle, QStringLiteral("SELECT 1"));
    }
    return PQstatus(handle) != CONNECTION_OK;
}

bool DbDatabase::reconnect()
{
    m_error.clear();
    if (!m_opened || !QSqlDatabase::contains(m_connectionName)) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    // The Qt connection keeps what it was opened with, the password the
    // user typed included: opened again, it goes where it went.
    QSqlDatabase db = connection();
    // configure() and the login handler are not involved in a reconnect. The read connections are
    // dropped because they were made beside the old session.
    dropReadConnections();
    db.close();
    m_transactionFlag = false;
    m_levels.clear();
    const bool ok = db.open();
    // Asked only after the new attempt, so receivers of the signal learn that the old transaction
    // is gone once the connection's fate is known.
    noteTransactionState();
    if (!ok) {
        m_error = DbError::reason(db.lastError());
        db.close();
        // A failed attempt ends as close() does, with closed() emitted. A further reconnect() is
        // then refused, and open() has to be used.
        m_opened = false;
        Q_EMIT closed();
        return false;
    }
    afterOpen();
    Q_EMIT reconnected();
    return true;
}

bool DbDatabase::isReadOnlyFile(QString *why) const
{
    sqlite3 *handle = isOpen() ? DbHandles::sqlite(connection()) : nullptr;
    const char *file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    // An in-memory or temporary database has no file.
    if (!file || !*file)
        return false;
    const QFileInfo info(QString::fromUtf8(file));
    QString reason;
    if (sqlite3_db_readonly(handle, "main") == 1)
        reason = QStringLiteral("az adatbázis-állomány csak olvasható (%1)")
                     .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    else if (!QFileInfo(info.absolutePath()).isWritable())
        // A write needs its journal beside the file.
        reason = QStringLiteral("az adatbázis-állomány mappája nem írható (%1)")
                     .arg(QDir::toNativeSeparators(info.absolutePath()));
    // For a writable file *why becomes empty; when there is no open file the earlier return leaves
    // it untouched.
    if (why)
        *why = reason;
    return !reason.isEmpty();
}

bool DbDatabase::isOpen() const
{
    // This is Qt's view and can be false while m_opened is still true. That difference is how
    // open() and close() recognize a connection that the server dropped.
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase DbDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

DbMetadata DbDatabase::metadata() const
{
    return DbMetadata(connection());
}

bool DbDatabase::runTransactionCommand(const char *command)
{
    m_error.clear();
    if (!isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    QSqlDatabase db = connection();
    bool ok = false;
    // These go through Qt's driver calls, not as SQL text. Any command other than BEGIN and COMMIT
    // rolls back.
    if (qstrcmp(command, "BEGIN") == 0)
        ok = db.transaction();
    else if (qstrcmp(command, "COMMIT") == 0)
        ok = db.commit();
    else
        ok = db.rollback();
    if (!ok)
        m_error = DbError::reason(db.lastError());
    return ok;
}

bool DbDatabase::runControl(const QString &sql)
{
    // Does not go through exec(), which itself calls this for its savepoint. m_error is cleared at
    // the start, so a caller that wants to keep an earlier error must save it first.
    m_error.clear();
    if (!isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    QSqlDatabase db = connection();
    if (PGconn *handle = DbHandles::postgres(db)) {
        const DbPg::Result result = DbPg::exec(handle, sql);
        if (!DbPg::succeeded(result.get())) {
            m_error = DbPg::errorText(handle, result.get());
            return false;
        }
        return true;
    }
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        m_error = DbError::reason(q.lastError());
        return false;
    }
    return true;
}

bool DbDatabase::startTransaction()
{
    if (inTransaction()) {
        // The number is the depth the new level will have: the first nested call makes
        // quib_level_2, the next quib_level_3. It is recorded only after the server has accepted
        // the savepoint.
        const QString name = QStringLiteral("quib_level_%1").arg(m_levels.size() + 2);
        if (!savepoint(name))
            return false;
        m_levels << name;
        return true;
    }
    if (!runTransactionCommand("BEGIN"))
        return false;
    m_levels.clear();
    // Must be set before noteTransactionState(): for drivers that cannot report their state,
    // inTransaction() answers from this flag.
    m_transactionFlag = true;
    noteTransactionState();
    return true;
}

bool DbDatabase::commit()
{
    // The transaction may have been ended by a statement typed as SQL. Levels left over from it
    // would lead to a RELEASE of savepoints that no longer exist.
    if (!inTransaction())
        m_levels.clear();
    if (!m_levels.isEmpty()) {
        if (!release(m_levels.last()))
            return false;
        return true;
    }
    const bool ok = runTransactionCommand("COMMIT");
    if (ok)
        m_transactionFlag = false;
    // Also runs after a failure, because a COMMIT that the server refuses can still have ended the
    // transaction.
    noteTransactionState();
    return ok;
}

bool DbDatabase::rollback()
{
    if (!inTransaction())
        m_levels.clear();
    if (!m_levels.isEmpty()) {
        // A copy, because rollbackTo() and release() both change m_levels while the name is still
        // needed.
        const QString name = m_levels.last();
        if (!rollbackTo(name))
            return false;
        // ROLLBACK TO keeps the savepoint itself, so it must also be released to end the level.
        return release(name);
    }
    const bool ok = runTransactionCommand("ROLLBACK");
    if (ok)
        m_transactionFlag = false;
    noteTransactionState();
    return ok;
}

int DbDatabase::transactionDepth() const
{
    return inTransaction() ? 1 + int(m_levels.size()) : 0;
}

bool DbDatabase::savepoint(const QString &name)
{
    if (!inTransaction()) {
        m_error = QStringLiteral("Mentési pont csak nyitott tranzakcióban hozható létre");
        return false;
    }
    return runControl(QStringLiteral("SAVEPOINT ") + SqlText::quoteIdentifier(name, dialect()));
}

bool DbDatabase::rollbackTo(const QString &name)
{
    if (!runControl(QStringLiteral("ROLLBACK TO SAVEPOINT ") +
                    SqlText::quoteIdentifier(name, dialect())))
        return false;
    // Savepoints made after it are gone.
    const qsizetype at = m_levels.indexOf(name);
    // The named level stays: with levels 2, 3 and 4, going back to 2 leaves only 2. A name that is
    // not in the list leaves the list unchanged.
    if (at >= 0)
        m_levels.erase(m_levels.begin() + at + 1, m_levels.end());
    return true;
}

bool DbDatabase::release(const QString &name)
{
    if (!runControl(QStringLiteral("RELEASE SAVEPOINT ") +
                    SqlText::quoteIdentifier(name, dialect())))
        return false;
    const qsizetype at = m_levels.indexOf(name);
    // Here the named level goes too: releasing 3 of 2, 3 and 4 leaves 2. Called from commit(),
    // name refers to the very entry erased here, so it must not be read afterwards.
    if (at >= 0)
        m_levels.erase(m_levels.begin() + at, m_levels.end());
    // SQLite ends a transaction that a savepoint began when it is released.
    noteTransactionState();
    return true;
}

bool DbDatabase::exec(const QString &sql, const QVariantList &params, qint64 *rowsAffected)
{
    m_error.clear();
    if (rowsAffected)
        *rowsAffected = -1;
    if (!isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    const bool guarded = DbHandles::statementNeedsSavepoint(connection(), sql);
    if (guarded && !runControl(QStringLiteral("SAVEPOINT quib_statement")))
        return false;
    DbCursor cursor(connection());
    const bool ok = cursor.exec(sql, params);
    // Kept aside because the savepoint commands below clear m_error; it is put back at the end, so
    // the caller sees the statement's own error and not one from the clean-up.
    const QString error = cursor.errorString();
    if (ok && rowsAffected)
        *rowsAffected = cursor.rowsAffected();
    cursor.close();
    if (guarded) {
        // After a failure both commands run: the first undoes the statement, the second removes
        // the savepoint, which would otherwise stay in the transaction.
        if (!ok)
            runControl(QStringLiteral("ROLLBACK TO SAVEPOINT quib_statement"));
        runControl(QStringLiteral("RELEASE SAVEPOINT quib_statement"));
    }
    m_error = ok ? QString() : error;
    return ok;
}

void DbDatabase::noteTransactionState()
{
    const bool now = inTransaction();
    // Done even when no signal follows, so that levels do not outlive their transaction.
    if (!now)
        m_levels.clear();
    if (now == m_lastTransactionState)
        return;
    m_lastTransactionState = now;
    Q_EMIT transactionStateChanged(now);
}

void DbDatabase::statementRan(const QSqlDatabase &db, const QString &statement, bool ok)
{
    DbDatabase *object = fromConnection(db);
    if (!object)
        return;
    // Only settings that succeeded are kept, in the order they ran; takeReadConnection() repeats
    // them later on each connection that has not had them.
    if (ok && object->dialect() == SqlDialect::PostgreSQL && SqlText::isSessionSetting(statement))
        object->m_sessionSettings << statement;
    // Runs for failed statements too and for every driver, as the statement may have been a BEGIN,
    // COMMIT or ROLLBACK typed as SQL.
    object->noteTransactionState();
}

bool DbDatabase::inTransaction() const
{
    if (!isOpen())
        return false;
    const int state = DbHandles::transactionState(connection());
    // A negative state means the client library cannot tell, and the flag kept by
    // startTransaction(), commit() and rollback() decides. Otherwise only 1 counts as an open
    // transaction.
    return state < 0 ? m_transactionFlag : state == 1;
}
