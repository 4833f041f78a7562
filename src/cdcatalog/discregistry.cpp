/*
 * Keeps a text per disc serial in the registry, with a table in memory behind it for answers that
 * could not be saved. store() adds to that table on failure and removes from it on success;
 * description() turns to it when the registry yields nothing.
 */
#include "discregistry.h"

#include "platform/registry.h"

#include <QHash>

namespace DiscRegistry {

namespace {

const QString kDiscsKey = QStringLiteral("Software\\Quib\\DURazed\\Discs");

QHash<QString, QString> &unstoredAnswers()
{
    static QHash<QString, QString> answers;
    return answers;
}

} // namespace

QString description(const QString &serial)
{
    if (serial.isEmpty())
        return {};
    // Reading makes no key: nothing is written on a look-up.
    Registry registry;
    QString stored;
    if (registry.openKey(kDiscsKey, false))
        stored = registry.readString(serial).value_or(QString());
    return stored.isEmpty() ? unstoredAnswers().value(serial) : stored;
}

QString store(const QString &serial, const QString &description, const QString &file)
{
    Registry registry;
    // The chain stops at the first failure, so even a failed path write after the description went
    // in puts the answer into the table.
    if (!registry.openKey(kDiscsKey, true) || !registry.writeString(serial, description) ||
        (!file.isEmpty() && !registry.writeString(serial + QStringLiteral("_Path"), file)) ||
        !registry.flush()) {
        unstoredAnswers().insert(serial, description);
        return registry.errorString().isEmpty() ? kDiscsKey : registry.errorString();
    }
    unstoredAnswers().remove(serial);
    return {};
}

void forgetUnstored()
{
    unstoredAnswers().clear();
}

} // namespace DiscRegistry
