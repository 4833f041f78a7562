/*
 * Shows the rows of a query as a pick list and returns one value of the chosen row. The caller
 * sets the statement's lines with setQuery, runs them with openQuery and then calls choose, which
 * blocks until the dialog closes. Filtering and clicking a title each rewrite one of the stored
 * lines and run the whole statement again. Rows go from Query1 through a styling proxy to the
 * grid, while results are read from Query1 directly.
 */
#include "davidarlov.h"

#include "dbformparts.h"
#include "valuelist.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/lazyquerymodel.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

TDAVidarLOV *DAVidarLOV = nullptr;

namespace {

const QString kLovBreak = QStringLiteral("\n\r\n\r");
constexpr int kLovMinimumWidth = 301;
constexpr int kLovWidestColumn = 300;

} // namespace

// The looks of the list: the first column bold, the ordering column italic,
// the second column on light green; a single column plain.
class TDAVidarLOV::Styling : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Counted from 1, unlike the model's columns, so fontFor subtracts 1: the value 2 makes column
    // 1 italic.
    int sortColumn = 1;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::FontRole)
            return fontFor(index.column());
        if (role == Qt::BackgroundRole && columnCount() >= 2 && index.column() == 1)
            return QColor(0xDF, 0xFF, 0xDF);
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::FontRole)
            return fontFor(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QFont fontFor(int column) const
    {
        QFont font = QApplication::font();
        if (columnCount() < 2)
            return font;
        font.setBold(column == 0);
        font.setItalic(column == sortColumn - 1);
        return font;
    }

    // Fonts are worked out on request, so a new sortColumn shows only after views are told to ask
    // again. The guards avoid building a range from invalid indexes when there are no rows or
    // columns.
    void restyle()
    {
        if (columnCount() > 0 && rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
};

TDAVidarLOV::TDAVidarLOV(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarLOV)
        DAVidarLOV = this;
    setObjectName(QStringLiteral("DAVidarLOV"));
    setWindowTitle(QStringLiteral("Értéklista"));
    setModal(true);
    setMinimumWidth(kLovMinimumWidth);

    Query1 = new LazyQueryModel(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    // An identity proxy keeps row and column numbers, so an index from the grid can be used on
    // Query1 unchanged.
    m_styling = new Styling(this);
    m_styling->setSourceModel(Query1);

    filt = new QLineEdit(this);
    filt->setObjectName(QStringLiteral("filt"));
    filt->setToolTip(QStringLiteral("Szűrés az első oszlop elejére (Enter)"));
    filt->installEventFilter(this);

    dbg = new QTableView(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    dbg->setModel(m_styling);
    dbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbg->horizontalHeader()->setSectionsClickable(true);
    dbg->verticalHeader()->setDefaultSectionSize(dbg->fontMetrics().height() + 4);
    dbg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(dbg->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDAVidarLOV::dbgTitleClick);
    connect(dbg, &QTableView::doubleClicked, this, &TDAVidarLOV::dbgDblClick);

    OKBtn = DbForm::button(this, "OKBtn", "&Kiválaszt");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = DbForm::cancelButton(this, "CancelBtn", "&Mégsem");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filt);
    layout->addWidget(dbg, 1);
    layout->addLayout(DbForm::buttonRow({OKBtn, CancelBtn}));
    resize(kLovMinimumWidth, 320);

    TranslateComponentTexts(this, true);
    setFocusProxy(filt);
}

TDAVidarLOV::~TDAVidarLOV()
{
    if (DAVidarLOV == this)
        DAVidarLOV = nullptr;
}

// Prepares a list without running it, dropping the filter value and sort column of the previous
// one. db is kept as a pointer and must stay alive while the list is in use.
void TDAVidarLOV::setQuery(DbDatabase *db, const QStringList &lines)
{
    closeQuery();
    m_db = db;
    m_lines = lines;
    // Pads short input so the lines can be read by position: one line becomes that line and two
    // blanks.
    while (m_lines.size() < 3)
        m_lines << QStringLiteral(" ");
    m_params.clear();
    m_savedCondition = m_lines.at(ValueList::ConditionLine);
    m_sortColumn = 1;
    m_styling->sortColumn = 1;
}

// On failure m_error holds the reason and m_open stays false, which makes filtering, sorting and
// currentValue do nothing.
bool TDAVidarLOV::openQuery()
{
    closeQuery();
    m_error.clear();
    if (!m_db || !m_db->isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    // Only the filter's own value is bound; the lines hold names and the
    // user's condition of the detail table, checked by the row model before.
    if (!Query1->setQuery(m_db->connection(), ValueList::statement(m_lines), m_params)) {
        m_error = Query1->errorString();
        Query1->clear();
        return false;
    }
    m_open = true;
    Query1AfterOpen();
    return true;
}

void TDAVidarLOV::closeQuery()
{
    if (!m_open)
        return;
    Query1->clear();
    m_open = false;
}

void TDAVidarLOV::Query1AfterOpen()
{
    // Set before the columns are measured, since bold and italic text may differ in width.
    m_styling->sortColumn = m_sortColumn;
    const bool titles = Query1->columnCount() >= 2;
    dbg->horizontalHeader()->setVisible(titles);
    m_styling->restyle();
    dbg->resizeColumnsToContents();
    for (int c = 0; c < Query1->columnCount(); ++c)
        if (dbg->columnWidth(c) > kLovWidestColumn)
            dbg->setColumnWidth(c, kLovWidestColumn);
    // Gives the list a current row, so accepting at once returns the first one.
    if (Query1->rowCount() > 0)
        dbg->selectRow(0);
}

bool TDAVidarLOV::reopen()
{
    if (openQuery())
        return true;
    // The user sees the statement that failed; the database's own message stays in m_error.
    ShowMessageDialog(Message(128, {QString(kLovBreak + ValueList::statement(m_lines))}),
                      MsgDlgType::Error, mbOK);
    return false;
}

// Builds the condition from m_savedCondition, not from the line in use, so a new filter replaces
// the last one instead of adding to it. Typing ab binds ab%, then typing c binds c% alone; an
// empty field binds just %.
void TDAVidarLOV::filtKeyUp()
{
    if (!m_open)
        return;
    const QString first = ValueList::firstColumn(m_lines.at(ValueList::SelectLine));
    m_lines[ValueList::ConditionLine] = ValueList::filterLine(
        m_savedCondition, first, m_db ? m_db->dialect() : SqlDialect::Generic);
    m_params = {QVariant(filt->text() + QLatin1Char('%'))};
    reopen();
}

// The header counts from 0 and the order line from 1, so a click on the second title passes 1 and
// sorts by 2. The filter line and its bound value stay as they are, so sorting keeps the filter.
void TDAVidarLOV::dbgTitleClick(int column)
{
    if (!m_open)
        return;
    m_sortColumn = column + 1;
    m_lines[ValueList::OrderLine] = ValueList::orderLine(m_sortColumn);
    reopen();
}

void TDAVidarLOV::dbgDblClick()
{
    // Takes the same path as the button, so choose reads the result in one place.
    OKBtn->click();
}

// column counts from 0. Gives an invalid QVariant when the list is closed, no row is current or
// the column is out of range.
QVariant TDAVidarLOV::currentValue(int column) const
{
    const QModelIndex current = dbg->currentIndex();
    if (!m_open || !current.isValid() || column < 0 || column >= Query1->columnCount())
        return {};
    return Query1->value(current.row(), column);
}

// The list must already be open. value is written only on success; a cancel or a missing row
// returns false and leaves it alone.
bool TDAVidarLOV::choose(int column, QVariant *value)
{
    filt->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    const QVariant chosen = currentValue(column);
    if (!chosen.isValid())
        return false;
    *value = chosen;
    return true;
}

void TDAVidarLOV::FormShow()
{
    // Room for the columns plus the row header, both frame edges and 40 pixels to spare.
    int width = dbg->verticalHeader()->width() + 2 * dbg->frameWidth() + 40;
    for (int c = 0; c < Query1->columnCount(); ++c)
        width += dbg->columnWidth(c);
    const QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = anchor ? anchor->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires. Columns needing 2000 pixels on a screen 1280 wide give 1180; on one 350 wide the
    // result is 301.
    width = qBound(kLovMinimumWidth, width, qMax(kLovMinimumWidth, available.width() - 100));
    resize(width, height());
    // Centred on the window it belongs to, inside what the screen shows.
    const QRect around = anchor ? anchor->frameGeometry() : available;
    // Takes the larger of frame and client size, as the frame may not be known before the first
    // show.
    QRect place(QPoint(0, 0), frameGeometry().size().expandedTo(size()));
    place.moveCenter(around.center());
    // With a screen from 0 to 1023 and a dialog 301 wide, the left edge stops at 722. A dialog
    // wider than the screen starts at its left edge.
    place.moveLeft(qBound(available.left(), place.left(),
                          qMax(available.left(), available.right() - place.width())));
    place.moveTop(qBound(available.top(), place.top(),
                         qMax(available.top(), available.bottom() - place.height())));
    move(place.topLeft());
    // value() gives an empty string where at() would fail if setQuery was never called.
    m_savedCondition = m_lines.value(ValueList::ConditionLine);
    m_sortColumn = 1;
}

void TDAVidarLOV::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
    filt->setFocus();
}

bool TDAVidarLOV::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == filt && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter filters the list; it does not choose.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            filtKeyUp();
            // Ends the key press here; passed on, it would reach the dialog and press the default
            // OKBtn.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
