/*
 * Expands the settings list into one constant array and serves lookups, defaults and text
 * conversions from it. Callers get a span or a pointer into that static array, so results stay
 * valid while the program runs. Folder defaults are asked for at each call, while fixed ones come
 * straight from the row.
 */
#include "settingstable.h"

#include "platform/appdirs.h"

#include <QColor>
#include <QDir>

namespace {
// The control column is stringized, so it must be a plain identifier in the list.
constexpr SettingDef kSettings[] = {
#define QUIB_SETTING_ROW(section, name, control, kind, defaultKind, defaultText, min, max, step)   \
    {section, name, #control, SettingKind::kind, SettingDefault::defaultKind, defaultText,         \
     min,     max,  step},
    QUIB_SETTINGS(QUIB_SETTING_ROW)
#undef QUIB_SETTING_ROW
};
} // namespace

QString SettingDef::defaultValue() const
{
    switch (defaultKind) {
    case SettingDefault::Fixed:
        return QString::fromUtf8(defaultText);
    case SettingDefault::DataDir:
        return AppDirs::dataDir();
    case SettingDefault::NewsDb:
        return AppDirs::dataDir() + QStringLiteral("/database/");
    case SettingDefault::TempDir:
        return QDir::tempPath();
    }
    return {};
}

std::span<const SettingDef> settingsTable()
{
    return kSettings;
}

// Matches the value name alone, case-sensitively and without the section, so names must stay
// unique across sections.
const SettingDef *findSetting(const QString &valueName)
{
    for (const SettingDef &def : kSettings) {
        if (valueName == QLatin1String(def.name))
            return &def;
    }
    return nullptr;
}

namespace SettingText {

QString fromBool(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// "2" and "-1" give true and " TRUE " too, while "yes" or an empty text gives nullopt.
std::optional<bool> toBool(const QString &text)
{
    // As the variant conversion reads it: any integer other than 0 is true,
    // and the words true and false are understood.
    if (const auto n = toInt(text))
        return *n != 0;
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Base 10 rejects "0x10", and a number too large for int also gives nullopt.
std::optional<int> toInt(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return fromBool(value.toBool());
    case QMetaType::QColor: {
        const QColor c = value.value<QColor>();
        // Red sits in the low byte: pure green becomes 255 << 8, stored as "65280".
        return QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
    default:
        return value.toString();
    }
}

} // namespace SettingText
