#include "discregistry.h"

#include "platform/registry.h"

namespace DiscRegistry {

namespace {

const QString kDiscsKey = QStringLiteral("Software\\Quib\\DURazed\\Discs");

} // namespace

QString description(const QString &serial)
{
    if (serial.isEmpty())
        return {};
    Registry registry;
    if (!registry.openKey(kDiscsKey, true))
        return {};
    return registry.readString(serial).value_or(QString());
}

QString store(const QString &serial, const QString &description, const QString &file)
{
    Registry registry;
    if (!registry.openKey(kDiscsKey, true) || !registry.writeString(serial, description) ||
        (!file.isEmpty() && !registry.writeString(serial + QStringLiteral("_Path"), file)) ||
        !registry.flush())
        return registry.errorString().isEmpty() ? kDiscsKey : registry.errorString();
    return {};
}

} // namespace DiscRegistry
