/*
 * Keeps news articles in three tables, NEWS, BODIES and HEADERS, linked by the message id, and
 * offers helpers for reading rows and showing dates and times. open() picks the database by the
 * settings and hands it to attach(), which opens it, installs the folding and creates the tables
 * that do not exist yet. storeArticle() and countMessageId() work through the database that
 * attach() left in m_db, so a successful open() or attach() has to come first. Functions that can
 * fail return false or -1 and put the reason in *error.
 */
#include "newsdatabase.h"

#include "frame/settingstable.h"
#include "platform/dbcursor.h"
#include "platform/dbdatabase.h"
#include "platform/dbhandles.h"
#include "platform/dbmetadata.h"
#include "platform/dbsession.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Field sizes of NEWS; longer texts are cut to them, as a string field of
// that size keeps them.
constexpr int newsgroupSize = 64;
constexpr int fromSize = 128;
constexpr int subjectSize = 255;
constexpr int dateInMsgSize = 64;

// The table comes first in each list because its indexes need it. The unique index on MessageID
// refuses a second article with the same id. A name other than NEWS or BODIES gets the HEADERS
// statements.
const QStringList &tableStatements(const QString &table)
{
    static const QStringList news = {
        QStringLiteral("create table NEWS (MessageID varchar(64), Level_ smallint, "
                       "Parent_ varchar(64), Newsgroup varchar(64), From_ varchar(128), "
                       "Subject varchar(255), Date_ date, Time_ time, DateInMsg varchar(64), "
                       "Refs text)"),
        QStringLiteral("create unique index NEWS_MESSAGEID on NEWS (MessageID)"),
        QStringLiteral("create index NEWS_PARENT on NEWS (Parent_, Level_)"),
        QStringLiteral("create index NEWS_GROUP on NEWS (Newsgroup, Date_)"),
    };
    static const QStringList bodies = {
        QStringLiteral("create table BODIES (MessageID varchar(64), Body text)"),
        QStringLiteral("create index BODIES_MESSAGEID on BODIES (MessageID)"),
    };
    static const QStringList headers = {
        QStringLiteral("create table HEADERS (messageid varchar(64), header text)"),
        QStringLiteral("create index HEADERS_MESSAGEID on HEADERS (messageid)"),
    };
    if (table == QLatin1String("NEWS"))
        return news;
    if (table == QLatin1String("BODIES"))
        return bodies;
    return headers;
}

QString defaultFolder()
{
    for (const SettingDef &def : settingsTable()) {
        if (QLatin1String(def.name) == QLatin1String("NEWSDB"))
            return def.defaultValue();
    }
    return {};
}

bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Empty text is stored as a typed null. A size of 0 means no cut, as for the parent id, which has
// to stay whole to match its article.
QVariant textOrNull(const QString &text, int size = 0)
{
    if (text.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return size > 0 ? text.left(size) : text;
}

} // namespace

bool NewsDatabase::open(DbSession *session, const QString &databaseName, const Settings &settings,
                        QString *error)
{
    close();
    DbDatabase *db = session->createDatabase(databaseName);
    if (!db) {
        *error = session->errorString();
        return false;
    }
    if (settings.type == 1) {
        db->setAliasName(settings.alias);
    } else {
        const QString folder = settings.folder.trimmed();
        if (folder.isEmpty()) {
            *error = QStringLiteral("A hírcsoport adatbázis könyvtára nincs megadva");
            session->removeDatabase(db);
            return false;
        }
        // Only the default folder is created on demand. Any other missing folder is reported,
        // since a mistyped path would otherwise quietly get a new, empty database.
        if (!QFileInfo(folder).isDir() && sameFolder(folder, defaultFolder()))
            QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir()) {
            *error = QStringLiteral("A könyvtár nem létezik: %1").arg(folder);
            session->removeDatabase(db);
            return false;
        }
        db->setDriverName(QStringLiteral("QSQLITE"));
        db->setParams({QStringLiteral("DATABASE NAME=") + QDir(folder).filePath(fileName())});
        db->setProgramDatabase(true);
    }
    if (!attach(db, error)) {
        session->removeDatabase(db);
        return false;
    }
    return true;
}

bool NewsDatabase::attach(DbDatabase *db, QString *error)
{
    m_db = nullptr;
    if (!db->isOpen() && !db->open()) {
        *error = db->errorString();
        return false;
    }
    if (sqlite3 *handle = DbHandles::sqlite(db->connection())) {
        // The program's own file, in WAL mode: a commit need not wait for the
        // disc, so an import stores an article per transaction quickly;
        // flush() makes the stored articles safe before their files go.
        sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // Set before the next steps because connection() and ensureTables() read it, and reset when
    // one of them fails, so that isOpen() is false. The database object itself is left to the
    // caller, and open() removes it from the session.
    m_db = db;
    if (!m_folding.install(connection(), error) || !ensureTables(error)) {
        m_db = nullptr;
        return false;
    }
    return true;
}

void NewsDatabase::close()
{
    if (!m_db)
        return;
    // This also removes a database that came in through attach().
    if (DbSession *session = m_db->session())
        session->removeDatabase(m_db);
    m_db = nullptr;
}

bool NewsDatabase::isOpen() const
{
    return m_db && m_db->isOpen();
}

QSqlDatabase NewsDatabase::connection() const
{
    return m_db ? m_db->connection() : QSqlDatabase();
}

SqlDialect NewsDatabase::dialect() const
{
    return m_db ? m_db->dialect() : SqlDialect::Generic;
}

bool NewsDatabase::tableExists(const QString &name) const
{
    const DbMetadata meta(connection());
    // Engines such as PostgreSQL fold unquoted names to lower case, so NEWS may be listed there as
    // news.
    return meta.tableExists(name) || meta.tableExists(name.toLower());
}

bool NewsDatabase::ensureTables(QString *error)
{
    for (const QString &table :
         {QStringLiteral("NEWS"), QStringLiteral("BODIES"), QStringLiteral("HEADERS")}) {
        if (tableExists(table))
            continue;
        // One transaction per table: when an index fails on SQLite, its table goes too, and the
        // next opening creates both instead of finding a table without its index. Existing tables
        // are not compared with the statements.
        if (!m_db->startTransaction()) {
            *error = m_db->errorString();
            return false;
        }
        for (const QString &statement : tableStatements(table)) {
            if (!m_db->exec(statement)) {
                *error = m_db->errorString();
                m_db->rollback();
                return false;
            }
        }
        if (!m_db->commit()) {
            *error = m_db->errorString();
            return false;
        }
    }
    return true;
}

// Gives 0 for an unknown id and -1 for a failed query, so a caller must not take every nonzero
// value as found.
qint64 NewsDatabase::countMessageId(const QString &messageId, QString *error) const
{
    DbCursor cursor(connection());
    std::vector<QVariant> cells;
    if (!cursor.exec(QStringLiteral("select count(*) from NEWS where messageid = ?"),
                     {messageId}) ||
        cursor.fetch(1, cells) != 1) {
        *error = cursor.errorString();
        return -1;
    }
    return cells.front().toLongLong();
}

QVariant NewsDatabase::dateValue(const QDate &date) const
{
    if (!date.isValid())
        return QVariant(QMetaType::fromType<QDate>());
    // SQLite has no date type of its own; year-first text with leading zeros sorts in date order,
    // "2001-03-05" before "2001-10-01".
    if (dialect() == SqlDialect::SQLite)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date;
}

QVariant NewsDatabase::timeValue(const QTime &time) const
{
    if (!time.isValid())
        return QVariant(QMetaType::fromType<QTime>());
    if (dialect() == SqlDialect::SQLite)
        return time.toString(QStringLiteral("HH:mm:ss"));
    return time;
}

// One transaction covers the three inserts, so an article is either in all the tables or in none.
// A duplicate message id fails at the unique index in the first insert, before a body or header is
// written.
bool NewsDatabase::storeArticle(const Article &article, QString *error)
{
    if (!m_db->startTransaction()) {
        *error = m_db->errorString();
        return false;
    }
    const QSqlDatabase db = connection();
    auto run = [&](const QString &sql, const QVariantList &params) {
        // Straight through a cursor: a failure undoes the whole article, so
        // no statement needs a savepoint of its own.
        DbCursor cursor(db);
        if (cursor.exec(sql, params))
            return true;
        *error = cursor.errorString();
        return false;
    };
    const bool ok =
        run(QStringLiteral("insert into NEWS (MessageID, Level_, Parent_, Newsgroup, From_, "
                           "Subject, Date_, Time_, DateInMsg) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {article.messageId, article.level, textOrNull(article.parent),
             textOrNull(article.newsgroup, newsgroupSize), textOrNull(article.from, fromSize),
             textOrNull(article.subject, subjectSize), dateValue(article.date),
             timeValue(article.time), textOrNull(article.dateInMsg, dateInMsgSize)}) &&
        run(QStringLiteral("insert into BODIES (MessageID, Body) values (?, ?)"),
            {article.messageId, article.body}) &&
        run(QStringLiteral("insert into HEADERS (messageid, header) values (?, ?)"),
            {article.messageId, article.header});
    if (!ok) {
        m_db->rollback();
        return false;
    }
    if (!m_db->commit()) {
        *error = m_db->errorString();
        m_db->rollback();
        return false;
    }
    return true;
}

void NewsDatabase::flush()
{
    // A FULL checkpoint syncs the log and the database file, which commits under
    // synchronous=NORMAL leave out. The null name covers all attached databases.
    if (sqlite3 *handle = DbHandles::sqlite(connection()))
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
}

// Reads in blocks and hands row() a pointer into a reused cell vector, valid only during that
// call. True also comes back when row() or afterBlock() stops the reading, so it means no engine
// error, not that all rows were seen.
bool NewsReadRows(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                  const std::function<bool(const QVariant *cells)> &row, QString *error,
                  const std::function<bool()> &afterBlock)
{
    constexpr qint64 rowsPerBlock = 512;
    DbCursor cursor(db);
    if (!cursor.exec(sql, params)) {
        *error = cursor.errorString();
        return false;
    }
    const size_t columns = size_t(qMax<qsizetype>(1, cursor.record().count()));
    std::vector<QVariant> cells;
    while (!cursor.atEnd()) {
        cells.clear();
        const qint64 got = cursor.fetch(rowsPerBlock, cells);
        if (got < 0) {
            *error = cursor.errorString();
            return false;
        }
        for (size_t i = 0; i < size_t(got); ++i) {
            // Cells lie row after row: with 3 columns, the row at index 2 starts at cell 6.
            if (!row(&cells[i * columns]))
                return true;
        }
        // The test for 0 rows ends the loop even if atEnd() has not turned true.
        if ((afterBlock && !afterBlock()) || got == 0)
            return true;
    }
    return true;
}

// Takes a real date or the text kept for SQLite: "2001-03-05" becomes "2001.03.05.". Text that is
// no date is shown as it is.
QString NewsDateText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : QDate();
    if (!date.isValid())
        date = QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd.")) : value.toString();
}

QString NewsTimeText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    QTime time = value.typeId() == QMetaType::QTime ? value.toTime() : QTime();
    // Only the first eight characters are read, so "09:07:30.000" shows as "09:07:30".
    if (!time.isValid())
        time = QTime::fromString(value.toString().left(8), QStringLiteral("HH:mm:ss"));
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : value.toString();
}
