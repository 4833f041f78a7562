/*
 * Runs the settings dialog: builds its controls from the settings table, loads them from the
 * store, saves them back and applies them to the main window. The table drives creation, loading
 * and saving alike, and a control is looked up by the name its definition gives. Loading has to
 * come before applying, since applying reads the controls and not the store. The toolbar page
 * works differently: it edits the main window's live button list at once, and saving then writes
 * that list out.
 */
#include "options.h"

#include "documentdispatcher.h"
#include "fullimage.h"
#include "htmltaglist.h"
#include "mdichild.h"
#include "messagetable.h"
#include "quibmain.h"
#include "quicklist.h"
#include "toolbaredit.h"
#include "toolbarlayout.h"
#include "toolbarstrip.h"
#include "translate.h"

#include "platform/inifile.h"
#include "platform/passwordhash.h"
#include "shared/colorpanel.h"
#include "shared/filedialogs.h"
#include "shared/memoedit.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"
#include "shared/pathdialog.h"
#include "shared/radiogroup.h"
#include "shared/stringutils.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Null until a dialog is constructed and again after that dialog is destroyed, so code that may
// run outside its lifetime has to test it.
TOptions *Options = nullptr;
namespace {
// The caption is UTF-8 and has to be decoded by the caller. A name that is not in the table gives
// an empty caption, not an error.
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

// Hands the same widget back with its own type, so that creating, naming and storing it fit into
// one expression.
template<typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

namespace {
// Captions of the check boxes that hold settings.
const char *checkCaption(const QString &name)
{
    // A doubled "&" shows as one: a check box takes a single "&" as the mark of an accelerator
    // letter, so "Drag && Drop" reads "Drag & Drop" on screen.
    static const QHash<QString, const char *> captions = {
        {QStringLiteral("enQuickList"), "Gyorslista használata"},
        {QStringLiteral("enShowAssociatedIcon"),
         "Az állományok ikonjának mutatása a Gyorslistában"},
        {QStringLiteral("enDragDrop"), "Drag && Drop"},
        {QStringLiteral("cbAutoOpen"), "Kérdés új böngészőablaknál"},
        {QStringLiteral("enShowToolTips"), "Eszközsáv tippek"},
        {QStringLiteral("cbShowList"), "Ablaklista mutatása"},
        {QStringLiteral("cbShowZIPStatus"), "Tömörítési állapot mutatása"},
        {QStringLiteral("cbSaveMsg"), "Üzenet mentés után"},
        {QStringLiteral("cbShowZIPIcon"), "Ikonok az archívumlistában"},
        {QStringLiteral("cbmdiStructure"), "Újrastruktúrálás nyitáskor"},
        {QStringLiteral("cbCloseAfterZIP"), "Kilépés tömörítés után"},
        {QStringLiteral("cbUnknownType"), "Ismeretlen típusok"},
        {QStringLiteral("cbServices"), "Szolgáltatások panel"},
        {QStringLiteral("cbCPU"), "CPU terhelés mutatása"},
        {QStringLiteral("cbOneInstance"), "A Quib futtatása egy példányban"},
        {QStringLiteral("cbSDL"), "Hibakeresési üzenetek fogadása (Server Debug Log)"},
        {QStringLiteral("cbHide"), "Bezáráskor csak kis méretre váltson"},
        {QStringLiteral("enCreateLog"), "Alapértelmezett naplózás"},
        {QStringLiteral("cbThread"), "SQL futtatása külön szálon"},
        {QStringLiteral("cbSQLOpen"), "SQL állományok megnyitása"},
        {QStringLiteral("cbAutoCommit"), "Automatikus véglegesítés"},
        {QStringLiteral("cbAutoSelect"), "Automatikus lekérdezés"},
        {QStringLiteral("cbRecCount"), "Rekordok megszámlálása"},
        {QStringLiteral("cbSQLPage"), "SQL lapok futtatási naplója"},
        {QStringLiteral("cbIndexColor"), "Indexoszlopok színezése"},
        {QStringLiteral("cbRequired"), "Kötelező mezők jelölése"},
        {QStringLiteral("cbEditSelect"), "Szerkeszthető SELECT"},
        {QStringLiteral("cbStringLOV"), "Értéklista a szövegmezőkre"},
        {QStringLiteral("cbDateLOV"), "Értéklista a dátummezőkre"},
        {QStringLiteral("cbShowColumns"), "Oszlopok menüje"},
        {QStringLiteral("cbShowStoredProcs"), "Tárolt eljárások menüje"},
        {QStringLiteral("cbSelectCols"), "Oszlopok a select mondatba"},
        {QStringLiteral("cbSelectColsRow"), "Oszlopok egy sorban"},
        {QStringLiteral("cbCOMMENT"), "Oszlopmegjegyzések"},
        {QStringLiteral("cbUnknownBLOB"), "Ismeretlen típus BLOB-ként"},
        {QStringLiteral("enShowTree"), "Keresési találatok a könyvtárfában is"},
        {QStringLiteral("enShowImg"), "Képek a fában"},
        {QStringLiteral("enShowSize"), "Méret és dátum az állományok alatt"},
        {QStringLiteral("enScanFloppy"), "Cserélhető lemezek archiválásának felajánlása"},
        {QStringLiteral("enShowProgress"), "Folyamatjelzők mutatása"},
        {QStringLiteral("enShowFoundNum"), "A talált könyvtárak és állományok száma"},
        {QStringLiteral("enShowReadNum"), "Az olvasott könyvtárak és állományok száma"},
        {QStringLiteral("enCDListener"), "CD-figyelő bekapcsolása"},
        {QStringLiteral("cbNwsDel"), "Az importált állományok törlése"},
    };
    return captions.value(name, "");
}

// A menu caption as the user reads it: accelerator marks taken out.
QString plainCaption(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A single mark is dropped and a doubled one becomes one "&": "&Drag && Drop" gives "Drag
        // & Drop".
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&');
            else
                continue;
            // Steps over the second mark of the pair, which would otherwise be looked at again as
            // a mark of its own.
            ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Lays the widgets side by side without outer margins. With stretch the spare width goes to an
// empty space at the end; without it the widgets share the width, which lets a folder edit fill
// the line up to its button.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    if (stretch)
        layout->addStretch(1);
    return layout;
}

// Puts the widget into a holder with a 20-pixel left margin. The caller adds the holder to its
// layout, not the widget, which now belongs to the holder. The widget must have its name already,
// because the holder's name is made from it: "lblCOMMENT" gives "lblCOMMENTIndent".
QWidget *indented(QWidget *w, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(w->objectName() + QStringLiteral("Indent"));
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(w);
    return holder;
}

// Toolbar rows: a command row carries its command's name, a separator row
// the separator's index in the toolbar's list.
constexpr int RowIsSeparator = Qt::UserRole;
// Holds an int for a separator and a string for a command, so RowIsSeparator has to be read first.
constexpr int RowTarget = Qt::UserRole + 1;
// The menu action behind a tree node, kept as a bare QObject pointer that the node does not own.
// It has the same number as RowIsSeparator, but the two are used on different widgets.
constexpr int NodeAction = Qt::UserRole;
} // namespace

// The order of the steps matters: createPages() places the widgets that createControls() makes,
// LoadSettings() fills them, and ApplySettings() reads them.
TOptions::TOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Beállítások"));
    Options = this;
    m_quickList = new QuickList(m_store, this);
    // The check box does not exist yet at this point. It is looked at when the function is called,
    // which must not happen before createControls() has run.
    m_quickList->showIcons = [this] { return enShowAssociatedIcon->isChecked(); };
    // Every file the main window opens or saves is recorded here.
    if (QuibMain && QuibMain->Documents) {
        // The main window can outlive this dialog, so the function captures nothing and looks at
        // Options on each call. Once the destructor has cleared the pointer, files are simply no
        // longer recorded.
        QuibMain->Documents->addToQuickList = [](const QString &fileName) {
            if (Options)
                Options->AddToQuickList(fileName);
        };
    }
    createControls();
    createPages();
    resize(484, 437);

    // Creation: translated, first page, no tag list and no recent-file items
    // yet; then the settings are loaded and applied.
    TranslateComponentTexts(this, true);
    pc->setCurrentIndex(0);
    // Lets the ApplySettings() call below read the tag file, which applyHTMLTags() skips while a
    // list is loaded.
    HTMLTags.reset();
    m_quickList->freeAll();
    LoadSettings();
    ApplySettings();
    ScrollBox1->verticalScrollBar()->setValue(0);
}

TOptions::~TOptions()
{
    if (m_quickList)
        m_quickList->clear();
    // Another dialog may have put itself here in the meantime; its pointer must stay.
    if (Options == this)
        Options = nullptr;
}

// The label starts as a child of the dialog and moves to the page when that page's layout takes it
// in.
QLabel *TOptions::label(const char *name, const char *text)
{
    return named(new QLabel(QString::fromUtf8(text), this), name);
}

// The click handler keeps the pointer to the edit, so the edit must exist before this call and
// live as long as the button. The edit changes only when ExecutePathDialog() returns true; it
// starts from the folder the edit holds now.
QToolButton *TOptions::folderButton(const char *name, QLineEdit *edit, bool trailingSeparator)
{
    auto *button = named(new QToolButton(this), name);
    button->setIcon(fullimage(ImgFolderOpen));
    button->setAutoRaise(false);
    connect(button, &QToolButton::clicked, this, [edit, trailingSeparator] {
        if (ExecutePathDialog(edit->text()))
            edit->setText(GetDialogPath(trailingSeparator));
    });
    return button;
}

void TOptions::createControls()
{
// Expands once for each row of QUIB_SETTINGS: it creates the widget class that belongs to the
// kind, stores it in the member with the control's name, and enters it in m_controls under the
// same name. Member, object name and key therefore agree, and control() can find the widget from a
// table entry.
#define QUIB_SETTING_CREATE(section, name, control, kind, defaultKind, defaultText, min, max,      \
                            step)                                                                  \
    this->control = named(new SettingControls::Of<SettingKind::kind>::type(this), #control);       \
    m_controls.insert(QStringLiteral(#control), this->control);
    QUIB_SETTINGS(QUIB_SETTING_CREATE)
#undef QUIB_SETTING_CREATE

    for (const SettingDef &def : settingsTable()) {
        QWidget *w = control(def);
        // The kind chose the widget's class at creation, which is what makes the static casts
        // here, in loadControl() and in controlValue() fit. A kind given another widget class has
        // to be changed in all three places.
        switch (def.kind) {
        case SettingKind::Bool:
            static_cast<QCheckBox *>(w)->setText(
                QString::fromUtf8(checkCaption(def.controlName())));
            break;
        case SettingKind::Spin: {
            auto *spin = static_cast<QSpinBox *>(w);
            spin->setRange(def.min, def.max);
            spin->setSingleStep(def.step);
            // Most numbers change only through the arrows.
            const QString name = def.controlName();
            // These three are the exceptions, whose numbers can be typed as well.
            if (name != QLatin1String("sePORT") && name != QLatin1String("portProxy") &&
                name != QLatin1String("semdiNWSFontSize")) {
                // Locking just the inner line edit leaves the arrows working; setReadOnly() on the
                // spin box itself would stop them too.
                if (auto *edit = spin->findChild<QLineEdit *>())
                    edit->setReadOnly(true);
            }
            break;
        }
        case SettingKind::Color: {
            auto *panel = static_cast<ColorPanel *>(w);
            panel->setCaption(QString::fromUtf8(colorCaption(def.controlName())));
            // The table holds the default as a number, which the panel needs as a colour. The
            // panel shows this default until LoadSettings() puts the stored colour in.
            panel->setDefaultColor(ColorPanel::fromColorRef(def.defaultValue().toInt()));
            panel->setColor(panel->defaultColor());
            break;
        }
        case SettingKind::Folder:
            // A folder is chosen through its button and not typed. A read-only edit still takes
            // setText(), which the button and loadControl() use.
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
    cbMDLOV =
        named(new QCheckBox(QStringLiteral("Intelligens LOV Master-Detail-kor"), this), "cbMDLOV");
    // Made by hand because it has no setting of its own: it repeats edLock1 and serves only for
    // the comparison when saving.
    edLock2 = named(new QLineEdit(this), "edLock2");
    edLock2->setEchoMode(QLineEdit::Password);
    // Both lock edits show "*" for every character. Typing into the
    // placeholder of a stored password starts a new one.
    for (QLineEdit *edit : {edLock1, edLock2}) {
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        // textEdited() comes from the user's input and not from setText(). Showing the placeholder
        // therefore does not get here, and the setText() below does not call this handler again.
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString &text) {
            const QChar mark = storedPasswordPlaceholder().front();
            // With the eight marks shown, typing "a" leaves just "a", and deleting one mark
            // removes the other seven as well. The second edit still holds its placeholder then,
            // so btnSaveClick() refuses to save until both are filled in alike.
            if (text.contains(mark) && text != storedPasswordPlaceholder())
                edit->setText(QString(text).remove(mark));
        });
    }
    cbAutoOpen->setToolTip(
        QStringLiteral("Ha a browser új ablakot akar nyitni automatikusan, legyen-e kérdés"));
    // Room for three lines of text and 10 pixels for the frame: a line spacing of 16 gives a
    // height of 58.
    SDLFilter->setFixedHeight(SDLFilter->fontMetrics().lineSpacing() * 3 + 10);
}

void TOptions::createPages()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    pc = named(new QTabWidget(this), "pc");
    // All five tabs stay in sight, whole: where the fonts need more room than
    // the dialog's usual width, the dialog opens wider.
    pc->setUsesScrollButtons(false);
    pc->setElideMode(Qt::ElideNone);
    layout->addWidget(pc, 1);

    tsQuib = named(new QWidget(pc), "tsQuib");
    auto *generalLayout = new QVBoxLayout(tsQuib);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = named(new QScrollArea(tsQuib), "ScrollBox1");
    // The page follows the width of the scroll area, so it scrolls up and down only; with the
    // horizontal bar off, a page wider than the area would be cut.
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidget(createGeneralPage());
    generalLayout->addWidget(ScrollBox1);
    // Has to stay the first tab: btnSaveClick() goes to index 0 to bring the lock edits, which are
    // on this page, into view.
    pc->addTab(tsQuib, fullimage(ImgOptions), QStringLiteral("Általános beállítások"));

    tsDAVidar = createDAVidarPage();
    pc->addTab(tsDAVidar, fullimage(ImgDAVidar), QStringLiteral("DAVidar"));
    tsDURazed = createDURazedPage();
    pc->addTab(tsDURazed, fullimage(ImgDURazed), QStringLiteral("DURazed"));
    tsmdiNWS = createNewsPage();
    pc->addTab(tsmdiNWS, fullimage(ImgNews), QStringLiteral("Hírcsoportok"));
    TabSheet1 = createToolbarPage();
    pc->addTab(TabSheet1, fullimage(ImgToolbars), QStringLiteral("Eszközsávok"));

    Panel1 = createBottomPanel();
    layout->addWidget(Panel1);
}

// Arranges widgets more than it creates them: those that hold settings exist since
// createControls(), and only labels, the folder button and holders are made here. Adding a widget
// to a layout also moves it from the dialog to this page.
QWidget *TOptions::createGeneralPage()
{
    auto *page = named(new QWidget(this), "ScrollBox1Contents");
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    v->addWidget(label("lblHTMLTagsDir", "A HTMLTags.zel állomány helye:"));
    SpeedButton5 = folderButton("SpeedButton5", edhtmltagsdir, true);
    v->addLayout(row({edhtmltagsdir, SpeedButton5}, false));
    v->addWidget(enQuickList);
    v->addLayout(row({label("lblQuickListCount", "Az utolsó "), seQuickListCount,
                      label("lblQuickListCount2", "állomány megjelenítése.")}));
    v->addWidget(enShowAssociatedIcon);

    // Pairs of settings side by side.
    auto *pairs = new QGridLayout;
    pairs->setHorizontalSpacing(8);
    pairs->setVerticalSpacing(4);
    // The row number goes up in the call that places the second cell of a pair. The increment
    // takes effect after its value is passed, so both cells land in the same row.
    int r = 0;
    pairs->addWidget(enDragDrop, r, 0);
    pairs->addWidget(cbAutoOpen, r++, 1);
    pairs->addWidget(enShowToolTips, r, 0);
    pairs->addLayout(row({label("lblWaitWindow", "Jóváhagyó ablak mutatása"), seWaitWindow,
                          label("lblWaitWindow2", "mp")}),
                     r++, 1);
    pairs->addWidget(cbShowList, r, 0);
    pairs->addWidget(cbShowZIPStatus, r++, 1);
    pairs->addWidget(cbSaveMsg, r, 0);
    pairs->addWidget(cbShowZIPIcon, r++, 1);
    pairs->addWidget(cbmdiStructure, r, 0);
    pairs->addWidget(cbCloseAfterZIP, r++, 1);
    pairs->addWidget(cbUnknownType, r, 0);
    pairs->addWidget(cbServices, r++, 1);
    // Continues the caption of cbUnknownType, so it must take the row directly below it.
    pairs->addWidget(indented(label("lblUnknownType", "a böngészőablakban."), page), r++, 0);
    pairs->setColumnStretch(1, 1);
    v->addLayout(pairs);

    v->addLayout(row({label("lblFileExts", "A szerkesztőben nyissa meg:"),
                      label("lblFileExts2", "(Pontosvesszővel elválasztva)")}));
    v->addWidget(edFileExts);

    auto *cpu = new QGridLayout;
    cpu->setHorizontalSpacing(8);
    cpu->setVerticalSpacing(4);
    cpu->addWidget(cbCPU, 0, 0);
    cpu->addWidget(cbOneInstance, 0, 1);
    cpu->addLayout(row({label("lblCPU", "Frissítés:"), seCPU, label("lblCPU2", "millisecundum")}),
                   1, 0);
    cpu->addLayout(row({label("lblPORT", "Port:"), sePORT}), 1, 1);
    cpu->addLayout(row({label("lblCPUT", "Minta sűrűsége:"), seCPUT}), 2, 0);
    cpu->setColumnStretch(1, 1);
    v->addLayout(cpu);

    v->addWidget(label("lblProxy", "Proxy a frissítések ellenőrzéséhez:"));
    auto *proxy = row({edProxy, label("lblProxyPort", "Port:"), portProxy}, false);
    // Item 0 is the proxy edit: it takes the spare width and the port keeps its size.
    proxy->setStretch(0, 1);
    v->addLayout(proxy);
    v->addWidget(cbSDL);
    v->addLayout(row({label("lblSDLFilter", "Események csak a következő IP-címekről:"),
                      label("lblSDLFilter2", "(Pontosvesszővel elválasztva)")}));
    v->addWidget(SDLFilter);
    v->addWidget(cbHide);

    v->addWidget(label("lblColors", "Színek megadása:"));
    auto *colours = new QGridLayout;
    colours->setSpacing(4);
    colours->addWidget(ColorBG, 0, 0);
    colours->addWidget(ColorMenuBG, 1, 0);
    colours->addWidget(ColorMenuBorder, 1, 1);
    colours->addWidget(ColorMenuItem, 1, 2);
    colours->addWidget(ColorMenuMarked, 2, 0);
    colours->addWidget(ProcBG, 3, 0);
    colours->addWidget(ProcBorder, 3, 1);
    colours->addWidget(ProcGraf, 3, 2);
    // Equal stretch shares the spare width evenly among the three columns, although two of the
    // rows fill only the first one.
    for (int c = 0; c < 3; ++c)
        colours->setColumnStretch(c, 1);
    v->addLayout(colours);

    auto *lock = new QGridLayout;
    lock->setVerticalSpacing(4);
    lock->addWidget(label("lblLock1", "Billentyűzár jelszava:"), 0, 0);
    lock->addWidget(edLock1, 0, 1);
    lock->addWidget(label("lblLock2", "Billentyűzár jelszava mégegyszer:"), 1, 0);
    lock->addWidget(edLock2, 1, 1);
    lock->setColumnStretch(1, 1);
    v->addLayout(lock);
    // Takes up the height that is left over, so the rows stay together at the top.
    v->addStretch(1);
    return page;
}

QWidget *TOptions::createDAVidarPage()
{
    auto *page = named(new QWidget(this), "tsDAVidar");
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 6);
    v->addWidget(label("lblSessionTempDir", "Ideiglenes alkönyvtár a Session-k részére"));
    SpeedButton1 = folderButton("SpeedButton1", edSessionTempDir, false);
    v->addLayout(row({edSessionTempDir, SpeedButton1}, false));

    auto *columns = new QGridLayout;
    columns->setHorizontalSpacing(8);
    columns->setVerticalSpacing(4);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    for (QWidget *w : std::initializer_list<QWidget *>{enCreateLog, cbThread, cbSQLOpen})
        left->addWidget(w);
    left->addWidget(indented(label("lblSQLOpen", "(DAVidar ablakban)"), page));
    // pnlTrans is a colour panel and the others are check boxes. No common element type can be
    // deduced from such a list, so it is spelled out.
    for (QWidget *w : std::initializer_list<QWidget *>{cbAutoCommit, cbAutoSelect, cbRecCount,
                                                       cbMDLOV, cbSQLPage, pnlTrans})
        left->addWidget(w);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    for (QWidget *w : std::initializer_list<QWidget *>{cbIndexColor, cbRequired, cbEditSelect,
                                                       cbStringLOV, cbDateLOV, cbShowColumns,
                                                       cbShowStoredProcs, cbSelectCols})
        right->addWidget(w);
    // Indented to read as a detail of cbSelectCols above it. The layout is the only tie: neither
    // box changes the other here.
    right->addWidget(indented(cbSelectColsRow, page));
    right->addWidget(cbCOMMENT);
    right->addWidget(indented(label("lblCOMMENT", "(PostgreSQL és ORACLE adatbázisnál)"), page));
    right->addWidget(cbUnknownBLOB);
    right->addStretch(1);
    columns->addLayout(left, 0, 0);
    columns->addLayout(right, 0, 1);
    v->addLayout(columns, 1);
    return page;
}

QWidget *TOptions::createDURazedPage()
{
    auto *page = named(new QWidget(this), "tsDURazed");
    auto *v = new QVBoxLayout(page);
    v->setSpacing(4);
    v->addWidget(enShowTree);
    // Set in under enShowTree in the same way, as a detail of that choice.
    v->addWidget(indented(enShowImg, page));
    for (QWidget *w : std::initializer_list<QWidget *>{enShowSize, enScanFloppy, enShowProgress,
                                                       enShowFoundNum, enShowReadNum, enCDListener})
        v->addWidget(w);
    v->addSpacing(8);
    v->addWidget(label("lblDUrazedPath", "A DURazed állományok elérési útvonala:"));
    SpeedButton4 = folderButton("SpeedButton4", edDUrazedPath, false);
    v->addLayout(row({edDUrazedPath, SpeedButton4}, false));
    v->addStretch(1);
    return page;
}

QWidget *TOptions::createNewsPage()
{
    auto *page = named(new QWidget(this), "tsmdiNWS");
    auto *v = new QVBoxLayout(page);
    v->setSpacing(4);

    // The folder sits beneath the first choice, the alias beside the second.
    QVBoxLayout *items = rgNwsType->itemLayout();
    SpeedButton2 = folderButton("SpeedButton2", edmdiNWSDB, true);
    auto *folder = row({edmdiNWSDB, SpeedButton2}, false);
    folder->setContentsMargins(20, 0, 0, 4);
    // Position 1 is right after the first choice and pushes the second one down to position 2. The
    // alias is therefore appended at the end, which puts it below the second choice.
    items->insertLayout(1, folder);
    auto *alias = row({edNwsAlias}, false);
    alias->setContentsMargins(20, 0, 0, 0);
    items->addLayout(alias);
    v->addWidget(rgNwsType);

    auto *font = row({label("lblmdiNWSFont", "Üzenet mező fontja:"), cbmdiNWSFont,
                      label("lblmdiNWSFontSize", "Mérete:"), semdiNWSFontSize},
                     false);
    // Item 1 of the row is the font box, which gets the spare width; the labels and the size keep
    // theirs.
    font->setStretch(1, 1);
    v->addLayout(font);
    v->addWidget(label("lblNwsPath", "A *.nws állományok elérési útvonala:"));
    SpeedButton3 = folderButton("SpeedButton3", edNwsPath, false);
    v->addLayout(row({edNwsPath, SpeedButton3}, false));
    v->addWidget(cbNwsDel);
    v->addStretch(1);
    return page;
}

QWidget *TOptions::createToolbarPage()
{
    auto *page = named(new QWidget(this), "TabSheet1");
    auto *h = new QHBoxLayout(page);

    auto *menus = new QVBoxLayout;
    menus->addWidget(label("lblMenus", "Elérhető menüpontok:"));
    tvMENUS = named(new QTreeWidget(page), "tvMENUS");
    tvMENUS->setHeaderHidden(true);
    tvMENUS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvMENUS->setIconSize(QSize(16, 16));
    // Long captions scroll sideways rather than being cut.
    tvMENUS->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last section would override the resize mode set above, and the single column of
    // this tree is its last.
    tvMENUS->header()->setStretchLastSection(false);
    tvMENUS->setTextElideMode(Qt::ElideNone);
    menus->addWidget(tvMENUS, 1);
    h->addLayout(menus, 1);

    auto *bar = new QVBoxLayout;
    bar->addWidget(label("lblTB", "Eszközsáv:"));
    cbTB = named(new QComboBox(page), "cbTB");
    bar->addWidget(cbTB);
    QLabel *iconsLabel = label("lblTBI", "Eszközsáv &ikonjai:");
    bar->addWidget(iconsLabel);
    lbTBI = named(new QListWidget(page), "lbTBI");
    lbTBI->setIconSize(QSize(16, 16));
    lbTBI->setUniformItemSizes(true);
    iconsLabel->setBuddy(lbTBI);
    bar->addWidget(lbTBI, 1);
    h->addLayout(bar, 1);

    auto *buttons = new QVBoxLayout;
    // One label's height of empty space, so the buttons begin about level with the combo box,
    // which also has a label above it.
    buttons->addSpacing(iconsLabel->sizeHint().height());
    Button1 = named(new QPushButton(QStringLiteral("&Hozzáad"), page), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("&Elvesz"), page), "Button2");
    Button3 = named(new QPushButton(QStringLiteral("El&választó"), page), "Button3");
    Button4 = named(new QPushButton(QStringLiteral("&Felfele"), page), "Button4");
    Button5 = named(new QPushButton(QStringLiteral("&Lefele"), page), "Button5");
    for (QPushButton *b : {Button1, Button2, Button3, Button4, Button5}) {
        // Push buttons in a dialog are auto-default, so Enter could press one of these while it
        // has the focus instead of btnSave.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    h->addLayout(buttons);

    // The signal also comes when the program changes the index, which is why FormShow() blocks the
    // combo box while filling it.
    connect(cbTB, &QComboBox::currentIndexChanged, this, &TOptions::cbTBChange);
    connect(Button1, &QPushButton::clicked, this, &TOptions::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TOptions::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TOptions::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TOptions::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TOptions::Button5Click);
    return page;
}

QWidget *TOptions::createBottomPanel()
{
    auto *panel = named(new QWidget(this), "Panel1");
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 4, 0, 0);
    QLabel *note = label("lblExportNote", "A beállításokat ki exportálhatja, így, ha a registry "
                                          "megsérül, beállításai akkor is megmaradnak.");
    note->setWordWrap(true);
    v->addWidget(note);
    btnSave = named(new QPushButton(QStringLiteral("Mentés"), panel), "btnSave");
    btnCancel = named(new QPushButton(QStringLiteral("Mégsem"), panel), "btnCancel");
    btnExport = named(new QPushButton(QStringLiteral("Exportálás"), panel), "btnExport");
    btnImport = named(new QPushButton(QStringLiteral("Importálás"), panel), "btnImport");
    // Importing does nothing, so it is offered but cannot be pressed.
    btnImport->setEnabled(false);
    btnSave->setDefault(true);
    for (QPushButton *b : {btnCancel, btnExport, btnImport})
        b->setAutoDefault(false);
    auto *buttons = row({btnExport, btnImport}, true);
    // These two come after the stretch that row() has added, so they stand at the right edge and
    // the export pair at the left.
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TOptions::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExport, &QPushButton::clicked, this, &TOptions::btnExportClick);
    return panel;
}

// The callers use the result without a test, so every entry of settingsTable() needs its row in
// QUIB_SETTINGS; an unknown name gives null.
QWidget *TOptions::control(const SettingDef &def) const
{
    return m_controls.value(def.controlName());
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
        // The default is written back as well, so the next load finds a text that converts. During
        // LoadSettings() this write joins the batch that is already open.
        const QString d = def.defaultValue();
        m_store.WriteSetting(def.sectionName(), def.valueName(), d);
        return d;
    };
    switch (def.kind) {
    case SettingKind::Bool: {
        auto value = SettingText::toBool(text);
        // The second attempt converts the table's own default. value_or() below covers the case
        // that even this does not convert, and gives an unchecked box.
        if (!value)
            value = SettingText::toBool(fallback());
        static_cast<QCheckBox *>(w)->setChecked(value.value_or(false));
        break;
    }
    case SettingKind::Spin:
    case SettingKind::Color:
    case SettingKind::Radio: {
        // Spin, colour and radio settings are all stored as whole numbers and differ just in the
        // control that takes them, so they share the conversion and the fallback.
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
        // Any text fits here, an empty one included, so there is no conversion and no fallback.
        static_cast<QLineEdit *>(w)->setText(text);
        break;
    case SettingKind::Memo:
        static_cast<MemoEdit *>(w)->setText(text);
        break;
    case SettingKind::Font:
        // Takes the name as it is, even when no such font is installed. controlValue() reads the
        // same text back, so saving does not replace the stored family.
        static_cast<QFontComboBox *>(w)->setEditText(text);
        break;
    case SettingKind::Password:
        // Only a hash is stored: the edits show that there is one, not what it is.
        StoredLockPsw = text;
        showStoredLockPassword();
        break;
    }
}

// The length is fixed at eight characters, so the edits do not tell how long the password is.
QString TOptions::storedPasswordPlaceholder()
{
    // Private-use characters: no keyboard types them, so a typed password
    // never equals the placeholder.
    static const QString placeholder(8, QChar(0xE000));
    return placeholder;
}

// Empty edits mean that no password is set. Both get the same text, so the comparison in
// btnSaveClick() succeeds when the user leaves them alone.
void TOptions::showStoredLockPassword()
{
    const QString shown = StoredLockPsw.isEmpty() ? QString() : storedPasswordPlaceholder();
    edLock1->setText(shown);
    edLock2->setText(shown);
}

bool TOptions::LoadSettings()
{
    // The batch spans the whole loop because loadControl() may write a default back while later
    // settings are still to be read.
    m_store.beginBatch();
    for (const SettingDef &def : settingsTable())
        loadControl(def, ReadSetting(def.sectionName(), def.valueName(), def.defaultValue()));
    m_store.endBatch();
    // True in every case: a text that cannot be used is replaced by its default and does not fail
    // the load.
    return true;
}

// The counterpart of loadControl(): gives the value with which a control is saved. A new
// SettingKind needs a case in both; without one here it would be saved as an invalid QVariant.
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
        // The hash and not the text of the edit: SaveSettings() has already turned a newly typed
        // password into it.
        return StoredLockPsw;
    }
    return {};
}

bool TOptions::SaveSettings()
{
    m_saveError.clear();
    const QString typed = edLock1->text();
    // Untouched placeholders keep the stored hash, two empty edits take the password away, and any
    // other matching text is hashed anew. Only its first 255 characters go into the hash, so a
    // later check has to cut its input in the same way. Differing edits change nothing here;
    // btnSaveClick() has turned them away before.
    if (typed == edLock2->text() && typed != storedPasswordPlaceholder())
        StoredLockPsw = typed.isEmpty() ? QString() : PasswordHash::make(typed.left(255));
    // Puts the placeholder back, so the typed password does not stay in the edits and a second
    // save leaves the new hash as it is.
    showStoredLockPassword();

    m_store.beginBatch();
    bool ok = true;
    // "&& ok" stands last so that WriteSetting() runs for every setting; the other way round, the
    // first failure would skip the rest. The two writes after the loop follow the same pattern.
    for (const SettingDef &def : settingsTable())
        ok = WriteSetting(def.sectionName(), def.valueName(), controlValue(def)) && ok;

    // The captions share one value: A, B and C are stored as "A;B;C". They and the tags come from
    // the defaults; the buttons are written by the writer below.
    ok = WriteSetting(QStringLiteral("ToolBars"), QStringLiteral("Captions"),
                      ToolbarLayout::defaultCaptions().join(QLatin1Char(';'))) &&
         ok;
    ok = WriteSetting(QStringLiteral("ToolBars"), QStringLiteral("Tags"),
                      ToolbarLayout::defaultTags()) &&
         ok;
    // A writer that has been set takes precedence, otherwise the main window's strip writes its
    // own layout. With neither, the toolbar part stops at the two values above.
    ToolbarLayoutWriter writer = m_toolbarWriter;
    if (!writer && QuibMain && QuibMain->pbMenu) {
        const ToolbarStrip *strip = QuibMain->pbMenu;
        writer = [strip](Registry &key) { strip->writeLayout(key); };
    }
    QString toolbarError;
    if (writer) {
        Registry toolbars;
        if (toolbars.openKey(SettingsStore::keyPath(QStringLiteral("ToolBars")), true))
            writer(toolbars);
        // The toolbars share the settings' file: this writes the batch too.
        if (!toolbars.flush()) {
            toolbarError = toolbars.errorString();
            ok = false;
        }
    }
    // endBatch() stands first, so the batch is closed even when an earlier write has failed.
    if (!m_store.endBatch() || !ok) {
        // The store's own message is preferred; the toolbar error is used when the store has none.
        m_saveError = m_store.errorString().isEmpty() ? toolbarError : m_store.errorString();
        return false;
    }

    // A copy for the whole machine that nothing reads.
    m_store.beginBatch(Registry::LocalMachine);
    WriteSetting(QStringLiteral("NEWS"), QStringLiteral("NEWSDB"), edmdiNWSDB->text());
    // The user's own settings are already written by now, but a failure here still makes the whole
    // save return false.
    if (!m_store.endBatch()) {
        m_saveError = m_store.errorString();
        return false;
    }
    return true;
}

// ---- applying the settings to the main window ----

bool TOptions::ApplySettings()
{
    // Without a main window there is nothing to apply the settings to, which counts as success.
    if (!QuibMain)
        return true;

    QPalette palette = QuibMain->menuPanel->palette();
    palette.setColor(QPalette::Window, ColorMenuBG->color());
    QuibMain->menuPanel->setPalette(palette);

    applyHTMLTags();

    if (enQuickList->isChecked())
        m_quickList->rebuild();
    else
        m_quickList->clear();

    // The font box can be empty; the windows take an empty family as a sign to keep the font they
    // have.
    for (MdiChild *child : QuibMain->childWindows())
        child->applyArticleFont(cbmdiNWSFont->currentText(), semdiNWSFontSize->value());

    // Has to be asked before setVisible() changes it. isVisibleTo() tells whether the list would
    // show along with the main window, so the answer is also right while the main window itself is
    // still hidden.
    const bool listWasShown = QuibMain->lvWindows->isVisibleTo(QuibMain);
    QuibMain->lvWindows->setVisible(cbShowList->isChecked());
    if (!listWasShown && cbShowList->isChecked())
        QuibMain->RefreshWindowList(); // it is not kept up to date while hidden
    QuibMain->pnlServ->setVisible(cbServices->isChecked());

    if (cbOneInstance->isChecked() && serverRestarter) {
        QString error;
        // The port goes in as a quint16, so the range of sePORT in the settings table must stay
        // within 0..65535. A failed restart is reported, and the settings applied so far stay in
        // force.
        if (!serverRestarter(quint16(sePORT->value()), &error))
            ShowMessageDialog(
                MessageTable::instance().format(81, {QString(QStringLiteral("\n\r\n\r") + error)}),
                MsgDlgType::Error, mbOK);
    }

    QuibMain->pbMenu->update();
    // True even after a failed restart or tag load: those have shown their own messages, and the
    // dialog can still close.
    return true;
}

void TOptions::applyHTMLTags()
{
    const QString folder = edhtmltagsdir->text();
    const QString fileName = HTMLTagList::fileIn(folder);
    // Comes before the test for a loaded list, so a folder without the file is reported on each
    // apply, even when the tags are already in memory.
    if (!QFileInfo::exists(fileName)) {
        ShowMessageDialog(
            MessageTable::instance().format(80, {QString(QStringLiteral("\r\r") + folder)}),
            MsgDlgType::Error, mbOK);
        return;
    }
    if (HTMLTags.exists())
        return; // read once per run
    const HTMLTagList::LoadResult result = HTMLTags.load(fileName);
    // Stays empty when the load went well, and then no message appears. For a truncated file it
    // tells that the last entry was left out: 1300 bytes hold two entries of 513, which make 1026,
    // and a rest of 274.
    QString problem;
    if (result.status == HTMLTagList::LoadStatus::Truncated)
        problem = TranslateKey(QStringLiteral("Options.HTMLTagsLength"),
                               QStringLiteral("%1: a hossza (%2 bájt) nem 513 bájt többszöröse, "
                                              "a csonka utolsó bejegyzés kimaradt."))
                      .arg(fileName)
                      .arg(result.size);
    else if (result.status == HTMLTagList::LoadStatus::Unreadable)
        problem = fileName + QStringLiteral(": ") + result.error;
    // Slot 0 is the general error format: in Hungarian, a problem text "x" appears as "Hiba: x".
    if (!problem.isEmpty())
        ShowMessageDialog(MessageTable::instance().format(0, {problem}), MsgDlgType::Error, mbOK);
}

// ---- recent files ----

void TOptions::AddToQuickList(const QString &fileName)
{
    // Opens a batch only when none is running. Inside another batch the code that opened it has to
    // close it; an endBatch() here would end it too early.
    const bool batch = !m_store.inBatch();
    if (batch)
        m_store.beginBatch();
    // Recorded without asking enQuickList, so the stored history grows even while the list is
    // switched off.
    QuickListHistory::append(m_store, fileName);
    if (batch)
        m_store.endBatch();
    m_quickList->addToMenus(fileName);
}

// While an export runs, the value goes into ExportIniFile, and the result true does not yet mean
// that it is on disk: btnExportClick() flushes once at the end and reports the outcome. With no
// export running, the value goes straight to ExportFileName with a flush of its own.
bool TOptions::WriteIniSetting(const QString &section, const QString &name, const QVariant &value)
{
    // Values without a section are gathered under "Common".
    const QString sectionName = section.isEmpty() ? QStringLiteral("Common") : section;
    const QString text = SettingText::fromVariant(value);
    if (ExportIniFile) {
        ExportIniFile->writeString(sectionName, name, text);
        return true;
    }
    IniFile file(ExportFileName);
    file.writeString(sectionName, name, text);
    return file.flush();
}

void TOptions::btnExportClick()
{
    // The main window's save dialog, on "all files".
    QString chosen;
    if (QuibMain && QuibMain->Documents && QuibMain->Documents->saveDialog) {
        chosen = QuibMain->Documents->saveDialog(QString(), 12, true);
    } else {
        // Stands in when the main window offers no save dialog, so the export does not depend on
        // one.
        QFileDialog sd(this, DocumentDispatcher::dialogTitle(QStringLiteral("sd")));
        FileDialogs::prepare(&sd);
        sd.setObjectName(QStringLiteral("sd"));
        sd.setAcceptMode(QFileDialog::AcceptSave);
        sd.setNameFilter(QStringLiteral("Minden állomány (*)"));
        if (sd.exec() == QDialog::Accepted && !sd.selectedFiles().isEmpty())
            chosen = sd.selectedFiles().constFirst();
    }
    // No name was chosen, as after a cancelled dialog: leaves before any file is touched.
    if (chosen.isEmpty())
        return;

    ExportFileName = chosen;
    // Held in the member for the whole export, so each WriteIniSetting() call adds to this one
    // object instead of opening the file again.
    ExportIniFile = std::make_unique<IniFile>(ExportFileName);
    if (ShowMessageDialog(MessageTable::instance().text(83), MsgDlgType::Confirmation,
                          mbYes | mbNo) == mrYes) {
        m_store.beginBatch();
        const int count = QuickListHistory::count(m_store);
        WriteIniSetting(QStringLiteral("QuickList"), QStringLiteral("Count"), count);
        // The entries count from 1, and so do their names: a count of 3 writes m1, m2 and m3, and
        // a count of 0 leaves just the Count value.
        for (int i = 1; i <= count; ++i)
            WriteIniSetting(QStringLiteral("QuickList"), QStringLiteral("m") + QString::number(i),
                            QuickListHistory::entry(m_store, i));
        m_store.endBatch();
    }
    const bool written = ExportIniFile->flush();
    // Has to be fetched before reset() destroys the object that holds it.
    const QString error = ExportIniFile->errorString();
    ExportIniFile.reset();
    if (!written) {
        // Never report a failed export as finished.
        ShowMessageDialog(MessageTable::instance().format(
                              0, {QString(ExportFileName + QStringLiteral(": ") + error)}),
                          MsgDlgType::Error, mbOK);
        return;
    }
    ShowMessageDialog(MessageTable::instance().text(84), MsgDlgType::Information, mbOK);
}

// ---- OK, closing ----

void TOptions::btnSaveClick()
{
    if (edLock1->text() != edLock2->text()) {
        // The dialog stays open with nothing saved, so the user can correct them.
        ShowMessageDialog(MessageTable::instance().text(82), MsgDlgType::Error, mbOK);
        pc->setCurrentIndex(0);
        return;
    }
    // A failed save keeps the dialog open and applies nothing. The hash of a new password is in
    // StoredLockPsw by then, so another try saves it although the edits show the placeholder.
    if (!SaveSettings()) {
        ShowMessageDialog(MessageTable::instance().format(0, {m_saveError}), MsgDlgType::Error,
                          mbOK);
        return;
    }
    ApplySettings();
    accept();
}

void TOptions::done(int result)
{
    // accept() and reject() both end up here, so the report below follows whichever way the dialog
    // is closed. The base class comes first, since it hides the dialog.
    QDialog::done(result);
    // The active child window reports its kind again.
    if (QuibMain) {
        if (MdiChild *child = QuibMain->activeChild())
            child->reportKind();
    }
}

// ---- the toolbar page ----

void TOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, as when a minimized window is
    // restored. Filling the page again then would lose the user's selection.
    if (!event->spontaneous())
        FormShow();
}

// Fills the toolbar page from the menus and toolbars as they are now. It runs again at each
// showing, so changes made since the last one appear; without a main window the lists stay empty.
void TOptions::FormShow()
{
    tvMENUS->clear();
    // clear() changes the current index, and the signal for that would run cbTBChange() in the
    // middle of the rebuild.
    cbTB->blockSignals(true);
    cbTB->clear();
    cbTB->blockSignals(false);
    lbTBI->clear();
    if (!QuibMain)
        return;
    for (QAction *top : QuibMain->menuBar()->actions()) {
        if (top->isSeparator())
            continue;
        auto *node = new QTreeWidgetItem(tvMENUS, {plainCaption(top->text())});
        // Button1Click() gets the action back with qobject_cast. The pointer does not keep the
        // action alive, so the tree is good only as long as the menu's actions exist.
        node->setData(0, NodeAction, QVariant::fromValue(static_cast<QObject *>(top)));
        node->setIcon(0, top->icon());
        BuildMenuTree(top, node);
    }
    const QList<ToolbarStrip::ToolbarTab> &tabs = QuibMain->pbMenu->ToolbarTabs;
    cbTB->blockSignals(true);
    for (qsizetype i = 0; i < tabs.size(); ++i)
        cbTB->addItem(ShownText(tabs[i].Caption), int(i));
    // Adding the first item to an empty combo box selects it. This takes the selection back, so no
    // toolbar is chosen and the edit buttons do nothing until the user picks one.
    cbTB->setCurrentIndex(-1);
    cbTB->blockSignals(false);
}

// Adds the items of one menu below its node and calls itself for each of them; an item without a
// menu ends the recursion.
void TOptions::BuildMenuTree(QAction *item, QTreeWidgetItem *node)
{
    if (!item->menu())
        return;
    // The recent-file lists are no commands for a toolbar.
    const QString quickRoot = plainCaption(
        TranslateKey(QStringLiteral("QuibMain.m1QuickRoot.Caption"), QStringLiteral("Gyorslista")));
    for (QAction *sub : item->menu()->actions()) {
        // The recent-file menu is recognised by its caption in the language in use, without
        // accelerator marks. Any other item with that caption is left out as well.
        if (sub->isSeparator() || plainCaption(sub->text()) == quickRoot)
            continue;
        auto *child = new QTreeWidgetItem(node, {plainCaption(sub->text())});
        child->setData(0, NodeAction, QVariant::fromValue(static_cast<QObject *>(sub)));
        child->setIcon(0, sub->icon());
        BuildMenuTree(sub, child);
    }
}

// The index into ToolbarTabs, taken from the data that FormShow() attached to the entry; -1 while
// no toolbar is chosen.
int TOptions::chosenTab() const
{
    return cbTB->currentIndex() < 0 ? -1 : cbTB->currentData().toInt();
}

void TOptions::cbTBChange()
{
    // A newly chosen toolbar starts without a selected row.
    refreshToolbarRows(-1);
}

// Rebuilds the rows from the main window's button list. Every edit that changes the list has to
// end here, because a separator row carries an index that may be out of date after the change. A
// negative selectRow selects nothing, and one past the end selects the last row.
void TOptions::refreshToolbarRows(int selectRow)
{
    lbTBI->clear();
    const int tab = chosenTab();
    if (tab < 0 || !QuibMain)
        return;
    const ToolbarEdit::Buttons &buttons = QuibMain->pbMenu->ToolbarButtons;
    QFont bold = lbTBI->font();
    bold.setBold(true);
    for (qsizetype j = 0; j < buttons.size(); ++j) {
        const ToolbarStrip::ToolbarButton &button = buttons[j];
        // One list holds the buttons of all toolbars, so j is not the row number: when buttons 0
        // and 1 belong to tab 0 and button 2 to tab 1, button 2 is row 0 of tab 1.
        if (button.TabIndex != tab)
            continue;
        auto *rowItem = new QListWidgetItem(lbTBI);
        rowItem->setSizeHint(QSize(0, 18));
        // The name "." marks a separator. They all share it, so a separator row has to carry its
        // index to be told from the others.
        if (button.Name == QLatin1String(".")) {
            rowItem->setText(MessageTable::instance().text(450));
            rowItem->setFont(bold);
            rowItem->setData(RowIsSeparator, true);
            rowItem->setData(RowTarget, int(j));
        } else {
            QAction *action = QuibMain->menuAction(button.Name);
            // A button whose command is not in the menu still gets a row under its bare name, so
            // it can be moved or removed.
            rowItem->setText(action ? plainCaption(action->text()) : button.Name);
            if (action)
                rowItem->setIcon(action->icon());
            rowItem->setData(RowIsSeparator, false);
            rowItem->setData(RowTarget, button.Name);
        }
    }
    // The add buttons pass the old count plus 1. With 3 rows that is 4; after the add there are 4
    // rows, and 4 is cut to 3, the new last row. An empty list gives -1, which selects nothing.
    if (selectRow >= lbTBI->count())
        selectRow = lbTBI->count() - 1;
    if (selectRow >= 0)
        lbTBI->setCurrentRow(selectRow);
    else
        lbTBI->setCurrentRow(-1);
}

// Turns the selected row into an index into ToolbarButtons, or -1 when there is nothing to act on.
// A separator row brings its index along, while a command row has just a name to search for within
// the toolbar. fromEnd names the end at which that search starts, which matters when a command is
// there more than once.
int TOptions::selectedButton(bool fromEnd) const
{
    const QListWidgetItem *rowItem = lbTBI->currentItem();
    const int tab = chosenTab();
    if (!rowItem || !rowItem->isSelected() || tab < 0 || !QuibMain)
        return -1;
    const ToolbarEdit::Buttons &buttons = QuibMain->pbMenu->ToolbarButtons;
    if (rowItem->data(RowIsSeparator).toBool()) {
        const int index = rowItem->data(RowTarget).toInt();
        // Guards against a button list that has become shorter since the rows were built.
        return index >= 0 && index < buttons.size() ? index : -1;
    }
    return ToolbarEdit::findButton(buttons, tab, rowItem->data(RowTarget).toString(), fromEnd);
}

void TOptions::Button1Click()
{
    QTreeWidgetItem *node = tvMENUS->currentItem();
    const int tab = chosenTab();
    if (!node || !node->isSelected() || tab < 0 || !QuibMain)
        return;
    auto *action = qobject_cast<QAction *>(node->data(0, NodeAction).value<QObject *>());
    // A submenu is no command, and an action without an object name cannot be added, because the
    // toolbar finds its commands by name.
    if (!action || action->menu() || action->objectName().isEmpty())
        return;
    ToolbarStrip *strip = QuibMain->pbMenu;
    ToolbarEdit::addCommand(strip->ToolbarButtons, tab, action->objectName());
    // Reset after every change to the list, since a position kept from before could now belong to
    // another button.
    strip->ToolbarHover = -1;
    strip->update();
    refreshToolbarRows(lbTBI->count() + 1);
}

void TOptions::Button3Click()
{
    const int tab = chosenTab();
    if (tab < 0 || !QuibMain)
        return;
    ToolbarStrip *strip = QuibMain->pbMenu;
    // Needs a chosen toolbar but, unlike Button1Click(), no selection in the menu tree.
    ToolbarEdit::addSeparator(strip->ToolbarButtons, tab);
    strip->ToolbarHover = -1;
    strip->update();
    refreshToolbarRows(lbTBI->count() + 1);
}

void TOptions::Button2Click()
{
    // When a command stands in the toolbar more than once, the search starts with the last one,
    // whichever of its rows is selected.
    const int index = selectedButton(true);
    if (index < 0)
        return;
    ToolbarStrip *strip = QuibMain->pbMenu;
    ToolbarEdit::removeAt(strip->ToolbarButtons, index);
    strip->ToolbarHover = -1;
    strip->update();
    // No row is selected after a removal, so pressing the button again does nothing until the user
    // picks another row.
    refreshToolbarRows(-1);
}

void TOptions::Button4Click()
{
    // Read before the rows are rebuilt, which loses the current row.
    const int row = lbTBI->currentRow();
    const int index = selectedButton(true);
    if (index < 0)
        return;
    ToolbarStrip *strip = QuibMain->pbMenu;
    if (!ToolbarEdit::moveUp(strip->ToolbarButtons, index))
        return;
    strip->ToolbarHover = -1;
    strip->update();
    // The selection follows the button, so repeated presses carry it further: from row 3 it goes
    // to row 2.
    refreshToolbarRows(row - 1);
}

void TOptions::Button5Click()
{
    const int row = lbTBI->currentRow();
    // Searched from the start, while Button4Click() searches from the end. For a command that is
    // in the toolbar twice, the two can therefore act on different buttons.
    const int index = selectedButton(false);
    if (index < 0)
        return;
    ToolbarStrip *strip = QuibMain->pbMenu;
    // Nothing was moved, so the rows and the selection stay as they are.
    if (!ToolbarEdit::moveDown(strip->ToolbarButtons, index))
        return;
    strip->ToolbarHover = -1;
    strip->update();
    refreshToolbarRows(row + 1);
}
