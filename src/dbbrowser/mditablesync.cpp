/*
 * Pairs the fields of a source table with those of a destination table, then copies the rows
 * across or writes a SQL script that can be edited, run or handed to a database window. Choosing
 * an alias opens a connection in the window's own session; choosing a table loads its fields and
 * rows. m_pairs holds pairs and ticks by row number, so a new alias or table on either side clears
 * it. Pairing commands change m_pairs, then showChecks() brings boxes, lines and buttons into
 * step. Copying, emptying and script making work through a fresh TableSync; during a copy m_busy
 * locks the controls and delays closing.
 */
#include "mditablesync.h"

#include "mdidavidar.h"
#include "shared/drawnlist.h"
#include "tablesyncvalue.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The lines between the two field lists: one per used pair slot.
class PairLines : public QWidget
{
public:
    PairLines(TmdiTableSync *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("pb"));
        setMinimumWidth(60);
    }

protected:
    // Reads the lists and the pairs anew at each paint and keeps no copy, so whoever changes a
    // pair, a current row or a scroll position has to call update() on this widget.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QListWidget *left = m_owner->sfields;
        const QListWidget *right = m_owner->dfields;
        for (int n = 0; n < TableSyncPairs::slotCount; ++n) {
            const auto [s, d] = m_owner->pairs().slot(n);
            // A negative row marks an unused slot. The upper bounds matter because end() asks the
            // list for the item at that row, which must exist.
            if (s < 0 || d < 0 || s >= left->count() || d >= right->count())
                continue;
            bool dashed = false;
            // Both calls share one flag, so a line is dashed when either end is scrolled out
            // above. In a widget 60 wide such ends lie at x 10 and x 50 on the top edge instead of
            // at x 0 and x 60.
            const QPoint from = end(left, s, 0, 10, &dashed);
            const QPoint to = end(right, d, width(), width() - 10, &dashed);
            QColor color(0, 0, 128);
            // The current source field wins over the current destination field: a pair that joins
            // both is red, not green. Other pairs stay navy.
            if (left->currentRow() == s)
                color = Qt::red;
            else if (right->currentRow() == d)
                color = QColor(0, 128, 0);
            painter.setPen(QPen(color, 2, dashed ? Qt::DashLine : Qt::SolidLine));
            painter.drawLine(from, to);
        }
    }

private:
    // Where a pair line meets a list item: beside its middle, or at the top
    // when the item is scrolled above the list.
    QPoint end(const QListWidget *list, int row, int x, int xAbove, bool *dashed) const
    {
        const QRect rect = list->visualItemRect(list->item(row));
        // The item's rectangle is in the list viewport's coordinates, while the line is drawn in
        // this widget's. Going through global coordinates accounts for the list's frame and
        // position.
        const QPoint middle =
            mapFromGlobal(list->viewport()->mapToGlobal(QPoint(0, rect.center().y())));
        // True once the whole item is above the viewport: 16 pixels high with its top at -16 its
        // bottom is -1, but with its top at -15 the bottom is 0 and the line stays solid. An item
        // below the visible part keeps its real y, and the widget's edge cuts the line off.
        if (rect.bottom() < 0) {
            *dashed = true;
            return {xAbove, 0};
        }
        return {x, middle.y()};
    }

    // Not owned: the window that made this widget, and the source of everything it draws.
    TmdiTableSync *m_owner;
};

namespace {

// The least height of a field row; sizeHint() goes above it when the font needs more.
constexpr int itemHeight = 16;

// A field list item: the name in bold black, the type name in navy 100 pixels
// further and the size in maroon at 160; the chosen item on silver. The
// destination list's check box stays where the style puts it, so clicking it
// ticks the field as usual.
class FieldItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The option comes in const and without the item's data; initStyleOption() fills the copy
        // with the font, check state and features of this index.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        painter->save();
        if (opt.state & QStyle::State_Selected)
            painter->fillRect(opt.rect, QColor(192, 192, 192));
        int x = opt.rect.left() + 2;
        // Set for items that carry a check state, which chooseTable() gives to destination fields
        // alone. Source fields skip this block and begin 2 pixels from the left edge.
        if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
            QStyleOptionViewItem check = opt;
            check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
            check.state &= ~QStyle::State_HasFocus;
            // The style draws the box from the state flags, not from checkState, so the tick has
            // to be translated into State_On or State_Off. The focus flag is dropped so that the
            // box gets no focus mark of its own.
            check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
            x = check.rect.right() + 4;
        }
        painter->setFont(opt.font);
        // The columns are counted from x, so a check box shifts all three alike. Without a box and
        // with the item at 0 they start at 2, 102 and 162.
        DrawnList::paintFieldText(painter, opt.rect, x, x + 100, x + 160,
                                  index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Two pixels more than the font's height, but at least itemHeight: a height of 13 gives
        // 16, a height of 20 gives 22.
        size.setHeight(qMax(itemHeight, option.fontMetrics.height() + 2));
        return size;
    }
};

QToolButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    return b;
}

QListWidget *fieldList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    // A view does not take ownership of its delegate, so the list is also made its parent and
    // deletes it.
    list->setItemDelegate(new FieldItemDelegate(list));
    // Lets the view measure one item for all. It holds because sizeHint() takes the height from
    // the font, not from the field.
    list->setUniformItemSizes(true);
    list->setMinimumWidth(200);
    return list;
}

// A read-only view on a model that belongs to the window; the view neither owns nor clears it.
QTableView *grid(QWidget *parent, const char *name, LazyQueryModel *model)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    return view;
}

} // namespace

// Builds the controls before connecting what depends on them, and calls updateButtons() last
// because that reads both field lists, the table boxes and the editor. No alias is listed yet;
// showEvent() does that.
TmdiTableSync::TmdiTableSync(QWidget *parent)
    : MdiChild(parent), m_session(std::make_unique<DbSession>())
{
    setObjectName(QStringLiteral("mdiTableSync"));
    setWindowTitle(QStringLiteral("Tábla szinkronizálás"));
    setWindowIcon(fullimage(ImgTableSync));
    setMinimumSize(522, 200);
    m_pairs.clear();

    // Takes the member pointers by reference, so one body creates the controls of either side and
    // stores them in the members passed in.
    auto makeSide = [this](QComboBox *&alias, QComboBox *&table, QLineEdit *&filter,
                           const char *aliasName, const char *tableName, const char *filterName) {
        alias = new QComboBox(this);
        alias->setObjectName(QString::fromLatin1(aliasName));
        alias->setMinimumContentsLength(12);
        table = new QComboBox(this);
        table->setObjectName(QString::fromLatin1(tableName));
        table->setMinimumContentsLength(16);
        filter = new QLineEdit(this);
        filter->setObjectName(QString::fromLatin1(filterName));
        filter->setPlaceholderText(QStringLiteral("*"));
        filter->setToolTip(QStringLiteral("Táblanév minta (* és ?), Enter: szűrés"));
        filter->setMaximumWidth(110);
    };
    makeSide(salias, stable, SFilter, "salias", "stable", "SFilter");
    makeSide(dalias, dtable, DFilter, "dalias", "dtable", "DFilter");
    // activated comes from the user's choice, not from setCurrentIndex(), so filling a box in code
    // opens no connection and loads no fields.
    connect(salias, &QComboBox::activated, this, &TmdiTableSync::saliasChange);
    connect(dalias, &QComboBox::activated, this, &TmdiTableSync::daliasChange);
    connect(stable, &QComboBox::activated, this, &TmdiTableSync::stableChange);
    connect(dtable, &QComboBox::activated, this, &TmdiTableSync::dtableChange);
    connect(SFilter, &QLineEdit::returnPressed, this, [this] { fillTables(true); });
    connect(DFilter, &QLineEdit::returnPressed, this, [this] { fillTables(false); });

    SpeedButton1 = button(this, "SpeedButton1", "Automatikus hozzárendelés");
    SpeedButton2 = button(this, "SpeedButton2", "Hozzárendelés törlése");
    SpeedButton3 = button(this, "SpeedButton3", "Hozzárendelés");
    SpeedButton4 = button(this, "SpeedButton4", "Szinkronizálás");
    SpeedButton5 = button(this, "SpeedButton5", "Adattábla kiürítése");
    SpeedButton7 = button(this, "SpeedButton7", "SQL futtatása");
    SpeedButton8 = button(this, "SpeedButton8", "SQL generálása");
    SpeedButton9 =
        button(this, "SpeedButton9", "Generált SQL elhelyezése az aktuális DAVidar ablakban");
    connect(SpeedButton1, &QToolButton::clicked, this, &TmdiTableSync::doAutoConnectDots);
    connect(SpeedButton2, &QToolButton::clicked, this, &TmdiTableSync::doDelConnects);
    connect(SpeedButton3, &QToolButton::clicked, this, &TmdiTableSync::doConnectDots);
    connect(SpeedButton4, &QToolButton::clicked, this, &TmdiTableSync::doSynchronize);
    connect(SpeedButton5, &QToolButton::clicked, this, &TmdiTableSync::doDelTable);
    connect(SpeedButton7, &QToolButton::clicked, this, &TmdiTableSync::doSQLRun);
    connect(SpeedButton8, &QToolButton::clicked, this, &TmdiTableSync::doPrepareSQL);
    connect(SpeedButton9, &QToolButton::clicked, this, &TmdiTableSync::SpeedButton9Click);

    pc1 = new QTabWidget(this);
    pc1->setObjectName(QStringLiteral("pc1"));
    auto *pairsPage = new QWidget(pc1);
    pairsPage->setObjectName(QStringLiteral("ts1"));
    sfields = fieldList(pairsPage, "sfields");
    dfields = fieldList(pairsPage, "dfields");
    pb = new PairLines(this, pairsPage);
    for (QListWidget *list : {sfields, dfields}) {
        // The current row decides both the colour of the lines and which pairing buttons are
        // enabled.
        connect(list, &QListWidget::currentRowChanged, this, [this] {
            pb->update();
            updateButtons();
        });
        // The ends of the lines follow the items, so scrolling either list has to repaint them.
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, pb,
                qOverload<>(&QWidget::update));
    }
    // Carries a tick made by the user into m_pairs. Code that sets the boxes itself blocks the
    // list's signals first, otherwise it would write back here while it is still working through
    // the rows.
    connect(dfields, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        m_pairs.setChecked(dfields->row(item), item->checkState() == Qt::Checked);
        updateButtons();
    });
    auto *pairsLayout = new QHBoxLayout(pairsPage);
    pairsLayout->setSpacing(0);
    pairsLayout->addWidget(sfields, 3);
    pairsLayout->addWidget(pb, 1);
    pairsLayout->addWidget(dfields, 3);
    pc1->addTab(pairsPage, QStringLiteral("Hozzárendelések"));

    auto *contentsPage = new QWidget(pc1);
    contentsPage->setObjectName(QStringLiteral("ts2"));
    m_sds = new LazyQueryModel(this);
    m_dds = new LazyQueryModel(this);
    m_qds = new LazyQueryModel(this);
    DBGrid2 = grid(contentsPage, "DBGrid2", m_sds);
    ddbg = grid(contentsPage, "ddbg", m_dds);
    auto *contentsLayout = new QVBoxLayout(contentsPage);
    auto *sourceLabel = new QLabel(QStringLiteral("A forrás tábla tartalma"), contentsPage);
    sourceLabel->setObjectName(QStringLiteral("Label3"));
    auto *destinationLabel = new QLabel(
        QStringLiteral("Cél tábla tartalma, vagy az SQL script eredménye"), contentsPage);
    destinationLabel->setObjectName(QStringLiteral("Label4"));
    contentsLayout->addWidget(sourceLabel);
    contentsLayout->addWidget(DBGrid2, 1);
    contentsLayout->addWidget(destinationLabel);
    contentsLayout->addWidget(ddbg, 1);
    pc1->addTab(contentsPage, QStringLiteral("Adattartalom"));

    auto *scriptPage = new QWidget(pc1);
    scriptPage->setObjectName(QStringLiteral("ts3"));
    Memo1 = new QPlainTextEdit(scriptPage);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    // When there is no family of that name, the hint makes Qt look for another fixed-width font.
    fixed.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(fixed);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TmdiTableSync::updateButtons);
    DBGrid1 = grid(scriptPage, "DBGrid1", m_qds);
    auto *scriptLayout = new QVBoxLayout(scriptPage);
    scriptLayout->addWidget(Memo1, 1);
    scriptLayout->addWidget(DBGrid1, 1);
    pc1->addTab(scriptPage, QStringLiteral("SQL script"));

    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(false);

    auto *sides = new QGridLayout;
    auto *sourceCaption = new QLabel(QStringLiteral("Forrás:"), this);
    sourceCaption->setObjectName(QStringLiteral("Label1"));
    auto *destinationCaption = new QLabel(QStringLiteral("Cél:"), this);
    destinationCaption->setObjectName(QStringLiteral("Label2"));
    sides->addWidget(sourceCaption, 0, 0);
    sides->addWidget(salias, 0, 1);
    sides->addWidget(stable, 0, 2);
    sides->addWidget(SFilter, 0, 3);
    sides->addWidget(destinationCaption, 1, 0);
    sides->addWidget(dalias, 1, 1);
    sides->addWidget(dtable, 1, 2);
    sides->addWidget(DFilter, 1, 3);
    sides->setColumnStretch(1, 2);
    sides->setColumnStretch(2, 3);
    auto *pairTools = new QHBoxLayout;
    for (QToolButton *b : {SpeedButton1, SpeedButton3, SpeedButton2, SpeedButton5})
        pairTools->addWidget(b);
    pairTools->addStretch(1);
    pairTools->addWidget(SpeedButton4);
    auto *scriptTools = new QHBoxLayout;
    for (QToolButton *b : {SpeedButton8, SpeedButton7, SpeedButton9})
        scriptTools->addWidget(b);
    scriptTools->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(sides);
    layout->addLayout(pairTools);
    layout->addLayout(scriptTools);
    layout->addWidget(pc1, 1);
    layout->addWidget(sb);
    resize(780, 520);

    TranslateComponentTexts(this, true);
    updateButtons();
}

// The models are child objects, which QObject's destructor deletes after the members of this class
// are gone. Without clearing them here they would still hold queries when m_session is destroyed.
TmdiTableSync::~TmdiTableSync()
{
    // The grids read through the session's connections: they go first.
    m_sds->clear();
    m_dds->clear();
    m_qds->clear();
    if (m_session)
        m_session->close();
}

void TmdiTableSync::showEvent(QShowEvent *event)
{
    MdiChild::showEvent(event);
    // A window that is hidden and shown again keeps its aliases, choices and pairs; the filling
    // below happens once.
    if (m_shown)
        return;
    m_shown = true;
    // The aliases as the engine knows them now; all pair slots empty.
    const QStringList aliases = m_session->aliasNames();
    const QIcon icon = fullimage(ImgDAVidar);
    for (QComboBox *combo : {salias, dalias}) {
        const QSignalBlocker blocker(combo);
        for (const QString &alias : aliases)
            combo->addItem(icon, alias);
        // A combo box selects the first item added to it. Going back to -1 keeps it from showing
        // an alias that has no connection behind it.
        combo->setCurrentIndex(-1);
    }
    m_pairs.clear();
}

// Refuses while a copy runs, but remembers the wish and cancels the copy; doSynchronize() closes
// the window once the copy has returned. The request can arrive in the middle of a copy because
// the progress handler processes events.
bool TmdiTableSync::queryClose()
{
    if (!m_busy)
        return true;
    m_closeWanted = true;
    if (m_running)
        m_running->cancel();
    return false;
}

void TmdiTableSync::closeEvent(QCloseEvent *event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    MdiChild::closeEvent(event);
}

void TmdiTableSync::saliasChange()
{
    chooseAlias(true);
}

void TmdiTableSync::daliasChange()
{
    chooseAlias(false);
}

void TmdiTableSync::stableChange()
{
    chooseTable(true);
}

void TmdiTableSync::dtableChange()
{
    chooseTable(false);
}

// Brings the view into line with m_pairs, which is the authority on ticks. Call it after any
// change of the pairs.
void TmdiTableSync::showChecks()
{
    // Keeps setCheckState() from coming back through itemChanged. The list still repaints, since
    // its inner model is a separate object and is not blocked.
    const QSignalBlocker blocker(dfields);
    for (int row = 0; row < dfields->count(); ++row)
        dfields->item(row)->setCheckState(m_pairs.isChecked(row) ? Qt::Checked : Qt::Unchecked);
    pb->update();
    updateButtons();
}

// Gives one side a new connection. The order counts: the side's grid is cleared before its
// connection is removed, and the lists are emptied before the new alias is opened, so a failed
// open leaves an empty side and not the fields of the old database.
void TmdiTableSync::chooseAlias(bool source)
{
    m_pairs.clear();
    m_pairs.setDestinationCount(int(m_dfields.size()));
    QComboBox *alias = source ? salias : dalias;
    // A reference to the member, so the assignments below change m_sdb or m_ddb itself.
    DbDatabase *&db = source ? m_sdb : m_ddb;
    (source ? m_sds : m_dds)->clear();
    (source ? sfields : dfields)->clear();
    (source ? m_sfields : m_dfields).clear();
    if (!source)
        m_pairs.setDestinationCount(0);
    // The side's old connection goes unless the other side still uses it.
    DbDatabase *other = source ? m_ddb : m_sdb;
    // With both sides on the same connection, removing it for one would take it away from the
    // other.
    if (db && db != other)
        m_session->removeDatabase(db);
    // Stays null when no alias is chosen or the open fails; fillTables() then leaves the table
    // list empty and the buttons that need this side are disabled.
    db = nullptr;
    if (alias->currentIndex() >= 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        db = m_session->openDatabase(alias->currentText());
        QApplication::restoreOverrideCursor();
        if (!db)
            ShowMessageDialog(m_session->errorString(), MsgDlgType::Error, mbOK);
    }
    fillTables(source);
    showChecks();
}

// Lists the tables that pass the side's filter. It runs after a new alias and on Enter in the
// filter field, and touches the table box, the caption and the buttons, not the fields or the
// pairs.
void TmdiTableSync::fillTables(bool source)
{
    QComboBox *table = source ? stable : dtable;
    const QLineEdit *filter = source ? SFilter : DFilter;
    DbDatabase *db = source ? m_sdb : m_ddb;
    const QString chosen = table->currentText();
    const QSignalBlocker blocker(table);
    table->clear();
    if (db) {
        const QIcon icon = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
        for (const QString &name : db->metadata().tableNames(filter->text().trimmed()))
            table->addItem(icon, name);
    }
    // Keeps the earlier choice when the new list still has that name; otherwise findText() gives
    // -1 and no table is chosen.
    table->setCurrentIndex(table->findText(chosen));
    renewCaption();
    updateButtons();
}

// Loads the fields and rows of the chosen table. Pairs are row numbers, so a new table on either
// side makes all of them meaningless and they are dropped, while the other side's field list
// stays.
void TmdiTableSync::chooseTable(bool source)
{
    QListWidget *list = source ? sfields : dfields;
    // Entry n here is row n of the list widget. m_pairs counts on that match when its row numbers
    // are used with the fields, so the list must not be sorted or filtered on its own.
    QList<DbField> &fields = source ? m_sfields : m_dfields;
    DbDatabase *db = source ? m_sdb : m_ddb;
    QComboBox *table = source ? stable : dtable;
    list->clear();
    fields.clear();
    if (db && table->currentIndex() >= 0)
        fields = db->metadata().fields(table->currentText());
    m_pairs.clear();
    // Has to follow the loading of the fields, since a new destination table changes this size.
    m_pairs.setDestinationCount(int(m_dfields.size()));
    {
        // Giving an item its check state would otherwise emit itemChanged and write to m_pairs for
        // each field added.
        const QSignalBlocker blocker(list);
        for (const DbField &field : std::as_const(fields)) {
            auto *item = new QListWidgetItem(field.listItem(Message(368)), list);
            if (!source) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        }
    }
    showChecks();
    showContents(source);
    renewCaption();
}

// Reads the side's table again, or empties its grid when there is no connection or no table. A
// failure goes to the status bar alone, so it does not interrupt the choice of a table.
void TmdiTableSync::showContents(bool source)
{
    DbDatabase *db = source ? m_sdb : m_ddb;
    QComboBox *table = source ? stable : dtable;
    LazyQueryModel *model = source ? m_sds : m_dds;
    if (!db || table->currentIndex() < 0) {
        model->clear();
        return;
    }
    if (!model->setQuery(db->connection(),
                         QStringLiteral("SELECT * FROM ") +
                             SqlText::quoteQualifiedName(table->currentText(), db->dialect())))
        sb->showMessage(model->errorString());
}

void TmdiTableSync::renewCaption()
{
    // For example "a.t1 -> b.t2"; with nothing chosen yet it reads ". -> .".
    setWindowTitle(salias->currentText() + QLatin1Char('.') + stable->currentText() +
                   QStringLiteral(" -> ") + dalias->currentText() + QLatin1Char('.') +
                   dtable->currentText());
    // The window list shows the new caption.
    if (QuibMain)
        QuibMain->RefreshWindowList();
}

// Derives the state of the buttons from the current choices, so it can be called after any change.
// During a copy it does nothing, because setWorking() has disabled them all and an event handled
// meanwhile must not enable one again.
void TmdiTableSync::updateButtons()
{
    if (m_busy)
        return;
    const bool tables =
        m_sdb && m_ddb && stable->currentIndex() >= 0 && dtable->currentIndex() >= 0;
    const bool anyChecked = [this] {
        for (int row = 0; row < dfields->count(); ++row) {
            if (m_pairs.isChecked(row))
                return true;
        }
        return false;
    }();
    SpeedButton1->setEnabled(tables);
    // A new pair needs a current row in both lists and a free slot.
    SpeedButton3->setEnabled(sfields->currentRow() >= 0 && dfields->currentRow() >= 0 &&
                             m_pairs.usedSlots() < TableSyncPairs::slotCount);
    SpeedButton2->setEnabled(dfields->currentRow() >= 0);
    SpeedButton4->setEnabled(tables && anyChecked);
    // Emptying concerns the destination alone, so it needs neither a source nor a ticked field.
    SpeedButton5->setEnabled(m_ddb && dtable->currentIndex() >= 0);
    SpeedButton8->setEnabled(tables && anyChecked);
    const bool script = !Memo1->toPlainText().trimmed().isEmpty();
    // The script runs on the destination's connection, so text alone is not enough; handing it to
    // another window needs just the text.
    SpeedButton7->setEnabled(m_ddb && script);
    SpeedButton9->setEnabled(script);
}

// Locks the choices that a running copy depends on, so that events handled during it cannot change
// a connection, a table or a pair. The tabs and grids stay usable.
void TmdiTableSync::setWorking(bool working)
{
    m_busy = working;
    for (QWidget *w : std::initializer_list<QWidget *>{
             salias, stable, SFilter, dalias, dtable, DFilter, sfields, dfields, SpeedButton1,
             SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton7, SpeedButton8,
             SpeedButton9, Memo1})
        w->setEnabled(!working);
    // Everything was just enabled; updateButtons() now disables what the choices do not allow.
    // m_busy must already be false here, or it would return at once.
    if (!working)
        updateButtons();
}

void TmdiTableSync::doConnectDots()
{
    const int s = sfields->currentRow();
    const int d = dfields->currentRow();
    // When connect() reports false nothing is redrawn.
    if (s < 0 || d < 0 || !m_pairs.connect(s, d))
        return;
    showChecks();
}

void TmdiTableSync::doAutoConnectDots()
{
    m_pairs.setDestinationCount(int(m_dfields.size()));
    // autoPair() puts its questions through this callback with a field name. Yes alone counts as
    // consent; leaving the dialog any other way is a no.
    m_pairs.autoPair(m_sfields, m_dfields, [](const QString &name) {
        return ShowMessageDialog(Message(88, {name, QStringLiteral("\r\r")}),
                                 MsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
    });
    showChecks();
}

void TmdiTableSync::doDelConnects()
{
    const int d = dfields->currentRow();
    if (d < 0)
        return;
    // Works from the destination row, so the source list needs no selection.
    m_pairs.disconnectDestination(d);
    showChecks();
}

TableSyncSide TmdiTableSync::side(bool source) const
{
    return {source ? m_sdb : m_ddb, (source ? stable : dtable)->currentText(),
            source ? m_sfields : m_dfields};
}

// Made at the first question and reused for later ones; as a child of the window it is deleted
// with it.
TTableSyncValue *TmdiTableSync::TableSyncValue()
{
    if (!m_value)
        m_value = new TTableSyncValue(this);
    return m_value;
}

// Hands over the sides and pairs as they stand now. The caller owns the result and uses it for one
// piece of work.
std::unique_ptr<TableSync> TmdiTableSync::newSync()
{
    auto sync = std::make_unique<TableSync>();
    sync->setSource(side(true));
    sync->setDestination(side(false));
    sync->setPairs(m_pairs);
    QPointer<TmdiTableSync> alive(this);
    // Asked for a value during the work, which may handle events. If the window has been destroyed
    // by then, the guard answers with an empty text and leaves the dangling window pointer alone.
    sync->askDefault = [this, alive](const QString &name) {
        return alive ? TableSyncValue()->askValue(name) : QString();
    };
    return sync;
}

// Copies on the calling thread and stays responsive through the progress handler. m_running is set
// before the controls are locked, so a close request finds the copy it has to cancel.
void TmdiTableSync::doSynchronize()
{
    if (m_busy)
        return;
    std::unique_ptr<TableSync> sync = newSync();
    m_running = sync.get();
    setWorking(true);
    sb->showMessage(Message(440, {0}));
    connect(sync.get(), &TableSync::progress, this, [this](qint64 copied) {
        sb->showMessage(Message(440, {copied}));
        // Throttled by the copy: the window answers while rows go over.
        QApplication::processEvents();
    });
    const TableSyncResult result = sync->copyRows();
    // Cleared before the object is deleted, so queryClose() cannot reach a finished copy through
    // it.
    m_running = nullptr;
    sync.reset();
    setWorking(false);
    if (m_closeWanted) {
        // Closed while copying: the copy stopped and was undone.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop after doSynchronize() has returned, so the window is not
            // closed under its own running code. m_busy is false by now and queryClose() agrees.
            // Inside an MDI area the surrounding subwindow is closed, otherwise the window itself.
            if (QWidget *frame = subWindow() ? static_cast<QWidget *>(subWindow()) : this)
                frame->close();
        });
        return;
    }
    if (!result.error.isEmpty()) {
        sb->showMessage(result.error);
        ShowMessageDialog(result.error, MsgDlgType::Error, mbOK);
        return;
    }
    // Rows that fail singly are counted and do not make result.error. With 120 copied and 3 failed
    // the arguments are 120 and a line break followed by 3; the last row's error is added below
    // when there is one.
    QString message = Message(
        87, {result.copied, QString(QStringLiteral("\r") + QString::number(result.failed))});
    if (result.failed > 0 && !result.lastRowError.isEmpty())
        message += QStringLiteral("\r\r") + result.lastRowError;
    ShowMessageDialog(message, MsgDlgType::Information, mbOK);
    showContents(false);
}

void TmdiTableSync::doDelTable()
{
    if (m_busy || !m_ddb || dtable->currentIndex() < 0)
        return;
    // Emptying a table cannot be undone: ask first.
    if (ShowMessageDialog(QStringLiteral("Biztosan törli a(z) %1.%2 tábla minden sorát?")
                              .arg(dalias->currentText(), dtable->currentText()),
                          MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    // Closes the grid's query first, so it is not reading the table while the rows are deleted.
    m_dds->clear();
    std::unique_ptr<TableSync> sync = newSync();
    QString error;
    if (!sync->emptyDestination(&error))
        ShowMessageDialog(error, MsgDlgType::Error, mbOK);
    // Runs after a failure too: the grid was cleared above and has to show what the table holds
    // now.
    showContents(false);
}

void TmdiTableSync::doPrepareSQL()
{
    if (m_busy)
        return;
    // Cleared before the attempt, so a failure leaves an empty editor, not the script of an
    // earlier pairing. The textChanged signal disables the run and hand-over buttons along with
    // it.
    Memo1->clear();
    std::unique_ptr<TableSync> sync = newSync();
    QString error;
    const QString script = sync->prepareScript(&error);
    // An empty script is the sign of failure; the reason is in error.
    if (script.isEmpty()) {
        sb->showMessage(Message(90, {error}));
        ShowMessageDialog(Message(90, {QString(QStringLiteral("\r\r") + error)}), MsgDlgType::Error,
                          mbOK);
        return;
    }
    Memo1->setPlainText(script);
    // Tabs count from 0 in the order they were added: pairs, contents, script.
    pc1->setCurrentIndex(2);
    showContents(false);
}

// Runs the editor's text on the destination in one of two ways: as a query whose rows appear below
// the editor, or as separate statements whose affected rows are added up.
void TmdiTableSync::doSQLRun()
{
    if (m_busy || !m_ddb)
        return;
    const QString script = Memo1->toPlainText();
    QString firstLine;
    // The first line that is not blank decides, in any letter case. "SELECT * FROM t" goes the
    // query way; an INSERT whose SELECT begins on the second line runs as a statement.
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            firstLine = line.toLower();
            break;
        }
    }
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!firstLine.contains(QStringLiteral("select"))) {
        // The statements run one by one; after a failure only a closing
        // DETACH still runs, so another file is never left attached.
        m_dds->clear();
        qint64 total = 0;
        for (const QString &statement : SqlText::splitStatements(script, m_ddb->dialect())) {
            const bool detach =
                statement.trimmed().startsWith(QStringLiteral("detach"), Qt::CaseInsensitive);
            if (!error.isEmpty() && !detach)
                continue;
            qint64 affected = 0;
            if (!m_ddb->exec(statement, {}, &affected)) {
                // Keeps the first failure, which is the one to report; a DETACH that fails
                // afterwards does not replace it.
                if (error.isEmpty())
                    error = m_ddb->errorString();
                continue;
            }
            if (!detach)
                total += qMax<qint64>(0, affected);
        }
        QApplication::restoreOverrideCursor();
        if (error.isEmpty()) {
            sb->showMessage(Message(441, {total}));
            ShowMessageDialog(Message(89, {total}), MsgDlgType::Information, mbOK);
            showContents(false);
            return;
        }
        // Statements before the failing one have already run, so the destination is read again
        // here as well.
        showContents(false);
    } else {
        // The text goes over whole, not split into statements. On success the rows in the grid are
        // the only answer; no message follows.
        if (!m_qds->setQuery(m_ddb->connection(), script))
            error = m_qds->errorString();
        // The wait cursor is taken back on both ways before a dialog opens.
        QApplication::restoreOverrideCursor();
    }
    if (!error.isEmpty()) {
        sb->showMessage(Message(90, {error}));
        ShowMessageDialog(Message(90, {QString(QStringLiteral("\r\r") + error)}), MsgDlgType::Error,
                          mbOK);
    }
}

void TmdiTableSync::SpeedButton9Click()
{
    const QString script = Memo1->toPlainText();
    if (script.trimmed().isEmpty())
        return;
    // The button is pressed in this window, so the database window that was
    // active before it (the latest one) takes the script.
    TmdiDAVidar *target = nullptr;
    if (QMdiSubWindow *own = subWindow(); own && own->mdiArea()) {
        const QList<QMdiSubWindow *> order =
            own->mdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        // The list runs from the earliest activated to the latest, so it is read backwards. With
        // the order A, B, this window, the cast gives null for this window and B is taken.
        for (auto it = order.crbegin(); it != order.crend() && !target; ++it)
            target = qobject_cast<TmdiDAVidar *>((*it)->widget());
    }
    if (!target) {
        ShowMessageDialog(QStringLiteral("Nincs nyitott DAVidar ablak, amely a scriptet "
                                         "fogadhatná."),
                          MsgDlgType::Information, mbOK);
        return;
    }
    if (!target->putSqlOnNewPage(script))
        return; // the new page's caption was not given
    // Brings the receiving window to the front, so the new page with the script is what the user
    // sees next.
    if (QMdiSubWindow *sub = target->subWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}
