// A user.reg of any bytes read by the registry, changed once and written back:
// the written file reads back cleanly into the same keys and values, and a
// damaged original is kept beside it.

#include "fuzztarget.h"

#include "platform/appdirs.h"
#include "platform/registry.h"

#include <QFile>

#include <optional>

namespace {

struct Value
{
    QString name;
    Registry::ValueType type;
    std::optional<QString> text;
    std::optional<qint32> number;
    bool operator==(const Value &) const = default;
};

struct Key
{
    QString path;
    QList<Value> values;
    bool operator==(const Key &) const = default;
};

// Every key under Software in the order the registry lists them, walked
// without recursion so that a deep file tests the registry, not this walk.
// The root lists no keys of its own; keys beside Software are checked by
// writing the file a second time.
QList<Key> snapshot()
{
    QList<Key> keys;
    Registry reg;
    QStringList pending = {QStringLiteral("Software")};
    if (!reg.keyExists(pending.first()))
        pending.clear();
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        QUIB_FUZZ_CHECK(reg.openKey(path, false));
        Key key{path, {}};
        for (const QString &name : reg.valueNames()) {
            key.values.append(
                Value{name, reg.valueType(name), reg.readString(name), reg.readInteger(name)});
        }
        const QStringList subKeys = reg.subKeyNames();
        reg.closeKey();
        for (qsizetype i = subKeys.size() - 1; i >= 0; --i)
            pending.append(path + QLatin1Char('\\') + subKeys[i]);
        keys.append(key);
    }
    return keys;
}

QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the same two values each time, so that writing back is needed.
void writeProbe()
{
    Registry reg;
    QUIB_FUZZ_CHECK(reg.openKey(QStringLiteral("Software\\Quib\\Fuzz"), true));
    QUIB_FUZZ_CHECK(reg.writeString(QStringLiteral("Szöveg"), QStringLiteral("ő \"x\" \\ y\nz")));
    QUIB_FUZZ_CHECK(reg.writeInteger(QStringLiteral("Szám"), -2));
    QUIB_FUZZ_CHECK(reg.flush());
}

} // namespace

QUIB_FUZZ_TARGET(registry, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The folder is made once; every input removes the files it leaves.
    static const QString fileName = [] {
        QUIB_FUZZ_CHECK(AppDirs::ensureDir(AppDirs::configDir()));
        return Registry::fileName(Registry::CurrentUser);
    }();
    static const QString damaged = fileName + QStringLiteral(".damaged");
    QFile::remove(damaged);
    QuibFuzz::writeFile(fileName, bytes);
    Registry::resetForTests();

    const bool hadProblems = [] {
        Registry reg; // reads the file
        return !Registry::takeLoadProblems().isEmpty();
    }();
    writeProbe();
    const QList<Key> expected = snapshot();
    const QByteArray written = fileBytes(fileName);
    // What could not be read is kept for the user to look at.
    QUIB_FUZZ_CHECK(QFile::exists(damaged) == hadProblems);
    if (hadProblems)
        QUIB_FUZZ_CHECK(fileBytes(damaged) == bytes);

    // The written file reads back cleanly into the same keys and values, and
    // writing it again changes nothing.
    Registry::resetForTests();
    QUIB_FUZZ_CHECK(snapshot() == expected);
    QUIB_FUZZ_CHECK(Registry::takeLoadProblems().isEmpty());
    writeProbe();
    QUIB_FUZZ_CHECK(fileBytes(fileName) == written);

    Registry::resetForTests();
    QFile::remove(fileName);
    QFile::remove(damaged);
    return 0;
}
