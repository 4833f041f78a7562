#pragma once

#include "settingsstore.h"
#include "settingstable.h"

#include <QDialog>

#include <functional>

class ColorPanel;
class MemoEdit;
class QCheckBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;
class RadioGroup;

namespace SettingControls {
template<SettingKind K> struct Of;
template<> struct Of<SettingKind::Bool> { using type = QCheckBox; };
template<> struct Of<SettingKind::Spin> { using type = QSpinBox; };
template<> struct Of<SettingKind::Color> { using type = ColorPanel; };
template<> struct Of<SettingKind::Text> { using type = QLineEdit; };
template<> struct Of<SettingKind::Folder> { using type = QLineEdit; };
template<> struct Of<SettingKind::Memo> { using type = MemoEdit; };
template<> struct Of<SettingKind::Font> { using type = QFontComboBox; };
template<> struct Of<SettingKind::Radio> { using type = RadioGroup; };
template<> struct Of<SettingKind::Password> { using type = QLineEdit; };
} // namespace SettingControls

// The settings dialog, which is also the settings store: while it lives, the
// state of its controls is the setting. Other parts of the program read a
// setting from its control (Options->cbAutoOpen->isChecked()).
class TOptions : public QDialog
{
    Q_OBJECT

public:
    explicit TOptions(QWidget *parent = nullptr);
    ~TOptions() override;

    QString ReadSetting(const QString &section, const QString &name, const QVariant &defaultValue);
    bool WriteSetting(const QString &section, const QString &name, const QVariant &value);
    bool LoadSettings();
    // False when the registry could not be written; SaveError() says why.
    bool SaveSettings();
    QString SaveError() const { return m_saveError; }

    // Writes the toolbar's tab values into the open "ToolBars" key; the main
    // window supplies it.
    using ToolbarLayoutWriter = std::function<void(Registry &toolbarsKey)>;
    void setToolbarLayoutWriter(ToolbarLayoutWriter writer) { m_toolbarWriter = std::move(writer); }

    // The control that holds the setting of this table row.
    QWidget *control(const SettingDef &def) const;

    // The registry batch shared by multi-value operations (the recent-file
    // rebuild opens one too).
    SettingsStore &store() { return m_store; }

    // The lock password as stored: a salted hash, or empty when none is set.
    QString StoredLockPsw;

#define QUIB_SETTING_MEMBER(section, name, control, kind, defaultKind, defaultText, min, max, step) \
    SettingControls::Of<SettingKind::kind>::type *control = nullptr;
    QUIB_SETTINGS(QUIB_SETTING_MEMBER)
#undef QUIB_SETTING_MEMBER

    // Controls of the dialog whose state is not stored.
    QCheckBox *cbMDLOV = nullptr;
    QLineEdit *edLock2 = nullptr;

private:
    void createControls();
    void loadControl(const SettingDef &def, const QString &text);
    QVariant controlValue(const SettingDef &def) const;

    SettingsStore m_store;
    ToolbarLayoutWriter m_toolbarWriter;
    QString m_saveError;
};

// The one settings dialog of the running program (null before it exists).
extern TOptions *Options;
