/*
 * Reads and writes settings as text in the registry. Outside a batch each call opens its own
 * Registry and flushes it; between beginBatch and endBatch all calls share one, flushed at the
 * end.
 */
#include "settingsstore.h"

#include "settingstable.h"

QString SettingsStore::keyPath(const QString &section)
{
    return QStringLiteral("Software\\Quib\\") +
           (section.isEmpty() ? QStringLiteral("Common") : section);
}

Registry &SettingsStore::registryFor(std::unique_ptr<Registry> &own)
{
    // own stays null during a batch, which tells the callers not to flush. Otherwise it keeps the
    // new object alive until the caller returns.
    if (m_batch)
        return *m_batch;
    own = std::make_unique<Registry>(Registry::CurrentUser);
    return *own;
}

QString SettingsStore::ReadSetting(const QString &section, const QString &name,
                                   const QVariant &defaultValue)
{
    std::unique_ptr<Registry> own;
    Registry &reg = registryFor(own);
    if (!reg.openKey(keyPath(section), true))
        return SettingText::fromVariant(defaultValue);
    const std::optional<QString> stored = reg.readString(name);
    // An empty stored text counts as missing: the default is written in its place and returned.
    if (stored && !stored->isEmpty())
        return *stored;
    const QString text = SettingText::fromVariant(defaultValue);
    if (!reg.writeString(name, text))
        m_error = reg.errorString();
    if (own && !own->flush())
        m_error = own->errorString();
    return text;
}

bool SettingsStore::WriteSetting(const QString &section, const QString &name, const QVariant &value)
{
    std::unique_ptr<Registry> own;
    Registry &reg = registryFor(own);
    if (!reg.openKey(keyPath(section), true) ||
        !reg.writeString(name, SettingText::fromVariant(value))) {
        m_error = QStringLiteral("Failed to set data for '%1'").arg(name);
        return false;
    }
    // In a batch, true only means the value was accepted; a failed flush shows up in endBatch.
    if (own && !own->flush()) {
        m_error = own->errorString();
        return false;
    }
    return true;
}

void SettingsStore::beginBatch(Registry::Root root)
{
    // An earlier batch object is replaced, so batches do not nest.
    m_batch = std::make_unique<Registry>(root);
    m_error.clear();
}

bool SettingsStore::endBatch()
{
    if (!m_batch)
        return true;
    const bool ok = m_batch->flush();
    if (!ok)
        m_error = m_batch->errorString();
    m_batch.reset();
    return ok;
}
