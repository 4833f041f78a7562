#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class DbDatabase;
class QLockFile;
class QTemporaryDir;

// An engine session: a set of uniquely named database connections and two
// temporary folders, the private folder and the network folder "NET" inside
// it (both owner-only), which are removed when the session closes. Closing a
// session closes and frees its connections.
class DbSession : public QObject
{
    Q_OBJECT

public:
    // An empty name gives "quibsess" followed by a number no other session uses.
    explicit DbSession(const QString &sessionName = QString(), QObject *parent = nullptr);
    ~DbSession() override;

    QString sessionName() const { return m_name; }

    // Creates the two folders; false with errorString() when they cannot be
    // made or another live session has the same name.
    bool open();
    // Closes every connection, frees them and removes both folders.
    void close();
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }
    // The private folder while the session is open.
    QString privateDir() const;
    // The network folder, "NET" inside the private folder, while the session is open.
    QString netFileDir() const;

    // Removes the private folders that sessions of a program that was killed
    // left behind (their lock's process is gone); a live program's are kept.
    // The number removed.
    static int removeLeftOverFolders();

    // A new, closed connection owned by the session. The name must be unique
    // in the session (an empty name gives one); nullptr when it is taken.
    // Opens the session when needed.
    DbDatabase *createDatabase(const QString &databaseName = QString());
    DbDatabase *findDatabase(const QString &databaseName) const;
    // The open connection named aliasName, or a new one through that alias,
    // opened; nullptr with errorString() on failure.
    DbDatabase *openDatabase(const QString &aliasName);
    // Closes and frees one connection of the session.
    void removeDatabase(DbDatabase *database);
    QList<DbDatabase *> databases() const { return m_databases; }

    // The engine configuration as the session sees it.
    QStringList aliasNames() const;
    QStringList driverNames() const;
    QString aliasDriver(const QString &alias) const;
    QStringList aliasParams(const QString &alias) const;
    QStringList driverParams(const QString &driver) const;

    // Table and view names of a connection of the session (see DbMetadata);
    // empty when the connection is not open.
    QStringList tableNames(const QString &databaseName, const QString &pattern,
                           bool systemTables) const;
    QStringList storedProcNames(const QString &databaseName) const;

Q_SIGNALS:
    void closing();

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Held while the session is open: tells a later start that the folder's
    // program still runs.
    std::unique_ptr<QLockFile> m_lock;
    QList<DbDatabase *> m_databases;
};
