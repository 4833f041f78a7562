/*
 * Runs a browser window with three tabs: a web view with its address bar, a viewer for downloaded
 * page source, and an editor that splits an address into parameters and joins it again. The
 * address box url is the hub: navigation, source download and the parameter editor read it, and
 * the view's signals write it back. A source download goes from btnTEXTClick through NMHTTP1 to
 * NMHTTP1Success and, if wanted, to a worker thread. ClosingBrowser makes late page reports and
 * worker results be dropped, while m_questionsOpen and m_closePending put off closing until an
 * open question is answered.
 */
#include "mdiie.h"

#include "browserdownloads.h"

#include "editor/documentswap.h"
#include "editor/htmlformat.h"
#include "editor/htmltags.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"
#include "shared/splitterbar.h"
#include "shared/stringutils.h"
#include "shared/timequestiondlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

namespace {

constexpr int NewWindowQuestion = 424;
// These two indexes follow the order of the addTab calls in the TmdiIE constructor. Moving a tab
// there means changing them too.
constexpr int PageTab = 0;
constexpr int SourceTab = 1;

// The panel's source options, shown only while it is open.
template<typename W> W *tagged(W *widget)
{
    // The value must equal the one createTopPanel passes to setHideComponentsbyTag. A widget added
    // to the options without this mark is not covered by that setting.
    widget->setProperty(TPanelOC::TagProperty, 1);
    return widget;
}

// The hints contain accented letters and so are read as UTF-8, while object names are plain ASCII.
// The parent owns the button, as with the other helpers below.
QToolButton *navigationButton(QWidget *parent, const char *name, int image, const char *hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(fullimage(image));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    return button;
}

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text = {})
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// The window is created without a parent and then handed to the main window. Without a main window
// it is shown as a top-level window, so a caller gets a usable browser in both cases.
TmdiIE *NewBrowserWindow()
{
    auto *window = new TmdiIE;
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    return window;
}

TmdiIE::TmdiIE(QWidget *parent) : MdiChild(parent)
{
    setObjectName(QStringLiteral("mdiIE"));
    setWindowTitle(QStringLiteral("Browser"));
    setWindowIcon(fullimage(ImgBrowser));
    resize(780, 540);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->addTab(createPageTab(), QStringLiteral("Böngésző"));
    PageControl1->addTab(createSourceTab(), QStringLiteral("Forrás"));
    PageControl1->addTab(createEditorTab(), QStringLiteral("URL szerkesztő"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    NMHTTP1 = new PageSource(this);
    NMHTTP1->setObjectName(QStringLiteral("NMHTTP1"));
    // Stages arrive as message numbers and are looked up in the message table, whereas the status
    // signal below carries finished text. The main window is tested at the time of the signal
    // because it can be absent.
    connect(NMHTTP1, &PageSource::stage, this, [](int id) {
        if (QuibMain)
            QuibMain->setStatusText(Message(id));
    });
    connect(NMHTTP1, &PageSource::status, this, &TmdiIE::NMHTTP1Status);
    connect(NMHTTP1, &PageSource::failed, this, &TmdiIE::NMHTTP1Failure);
    connect(NMHTTP1, &PageSource::succeeded, this, &TmdiIE::NMHTTP1Success);

    // Ctrl+F is the editor's find; here it searches the page source.
    auto *find = new QShortcut(QKeySequence::Find, this);
    // The shortcut works while the focus is in this window or one of its children, so several open
    // browser windows do not compete for the same key. It does nothing when there is no main
    // window or the menu action is not found.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [] {
        if (QAction *action =
                QuibMain ? QuibMain->menuAction(QStringLiteral("m9FindText")) : nullptr)
            action->trigger();
    });

    // Has to follow the creation of the page tab: the handlers connected here use url, pb and the
    // navigation buttons as well as the view.
    connectView();
    // A view made without a page of its own uses the default profile, so the windows created here
    // pass the same profile to watch.
    BrowserDownloads::watch(WebBrowser1->page()->profile());

    TranslateComponentTexts(this, true);
    // Index 0 is the level without a report list: btnTEXTClick keeps lbStatus hidden, and
    // NMHTTP1Status writes to the status bar.
    cbStat->setCurrentIndex(0);
    PanelOC1->Close();
    ocFavorite->Close();
    PageControl1->setCurrentIndex(PageTab);
    setFocusProxy(url);
    reportKind();
}

TmdiIE::~TmdiIE()
{
    // The view is a child widget and is deleted by the QWidget destructor, after the members of
    // this class are gone. The connections therefore have to be cut here, while the members still
    // exist.
    ClosingBrowser = true;
    // The page goes first: nothing it still reports may reach a window
    // that is half destroyed.
    if (WebBrowser1)
        WebBrowser1->page()->disconnect(this);
}

QWidget *TmdiIE::createPageTab()
{
    tsIE = new QWidget(this);
    tsIE->setObjectName(QStringLiteral("tsIE"));
    auto *layout = new QVBoxLayout(tsIE);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTopPanel(tsIE));

    WebBrowser1 = new QWebEngineView(tsIE);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The favourites go to the left of the view.
    pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(0);
    pageRow->addWidget(createFavouritesPanel(tsIE));
    pageRow->addWidget(Splitter2);
    pageRow->addWidget(WebBrowser1, 1);
    layout->addLayout(pageRow, 1);
    return tsIE;
}

QWidget *TmdiIE::createTopPanel(QWidget *parent)
{
    PanelOC1 = new TPanelOC(parent);
    PanelOC1->setObjectName(QStringLiteral("PanelOC1"));
    PanelOC1->setAlign(TPanelOC::alTop);
    PanelOC1->setSizeWhenOpened(84);
    PanelOC1->setSizeWhenClosed(34);
    PanelOC1->setHideComponentsbyTag(1);

    pb = new QProgressBar(PanelOC1);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 100);
    pb->setTextVisible(false);
    pb->setFixedHeight(7);
    pb->hide();

    ButtonBack = navigationButton(PanelOC1, "ButtonBack", ImgPrevious, "Vissza az előző oldalra");
    ButtonForward =
        navigationButton(PanelOC1, "ButtonForward", ImgNext, "Előre a következő oldalra");
    ButtonRefresh = navigationButton(PanelOC1, "ButtonRefresh", ImgRefresh, "Az oldal frissítése");
    ButtonStop =
        navigationButton(PanelOC1, "ButtonStop", ImgStop, "Az oldal letöltésének megállítása");
    ButtonBack->setEnabled(false);
    ButtonForward->setEnabled(false);

    url = new QComboBox(PanelOC1);
    url->setObjectName(QStringLiteral("url"));
    // Must come before lineEdit() is used below, because a combo box that is not editable has no
    // line edit and returns null.
    url->setEditable(true);
    // The box does not add typed text to its list by itself. addToHistory does that, so it alone
    // decides about order and duplicates.
    url->setInsertPolicy(QComboBox::NoInsert);
    url->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    url->setEditText(QStringLiteral("http://localhost/"));
    // Keys reach the combo box (which hands them to its edit) or, sent
    // straight to it, the edit itself.
    url->installEventFilter(this);
    url->lineEdit()->installEventFilter(this);
    btnGo = navigationButton(PanelOC1, "btnGo", ImgGo, "A cím megnyitása");
    btnTEXT = navigationButton(PanelOC1, "btnTEXT", ImgHtml, "Az oldal forrásának letöltése");

    cbProxy = tagged(new QCheckBox(QStringLiteral("Proxy:"), PanelOC1));
    cbProxy->setObjectName(QStringLiteral("cbProxy"));
    edProxy = tagged(lineEdit(PanelOC1, "edProxy"));
    edProxy->setMinimumWidth(110);
    auto *portLabel = tagged(label(PanelOC1, "Label1", "Port:"));
    edPort = tagged(lineEdit(PanelOC1, "edPort", QStringLiteral("8080")));
    edPort->setFixedWidth(56);
    auto *timeOutLabel = tagged(label(PanelOC1, "Label2", "TimeOut:"));
    TimeOut = tagged(lineEdit(PanelOC1, "TimeOut", QStringLiteral("20000")));
    TimeOut->setFixedWidth(64);
    auto *levelLabel = tagged(label(PanelOC1, "Label3", "Reportszint:"));
    cbStat = tagged(new QComboBox(PanelOC1));
    cbStat->setObjectName(QStringLiteral("cbStat"));
    cbStat->addItems({QStringLiteral("Nincs"), QStringLiteral("Információs"),
                      QStringLiteral("Alapszintü"), QStringLiteral("Rutinok"),
                      QStringLiteral("Debug"), QStringLiteral("Trace")});
    ShowStrukt = tagged(new QCheckBox(QStringLiteral("Struktúrált megjelenés"), PanelOC1));
    ShowStrukt->setObjectName(QStringLiteral("ShowStrukt"));
    cbHeader = tagged(new QCheckBox(QStringLiteral("Respone fejléc megjelenítése"), PanelOC1));
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    portLabel->setBuddy(edPort);
    timeOutLabel->setBuddy(TimeOut);
    levelLabel->setBuddy(cbStat);
    // toggled is emitted only when the state changes, so the starting state is applied by hand:
    // the box is unchecked, and both proxy fields begin disabled.
    cbProxyClick();

    auto *address = new QHBoxLayout;
    address->setContentsMargins(0, 0, 0, 0);
    address->setSpacing(2);
    for (QWidget *w :
         std::initializer_list<QWidget *>{ButtonBack, ButtonForward, ButtonRefresh, ButtonStop})
        address->addWidget(w);
    address->addWidget(url, 1);
    address->addWidget(btnGo);
    address->addWidget(btnTEXT);

    // The source options in two short rows, so the open panel fits the
    // window's width.
    auto *options = new QGridLayout;
    options->setContentsMargins(0, 1, 0, 0);
    options->setHorizontalSpacing(4);
    options->setVerticalSpacing(0);
    options->addWidget(cbProxy, 0, 0);
    options->addWidget(edProxy, 0, 1);
    options->addWidget(portLabel, 0, 2, Qt::AlignRight);
    options->addWidget(edPort, 0, 3, Qt::AlignLeft);
    options->addWidget(ShowStrukt, 0, 5);
    options->addWidget(timeOutLabel, 1, 0);
    options->addWidget(TimeOut, 1, 1, Qt::AlignLeft);
    options->addWidget(levelLabel, 1, 2, Qt::AlignRight);
    options->addWidget(cbStat, 1, 3);
    options->addWidget(cbHeader, 1, 5);
    // Columns 4 and 6 hold no widget. The first is a 12 pixel gap before the two check boxes, the
    // second takes the spare width so that the fields stay together on the left.
    options->setColumnMinimumWidth(4, 12);
    options->setColumnStretch(6, 1);

    auto *layout = new QVBoxLayout(PanelOC1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pb);
    layout->addLayout(address);
    layout->addLayout(options);
    layout->addStretch(1);

    connect(ButtonBack, &QToolButton::clicked, this, &TmdiIE::ButtonBackClick);
    connect(ButtonForward, &QToolButton::clicked, this, &TmdiIE::ButtonForwardClick);
    connect(ButtonRefresh, &QToolButton::clicked, this, &TmdiIE::ButtonRefreshClick);
    connect(ButtonStop, &QToolButton::clicked, this, &TmdiIE::ButtonStopClick);
    connect(btnGo, &QToolButton::clicked, this, &TmdiIE::btnGoClick);
    connect(btnTEXT, &QToolButton::clicked, this, &TmdiIE::btnTEXTClick);
    // activated comes from a choice made by the user, not from changes in code. Filling the list
    // in copyStateTo or addToHistory therefore starts no navigation.
    connect(url, &QComboBox::activated, this, [this] { btnGoClick(); });
    connect(cbProxy, &QCheckBox::toggled, this, &TmdiIE::cbProxyClick);
    return PanelOC1;
}

QWidget *TmdiIE::createSourceTab()
{
    tsSource = new QWidget(this);
    tsSource->setObjectName(QStringLiteral("tsSource"));
    Splitter1 = new QSplitter(Qt::Horizontal, tsSource);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    lbStatus = new QListWidget(Splitter1);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setMinimumWidth(60);
    memSource = new QTextEdit(Splitter1);
    memSource->setObjectName(QStringLiteral("memSource"));
    memSource->setReadOnly(true);
    // Read-only, but the caret still moves, so find can place its matches.
    memSource->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memSource->setAcceptRichText(false);
    memSource->setLineWrapMode(QTextEdit::NoWrap);
    memSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lets eventFilter catch Ctrl+Enter in the source, which leads back to the address box.
    memSource->installEventFilter(this);
    Splitter1->addWidget(lbStatus);
    Splitter1->addWidget(memSource);
    Splitter1->setStretchFactor(1, 1);
    // The widths are set before the list is hidden, so the splitter has a proportion to use when
    // btnTEXTClick shows the list again.
    Splitter1->setSizes({180, 600});
    lbStatus->hide();

    auto *layout = new QVBoxLayout(tsSource);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);
    return tsSource;
}

QWidget *TmdiIE::createEditorTab()
{
    TabSheet1 = new QWidget(this);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));

    edURL = lineEdit(TabSheet1, "edURL");
    auto *urlLabel = label(TabSheet1, "Label4", "URL:");
    urlLabel->setBuddy(edURL);

    lvPars = new QTreeWidget(TabSheet1);
    lvPars->setObjectName(QStringLiteral("lvPars"));
    lvPars->setColumnCount(2);
    lvPars->setHeaderLabels({QStringLiteral("Paraméter neve"), QStringLiteral("Paraméter értéke")});
    lvPars->setRootIsDecorated(false);
    lvPars->setUniformRowHeights(true);
    lvPars->setAllColumnsShowFocus(true);
    lvPars->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPars->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPars->header()->setStretchLastSection(true);
    lvPars->setColumnWidth(0, 150);
    lvPars->setColumnWidth(1, 350);

    edParName = lineEdit(TabSheet1, "edParName");
    edParVal = lineEdit(TabSheet1, "edParVal");
    auto *nameLabel = label(TabSheet1, "Label5", "Paraméter megnevezése:");
    auto *valueLabel = label(TabSheet1, "Label6", "Paraméter értéke:");
    nameLabel->setBuddy(edParName);
    valueLabel->setBuddy(edParVal);

    Button1 = button(TabSheet1, "Button1", "&Módosít");
    Button2 = button(TabSheet1, "Button2", "&Töröl");
    Button3 = button(TabSheet1, "Button3", "&Hozzáad");
    Button4 = button(TabSheet1, "Button4", "Címsorból &importál");
    Button5 = button(TabSheet1, "Button5", "Címsorba &exportál");
    Button4->setIcon(fullimage(ImgImport));
    Button5->setIcon(fullimage(ImgExport));

    edParCsop = lineEdit(TabSheet1, "edParCsop");
    auto *groupLabel = label(TabSheet1, "Label7", "Paramétercsoport megnevezése:");
    groupLabel->setBuddy(edParCsop);
    Button6 = button(TabSheet1, "Button6", "Paramétercsoport mentése");
    lbPars = new QListWidget(TabSheet1);
    lbPars->setObjectName(QStringLiteral("lbPars"));

    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(urlLabel);
    urlRow->addWidget(edURL, 1);

    auto *fields = new QFormLayout;
    fields->addRow(nameLabel, edParName);
    fields->addRow(valueLabel, edParVal);

    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(Button1);
    rowButtons->addWidget(Button2);
    rowButtons->addWidget(Button3);
    rowButtons->addStretch(1);
    rowButtons->addWidget(Button4);
    rowButtons->addWidget(Button5);

    auto *left = new QVBoxLayout;
    left->addLayout(urlRow);
    left->addWidget(lvPars, 1);
    left->addLayout(fields);
    left->addLayout(rowButtons);

    auto *right = new QVBoxLayout;
    right->addWidget(groupLabel);
    right->addWidget(edParCsop);
    right->addWidget(Button6);
    right->addWidget(lbPars, 1);

    auto *layout = new QHBoxLayout(TabSheet1);
    layout->addLayout(left, 3);
    layout->addLayout(right, 1);

    connect(Button1, &QPushButton::clicked, this, &TmdiIE::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TmdiIE::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TmdiIE::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TmdiIE::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TmdiIE::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TmdiIE::Button6Click);
    // Two signals feed one slot for different cases. currentItemChanged covers moving through the
    // rows by keyboard, and itemClicked covers a click on the row that is already current, which
    // puts its stored values back into the edits after they were changed.
    connect(lvPars, &QTreeWidget::itemClicked, this, &TmdiIE::lvParsClick);
    connect(lvPars, &QTreeWidget::currentItemChanged, this, &TmdiIE::lvParsClick);
    connect(lbPars, &QListWidget::itemClicked, this, &TmdiIE::lbParsClick);
    connect(lbPars, &QListWidget::itemDoubleClicked, this, &TmdiIE::lbParsDblClick);
    return TabSheet1;
}

// Joins the page's signals to the window. With this as the context object, the connections end
// with the window, and the destructor cuts them even earlier. Title, progress and load end all
// write the window title, so the caption shown is that of the latest signal.
void TmdiIE::connectView()
{
    QWebEnginePage *page = WebBrowser1->page();
    connect(page, &QWebEnginePage::linkHovered, this, [](const QString &text) {
        if (QuibMain)
            QuibMain->setStatusText(text);
    });
    connect(page, &QWebEnginePage::titleChanged, this,
            [this](const QString &title) { setWindowTitle(QStringLiteral("Quib - ") + title); });
    connect(page, &QWebEnginePage::loadStarted, this, [this] { progressChange(0, 100); });
    connect(page, &QWebEnginePage::loadProgress, this,
            [this](int percent) { progressChange(percent, 100); });
    // Runs when the page's address changes, before loading has finished, so the box and the
    // history buttons are already right during a slow load. documentComplete sets them again at
    // the end.
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl &address) {
        url->setEditText(address.toString());
        ButtonBack->setEnabled(WebBrowser1->history()->canGoBack());
        ButtonForward->setEnabled(WebBrowser1->history()->canGoForward());
    });
    connect(page, &QWebEnginePage::loadFinished, this, &TmdiIE::documentComplete);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &TmdiIE::WebBrowser1WindowClosing);
    connect(page, &QWebEnginePage::newWindowRequested, this, &TmdiIE::WebBrowser1NewWindow2);
}

// --- addresses and navigation ------------------------------------------------

QUrl TmdiIE::addressUrl(const QString &text)
{
    return QUrl::fromUserInput(text.trimmed());
}

void TmdiIE::NavigateTo(const QString &address)
{
    NavigateTo(addressUrl(address));
}

void TmdiIE::NavigateTo(const QUrl &address)
{
    // An empty address leaves the current page in place instead of loading a blank one.
    if (!address.isEmpty())
        WebBrowser1->setUrl(address);
}

// Puts new text at the top of the list. With b and a in the list, adding c gives c, b, a; adding a
// again changes nothing, so an old entry is not moved up. The comparison is exact, so a difference
// in letter case makes a separate entry.
void TmdiIE::addToHistory(const QString &text)
{
    for (int i = 0; i < url->count(); ++i) {
        if (url->itemText(i) == text)
            return;
    }
    url->insertItem(0, text);
    url->setEditText(text);
}

QStringList TmdiIE::history() const
{
    QStringList items;
    for (int i = 0; i < url->count(); ++i)
        items << url->itemText(i);
    return items;
}

void TmdiIE::btnGoClick()
{
    WebBrowser1->stop();
    // The text is taken once, so the history and the navigation get the same address even though
    // addToHistory changes the combo box in between. The history keeps it as typed, before
    // addressUrl completes it.
    const QString address = url->currentText();
    addToHistory(address);
    NavigateTo(address);
}

void TmdiIE::ButtonBackClick()
{
    // A load still under way is given up before moving in the history, as the forward and refresh
    // buttons also do.
    WebBrowser1->stop();
    WebBrowser1->back();
}

void TmdiIE::ButtonForwardClick()
{
    WebBrowser1->stop();
    WebBrowser1->forward();
}

void TmdiIE::ButtonRefreshClick()
{
    WebBrowser1->stop();
    WebBrowser1->reload();
}

void TmdiIE::ButtonStopClick()
{
    WebBrowser1->stop();
}

// --- what the view reports ---------------------------------------------------

QString TmdiIE::ProgressCaption(int progress, int progressMax, const QString &locationName)
{
    if (progressMax <= 0)
        return QStringLiteral("Quib - ") + locationName;
    // The product is formed in 64 bits because a progress above 21474836 times 100 would overflow
    // a 32-bit int.
    const qint64 percent = qint64(progress) * 100 / progressMax;
    return u'(' + QString::number(percent) + QStringLiteral("%)");
}

// Falls back to the address when the page has no title, so the caption has something to show
// during early loading too.
QString TmdiIE::locationName() const
{
    const QString title = WebBrowser1->title();
    return title.isEmpty() ? WebBrowser1->url().toString() : title;
}

// Shows a load in the bar and the title. loadStarted calls it with 0 of 100, which hides the bar
// and sets the title to "(0%)"; the bar appears with the first value above 0 and is hidden again
// by documentComplete.
void TmdiIE::progressChange(int progress, int progressMax)
{
    pb->setVisible(progress > 0);
    // The maximum is changed before the value is limited, so the limit below is the new range. A
    // maximum of 0 or less is ignored here and keeps the old range.
    if (pb->maximum() != progressMax && progressMax > 0)
        pb->setMaximum(progressMax);
    pb->setValue(qBound(0, progress, pb->maximum()));
    setWindowTitle(ProgressCaption(progress, progressMax, locationName()));
}

// Ends the progress display and puts the normal title back. loadFinished also reports whether the
// load worked, but this slot takes no argument, so a failed or stopped load is tidied up in the
// same way as a good one.
void TmdiIE::documentComplete()
{
    if (ClosingBrowser)
        return;
    url->setEditText(WebBrowser1->url().toString());
    pb->hide();
    setWindowTitle(QStringLiteral("Quib - ") + locationName());
    ButtonBack->setEnabled(WebBrowser1->history()->canGoBack());
    ButtonForward->setEnabled(WebBrowser1->history()->canGoForward());
}

void TmdiIE::WebBrowser1WindowClosing()
{
    // Set before closeWindow, which may only note the request. A question that is open at this
    // moment then returns false from newWindowAllowed whatever the user answers.
    ClosingBrowser = true;
    closeWindow();
}

void TmdiIE::closeWindow()
{
    // A question of this window is waiting inside the view's own call: the
    // window goes once that call has returned.
    if (m_questionsOpen > 0) {
        m_closePending = true;
        return;
    }
    // Inside the main window the enclosing subwindow has to be closed, or its empty frame would
    // stay behind. A window standing alone closes itself.
    if (QMdiSubWindow *sub = subWindow())
        sub->close();
    else
        close();
}

// Decides whether a page may open another window, asking the user where needed. It opens without a
// question in one case: Options exists, cbAutoOpen is unchecked and the user caused the request. A
// script's request is asked about whatever that box says.
bool TmdiIE::newWindowAllowed(bool userInitiated)
{
    if (ClosingBrowser || isClosing())
        return false;
    const bool ask = !Options || Options->cbAutoOpen->isChecked() || !userInitiated;
    if (!ask)
        return true;
    // Without an options window the question waits 5 seconds.
    const int seconds = Options ? Options->seWaitWindow->value() : 5;
    // Counts the open questions so that closeWindow can tell it must wait. If the page asks to
    // close meanwhile, the count is 1, closeWindow sets m_closePending and returns; after the
    // answer the count is back to 0 and the close is started below. A counter rather than a flag
    // keeps this right if a second question opens during the first.
    ++m_questionsOpen;
    const int answer = AskTimed(Message(NewWindowQuestion), seconds, 2);
    --m_questionsOpen;
    if (m_closePending && m_questionsOpen == 0)
        QTimer::singleShot(0, this, &TmdiIE::closeWindow);
    // The flag is read again because the window may have begun to close during the question, after
    // the test at the top.
    return answer == 1 && !ClosingBrowser;
}

void TmdiIE::WebBrowser1NewWindow2(QWebEngineNewWindowRequest &request)
{
    // Returning without openIn turns the request down, and the page gets no new window. The
    // question blocks until it is answered, so request is still valid for the openIn call below.
    if (!newWindowAllowed(request.isUserInitiated()))
        return;
    TmdiIE *window = NewBrowserWindow();
    // The state is copied before the page is loaded, so the address that the new view reports
    // replaces the text left in the box by the copied history.
    copyStateTo(window);
    request.openIn(window->WebBrowser1->page());
}

void TmdiIE::copyStateTo(TmdiIE *target) const
{
    // Emptied first so that the target ends up with exactly this window's entries, in the same
    // order.
    target->url->clear();
    target->url->addItems(history());
    target->PanelOC1->setOpened(PanelOC1->opened());
    // A change here triggers the target's own cbProxyClick, which enables or disables its proxy
    // fields to match.
    target->cbProxy->setChecked(cbProxy->isChecked());
    target->edProxy->setText(edProxy->text());
    target->edPort->setText(edPort->text());
    target->TimeOut->setText(TimeOut->text());
    target->ShowStrukt->setChecked(ShowStrukt->isChecked());
    target->cbHeader->setChecked(cbHeader->isChecked());
    target->cbStat->setCurrentIndex(cbStat->currentIndex());
}

void TmdiIE::closeEvent(QCloseEvent *event)
{
    // The base class decides first and may refuse. Nothing is stopped or cleared until the close
    // is accepted, so a refused close leaves the window's download, page and lists as they were.
    MdiChild::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Set before the stop below, because stopping a load can still produce a loadFinished signal,
    // which documentComplete then ignores.
    ClosingBrowser = true;
    NMHTTP1->abort();
    WebBrowser1->stop();
    lbPars->clear();
    pmFav->clear();
    if (QuibMain)
        QuibMain->setStatusText(QString());
}

bool TmdiIE::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a favourite shows its address until the panel changes size.
    if (watched == ocFavorite && event->type() == QEvent::Resize && ocFavorite->isVisible() &&
        QuibMain)
        QuibMain->setStatusText(QString());
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        // Enter opens the address and Ctrl+Enter fetches its source; the keypad's Enter counts as
        // well. Both the box and its edit are tested since the key may arrive at either.
        if (enter && (watched == url || watched == url->lineEdit())) {
            if (ctrl)
                btnTEXTClick();
            else
                btnGoClick();
            // The key is consumed here. Passed on, it would reach the combo box's own Return
            // handling, which can emit activated and so start the navigation a second time.
            return true;
        }
        if (enter && ctrl && watched == memSource) {
            PageControl1->setCurrentIndex(PageTab);
            url->setFocus();
            return true;
        }
    }
    return MdiChild::eventFilter(watched, event);
}

// --- page source --------------------------------------------------------------

void TmdiIE::cbProxyClick()
{
    edProxy->setEnabled(cbProxy->isChecked());
    edPort->setEnabled(cbProxy->isChecked());
}

void TmdiIE::showSourceTab()
{
    PageControl1->setCurrentIndex(SourceTab);
}

// Gathers the source options and starts the download of the address in the box. Both numbers are
// checked before anything visible changes, so a bad entry shows its message and leaves the report
// list and the current tab as they were.
void TmdiIE::btnTEXTClick()
{
    PageSource::Settings settings;
    bool ok = true;
    if (cbProxy->isChecked()) {
        // The port is read just when the proxy is switched on, so a bad entry in the disabled
        // field does no harm. Blanks around the number are allowed; an empty field or 70000 is
        // refused, and the upper limit makes the later cast to 16 bits lossless.
        const uint port = edPort->text().trimmed().toUInt(&ok);
        if (!ok || port > 65535) {
            ShowMessageDialog(NotAnIntegerText(edPort->text()), MsgDlgType::Error, mbOK);
            return;
        }
        settings.useProxy = true;
        settings.proxyHost = edProxy->text().trimmed();
        settings.proxyPort = quint16(port);
    }
    settings.timeoutMs = TimeOut->text().trimmed().toInt(&ok);
    // An empty field fails the conversion and a negative number is refused, while 0 is accepted
    // and passed on.
    if (!ok || settings.timeoutMs < 0) {
        ShowMessageDialog(NotAnIntegerText(TimeOut->text()), MsgDlgType::Error, mbOK);
        return;
    }
    // The index is -1 when nothing is selected, which counts as level 0. Levels are doubled for
    // the download: the fourth entry has index 3 and gives a reportLevel of 6.
    const int level = qMax(0, cbStat->currentIndex());
    settings.reportLevel = 2 * level;
    settings.withHeader = cbHeader->isChecked();
    lbStatus->setVisible(level > 0);
    lbStatus->clear();
    // With reports wanted, the tab is shown at once so the user can follow them. Otherwise the
    // window stays on its tab until NMHTTP1Success has the text.
    if (level > 0)
        showSourceTab();
    NMHTTP1->get(addressUrl(url->currentText()), settings);
}

void TmdiIE::NMHTTP1Status(const QString &text)
{
    // At level 0 the list is hidden, so the text goes to the status bar instead.
    if (cbStat->currentIndex() <= 0) {
        if (QuibMain)
            QuibMain->setStatusText(text);
        return;
    }
    lbStatus->addItem(text);
    lbStatus->scrollToBottom();
}

void TmdiIE::NMHTTP1Failure(int id)
{
    const QString text = Message(id);
    // The status bar is set before the message box, which blocks, so the failure can be read there
    // both during the message and afterwards.
    if (QuibMain)
        QuibMain->setStatusText(text);
    ShowMessageDialog(text, MsgDlgType::Error, mbOK);
}

void TmdiIE::NMHTTP1Success(const QString &text)
{
    if (QuibMain)
        QuibMain->setStatusText(Message(PageSource::Downloaded));
    // Marks restructuring still running for an earlier source as out of date. It must be raised
    // before restructureSource, which remembers the new number for its own result.
    ++m_sourceGeneration;
    memSource->setPlainText(PageSource::sourceLines(text).join(u'\n'));
    showSourceTab();
    // The plain text is already on view at this point, so the user has something to read while the
    // worker runs. sourceShown is sent once the final document is in place: here for plain text,
    // or from restructureSource when its result is accepted.
    if (ShowStrukt->isChecked())
        restructureSource();
    else
        Q_EMIT sourceShown();
}

void TmdiIE::restructureSource()
{
    // Every step of the editor's restructuring, run aside so that a long
    // page does not stop the window; the restructuring dialog's own choices
    // stay as the user left them.
    struct Work
    {
        QString original;
        QList<HTMLTagRecord> tags;
        QTextCharFormat base;
        QThread *home = nullptr;
        HtmlFormat::Restructured result;
        std::unique_ptr<QTextDocument> document;
    };
    // Both lambdas below hold a share of the data, so it lives until the later one is gone. If the
    // window is destroyed first, its connection disappears and the data, with an unused document,
    // is freed without further code.
    auto work = std::make_shared<Work>();
    // Everything that comes from the window is read here, on its own thread. The worker then uses
    // these copies and does not touch memSource.
    work->original = memSource->toPlainText();
    work->tags = CurrentHTMLTags();
    work->base = QTextCursor(memSource->document()).charFormat();
    work->home = thread();
    // Suppose this is number 5 and another download arrives before the worker is done, raising the
    // member to 6. The result of 5 is then dropped, so slow work on an old page cannot replace the
    // new one.
    const int generation = m_sourceGeneration;

    QThread *worker = QThread::create([work] {
        work->result =
            HtmlFormat::restructureText(work->original, HtmlFormat::Options{}, work->tags);
        work->document = HtmlFormat::buildDocument(work->result, work->base);
        // An object can be moved only from the thread it belongs to, so the worker itself must
        // hand the document over, before it ends. Left behind, the document would belong to a
        // finished thread and could not be given a parent in the window.
        if (work->document)
            work->document->moveToThread(work->home);
    });
    // Does not depend on the next connection, since that lambda uses work and not the thread
    // object.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The window as context makes this run on the window's thread, where widgets may be changed.
    connect(worker, &QThread::finished, this, [this, work, generation] {
        if (generation != m_sourceGeneration || !work->document || ClosingBrowser)
            return;
        // Takes the document out of the unique_ptr, which would otherwise delete it together with
        // work while the view is showing it.
        QTextDocument *fresh = work->document.release();
        QTextDocument *old = memSource->document();
        // Settings are carried over and indents applied before the switch, while the old document
        // is still in the view, so the new one appears complete.
        TakeViewSettings(fresh, old);
        HtmlFormat::setLineIndents(fresh, work->result.indents);
        // The view owns the document it is given and lets go of the old one.
        fresh->setParent(memSource);
        memSource->setDocument(fresh);
        Q_EMIT sourceShown();
    });
    worker->start(QThread::LowPriority);
}

// --- the address parameter editor ---------------------------------------------

QList<UrlParams::Param> TmdiIE::params() const
{
    QList<UrlParams::Param> list;
    for (int i = 0; i < lvPars->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvPars->topLevelItem(i);
        list.append({item->text(0), item->text(1)});
    }
    return list;
}

QString TmdiIE::builtAddress() const
{
    return UrlParams::buildAddress(edURL->text(), params());
}

// Replaces the list with the parts of an address. The base and the parameters that were read are
// filled in before the error is looked at, so after a failure they remain on view beside the
// message. Returns false in that case.
bool TmdiIE::importAddress(const QString &address)
{
    lvPars->clear();
    const UrlParams::Imported imported = UrlParams::importAddress(address);
    edURL->setText(imported.base);
    for (const UrlParams::Param &param : imported.params)
        new QTreeWidgetItem(lvPars, {param.name, param.value});
    if (imported.error.isEmpty())
        return true;
    ShowMessageDialog(imported.error, MsgDlgType::Error, mbOK);
    return false;
}

void TmdiIE::Button4Click()
{
    importAddress(url->currentText());
}

void TmdiIE::Button5Click()
{
    // Writes the joined address into the box without loading it; the user still has to press Enter
    // or the go button.
    url->setEditText(builtAddress());
    PageControl1->setCurrentIndex(PageTab);
    url->setFocus();
}

void TmdiIE::lvParsClick()
{
    // There is no current row after the list is cleared, and the edits then keep their text.
    if (const QTreeWidgetItem *item = lvPars->currentItem()) {
        edParName->setText(item->text(0));
        edParVal->setText(item->text(1));
    }
}

void TmdiIE::Button1Click()
{
    // Changes the selected row, not one found by name, so a parameter can be renamed. Without a
    // selection nothing happens.
    const QList<QTreeWidgetItem *> selected = lvPars->selectedItems();
    if (selected.isEmpty())
        return;
    selected.first()->setText(0, edParName->text());
    selected.first()->setText(1, edParVal->text());
}

void TmdiIE::Button2Click()
{
    const QList<QTreeWidgetItem *> selected = lvPars->selectedItems();
    // Deleting an item also takes it out of the tree, so no separate removal is needed.
    if (!selected.isEmpty())
        delete selected.first();
}

void TmdiIE::Button3Click()
{
    // The tree becomes the owner of the new item and appends it at the end. A name already in the
    // list gets a second row.
    new QTreeWidgetItem(lvPars, {edParName->text(), edParVal->text()});
}

// Stores the whole joined address under a group name, as user data of the list entry. Names are
// compared without regard to case: saving "LOGIN" when "Login" exists replaces the address of that
// entry and keeps its spelling.
void TmdiIE::Button6Click()
{
    const QString name = edParCsop->text();
    const QString address = builtAddress();
    for (int i = 0; i < lbPars->count(); ++i) {
        QListWidgetItem *item = lbPars->item(i);
        if (item->text().compare(name, Qt::CaseInsensitive) == 0) {
            item->setData(Qt::UserRole, address);
            return;
        }
    }
    auto *item = new QListWidgetItem(name, lbPars);
    item->setData(Qt::UserRole, address);
}

// Uses the same comparison as Button6Click, so a name finds the entry it would overwrite. An
// unknown name gives an empty string.
QString TmdiIE::groupAddress(const QString &name) const
{
    for (int i = 0; i < lbPars->count(); ++i) {
        if (lbPars->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return lbPars->item(i)->data(Qt::UserRole).toString();
    }
    return {};
}

// A single click copies just the name, ready for saving over that group. The parameters being
// edited stay until a double click loads the stored address.
void TmdiIE::lbParsClick()
{
    if (const QListWidgetItem *item = lbPars->currentItem())
        edParCsop->setText(item->text());
}

void TmdiIE::lbParsDblClick()
{
    const QListWidgetItem *item = lbPars->currentItem();
    if (!item)
        return;
    edParCsop->setText(item->text());
    // Loading goes through the same path as an import from the address box, so the current base
    // and parameter rows are replaced.
    importAddress(item->data(Qt::UserRole).toString());
}
