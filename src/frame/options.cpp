#include "options.h"

#include "toolbarlayout.h"

#include "platform/passwordhash.h"
#include "shared/colorpanel.h"
#include "shared/memoedit.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSpinBox>

TOptions *Options = nullptr;

namespace {
const char *colorCaption(const QString &name)
{
    static const QHash<QString, const char *> captions = {
        {QStringLiteral("ColorBG"), "Ablak háttérszíne"},
        {QStringLiteral("ColorMenuBG"), "Menü háttérszíne"},
        {QStringLiteral("ColorMenuBorder"), "Menüpont kerete"},
        {QStringLiteral("ColorMenuItem"), "Menüpont háttérszíne"},
        {QStringLiteral("ColorMenuMarked"), "Kijelölt menü színe"},
        {QStringLiteral("ProcBG"), "Proc. háttérszíne"},
        {QStringLiteral("ProcBorder"), "Proc. rácsszín"},
        {QStringLiteral("ProcGraf"), "Proc. grafikon színe"},
        {QStringLiteral("pnlTrans"), "Tranzakció módban a szerkesztő színe"},
    };
    return captions.value(name, "");
}

template<typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

TOptions::TOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Beállítások"));
    Options = this;
    createControls();
    LoadSettings();
}

TOptions::~TOptions()
{
    if (Options == this)
        Options = nullptr;
}

void TOptions::createControls()
{
#define QUIB_SETTING_CREATE(section, name, control, kind, defaultKind, defaultText, min, max, step) \
    this->control = named(new SettingControls::Of<SettingKind::kind>::type(this), #control);
    QUIB_SETTINGS(QUIB_SETTING_CREATE)
#undef QUIB_SETTING_CREATE

    for (const SettingDef &def : settingsTable()) {
        QWidget *w = control(def);
        switch (def.kind) {
        case SettingKind::Spin: {
            auto *spin = static_cast<QSpinBox *>(w);
            spin->setRange(def.min, def.max);
            spin->setSingleStep(def.step);
            break;
        }
        case SettingKind::Color: {
            auto *panel = static_cast<ColorPanel *>(w);
            panel->setCaption(QString::fromUtf8(colorCaption(def.controlName())));
            panel->setDefaultColor(ColorPanel::fromColorRef(def.defaultValue().toInt()));
            panel->setColor(panel->defaultColor());
            break;
        }
        case SettingKind::Folder:
            static_cast<QLineEdit *>(w)->setReadOnly(true);
            break;
        case SettingKind::Password:
            static_cast<QLineEdit *>(w)->setEchoMode(QLineEdit::Password);
            break;
        default:
            break;
        }
    }
    rgNwsType->setTitle(QStringLiteral(" A QuibNews adatbázis "));
    rgNwsType->setItems({QStringLiteral("Lokális, paradox állományok - Elérési útvonal:"),
                         QStringLiteral("Adatbázis - Alias neve:")});
    cbMDLOV = named(new QCheckBox(QStringLiteral("Intelligens LOV Master-Detail-kor"), this), "cbMDLOV");
    edLock2 = named(new QLineEdit(this), "edLock2");
    edLock2->setEchoMode(QLineEdit::Password);
}

QWidget *TOptions::control(const SettingDef &def) const
{
    return findChild<QWidget *>(def.controlName(), Qt::FindDirectChildrenOnly);
}

QString TOptions::ReadSetting(const QString &section, const QString &name,
                              const QVariant &defaultValue)
{
    return m_store.ReadSetting(section, name, defaultValue);
}

bool TOptions::WriteSetting(const QString &section, const QString &name, const QVariant &value)
{
    return m_store.WriteSetting(section, name, value);
}

void TOptions::loadControl(const SettingDef &def, const QString &text)
{
    QWidget *w = control(def);
    // A stored text that does not convert to the setting's type counts as
    // missing: the default takes its place and the load goes on.
    auto fallback = [&] {
        const QString d = def.defaultValue();
        m_store.WriteSetting(def.sectionName(), def.valueName(), d);
        return d;
    };
    switch (def.kind) {
    case SettingKind::Bool: {
        auto value = SettingText::toBool(text);
        if (!value)
            value = SettingText::toBool(fallback());
        static_cast<QCheckBox *>(w)->setChecked(value.value_or(false));
        break;
    }
    case SettingKind::Spin:
    case SettingKind::Color:
    case SettingKind::Radio: {
        auto value = SettingText::toInt(text);
        if (!value)
            value = SettingText::toInt(fallback());
        const int n = value.value_or(0);
        if (def.kind == SettingKind::Spin)
            static_cast<QSpinBox *>(w)->setValue(n); // clamps to the range
        else if (def.kind == SettingKind::Color)
            static_cast<ColorPanel *>(w)->setColor(ColorPanel::fromColorRef(n));
        else
            static_cast<RadioGroup *>(w)->setItemIndex(n);
        break;
    }
    case SettingKind::Text:
    case SettingKind::Folder:
        static_cast<QLineEdit *>(w)->setText(text);
        break;
    case SettingKind::Memo:
        static_cast<MemoEdit *>(w)->setText(text);
        break;
    case SettingKind::Font:
        static_cast<QFontComboBox *>(w)->setEditText(text);
        break;
    case SettingKind::Password:
        // Only a hash is stored, so the edits start empty; empty means unchanged.
        StoredLockPsw = text;
        edLock1->clear();
        edLock2->setText(edLock1->text());
        break;
    }
}

bool TOptions::LoadSettings()
{
    m_store.beginBatch();
    for (const SettingDef &def : settingsTable())
        loadControl(def, ReadSetting(def.sectionName(), def.valueName(), def.defaultValue()));
    m_store.endBatch();
    return true;
}

QVariant TOptions::controlValue(const SettingDef &def) const
{
    QWidget *w = control(def);
    switch (def.kind) {
    case SettingKind::Bool:
        return static_cast<QCheckBox *>(w)->isChecked();
    case SettingKind::Spin:
        return static_cast<QSpinBox *>(w)->value();
    case SettingKind::Color:
        return static_cast<ColorPanel *>(w)->color();
    case SettingKind::Radio:
        return static_cast<RadioGroup *>(w)->itemIndex();
    case SettingKind::Text:
    case SettingKind::Folder:
        return static_cast<QLineEdit *>(w)->text();
    case SettingKind::Memo:
        return static_cast<MemoEdit *>(w)->text();
    case SettingKind::Font:
        return static_cast<QFontComboBox *>(w)->currentText();
    case SettingKind::Password:
        return StoredLockPsw;
    }
    return {};
}

bool TOptions::SaveSettings()
{
    m_saveError.clear();
    if (!edLock1->text().isEmpty()) {
        StoredLockPsw = PasswordHash::make(edLock1->text().left(255));
        edLock1->clear();
        edLock2->clear();
    }

    m_store.beginBatch();
    bool ok = true;
    for (const SettingDef &def : settingsTable())
        ok = WriteSetting(def.sectionName(), def.valueName(), controlValue(def)) && ok;

    ok = WriteSetting(QStringLiteral("ToolBars"), QStringLiteral("Captions"),
                      ToolbarLayout::defaultCaptions().join(QLatin1Char(';'))) &&
         ok;
    ok = WriteSetting(QStringLiteral("ToolBars"), QStringLiteral("Tags"), ToolbarLayout::defaultTags()) &&
         ok;
    if (m_toolbarWriter) {
        Registry toolbars;
        if (toolbars.openKey(SettingsStore::keyPath(QStringLiteral("ToolBars")), true))
            m_toolbarWriter(toolbars);
        ok = toolbars.flush() && ok;
    }
    if (!m_store.endBatch() || !ok) {
        m_saveError = m_store.errorString();
        return false;
    }

    // A copy for the whole machine that nothing reads.
    m_store.beginBatch(Registry::LocalMachine);
    WriteSetting(QStringLiteral("NEWS"), QStringLiteral("NEWSDB"), edmdiNWSDB->text());
    if (!m_store.endBatch()) {
        m_saveError = m_store.errorString();
        return false;
    }
    return true;
}
