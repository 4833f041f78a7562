#pragma once

#include "settingsstore.h"
#include "settingstable.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>

class ColorPanel;
class IniFile;
class MemoEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QuickList;
class RadioGroup;

namespace SettingControls {
template<SettingKind K> struct Of;
template<> struct Of<SettingKind::Bool>
{
    using type = QCheckBox;
};
template<> struct Of<SettingKind::Spin>
{
    using type = QSpinBox;
};
template<> struct Of<SettingKind::Color>
{
    using type = ColorPanel;
};
template<> struct Of<SettingKind::Text>
{
    using type = QLineEdit;
};
template<> struct Of<SettingKind::Folder>
{
    using type = QLineEdit;
};
template<> struct Of<SettingKind::Memo>
{
    using type = MemoEdit;
};
template<> struct Of<SettingKind::Font>
{
    using type = QFontComboBox;
};
template<> struct Of<SettingKind::Radio>
{
    using type = RadioGroup;
};
template<> struct Of<SettingKind::Password>
{
    using type = QLineEdit;
};
} // namespace SettingControls

// The settings dialog, which is also the settings store: while it lives, the
// state of its controls is the setting. Other parts of the program read a
// setting from its control (Options->cbAutoOpen->isChecked()).
//
// It is made once, after the main window: making it loads the settings and
// applies them to the main window; OK saves and applies them again. It also
// keeps the recent-file menus and edits the toolbar's buttons in place.
class TOptions : public QDialog
{
    Q_OBJECT

public:
    explicit TOptions(QWidget *parent = nullptr);
    ~TOptions() override;

    // Pushes the settings into the running main window: colours, the HTML tag
    // list (read once per run), the recent-file menus, the side list and the
    // services panel, the local server. Does nothing without a main window.
    bool ApplySettings();

    // Restarts the local server on a port; false with *error when it cannot
    // listen. Called by ApplySettings while single instance is on. Set it
    // before the dialog is made: making the dialog applies the settings.
    static inline std::function<bool(quint16 port, QString *error)> serverRestarter;

    // Records a file that was opened or saved: history and recent-file menus.
    void AddToQuickList(const QString &fileName);
    QuickList *quickList() const { return m_quickList; }

    // "Exportálás": the recent-file history into an INI file.
    void btnExportClick();
    // One value into the export file (an empty section means "Common").
    bool WriteIniSetting(const QString &section, const QString &name, const QVariant &value);
    QString ExportFileName;
    std::unique_ptr<IniFile> ExportIniFile;

    // OK: saves and applies, unless the two lock passwords differ.
    void btnSaveClick();

    // The toolbar page.
    void cbTBChange();
    void Button1Click(); // "&Hozzáad"
    void Button2Click(); // "&Elvesz"
    void Button3Click(); // "El&választó"
    void Button4Click(); // "&Felfele"
    void Button5Click(); // "&Lefele"

    QTabWidget *pc = nullptr;
    QWidget *tsQuib = nullptr;
    QWidget *tsDAVidar = nullptr;
    QWidget *tsDURazed = nullptr;
    QWidget *tsmdiNWS = nullptr;
    QWidget *TabSheet1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QTreeWidget *tvMENUS = nullptr;
    QComboBox *cbTB = nullptr;
    QListWidget *lbTBI = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnImport = nullptr;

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
    // What both lock password edits hold while a password is stored and left
    // alone: saving keeps it, two empty edits remove it, a new pair replaces it.
    static QString storedPasswordPlaceholder();

#define QUIB_SETTING_MEMBER(section, name, control, kind, defaultKind, defaultText, min, max,      \
                            step)                                                                  \
    SettingControls::Of<SettingKind::kind>::type *control = nullptr;
    QUIB_SETTINGS(QUIB_SETTING_MEMBER)
#undef QUIB_SETTING_MEMBER

    // Controls of the dialog whose state is not stored.
    QCheckBox *cbMDLOV = nullptr;
    QLineEdit *edLock2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void showStoredLockPassword();

private:
    void createControls();
    void createPages();
    QWidget *createGeneralPage();
    QWidget *createDAVidarPage();
    QWidget *createDURazedPage();
    QWidget *createNewsPage();
    QWidget *createToolbarPage();
    QWidget *createBottomPanel();
    QLabel *label(const char *name, const char *text);
    QToolButton *folderButton(const char *name, QLineEdit *edit, bool trailingSeparator);
    void loadControl(const SettingDef &def, const QString &text);
    QVariant controlValue(const SettingDef &def) const;

    void applyHTMLTags();
    void FormShow();
    void BuildMenuTree(QAction *item, QTreeWidgetItem *node);
    // The tab chosen in cbTB, -1 when none.
    int chosenTab() const;
    // The index in ToolbarButtons of the selected row's button, searching
    // from the end or the start for a command row; -1 when none.
    int selectedButton(bool fromEnd) const;
    void refreshToolbarRows(int selectRow);

    SettingsStore m_store;
    ToolbarLayoutWriter m_toolbarWriter;
    QString m_saveError;
    QHash<QString, QWidget *> m_controls;
    QuickList *m_quickList = nullptr;
};

// The one settings dialog of the running program (null before it exists).
extern TOptions *Options;
