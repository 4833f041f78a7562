/*
 * Builds a news reader window over a database of articles. Double clicks in the search results,
 * the reply grid and the outline list lead to openArticle, which runs a query into q; showBody
 * then fills qBod, and showArticle copies both into the widgets and reloads the replies into q2. A
 * search fills qs and m_search, and doInitTree builds the thread tree from m_search. Long work
 * sits between beginWork and endWork and calls breathe to let the window handle messages, while
 * m_busy holds off other long work. openDatabase has to succeed before OpenMessage does anything.
 */
#include "mdinws.h"

#include "newschoosegroup.h"
#include "newsimport.h"
#include "newsoutline.h"
#include "newsthreadtree.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/settingstable.h"
#include "frame/translate.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Pixels of indent per level in the outline list. OutlineDelegate paints with it and listaMouseUp
// tests clicks with it, so the two stay aligned.
constexpr int kImageStep = 16;
// Width of the clickable strip at the start of an outline line, a little wider than the 11 pixel
// box painted there.
constexpr int kImageWidth = 14;
// How long long work runs between two looks at the window's messages.
constexpr qint64 kBreathMs = 40;

// Gives each window its own number, the first being 5001. openDatabase puts it into the session
// and database names, so two news windows never share a name. The counter has no lock and relies
// on windows being created in the GUI thread.
int nextHandle()
{
    static int handle = 5000;
    return ++handle;
}

QLabel *caption(QWidget *parent, const char *name, const char *text)
{
    // The text is read as UTF-8 because the captions hold accented letters; object names are plain
    // ASCII.
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A label that shows a value from the tables: plain text, never widening
// the window, the whole text in its hint.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    return label;
}

void setValue(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
}

// Column titles and the shown form of dates and times over a result.
class NewsColumns : public QIdentityProxyModel
{
public:
    // Plain passes the value through; Date and Time send it through the news text helpers before
    // it is shown.
    enum Format { Plain, Date, Time };
    struct Column
    {
        QString title;
        Format format;
    };

    NewsColumns(QList<Column> columns, QObject *parent)
        : QIdentityProxyModel(parent), m_columns(std::move(columns))
    {}

    // The titles show before the first statement ran as well.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // An unopened source reports no columns, and then the number of titles stands in. The
        // reply grid has 3 columns before its first query and 4 afterwards, as the query also
        // returns messageid.
        const int columns = QIdentityProxyModel::columnCount(parent);
        return columns == 0 && !parent.isValid() ? int(m_columns.size()) : columns;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Sections past the last title, such as the hidden id columns, fall through to the base
        // model's header.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_columns.size())
            return m_columns.at(section).title;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Only the display role is changed. Other roles, and columns without a title, return the
    // source value as it is.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() >= m_columns.size())
            return value;
        switch (m_columns.at(index.column()).format) {
        case Date:
            return NewsDateText(value);
        case Time:
            return NewsTimeText(value);
        case Plain:
            break;
        }
        // A null from the table is shown as an empty string.
        return value.isNull() ? QVariant(QString()) : value;
    }

private:
    QList<Column> m_columns;
};

// The result list's subjects: answers ("re:") in navy and set in.
class ResultDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the whole cell itself, without the base class. Selection changes only the background,
    // to the button colour, so the navy or normal text colour stays the same on a selected row.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.button() : option.palette.base());
        // The test ignores case, so "RE: x" and "Re: x" both count as answers, but a subject with
        // a space before "re:" does not.
        const bool answer = text.toLower().startsWith(QLatin1String("re:"));
        painter->setPen(answer ? QColor(0, 0, 128) : option.palette.windowText().color());
        // Answers start 12 pixels in, other subjects 2. The text is shortened to this width, so
        // the indent also reduces the room left for it.
        const QRect area = option.rect.adjusted(answer ? 12 : 2, 1, -2, 0);
        painter->setFont(option.font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
    }
};

// The outline list's lines: the open/close image at its level, the subject
// up to the end of the header's first section, the date after it.
class OutlineDelegate : public QStyledItemDelegate
{
public:
    OutlineDelegate(QHeaderView *header, QObject *parent)
        : QStyledItemDelegate(parent), m_header(header)
    {}

    // At least 16 pixels, so the 11 pixel box that starts 2 pixels down still fits with a small
    // font. A font height of 12 gives 16, a height of 17 gives 19.
    static int itemHeight(const QFontMetrics &metrics) { return qMax(16, metrics.height() + 2); }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), itemHeight(option.fontMetrics)};
    }

    // Lays out one line from the item's level. With the row starting at 0 and a first header
    // section 190 wide, a level 2 item has its box at 33, its subject from 48 with 140 pixels of
    // room, and its date at 192.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const auto item = index.data(NewsOutlineModel::ItemRole).value<NewsOutlineItem>();
        const QRect rect = option.rect;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(rect, selected ? option.palette.button() : option.palette.base());
        const QColor text = option.palette.windowText().color();
        if (item.hasChildren()) {
            const QRect box(rect.left() + item.level * kImageStep + 1, rect.top() + 2, 11, 11);
            painter->setPen(option.palette.mid().color());
            painter->setBrush(option.palette.base());
            // A one pixel pen draws one pixel beyond the rectangle's size, so it is shrunk by one
            // to come out 11 by 11.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->setPen(text);
            const int midY = box.top() + box.height() / 2;
            const int midX = box.left() + box.width() / 2;
            painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
            // The horizontal stroke alone makes a minus for an open item; the vertical one turns
            // it into a plus for a closed item.
            if (!item.expanded)
                painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
        }
        // Right end of the first header section, read again at each paint so the columns follow
        // the header when the user drags it.
        const int edge = m_header->sectionViewportPosition(0) + m_header->sectionSize(0);
        const int subjectLeft = rect.left() + (item.level + 1) * kImageStep;
        painter->setPen(text);
        painter->setFont(option.font);
        // Deep levels can push the subject's start past the edge; the width then stops at 0
        // instead of going negative.
        const QRect subject(subjectLeft, rect.top() + 1, qMax(0, edge - subjectLeft - 2),
                            rect.height() - 1);
        painter->drawText(
            subject, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            option.fontMetrics.elidedText(item.subject, Qt::ElideRight, subject.width()));
        painter->drawText(
            QRect(edge + 2, rect.top() + 1, qMax(0, rect.right() - edge - 2), rect.height() - 1),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.date);
        painter->restore();
    }

private:
    // Not owned. It is read in paint, so it has to live as long as the list still draws.
    QHeaderView *m_header;
};

} // namespace

// --- creation ------------------------------------------------------------------

TmdiNWS::TmdiNWS(QWidget *parent) : MdiChild(parent), m_handle(nextHandle())
{
    setObjectName(QStringLiteral("mdiNWS"));
    setWindowTitle(Message(429));
    setWindowIcon(fullimage(ImgNews));
    resize(840, 560);
    // The models come before createControls, which hands q2, qs and listModel to their views.
    q = new LazyQueryModel(this);
    q2 = new LazyQueryModel(this);
    qs = new LazyQueryModel(this);
    qBod = new LazyQueryModel(this);
    listModel = new NewsOutlineModel(this);
    createControls();
    TranslateComponentTexts(this, true);
    // The history starts with one empty id, which OpenMessage takes as the request for the top
    // level articles. doBack never removes this entry.
    MessageHistory = {QString()};
    applySettingsFont();
}

TmdiNWS::~TmdiNWS()
{
    // The results read through the connection: they go before it.
    for (LazyQueryModel *model : {q, q2, qs, qBod})
        model->clear();
    listModel->clear();
    m_news.close();
    // Null when openDatabase was never called.
    if (m_session)
        m_session->close();
}

// Takes the database settings from the options window when there is one, otherwise the defaults of
// the settings table. In the second case the type keeps the value the Settings structure starts
// with.
NewsDatabase::Settings TmdiNWS::settingsFromOptions()
{
    NewsDatabase::Settings settings;
    if (Options) {
        // Only index 1 gives type 1; every other index, also -1 for nothing chosen, gives 0.
        settings.type = Options->rgNwsType->itemIndex() == 1 ? 1 : 0;
        settings.folder = Options->edmdiNWSDB->text();
        settings.alias = Options->edNwsAlias->text();
        return settings;
    }
    for (const SettingDef &def : settingsTable()) {
        if (QLatin1String(def.name) == QLatin1String("NEWSDB"))
            settings.folder = def.defaultValue();
        else if (QLatin1String(def.name) == QLatin1String("NwsAlias"))
            settings.alias = def.defaultValue();
    }
    return settings;
}

// Opens the session first and then the news database on top of it. On failure it returns false
// with the reason in error, which must not be null. m_news is given a plain pointer to the
// session, so m_session has to stay in place while m_news is open.
bool TmdiNWS::openDatabase(const NewsDatabase::Settings &settings, QString *error)
{
    // Window 5001 gets the names "quibsess5001" and "QuibNews5001".
    const QString handle = QString::number(m_handle);
    m_session = std::make_unique<DbSession>(QStringLiteral("quibsess") + handle);
    if (!m_session->open()) {
        *error = m_session->errorString();
        return false;
    }
    return m_news.open(m_session.get(), QStringLiteral("QuibNews") + handle, settings, error);
}

void TmdiNWS::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);

    // Created before the pages, since createListPage connects to its currentChanged signal.
    PageControl1 = new QTabWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsSearch = createSearchPage();
    PageControl1->addTab(tsSearch, QStringLiteral("Keresés"));

    tsTree = new QWidget(PageControl1);
    tsTree->setObjectName(QStringLiteral("tsTree"));
    auto *treeLayout = new QVBoxLayout(tsTree);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    tv = new QTreeWidget(tsTree);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setColumnCount(1);
    tv->setUniformRowHeights(true);
    treeLayout->addWidget(tv);
    PageControl1->addTab(tsTree, QStringLiteral("Fastruktúra"));

    tsSQL = new QWidget(PageControl1);
    tsSQL->setObjectName(QStringLiteral("tsSQL"));
    auto *sqlLayout = new QVBoxLayout(tsSQL);
    sqlLayout->setContentsMargins(2, 2, 2, 2);
    sqlmemo = new QPlainTextEdit(tsSQL);
    sqlmemo->setObjectName(QStringLiteral("sqlmemo"));
    sqlmemo->setReadOnly(true);
    sqlLayout->addWidget(sqlmemo);
    PageControl1->addTab(tsSQL, QStringLiteral("SQL utasítás"));

    tsList = createListPage();
    PageControl1->addTab(tsList, QStringLiteral("Teljes lista"));

    auto *right = new QSplitter(Qt::Vertical, splitter);
    right->setObjectName(QStringLiteral("rightSplitter"));
    right->setChildrenCollapsible(false);
    right->addWidget(createArticlePanel());
    DBMemo1 = new QPlainTextEdit(right);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(DBMemo1);

    DBGrid1 = new QTableView(right);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Three titles for a query of four columns: the fourth, messageid, is only there for
    // DBGrid1DblClick. The order here has to match the select list in loadReplies.
    DBGrid1->setModel(new NewsColumns({{QStringLiteral("Küldő"), NewsColumns::Plain},
                                       {QStringLiteral("Dátum"), NewsColumns::Date},
                                       {QStringLiteral("Idő"), NewsColumns::Time}},
                                      DBGrid1));
    static_cast<QIdentityProxyModel *>(DBGrid1->model())->setSourceModel(q2);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 220);
    DBGrid1->setColumnWidth(1, 90);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    // The fourth column exists only once a query has run, so it is hidden after each reset and not
    // once at creation. The proxy was connected to q2 earlier, in setSourceModel, and so has
    // already reset when this runs.
    connect(q2, &QAbstractItemModel::modelReset, this, [this] {
        if (DBGrid1->model()->columnCount() > 3)
            DBGrid1->setColumnHidden(3, true);
    });
    right->addWidget(DBGrid1);
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 3);
    right->setStretchFactor(2, 1);
    right->setSizes({95, 305, 120});

    splitter->addWidget(PageControl1);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Wide enough for every tab of the left side.
    const int left = qMax(320, PageControl1->tabBar()->sizeHint().width() + 12);
    // 840 is the width the constructor gives the window. If the tab bar wants 400 pixels, the left
    // side gets 412 and the right side 428.
    splitter->setSizes({left, 840 - left});
    layout->addWidget(splitter, 1);
    layout->addWidget(createLoadPanel());
}

QWidget *TmdiNWS::createSearchPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSearch"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    const QString hint = QStringLiteral("Formátum: szó [ and/or szó/(szó and/or szó)]...   "
                                        "{ Pl.: WinAPI and (Database or ActiveX) }");
    // Makes one search field. All three share the hint on the format, and Return in any of them
    // starts the search.
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(hint);
        connect(e, &QLineEdit::returnPressed, this, &TmdiNWS::doSearch);
        return e;
    };
    edFrom = edit("edFrom");
    edSubject = edit("edSubject");
    edBody = edit("edBody");
    grid->addWidget(caption(page, "lFrom", "Feladó:"), 0, 0);
    grid->addWidget(edFrom, 0, 1, 1, 2);
    grid->addWidget(caption(page, "lSubject", "Tárgy:"), 1, 0);
    grid->addWidget(edSubject, 1, 1, 1, 2);
    grid->addWidget(caption(page, "lBody", "Törzs:"), 2, 0);
    grid->addWidget(edBody, 2, 1, 1, 2);

    cbLog = new QComboBox(page);
    cbLog->setObjectName(QStringLiteral("cbLog"));
    // The order matters: doSearch reads index 1 as "or" and anything else as "and".
    cbLog->addItems({QStringLiteral("és"), QStringLiteral("vagy")});
    cbLog->setCurrentIndex(0);
    kbnb = new QCheckBox(QStringLiteral("kisb./nagyb. érzékeny"), page);
    kbnb->setObjectName(QStringLiteral("kbnb"));
    kbnb->setChecked(true);
    grid->addWidget(cbLog, 3, 1);
    grid->addWidget(kbnb, 3, 2);
    grid->setColumnStretch(2, 1);

    dbgResult = new QTableView(page);
    dbgResult->setObjectName(QStringLiteral("dbgResult"));
    auto *columns = new NewsColumns({{QStringLiteral("Tárgy"), NewsColumns::Plain}}, dbgResult);
    columns->setSourceModel(qs);
    dbgResult->setModel(columns);
    dbgResult->setItemDelegateForColumn(0, new ResultDelegate(dbgResult));
    dbgResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgResult->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgResult->verticalHeader()->hide();
    dbgResult->verticalHeader()->setDefaultSectionSize(dbgResult->fontMetrics().height() + 4);
    dbgResult->horizontalHeader()->setStretchLastSection(true);
    // Only the subject in column 0 is shown. The rest stay in the model, hidden again after each
    // reset, because dbgResultDblClick reads the message id from column 1.
    connect(qs, &QAbstractItemModel::modelReset, this, [this] {
        for (int column = 1; column < dbgResult->model()->columnCount(); ++column)
            dbgResult->setColumnHidden(column, true);
    });
    connect(dbgResult, &QTableView::doubleClicked, this, [this] { dbgResultDblClick(); });
    grid->addWidget(dbgResult, 4, 0, 1, 3);
    grid->setRowStretch(4, 1);
    return page;
}

QWidget *TmdiNWS::createListPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsList"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    cbGroups = new QComboBox(page);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    cbGroups->setPlaceholderText(TranslateKey(QStringLiteral("mdiNWS.cbGroups.Placeholder"),
                                              QStringLiteral("Válasszon hírcsoportot")));
    // activated comes only from a choice by the user, so the setCurrentIndex(-1) in fillGroups
    // does not start a load. Choosing the same group again does reload it.
    connect(cbGroups, &QComboBox::activated, this, [this] { PageControl1Change(); });
    v->addWidget(cbGroups);

    // A header without a table: it shows the titles, and its first section's width tells
    // OutlineDelegate where the date begins.
    hc = new QHeaderView(Qt::Horizontal, page);
    hc->setObjectName(QStringLiteral("hc"));
    // No rows, just two columns, as a header needs a model to have sections at all.
    auto *sections = new QStandardItemModel(0, 2, hc);
    sections->setHorizontalHeaderLabels({QStringLiteral("Tárgy"), QStringLiteral("Dátum")});
    hc->setModel(sections);
    hc->setStretchLastSection(true);
    hc->resizeSection(0, 190);
    hc->setSectionsClickable(false);
    hc->setFixedHeight(hc->fontMetrics().height() + 8);
    v->addWidget(hc);

    lista = new QListView(page);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setModel(listModel);
    lista->setItemDelegate(new OutlineDelegate(hc, lista));
    // Holds because OutlineDelegate's height depends on the font alone, not on the item; the view
    // can then skip measuring each line.
    lista->setUniformItemSizes(true);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events of an item view arrive at its viewport, so the filter is set there and not on
    // the list itself.
    lista->viewport()->installEventFilter(this);
    connect(lista, &QListView::doubleClicked, this, [this] { listaDblClick(); });
    // The list does not know the header, so a dragged section has to ask for the repaint that
    // moves the dates.
    connect(hc, &QHeaderView::sectionResized, lista->viewport(), qOverload<>(&QWidget::update));
    v->addWidget(lista, 1);
    // Connected after the first tabs were added, so the signal sent when the first of them became
    // current is not handled.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    return page;
}

QWidget *TmdiNWS::createArticlePanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlArticle"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    dbFrom = valueLabel(panel, "dbFrom");
    dbDate = valueLabel(panel, "dbDate");
    dbTime = valueLabel(panel, "dbTime");
    dbSubject = valueLabel(panel, "dbSubject");
    dbNewsgroup = valueLabel(panel, "dbNewsgroup");
    QFont bold = dbSubject->font();
    bold.setBold(true);
    dbSubject->setFont(bold);
    grid->addWidget(caption(panel, "lArticleFrom", "Feladó:"), 0, 0);
    grid->addWidget(dbFrom, 0, 1, 1, 3);
    grid->addWidget(caption(panel, "lArticleDate", "Dátum:"), 1, 0);
    grid->addWidget(dbDate, 1, 1);
    grid->addWidget(caption(panel, "lArticleTime", "Idő:"), 1, 2);
    grid->addWidget(dbTime, 1, 3);
    grid->addWidget(caption(panel, "lArticleSubject", "Tárgy:"), 2, 0);
    grid->addWidget(dbSubject, 2, 1, 1, 3);
    grid->addWidget(caption(panel, "lArticleGroup", "Hírcsoport:"), 3, 0);
    grid->addWidget(dbNewsgroup, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    grid->setRowStretch(4, 1);
    return panel;
}

// Builds the import progress strip at the bottom. It stays hidden until doKonvert2DB shows it, and
// is hidden again when the import ends.
QWidget *TmdiNWS::createLoadPanel()
{
    pnlLoad = new QFrame(this);
    pnlLoad->setObjectName(QStringLiteral("pnlLoad"));
    static_cast<QFrame *>(pnlLoad)->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(pnlLoad);
    grid->setContentsMargins(4, 3, 4, 3);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    lLoadGroup = valueLabel(pnlLoad, "lLoadGroup");
    lLoadSubject = valueLabel(pnlLoad, "lLoadSubject");
    lLoadDate = valueLabel(pnlLoad, "lLoadDate");
    lLoadFile = valueLabel(pnlLoad, "lLoadFile");
    grid->addWidget(caption(pnlLoad, "lLoadGroupCaption", "Hírcsoport:"), 0, 0);
    grid->addWidget(lLoadGroup, 0, 1);
    grid->addWidget(caption(pnlLoad, "lLoadDateCaption", "Dátum:"), 0, 2);
    grid->addWidget(lLoadDate, 0, 3);
    grid->addWidget(caption(pnlLoad, "lLoadSubjectCaption", "Tárgy:"), 1, 0);
    grid->addWidget(lLoadSubject, 1, 1, 1, 3);
    grid->addWidget(caption(pnlLoad, "lLoadFileCaption", "Állomány:"), 2, 0);
    grid->addWidget(lLoadFile, 2, 1, 1, 3);
    pb = new QProgressBar(pnlLoad);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 0);
    pb->setValue(0);
    pb->setTextVisible(false);
    grid->addWidget(pb, 3, 0, 1, 4);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    pnlLoad->hide();
    return pnlLoad;
}

// --- settings --------------------------------------------------------------------

void TmdiNWS::applySettingsFont()
{
    if (Options)
        applyArticleFont(Options->cbmdiNWSFont->currentText(), Options->semdiNWSFontSize->value());
}

void TmdiNWS::applyArticleFont(const QString &family, int pointSize)
{
    // Starts from the font in use, so an empty family or a size of 0 or less keeps the current
    // setting.
    QFont font = DBMemo1->font();
    if (!family.isEmpty())
        font.setFamily(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    DBMemo1->setFont(font);
}

// Each show goes back to the search tab and takes over the article font now set in the options.
void TmdiNWS::showEvent(QShowEvent *event)
{
    PageControl1->setCurrentWidget(tsSearch);
    applySettingsFont();
    MdiChild::showEvent(event);
}

void TmdiNWS::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether the window may close; the code below matters only for
    // an accepted close during long work.
    MdiChild::closeEvent(event);
    if (!event->isAccepted() || !m_busy)
        return;
    // Long work under way stops at its next look at the window's messages;
    // the window goes once it has (endWork), not under its feet.
    if (QMdiSubWindow *sub = subWindow())
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
}

// --- long work -------------------------------------------------------------------

bool TmdiNWS::beginWork()
{
    if (m_busy || isClosing())
        return false;
    m_busy = true;
    // Zero makes the wait since the last look count from the clock's start, so a new job need not
    // wait for a pause left over from the previous one.
    m_lastBreath = 0;
    return true;
}

// Has to be the last step of the work, because a window closed meanwhile is handed over for
// deletion here. deleteLater waits for the event loop, so the calling method can still return
// normally.
void TmdiNWS::endWork()
{
    m_busy = false;
    if (!isClosing())
        return;
    if (QMdiSubWindow *sub = subWindow())
        sub->deleteLater();
    else
        deleteLater();
}

// Handles waiting messages at most once per 40 ms, or at once with force: after a look at 1000 ms,
// a call at 1039 does nothing and one at 1040 looks again. Returns false as soon as the window is
// closing, which tells the work to stop. User actions run inside this call, which is why the
// handlers check m_busy and ListBusy.
bool TmdiNWS::breathe(bool force)
{
    // One clock for all news windows; each window keeps its own m_lastBreath against it.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    if (force || now - m_lastBreath >= kBreathMs) {
        m_lastBreath = now;
        QCoreApplication::processEvents();
    }
    return !isClosing();
}

void TmdiNWS::engineError(const QString &error)
{
    ShowMessageDialog(Message(0, {error}), MsgDlgType::Error, mbOK);
}

// Also refreshes the main window's list of windows, which shows the titles. Code that changes the
// title often, like the percentage in doInitTree, calls setWindowTitle directly and skips that.
void TmdiNWS::setCaption(const QString &text)
{
    setWindowTitle(text);
    if (QuibMain)
        QuibMain->RefreshWindowList();
}

// --- the article view ------------------------------------------------------------

bool TmdiNWS::openArticle(const Statement &statement)
{
    m_qStatement = statement;
    q->clear();
    m_qOpen = false;
    if (!q->setQuery(m_news.connection(), statement.sql, statement.params)) {
        const QString error = q->errorString();
        q->clear();
        showArticle();
        engineError(error);
        return false;
    }
    m_qOpen = true;
    return true;
}

void TmdiNWS::closeArticle()
{
    // With q cleared and m_qOpen false, showArticle writes empty texts everywhere and loadReplies
    // leaves the reply grid empty.
    q->clear();
    qBod->clear();
    m_qOpen = false;
    showArticle();
}

// Reads a field by name from the first row of q. Without an open article, a row or such a column
// it returns an invalid value, which turns into an empty text.
QVariant TmdiNWS::articleValue(const QString &field) const
{
    if (!m_qOpen || q->rowCount() == 0)
        return {};
    const int column = q->record().indexOf(field);
    return column < 0 ? QVariant() : q->value(0, column);
}

// Last step of opening an article: copies q and qBod, which must be filled or cleared by now, into
// the widgets and then queries the replies.
void TmdiNWS::showArticle()
{
    setValue(dbFrom, articleValue(QStringLiteral("from_")).toString());
    setValue(dbDate, NewsDateText(articleValue(QStringLiteral("date_"))));
    setValue(dbTime, NewsTimeText(articleValue(QStringLiteral("time_"))));
    setValue(dbSubject, articleValue(QStringLiteral("subject")).toString());
    setValue(dbNewsgroup, articleValue(QStringLiteral("newsgroup")).toString());
    const int body = qBod->record().indexOf(QStringLiteral("body"));
    DBMemo1->setPlainText(body >= 0 && qBod->rowCount() > 0 ? qBod->value(0, body).toString()
                                                            : QString());
    loadReplies();
}

// Fills qBod only; the text appears with the next showArticle. If the query fails, qBod is left
// empty, so the header fields are still shown, with an empty body.
void TmdiNWS::showBody(const QString &messageId)
{
    if (!qBod->setQuery(m_news.connection(),
                        QStringLiteral("select * from BODIES where messageid = ?"), {messageId})) {
        const QString error = qBod->errorString();
        qBod->clear();
        engineError(error);
    }
}

// Replies are the articles one level deeper whose parent_ is this article's id: for an article at
// level 0 the query asks for level_ 1. The select order is fixed by the grid's titles and by
// DBGrid1DblClick, which takes the id from column 3.
void TmdiNWS::loadReplies()
{
    q2->clear();
    if (!m_qOpen || q->rowCount() == 0)
        return;
    const QVariant level = articleValue(QStringLiteral("level_"));
    const QString id = articleValue(QStringLiteral("messageid")).toString();
    if (!q2->setQuery(m_news.connection(),
                      QStringLiteral("select from_,date_,time_,messageid from NEWS "
                                     "where level_ = ? and parent_ = ?"),
                      {level.toInt() + 1, id})) {
        const QString error = q2->errorString();
        q2->clear();
        engineError(error);
    }
}

// Shows the article of one history entry without changing the history. The empty id at index 0
// selects all articles of level 0, of which the view shows the first row. An index out of range or
// a closed database is ignored.
void TmdiNWS::OpenMessage(int historyIndex)
{
    if (historyIndex < 0 || historyIndex >= MessageHistory.size() || !m_news.isOpen())
        return;
    const QString id = MessageHistory.at(historyIndex);
    const Statement statement =
        id.isEmpty() ? Statement{QStringLiteral("select * from NEWS where level_ = 0"), {}}
                     : Statement{QStringLiteral("select * from NEWS where messageid = ?"), {id}};
    qBod->clear();
    if (!openArticle(statement))
        return;
    // No row for the id leaves qBod empty, and showArticle then clears the view.
    if (q->rowCount() > 0)
        showBody(articleValue(QStringLiteral("messageid")).toString());
    showArticle();
}

void TmdiNWS::showHistoryEntry(const QString &messageId)
{
    if (messageId.isEmpty())
        return;
    // Entries are appended even if the id is already in the history, so going back retraces the
    // steps exactly as they were made.
    MessageHistory.append(messageId);
    OpenMessage(int(MessageHistory.size()) - 1);
}

void TmdiNWS::DBGrid1DblClick()
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return;
    // The proxy keeps rows one to one, so the grid's row is also the row in q2. The id is copied
    // out before loadReplies clears q2.
    showHistoryEntry(q2->value(current.row(), 3).toString());
}

void TmdiNWS::dbgResultDblClick()
{
    const QModelIndex current = dbgResult->currentIndex();
    if (!current.isValid())
        return;
    showHistoryEntry(qs->value(current.row(), 1).toString());
}

void TmdiNWS::tvDblClick()
{
    QTreeWidgetItem *item = tv->currentItem();
    // Only the articles, not the newsgroups above them.
    if (!item || !item->parent())
        return;
    // The item carries its position in ThreadIds, stored there by doInitTree. The range check
    // covers an item whose list has since changed.
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index >= 0 && index < ThreadIds.size())
        showHistoryEntry(ThreadIds.at(index));
}

void TmdiNWS::doParent()
{
    // An empty parent_, or no open article, gives an empty id, which showHistoryEntry ignores.
    showHistoryEntry(articleValue(QStringLiteral("parent_")).toString());
}

// Drops the article on show and opens the one before it: with the history "", A, B it removes B
// and opens A. The first, empty entry always stays.
void TmdiNWS::doBack()
{
    if (MessageHistory.size() < 2)
        return;
    MessageHistory.removeLast();
    OpenMessage(int(MessageHistory.size()) - 1);
}

// --- search and thread tree ------------------------------------------------------

void TmdiNWS::doSearch()
{
    if (m_busy || !m_news.isOpen())
        return;
    if (cbLog->currentIndex() < 0)
        cbLog->setCurrentIndex(0);
    NewsSearchInput input;
    input.from = edFrom->text();
    input.subject = edSubject->text();
    input.body = edBody->text();
    input.connectorAnd = cbLog->currentIndex() != 1;
    input.caseSensitive = kbnb->isChecked();

    QStringList given;
    for (const QString &text : {input.from, input.subject, input.body}) {
        if (!text.isEmpty())
            given << text;
    }
    // The words in the caption are joined with the connector shown in the box: subject "Qt" and
    // body "SQL" with "és" give "Qt és SQL". Empty fields leave no stray connector.
    const QString joined = given.join(QLatin1Char(' ') + cbLog->currentText() + u' ');
    setCaption(joined.isEmpty() ? Message(429) : Message(430, {joined}));

    NewsSearchDialect dialect;
    // LIKE in SQLite ignores the case of ASCII letters by default, so the statement builder has to
    // know when it cannot rely on LIKE for a case sensitive search.
    dialect.likeIgnoresCase = m_news.dialect() == SqlDialect::SQLite;
    const DbCaseFolding folding = m_news.folding();
    dialect.lower = [folding](const QString &column) { return folding.lower(column); };
    const NewsSearchStatement statement = BuildNewsSearch(input, dialect);
    sqlmemo->setPlainText(statement.shownText());
    qs->clear();
    // Forgotten before the new search is tried and set again only after its query ran, so
    // doInitTree never works from a failed search.
    m_search = NewsSearchStatement();
    if (!statement.isValid()) {
        engineError(statement.error);
        return;
    }
    if (!qs->setQuery(m_news.connection(), statement.runText(), statement.params)) {
        const QString error = qs->errorString();
        qs->clear();
        engineError(error);
        return;
    }
    m_search = statement;
}

// Builds the thread tree for the last successful search: loads it with progress in the title,
// turns the flat entries into items, then switches to the tree tab. On an error the tree stays
// empty and the old title comes back.
void TmdiNWS::doInitTree()
{
    // beginWork has to be tested last: if it succeeded before the other test failed, m_busy would
    // stay set.
    if (m_search.runLines.isEmpty() || !beginWork())
        return;
    const QString savedCaption = windowTitle();
    setCaption(Message(428, {0}));
    tv->clear();
    ThreadIds.clear();
    tv->hide();
    int lastPercent = 0;
    NewsThreadTree tree;
    const bool ok = tree.load(m_news, m_search, [&](qint64 position, qint64 maximum) {
        // The counts are 64 bit and the progress bar takes int, so both are capped.
        pb->setMaximum(int(qMin<qint64>(maximum, INT_MAX)));
        pb->setValue(int(qMin(position, maximum)));
        // The maximum counts the articles found, the position every reply
        // shown with them as well: the percentage stops at 100.
        const int percent = maximum > 0 ? int(qMin<qint64>(100, position * 100 / maximum)) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            setWindowTitle(Message(428, {percent}));
        }
        return breathe();
    });
    // Once the window is closing, the widgets are left alone and only endWork remains to be done.
    if (!isClosing()) {
        QList<QTreeWidgetItem *> top;
        // The open branch: path[d] is the last item at depth d, with the newsgroup at 0.
        std::vector<QTreeWidgetItem *> path;
        if (ok) {
            for (const NewsTreeEntry &entry : tree.entries()) {
                auto *item = new QTreeWidgetItem(QStringList{entry.text});
                if (entry.depth == 0) {
                    top << item;
                    path.assign(1, item);
                    continue;
                }
                // The index is taken before the id is appended, so it points at the entry added on
                // the next line.
                item->setData(0, Qt::UserRole, int(ThreadIds.size()));
                ThreadIds << entry.messageId;
                // Cutting the path to the entry's depth leaves its parent at the end. For depths
                // 0, 1, 2, 1 the last entry cuts the path to the group alone and becomes its
                // second child. This needs entries in tree order, starting at depth 0 and never
                // going more than one level deeper at a time, or resize would fill the gap with
                // null pointers.
                path.resize(size_t(entry.depth));
                path.back()->addChild(item);
                path.push_back(item);
            }
        }
        // An item can only be expanded once it belongs to a tree, so the items are added before
        // the loop below.
        tv->addTopLevelItems(top);
        // The newsgroups open, so their threads show at once.
        for (QTreeWidgetItem *group : std::as_const(top))
            group->setExpanded(true);
        setCaption(savedCaption);
        pb->setValue(0);
        tv->show();
        if (ok)
            PageControl1->setCurrentWidget(tsTree);
        else if (!tree.stopped())
            engineError(tree.errorString());
    }
    endWork();
}

// --- outline list ----------------------------------------------------------------

void TmdiNWS::PageControl1Change()
{
    if (PageControl1->currentWidget() != tsList || ListBusy || m_busy || !m_news.isOpen())
        return;
    if (cbGroups->currentIndex() < 0 && cbGroups->count() == 0)
        fillGroups();
    else if (cbGroups->currentIndex() >= 0)
        fillOutline();
}

void TmdiNWS::fillGroups()
{
    if (!beginWork())
        return;
    ListBusy = true;
    QStringList groups;
    QString error;
    // If reading fails, the box stays empty, so the next visit to the tab tries again.
    const bool ok =
        NewsOutlineModel::readGroups(m_news, &groups, &error, [this] { return breathe(); });
    ListBusy = false;
    if (!isClosing()) {
        if (ok) {
            cbGroups->addItems(groups);
            cbGroups->addItem(Message(430));
            // Nothing is preselected: the placeholder shows, and no outline is loaded until the
            // user picks a group.
            cbGroups->setCurrentIndex(-1);
        } else {
            engineError(error);
        }
    }
    endWork();
}

void TmdiNWS::fillOutline()
{
    if (!beginWork())
        return;
    ListBusy = true;
    // Position decides, not the text: fillGroups appends one more entry after the group names.
    // With 3 groups they have indexes 0 to 2, and index 3 of the 4 entries means all.
    const bool all = cbGroups->currentIndex() == cbGroups->count() - 1;
    QString error;
    const bool ok = listModel->loadThreads(m_news, cbGroups->currentText(), all, &error,
                                           [this] { return breathe(); });
    ListBusy = false;
    if (!ok && !isClosing())
        engineError(error);
    endWork();
}

// Opens or closes the thread when the click falls on the image of the current line, which the
// mouse press has already selected. x is in viewport pixels. At level 2 the strip starts at 32, so
// x from 33 to 45 counts; the rest of the line, or a line without children, does nothing.
void TmdiNWS::listaMouseUp(int x)
{
    const QModelIndex current = lista->currentIndex();
    if (!current.isValid() || ListBusy || m_busy)
        return;
    const NewsOutlineItem &item = listModel->item(current.row());
    const int left = item.level * kImageStep;
    if (x <= left || x >= left + kImageWidth || !item.hasChildren())
        return;
    if (item.expanded) {
        listModel->collapse(current.row());
        return;
    }
    // Keeps a further click or a tab change from touching the list while the children are read.
    ListBusy = true;
    QString error;
    const bool ok = listModel->expand(current.row(), &error);
    ListBusy = false;
    if (!ok)
        engineError(error);
}

// Opens the article of the current line directly, without an entry in MessageHistory.
void TmdiNWS::listaDblClick()
{
    const QModelIndex current = lista->currentIndex();
    if (!current.isValid() || m_busy)
        return;
    // Copied, so the id no longer depends on the list while the queries run.
    const QString id = listModel->item(current.row()).messageId;
    qBod->clear();
    if (!openArticle({QStringLiteral("select * from NEWS where messageid = ?"), {id}}))
        return;
    if (q->rowCount() > 0)
        showBody(id);
    showArticle();
}

bool TmdiNWS::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event goes on to the base class in any case, so the list keeps its normal
    // mouse handling.
    if (watched == lista->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            listaMouseUp(int(mouse->position().x()));
    }
    return MdiChild::eventFilter(watched, event);
}

// --- import ----------------------------------------------------------------------

void TmdiNWS::doKonvert2DB()
{
    // Tested in this order so that a closed database does not leave m_busy set.
    if (!m_news.isOpen() || !beginWork())
        return;
    const QString folder = Options ? Options->edNwsPath->text() : QString();
    const bool deleteFiles = Options ? Options->cbNwsDel->isChecked() : true;

    const Statement saved = m_qStatement;
    // The article, tree and history are emptied before the import changes the tables; the history
    // returns to its single empty start entry.
    closeArticle();
    tv->clear();
    ThreadIds.clear();
    MessageHistory = {QString()};

    const QStringList files = NewsImport::articleFiles(folder);
    if (files.isEmpty()) {
        const QString where =
            TranslateKey(QStringLiteral("mdiNWS.NoArticleFiles"),
                         QStringLiteral("Nincs *.nws állomány a következő könyvtárban: %1"))
                .arg(folder);
        ShowMessageDialog(Message(90, {QString(QStringLiteral("\n\r") + where)}), MsgDlgType::Error,
                          mbOK);
        // This early way out has to release the window as well.
        endWork();
        return;
    }

    pb->setRange(0, int(files.size()));
    pb->setValue(0);
    pnlLoad->show();
    NewsImport import(m_news,
                      [](const QStringList &groups, const QString &subject, QString *group) {
                          // Without the dialog for choosing a newsgroup the answer counts as
                          // cancelled.
                          if (!NEWSChooseNewsGroup)
                              return int(mrCancel);
                          return NEWSChooseNewsGroup->choose(groups, subject, group);
                      });
    QString error;
    const bool ok = import.run(
        files,
        [this](int index, const QString &file, const NewsArticle &article) {
            // The index counts from 0, so with 3 files the bar runs 1, 2, 3 and is full at the
            // last one.
            pb->setValue(index + 1);
            setValue(lLoadGroup, article.newsgroups);
            setValue(lLoadSubject, article.subject);
            setValue(lLoadDate, article.date);
            setValue(lLoadFile, file);
            return breathe();
        },
        &error);
    m_news.flush();

    if (!isClosing()) {
        // A run that ends without success and without an error text is not reported.
        if (!ok && !error.isEmpty()) {
            engineError(error);
        } else if (ok) {
            ShowMessageDialog(
                Message(91, {QStringLiteral("\r"), QString::number(import.storedCount()),
                             QString(QString::number(import.refusedCount()) + u'\r')}),
                MsgDlgType::Information, mbOK);
        }
    }
    m_qStatement = saved;
    // Files are removed only after a complete run, when the option asks for it, and only those the
    // import names as deletable.
    if (ok && deleteFiles && !isClosing()) {
        const QStringList deletable = import.deletableFiles();
        QStringList kept;
        pb->setValue(0);
        // Closing the window stops the removal between two files; the remaining ones stay on disk.
        for (int i = 0; i < deletable.size() && !isClosing(); ++i) {
            QFile file(deletable.at(i));
            if (!file.remove())
                kept << QDir::toNativeSeparators(deletable.at(i)) + QStringLiteral(": ") +
                            file.errorString();
            pb->setValue(i + 1);
            breathe();
        }
        // The articles are stored; the files that could not go are only
        // told, so the user can remove them by hand.
        if (!kept.isEmpty() && !isClosing())
            ShowMessageDialog(TranslateKey(QStringLiteral("mdiNWS.NotDeleted"),
                                           QStringLiteral("A következő állományok nem "
                                                          "törölhetők:\n%1"))
                                  .arg(kept.join(u'\n')),
                              MsgDlgType::Warning, mbOK);
    }
    pnlLoad->hide();
    pb->setValue(0);
    endWork();
}

// --- the window ------------------------------------------------------------------

TmdiNWS *NewNewsWindow()
{
    auto *window = new TmdiNWS;
    QString error;
    if (!window->openDatabase(TmdiNWS::settingsFromOptions(), &error)) {
        delete window;
        ShowMessageDialog(Message(0, {error}), MsgDlgType::Error, mbOK);
        return nullptr;
    }
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    // Entry 0 of the history is the empty id, so a new window starts with the top level articles.
    window->OpenMessage(0);
    return window;
}
