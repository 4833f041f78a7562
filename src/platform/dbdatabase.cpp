#include "dbdatabase.h"

#include "dbconfig.h"
#include "dbengine.h"
#include "dbhandles.h"
#include "dbmetadata.h"
#include "dbsession.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

QString param(const QStringList &params, const char *name)
{
    return DbConfig::paramValue(params, QLatin1String(name));
}

// The engine's parameters of the database, overridden by those given to the
// connection itself (a user name and password typed at connect time).
QStringList overlay(const QStringList &base, const QStringList &overrides)
{
    QStringList out;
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
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto add = [&](const char *key, const QString &value) {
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
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        keys.push_back(option.left(eq).trimmed().toUtf8());
        values.push_back(option.mid(eq + 1).trimmed().toUtf8());
    }
    std::vector<const char *> keyPtrs;
    std::vector<const char *> valuePtrs;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPtrs.push_back(keys[i].constData());
        valuePtrs.push_back(values[i].constData());
    }
    keyPtrs.push_back(nullptr);
    valuePtrs.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keyPtrs.data(), valuePtrs.data(), 0);
    const bool needs = conn && PQstatus(conn) == CONNECTION_BAD && PQconnectionNeedsPassword(conn);
    PQfinish(conn);
    return needs;
}

} // namespace

DbDatabase::DbDatabase(DbSession *session, const QString &databaseName,
                       const QString &connectionName)
    : QObject(session), m_session(session), m_databaseName(databaseName),
      m_connectionName(connectionName)
{}

DbDatabase::~DbDatabase()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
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

QString DbDatabase::qtDriverName() const
{
    return DbConfig::qtDriverFor(effectiveDriver());
}

SqlDialect DbDatabase::dialect() const
{
    return SqlText::dialectForDriver(qtDriverName());
}

bool DbDatabase::configure(QSqlDatabase &db, const QString &driver, const QStringList &params)
{
    if (driver == DbConfig::standardDriver) {
        const QString path = param(params, "PATH").trimmed();
        if (path.isEmpty()) {
            m_error = QStringLiteral("The PATH parameter of the local tables is empty");
            return false;
        }
        db.setDatabaseName(
            QFileInfo(path).isDir() ? path + QLatin1Char('/') + DbConfig::localTablesFile : path);
        return true;
    }
    if (driver.startsWith(QLatin1String("QSQLITE"))) {
        db.setDatabaseName(param(params, "DATABASE NAME").trimmed());
        db.setConnectOptions(param(params, "CONNECT OPTIONS").trimmed());
        return true;
    }
    db.setHostName(param(params, "SERVER NAME").trimmed());
    const QString port = param(params, "PORT").trimmed();
    db.setPort(port.isEmpty() ? -1 : port.toInt());
    db.setDatabaseName(param(params, "DATABASE NAME").trimmed());
    QString user = param(params, "USER NAME").trimmed();
    if (user.isEmpty())
        user = param(params, "USERNAME").trimmed();
    db.setUserName(user);
    db.setPassword(param(params, "PASSWORD"));
    db.setConnectOptions(param(params, "CONNECT OPTIONS").trimmed());
    return true;
}

bool DbDatabase::serverWantsPassword(const QSqlDatabase &db) const
{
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
    m_error.clear();
    if (!m_aliasName.isEmpty() && !DbEngine::instance().config().hasAlias(m_aliasName)) {
        m_error = QStringLiteral("Unknown alias: %1").arg(m_aliasName);
        return false;
    }
    const QString driver = effectiveDriver();
    if (driver.isEmpty()) {
        m_error = QStringLiteral("No driver or alias given");
        return false;
    }
    const QString qtDriver = DbConfig::qtDriverFor(driver);
    if (!QSqlDatabase::isDriverAvailable(qtDriver)) {
        m_error = QStringLiteral("The driver %1 is not installed").arg(driver);
        return false;
    }
    if (QSqlDatabase::contains(m_connectionName) &&
        QSqlDatabase::database(m_connectionName, false).driverName() != qtDriver)
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(qtDriver, m_connectionName);
    if (!configure(db, driver, effectiveParams()))
        return false;

    bool ok = db.open();
    const DbLoginHandler handler =
        m_loginHandler ? m_loginHandler : DbEngine::instance().loginHandler();
    for (int attempt = 0; !ok && attempt < 3; ++attempt) {
        if (!m_loginPrompt || !handler || !serverWantsPassword(db))
            break;
        QString user = db.userName();
        QString password;
        if (!handler(m_databaseName, &user, &password))
            break;
        db.setUserName(user);
        db.setPassword(password);
        ok = db.open();
    }
    if (!ok) {
        m_error = db.lastError().text().trimmed();
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot connect to %1").arg(m_databaseName);
        db.close();
        return false;
    }
    m_transactionFlag = false;
    Q_EMIT opened();
    return true;
}

void DbDatabase::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return;
    Q_EMIT aboutToClose();
    db.close();
    m_transactionFlag = false;
    Q_EMIT closed();
}

bool DbDatabase::isOpen() const
{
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
        m_error = QStringLiteral("The database is not connected");
        return false;
    }
    QSqlDatabase db = connection();
    bool ok = false;
    if (qstrcmp(command, "BEGIN") == 0)
        ok = db.transaction();
    else if (qstrcmp(command, "COMMIT") == 0)
        ok = db.commit();
    else
        ok = db.rollback();
    if (!ok)
        m_error = db.lastError().text().trimmed();
    return ok;
}

bool DbDatabase::startTransaction()
{
    if (inTransaction()) {
        m_error = QStringLiteral("A transaction is already active");
        return false;
    }
    if (!runTransactionCommand("BEGIN"))
        return false;
    m_transactionFlag = true;
    return true;
}

bool DbDatabase::commit()
{
    if (!runTransactionCommand("COMMIT"))
        return false;
    m_transactionFlag = false;
    return true;
}

bool DbDatabase::rollback()
{
    if (!runTransactionCommand("ROLLBACK"))
        return false;
    m_transactionFlag = false;
    return true;
}

bool DbDatabase::inTransaction() const
{
    if (!isOpen())
        return false;
    const int state = DbHandles::transactionState(connection());
    return state < 0 ? m_transactionFlag : state == 1;
}
