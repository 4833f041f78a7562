#pragma once

#include "platform/registry.h"

#include <QString>
#include <QVariant>

#include <memory>

// Settings as strings under "Software\Quib" of the current user's registry,
// one key per section. A multi-value operation opens a batch so that its reads
// and writes share one registry object and the file is written once.
class SettingsStore
{
public:
    static QString keyPath(const QString &section);

    // The stored text, or defaultValue (which is then stored at once) when the
    // value is missing, empty or of another type.
    QString ReadSetting(const QString &section, const QString &name, const QVariant &defaultValue);
    bool WriteSetting(const QString &section, const QString &name, const QVariant &value);

    void beginBatch(Registry::Root root = Registry::CurrentUser);
    // Writes what the batch changed; false with errorString() when that failed.
    bool endBatch();
    bool inBatch() const { return m_batch != nullptr; }
    QString errorString() const { return m_error; }

private:
    Registry &registryFor(std::unique_ptr<Registry> &own);

    std::unique_ptr<Registry> m_batch;
    QString m_error;
};
