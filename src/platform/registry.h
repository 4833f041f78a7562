#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class RegistryHive;

// Stands in for the Windows registry: keys holding typed values (strings and
// 32-bit integers), one hive per root, kept as a REGEDIT4 text file in the
// config folder (user.reg for the current user, machine.reg for the local
// machine). Key and value names compare without regard to letter case, as on
// Windows. Hives are shared by every Registry object of the process and follow
// changes that another process writes to the file.
//
// A Registry object works like the class library's registry object: open a
// key (relative to the root), read and write values of it, close it. Writes
// reach the disk when the key is closed or the object is destroyed, so a load
// or save of many values writes the file once.
class Registry
{
public:
    enum Root { CurrentUser, LocalMachine };
    enum class ValueType { None, String, Integer, Other };

    explicit Registry(Root root = CurrentUser);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    Root root() const { return m_root; }

    // path is relative to the root, parts separated by '\' ("Software\Quib\Common").
    // Returns false when the key does not exist and canCreate is false, or the
    // path is empty, malformed or nested deeper than 512 levels (the deepest a
    // key may be; a file's deeper keys are dropped as damage).
    bool openKey(const QString &path, bool canCreate);
    void closeKey();
    bool hasCurrentKey() const { return !m_currentPath.isEmpty(); }
    QString currentPath() const { return m_currentPath; }

    bool keyExists(const QString &path) const;
    bool createKey(const QString &path);
    // Deletes the key with all its subkeys and values.
    bool deleteKey(const QString &path);

    // The following act on the current key.
    bool valueExists(const QString &name) const;
    ValueType valueType(const QString &name) const;
    // The value as a string; nullopt when it is missing or stored with another type.
    std::optional<QString> readString(const QString &name) const;
    // The value as an integer; nullopt when it is missing or stored with another type.
    std::optional<qint32> readInteger(const QString &name) const;
    bool writeString(const QString &name, const QString &value);
    bool writeInteger(const QString &name, qint32 value);
    bool deleteValue(const QString &name);
    QStringList valueNames() const;
    QStringList subKeyNames() const;

    // Writes pending changes now; false with errorString() when the file could
    // not be written, also when that happened at an earlier flush of this
    // object (closeKey() flushes) and nothing was written since.
    bool flush();
    QString errorString() const;

    // The file that holds a root's hive.
    static QString fileName(Root root);
    // Problems found while reading a hive file (damaged lines, unreadable
    // file); each problem is returned once and then forgotten, so the program
    // reports it once.
    static QStringList takeLoadProblems();
    // Forgets the in-memory hives so that the next access reads the files
    // again (tests that change XDG_CONFIG_HOME).
    static void resetForTests();

private:
    Root m_root;
    // The open key's path, one '\' between its parts.
    QString m_currentPath;
    std::shared_ptr<RegistryHive> m_hive;
    mutable QString m_error;
    bool m_flushFailed = false;
};
