/*
 * A table view for query results and editable tables that shows a movable window of rows out of a
 * possibly much longer result. GridWindowModel sits between the view and the result: indexes in
 * the view are window rows, and toSource and fromSource convert them to result rows. While the
 * result is windowed, a second scroll bar covers the view's own and counts result rows. m_syncing
 * marks window moves and bar changes made by the code, m_sizing does so for column widths. Moves
 * that leave an edited record go through finishEdit, which can refuse them.
 */
#include "dbgrid.h"

#include "gridwindowmodel.h"
#include "sqlpage.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"
#include "shared/messagedialog.h"

#include <QAbstractButton>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlField>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// The clicked column's background ($DFFFDF).
const QColor kTitleColumnColor(0xDF, 0xFF, 0xDF);

// Grid texts live under the "dbg." prefix, so "mnOrderBy" is looked up as "dbg.mnOrderBy".
QString gridText(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("dbg.") + QLatin1String(key), QString::fromUtf8(builtIn));
}

void gridErrorBox(const QString &error)
{
    ShowMessageDialog(Message(0, {error}), MsgDlgType::Error, mbOK);
}

// Numbers stand at the right of their cells.
bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Values as the program writes them: dates in its own format, numbers to
// the right; the columns' marks.
class ValueDelegate : public QStyledItemDelegate
{
public:
    explicit ValueDelegate(DbGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy.MM.dd."));
        case QMetaType::QTime:
            return value.toTime().toString(QStringLiteral("H:mm:ss"));
        case QMetaType::QDateTime:
            return SqlPage::dateTimeText(value.toDateTime());
        // Binary data is never turned into text for display; a fixed mark stands in its place.
        case QMetaType::QByteArray:
            return QStringLiteral("(BLOB)");
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return numberText(value);
        default:
            return QStyledItemDelegate::displayText(value, locale);
        }
    }

    // Numbers are edited as text: the stock spin boxes round a value to two
    // decimals and stop at the limits of a 32-bit integer.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Int and UInt are not counted as numbers by isNumber, so those cells keep the stock
        // editor.
        if (!isNumber(index.data(Qt::EditRole))) {
            QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
            // A text longer than its column widens the editor over the next
            // cells, which would show through it.
            if (editor)
                editor->setAutoFillBackground(true);
            return editor;
        }
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && isNumber(value))
            line->setText(numberText(value));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The stored value, not the typed text, decides how the input is read, so it is fetched
        // before anything is written.
        const QVariant old = index.data(Qt::EditRole);
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line || !isNumber(old)) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const QString typed = line->text().trimmed();
        // Unchanged text writes nothing, so opening an editor and leaving it does not mark the
        // record as changed.
        if (typed == numberText(old))
            return;
        // A decimal comma is read as the point; what is no number goes to
        // the server as typed, which reports it.
        QString number = typed;
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        QVariant value;
        // "12,5" becomes 12.5 in a floating-point cell. In an integer cell it fails to parse and
        // goes on as the text "12,5", with its comma. Integers are read as signed 64-bit, so a
        // larger unsigned value also goes on as text.
        if (old.typeId() == QMetaType::Double || old.typeId() == QMetaType::Float)
            value = QLocale::c().toDouble(number, &ok);
        else
            value = QLocale::c().toLongLong(number, &ok);
        // An emptied field is written as an invalid QVariant and not as an empty string or zero.
        model->setData(index,
                       typed.isEmpty() ? QVariant()
                       : ok            ? value
                                       : QVariant(typed),
                       Qt::EditRole);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The column's type, not the value's: the driver may hand decimals
        // over as text.
        int type = index.data().typeId();
        // The two result models share no base class with record(), so each is tried in turn; for
        // another model the type of the value itself is used.
        if (const auto *result = qobject_cast<const LazyQueryModel *>(m_grid->result()))
            type = result->record().field(index.column()).metaType().id();
        else if (const auto *rows = qobject_cast<const DbRowModel *>(m_grid->result()))
            type = rows->record().field(index.column()).metaType().id();
        if (isNumberType(type))
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        // An invalid colour means the column has no mark, and the style's own background stays.
        const QColor background = m_grid->columnColor(index.column());
        if (background.isValid())
            option->backgroundBrush = background;
        if (m_grid->isColumnBold(index.column()))
            option->font.setBold(true);
    }

    // A column with a cell button is as much wider as the button takes.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The extra width matches the button that cellButtonRect draws: a size hint 20 high adds
        // 20 pixels, a lower one at least 16.
        if (m_grid->hasCellButton(index.column()))
            size.rwidth() += qMax(16, size.height());
        return size;
    }

    // The current cell of a column with a cell button shows "..." at its right.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The cell is painted first, so the button lies over its right end and not under the text.
        QStyledItemDelegate::paint(painter, option, index);
        if (!m_grid->hasCellButton(index.column()) || index != m_grid->currentIndex())
            return;
        QStyleOptionButton button;
        button.rect = cellButtonRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_grid);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // The hit test uses the same rectangle as paint, so the area that reacts is the one that
        // is drawn. Returning true marks the press as handled by the button.
        if (event->type() == QEvent::MouseButtonPress && m_grid->hasCellButton(index.column()) &&
            index == m_grid->currentIndex() &&
            cellButtonRect(option.rect).contains(static_cast<QMouseEvent *>(event)->pos())) {
            // Asked once the press is over, so a dialog does not hold the mouse.
            QTimer::singleShot(0, m_grid, [grid = m_grid] { Q_EMIT grid->editButtonClicked(); });
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    static QRect cellButtonRect(const QRect &cell)
    {
        // The button is square with at least 16 pixels, but never takes more than half of the
        // cell. In a cell 100 wide and 20 high it covers x from 80 to 99; a cell only 30 wide
        // gives it 15. The + 1 is there because QRect::right() is the last pixel inside.
        const int width = qMin(cell.width() / 2, qMax(16, cell.height()));
        return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
    }

private:
    static bool isNumber(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
        }
    }
    // Every digit the value has, without exponent or group separators, as
    // the value is typed and stored.
    static QString numberText(const QVariant &value)
    {
        // The C locale makes the text the same on every system and readable by setModelData again;
        // the shortest form shows 0.1 as "0.1" and not as a long binary fraction.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        return value.toString();
    }

    DbGrid *m_grid;
};

// Titles of required columns in bold.
class TitleHeader : public QHeaderView
{
public:
    TitleHeader(DbGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The font has to be changed before the base class draws the title, because it takes the
        // painter's font.
        if (m_grid->isColumnBold(logicalIndex)) {
            QFont font = painter->font();
            font.setBold(true);
            painter->setFont(font);
        }
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }

private:
    DbGrid *m_grid;
};

} // namespace

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new TitleHeader(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new ValueDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(16);
    horizontalHeader()->setDefaultSectionSize(100);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DbGrid::dbgTitleClick);

    pmdbg = new QMenu(this);
    pmdbg->setObjectName(QStringLiteral("pmdbg"));
    mnOrderBy = pmdbg->addAction(gridText("mnOrderBy", "Sorbarendezés"));
    mnOrderBy->setObjectName(QStringLiteral("mnOrderBy"));
    // The column is looked up when the action fires, not when the menu is built: m_titleColumn
    // holds the title clicked last, and -1 means none.
    connect(mnOrderBy, &QAction::triggered, this, [this] {
        if (m_titleColumn >= 0)
            Q_EMIT orderByRequested(m_titleColumn);
    });
    mnHideColumn = pmdbg->addAction(gridText("mnHideColumn", "Oszlop elrejtése"));
    mnHideColumn->setObjectName(QStringLiteral("mnHideColumn"));
    connect(mnHideColumn, &QAction::triggered, this, &DbGrid::doHideColumn);

    m_window = new GridWindowModel(this);
    // Set before the connections below. Qt calls slots in the order they were connected, so the
    // view and its header have already handled a reset when the handler that restores the widths
    // runs.
    setModel(m_window);
    connect(m_window, &GridWindowModel::windowChanged, this, &DbGrid::syncRowBar);
    connect(m_window, &GridWindowModel::dataChanged, this, &DbGrid::scheduleGrow);
    connect(m_window, &GridWindowModel::layoutChanged, this, &DbGrid::scheduleGrow);
    // Rows read again (a filter, an order, a refresh) come as a reset, after
    // which the header lays every column out anew at its default width: the
    // same columns keep the widths and the hiding they had.
    // A table read again may pass through no columns at all on the way.
    connect(m_window, &GridWindowModel::modelAboutToBeReset, this, [this] {
        // With a table that goes from 5 columns to none and back to 5, the second reset starts
        // with an empty header. Returning here keeps the five widths saved by the first one.
        if (horizontalHeader()->count() == 0)
            return;
        m_layoutBeforeReset.clear();
        // A hidden column is saved as -1, because its columnWidth is 0 and its former width cannot
        // be told from that.
        for (int column = 0; column < horizontalHeader()->count(); ++column)
            m_layoutBeforeReset.append(isColumnHidden(column) ? -1 : columnWidth(column));
    });
    connect(m_window, &GridWindowModel::modelReset, this, [this] {
        const int columns = m_window->columnCount();
        if (columns == 0)
            return;
        // A different number of columns means a different result, whose columns keep the default
        // layout; the saved widths are dropped either way.
        if (m_layoutBeforeReset.size() == columns) {
            m_sizing = true;
            for (int column = 0; column < columns; ++column) {
                const int width = m_layoutBeforeReset.at(column);
                setColumnHidden(column, width < 0);
                if (width >= 0)
                    setColumnWidth(column, width);
            }
            m_sizing = false;
        }
        m_layoutBeforeReset.clear();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DbGrid::scheduleGrow);
    // Width changes made while m_sizing is set come from the code. The others count as the user's,
    // and the automatic fitting leaves those columns alone from then on.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_sizing)
            m_userSized.insert(column);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DbGrid::viewScrolled);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &DbGrid::syncRowBar);
    m_rowBar = new QScrollBar(Qt::Vertical, this);
    m_rowBar->setObjectName(QStringLiteral("rowBar"));
    // A drag moves the grid where it is let go: moving far may first write
    // the record being edited, which asks.
    m_rowBar->setTracking(false);
    m_rowBar->hide();
    connect(m_rowBar, &QScrollBar::valueChanged, this, &DbGrid::rowBarMoved);
    // The own bar covers the view's, wherever the frame puts that.
    verticalScrollBar()->parentWidget()->installEventFilter(this);
}

// Showing the same model again skips the connections but still clears the marks and fits the
// columns anew. A null model empties the grid.
void DbGrid::showResult(QAbstractItemModel *model)
{
    if (m_result != model) {
        // Must come before m_result changes, because finishEdit finds the edited record through
        // it.
        finishEdit();
        m_result = model;
        m_window->setSourceModel(model);
        // An earlier model is not disconnected here, so it may be shown again later;
        // UniqueConnection then prevents double calls, and the slots compare sender() with
        // m_result to ignore models no longer shown.
        if (DbRowModel *rows = rowModel())
            connect(rows, &DbRowModel::rowCountKnown, this, &DbGrid::countArrived,
                    Qt::UniqueConnection);
        // Told after the read that failed, never from inside it (a paint).
        if (auto *rows = qobject_cast<DbRowModel *>(model))
            connect(rows, &DbRowModel::fetchFailed, this, &DbGrid::readFailed,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        if (auto *rows = qobject_cast<LazyQueryModel *>(model))
            connect(rows, &LazyQueryModel::fetchFailed, this, &DbGrid::readFailed,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    m_readFailureTold = false;
    m_endPending = false;
    // The marks belong to the columns of the result they were made for.
    m_titleColumn = -1;
    m_marks = Marks();
    m_userSized.clear();
    if (!model)
        return;
    // Columns hidden for the previous result would otherwise stay hidden by position in the new
    // one.
    for (int column = 0; column < model->columnCount(); ++column)
        setColumnHidden(column, false);
    // Fitting comes first and may make a column very wide; narrowing then cuts it to half of the
    // view.
    fitColumns();
    narrowColumns();
}

void DbGrid::setColumnTitles(const QHash<int, QString> &titles)
{
    // The titles are kept by the window model even without a result, so only the width work is
    // skipped below.
    m_window->setColumnTitles(titles);
    if (!m_result)
        return;
    m_sizing = true;
    // Widths only grow here, so a shorter title does not squeeze the values. Keys beyond the last
    // column are ignored, and columns sized by the user are left alone.
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        if (!m_userSized.contains(it.key()) && it.key() < m_window->columnCount())
            setColumnWidth(it.key(), qMax(columnWidth(it.key()), contentWidth(it.key())));
    m_sizing = false;
    narrowColumns();
}

QString DbGrid::columnTitle(int column) const
{
    return m_window->headerData(column, Qt::Horizontal).toString();
}

int DbGrid::contentWidth(int column)
{
    // The rows below are not read yet: the first ones and the title decide,
    // whether or not the grid has been laid out yet.
    constexpr int kFitRows = 100;
    const int rows = qMin(m_window->rowCount(), kFitRows);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The grid line takes one pixel of the column, which the delegate's size hint does not know
    // about.
    const int grid = showGrid() ? 1 : 0;
    int width = horizontalHeader()->sectionSizeHint(column);
    for (int row = 0; row < rows; ++row)
        width = qMax(width,
                     itemDelegate()->sizeHint(option, m_window->index(row, column)).width() + grid);
    return width;
}

void DbGrid::fitColumns()
{
    m_sizing = true;
    for (int column = 0; column < m_window->columnCount(); ++column)
        setColumnWidth(column, contentWidth(column));
    m_sizing = false;
}

void DbGrid::scheduleGrow()
{
    // Scrolling and model changes can signal many times in a row; one flag lets them share a
    // single pass, run once the event loop is reached again.
    if (m_growPending)
        return;
    m_growPending = true;
    QTimer::singleShot(0, this, &DbGrid::growColumns);
}

void DbGrid::growColumns()
{
    m_growPending = false;
    // rowAt gives -1 when no row lies there. At the top that means the grid is empty; at the
    // bottom it means the rows end above the lower edge, so the last row of the window is taken.
    const int first = rowAt(0);
    if (!m_result || first < 0)
        return;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_window->rowCount() - 1;
    // In a view 600 wide the limit is 300: a column of 80 that needs 500 grows to 300, one already
    // at 300 is skipped. The 40 keeps the limit usable while the view is tiny or not laid out.
    const int half = qMax(40, viewport()->width() / 2);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int grid = showGrid() ? 1 : 0;
    m_sizing = true;
    for (int column = 0; column < m_window->columnCount(); ++column) {
        const int width = columnWidth(column);
        if (isColumnHidden(column) || m_userSized.contains(column) || width >= half)
            continue;
        int need = width;
        // Only the visible rows are measured, so the cost does not depend on the size of the
        // result and no rows are read just to find a width.
        for (int row = first; row <= last; ++row)
            need =
                qMax(need,
                     itemDelegate()->sizeHint(option, m_window->index(row, column)).width() + grid);
        if (need > width)
            setColumnWidth(column, qMin(need, half));
    }
    m_sizing = false;
}

void DbGrid::narrowColumns()
{
    if (!m_result)
        return;
    const int half = qMax(40, viewport()->width() / 2);
    for (int column = 0; column < m_result->columnCount(); ++column) {
        // A hidden column has width 0 and so stays hidden here.
        if (columnWidth(column) > half) {
            m_sizing = true;
            setColumnWidth(column, half);
            m_sizing = false;
        }
    }
}

DbRowModel *DbGrid::rowModel() const
{
    return qobject_cast<DbRowModel *>(m_result);
}

void DbGrid::setTitleColumn(int column)
{
    m_titleColumn = column;
    viewport()->update();
}

void DbGrid::setupColumns(const Marks &marks)
{
    // The old set is copied before the marks are replaced, so that only columns that have just
    // become bold are measured again. m_marks has to be new by then, since the size hint depends
    // on the bold font.
    const QSet<int> wasBold = m_marks.requiredColumns;
    m_marks = marks;
    // Bold values take more room.
    for (int column : marks.requiredColumns) {
        if (!wasBold.contains(column) && !m_userSized.contains(column)) {
            m_sizing = true;
            setColumnWidth(column, qMax(columnWidth(column), contentWidth(column)));
            m_sizing = false;
        }
    }
    narrowColumns();
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

QColor DbGrid::columnColor(int column) const
{
    // The clicked column takes precedence over an index mark; an invalid colour tells the delegate
    // to leave the background as it is.
    if (column == m_titleColumn)
        return kTitleColumnColor;
    if (m_marks.indexColumns.contains(column))
        return m_marks.indexColor;
    return {};
}

void DbGrid::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    for (QWidget *fixed : std::initializer_list<QWidget *>{horizontalHeader(), verticalHeader()}) {
        // Each palette starts from the grid's own, so calling this with an invalid colour takes an
        // earlier colour away again.
        QPalette colours = this->palette();
        if (color.isValid()) {
            colours.setColor(QPalette::Button, color);
            colours.setColor(QPalette::Window, color);
        }
        fixed->setPalette(colours);
        fixed->setAutoFillBackground(color.isValid());
    }
    // QTableView has no accessor for the button in its top left corner, so it is looked up among
    // the child widgets.
    if (auto *corner = findChild<QAbstractButton *>()) {
        QPalette colours = this->palette();
        if (color.isValid())
            colours.setColor(QPalette::Button, color);
        corner->setPalette(colours);
    }
}

Qt::Alignment DbGrid::columnAlignment(int column) const
{
    // A column whose type is not known, also when there is no result, is aligned left.
    int type = QMetaType::UnknownType;
    if (const auto *rows = qobject_cast<const LazyQueryModel *>(m_result))
        type = rows->record().field(column).metaType().id();
    else if (const auto *table = qobject_cast<const DbRowModel *>(m_result))
        type = table->record().field(column).metaType().id();
    return isNumberType(type) ? Qt::AlignRight : Qt::AlignLeft;
}

void DbGrid::dbgTitleClick(int column)
{
    if (!m_result)
        return;
    // Set before the menu opens, because its actions read m_titleColumn. popup() returns at once,
    // so the choice is handled later by the actions' own slots.
    setTitleColumn(column);
    Q_EMIT titleClicked(column);
    pmdbg->popup(QCursor::pos());
}

void DbGrid::doHideColumn()
{
    if (!m_result || m_titleColumn < 0)
        return;
    setColumnHidden(m_titleColumn, true);
}

void DbGrid::tellError(const QString &error)
{
    // The handler returns true when it has dealt with the error; without one, or when it returns
    // false, the grid shows its own box.
    if (!errorHandler || !errorHandler(error))
        gridErrorBox(error);
}

void DbGrid::readFailed(const QString &error)
{
    // Only what the grid shows now, once: every further row would fail alike.
    if (sender() != m_result || m_readFailureTold)
        return;
    m_readFailureTold = true;
    if (!errorHandler || !errorHandler(error))
        gridErrorBox(gridText("msgReadFailed", "A sorok nem olvashatók tovább: %1").arg(error));
}

// Returns true when the caller may leave the record: nothing was being edited, it was written, or
// its changes were dropped. False means the write failed and the move should not go on.
bool DbGrid::finishEdit()
{
    DbRowModel *rows = rowModel();
    if (!rows || !rows->isEditing() || m_finishing)
        return true;
    // The question below lets events run; a second leave must not ask again.
    m_finishing = true;
    bool ok = true;
    // With automatic commit the record is written without a question. Otherwise anything but yes
    // drops the changes, which still counts as success.
    if (!m_autoCommit &&
        ShowMessageDialog(Message(68), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) {
        rows->cancel();
    } else if (!rows->post()) {
        ok = false;
        // The number of rows the write met selects the message: 0 means the record was not found,
        // more than 1 that its key was not unique. For other counts the model's error text is
        // shown.
        const qint64 met = rows->lastWriteCount();
        if (met == 0)
            gridErrorBox(gridText("msgRowGone",
                                  "A rekord már nincs a táblában: valaki törölte, vagy "
                                  "megváltoztatta a kulcsát."));
        else if (met > 1)
            gridErrorBox(gridText("msgRowCount",
                                  "A módosítás %1 rekordot érintett volna egy helyett, "
                                  "ezért nem történt meg.")
                             .arg(met));
        else
            tellError(rows->errorString());
    }
    m_finishing = false;
    return ok;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class goes first so that the view has handled the new cell before the signal and a
    // possible question run other code.
    QTableView::currentChanged(current, previous);
    // The cell buttons go with the current cell.
    if (!m_buttonColumns.isEmpty()) {
        viewport()->update(visualRect(previous));
        viewport()->update(visualRect(current));
    }
    // Listeners get result rows, which stay valid when the window moves; -1 stands for no current
    // cell.
    Q_EMIT currentCellChanged(current.isValid() ? m_window->toSource(current.row()) : -1,
                              current.isValid() ? current.column() : -1);
    DbRowModel *rows = rowModel();
    // Compared in result rows, so moving between the columns of one record does not end its
    // editing. An invalid current index, as when the window moves away, is not treated as leaving
    // either; the code that moves the window calls finishEdit itself.
    if (rows && rows->isEditing() && current.isValid() &&
        m_window->toSource(current.row()) != rows->editRow())
        finishEdit();
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    // Another key press gives up a jump to the end that is still waiting for the row count.
    m_endPending = false;
    // Ctrl+Enter presses the current cell's button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::ControlModifier && state() != EditingState &&
        currentIndex().isValid() && hasCellButton(currentIndex().column())) {
        Q_EMIT editButtonClicked();
        return;
    }
    DbRowModel *rows = rowModel();
    // While a cell editor is open these keys belong to it and fall through to the base class.
    if (rows && state() != EditingState) {
        // Escape drops the record's changes, Insert starts a new record and
        // Ctrl+Delete removes the current one, as in the program's other
        // grids.
        if (event->key() == Qt::Key_Escape && rows->isEditing()) {
            rows->cancel();
            return;
        }
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier &&
            rows->isEditable()) {
            // The record being edited must be settled before another is inserted; when it cannot
            // be written, the key does nothing more.
            if (!finishEdit())
                return;
            // The new record goes in at the current one's place, or at the first row of the window
            // without a cursor. The result row is remembered because the insert may move the
            // window, and it is converted back afterwards.
            const int row = m_window->toSource(qMax(0, currentIndex().row()));
            if (rows->insertRows(row, 1))
                setCurrentIndex(
                    m_window->index(m_window->fromSource(row), qMax(0, currentIndex().column())));
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier &&
            rows->isEditable() && currentIndex().isValid()) {
            // The && makes the removal depend on the answer: removeRows runs only after yes, and
            // an error is reported only when it fails.
            if (ShowMessageDialog(gridText("msgDelete", "Törli a rekordot?"),
                                  MsgDlgType::Confirmation, mbYes | mbNo) == mrYes &&
                !rows->removeRows(m_window->toSource(currentIndex().row()), 1))
                tellError(rows->errorString());
            return;
        }
    }
    // Ctrl+Home and Ctrl+End go to the ends of the result, not of the window.
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
        (event->modifiers() & Qt::ControlModifier) && state() != EditingState) {
        const bool toEnd = event->key() == Qt::Key_End;
        // While the row count is unknown, the end reached now may not be the real one;
        // countArrived repeats the jump when the count comes.
        m_endPending = toEnd && rows && !rows->isCountKnown();
        // Tells whether rows lie beyond the window in the asked direction. With offset 0 and 1000
        // window rows of 5000, End has to move the window and Home does not.
        const bool away = toEnd ? m_window->offset() + m_window->rowCount() < m_window->sourceRows()
                                : m_window->offset() > 0;
        if (away) {
            if (!finishEdit())
                return;
            const int column = qMax(0, currentIndex().column());
            m_syncing = true;
            m_window->setOffset(toEnd ? m_window->sourceRows() : 0);
            // The view moves from a cursor it knows.
            if (!currentIndex().isValid() && m_window->rowCount() > 0)
                selectionModel()->setCurrentIndex(
                    m_window->index(toEnd ? 0 : m_window->rowCount() - 1, column),
                    QItemSelectionModel::NoUpdate);
            m_syncing = false;
        }
    }
    // With the window at the right end of the result, the stock Home and End now land on the true
    // first or last row.
    QTableView::keyPressEvent(event);
}

void DbGrid::countArrived()
{
    if (!m_endPending || sender() != m_result)
        return;
    // Replays Ctrl+End through the normal path. That call clears m_endPending first and finds the
    // count known, so it does not wait again.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    keyPressEvent(&end);
}

bool DbGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches; the event is passed on, as the container still has to lay out the view's own
    // bar.
    if (watched == verticalScrollBar()->parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
         event->type() == QEvent::Show))
        placeRowBar();
    return QTableView::eventFilter(watched, event);
}

void DbGrid::placeRowBar()
{
    // Nothing needs placing while the bar is hidden; syncRowBar calls this again after showing it.
    if (!m_rowBar->isVisible())
        return;
    QScrollBar *own = verticalScrollBar();
    // The two bars have different parents, so the position is mapped into the grid's coordinates.
    m_rowBar->setGeometry(QRect(own->mapTo(this, QPoint(0, 0)), own->size()));
    m_rowBar->raise();
}

void DbGrid::syncRowBar()
{
    // The bar changes below emit signals that lead back here or to rowBarMoved; the flag stops
    // that circle.
    if (m_syncing)
        return;
    const bool windowed = m_window->isWindowed();
    if (windowed != m_rowBar->isVisible()) {
        // While windowed, the view's own bar must always be there, because it reserves the strip
        // the row bar covers.
        setVerticalScrollBarPolicy(windowed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        m_rowBar->setVisible(windowed);
        placeRowBar();
    }
    if (!windowed)
        return;
    QScrollBar *own = verticalScrollBar();
    // The view's bar counts rows (one step a row): the own bar counts the
    // result's rows the same way.
    const int hiddenBelow = m_window->rowCount() - own->maximum();
    m_syncing = true;
    m_rowBar->setRange(0, qMax(0, m_window->sourceRows() - hiddenBelow));
    m_rowBar->setPageStep(own->pageStep());
    m_rowBar->setSingleStep(own->singleStep());
    m_rowBar->setValue(m_window->offset() + own->value());
    m_syncing = false;
}

void DbGrid::viewScrolled()
{
    if (m_syncing)
        return;
    QScrollBar *own = verticalScrollBar();
    // Near an end of the window with more rows beyond it, the window moves
    // to keep what is shown in its middle.
    const int margin = qMax(own->pageStep() * 2, m_window->windowSize() / 8);
    const int top = own->value();
    const bool nearStart = top < margin && m_window->offset() > 0;
    const bool nearEnd = top > own->maximum() - margin &&
                         m_window->offset() + m_window->rowCount() < m_window->sourceRows();
    if (nearStart || nearEnd) {
        // The top row is remembered as a result row so that the picture does not jump. With offset
        // 1000 and top 870 it is 1870; if the window then starts at 1370, the bar is set to 500
        // and the same row stays on top.
        const int sourceTop = m_window->offset() + top;
        m_syncing = true;
        m_window->centreOn(sourceTop);
        own->setValue(sourceTop - m_window->offset());
        m_syncing = false;
    }
    // Called after m_syncing is cleared, since the calls made during the move returned without
    // doing anything.
    syncRowBar();
}

void DbGrid::rowBarMoved(int row)
{
    if (m_syncing)
        return;
    QScrollBar *own = verticalScrollBar();
    const int top = row - m_window->offset();
    // The target lies inside the present window, so scrolling is enough and the record being
    // edited stays untouched. With offset 2000, row 2300 is simply position 300.
    if (top >= 0 && top <= own->maximum()) {
        own->setValue(top);
        return;
    }
    // Far away the window moves; the cursor moves along, as the record it
    // is on leaves the window: the record being edited is written first.
    const int column = qMax(0, currentIndex().column());
    if (!finishEdit()) {
        // The write failed and the grid stays where it is, so the bar the user has dragged is put
        // back to match.
        syncRowBar();
        return;
    }
    m_syncing = true;
    m_window->centreOn(row);
    own->setValue(row - m_window->offset());
    m_syncing = false;
    // The cursor became invalid because its row left the window. It is set on the new top row in
    // the same column, bounded to the rows there are.
    if (!currentIndex().isValid() && m_window->rowCount() > 0)
        setCurrentIndex(
            m_window->index(qBound(0, row - m_window->offset(), m_window->rowCount() - 1), column));
    syncRowBar();
}

int DbGrid::currentSourceRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_window->toSource(current.row()) : -1;
}

void DbGrid::goToSourceRow(int row, int column)
{
    // finishEdit is tested last, so a row outside the result is refused without asking about the
    // record being edited.
    if (row < 0 || row >= m_window->sourceRows() || !finishEdit())
        return;
    // A negative answer means the row lies outside the window, which is then moved over it; a row
    // already inside leaves the window alone.
    if (m_window->fromSource(row) < 0) {
        m_syncing = true;
        m_window->centreOn(row);
        m_syncing = false;
    }
    // Converted again after a possible move, because the same result row now has another number in
    // the view.
    const QModelIndex target = m_window->index(m_window->fromSource(row), qMax(0, column));
    if (!target.isValid())
        return;
    setCurrentIndex(target);
    scrollTo(target);
    syncRowBar();
}

void DbGrid::setButtonColumns(const QSet<int> &columns)
{
    // Stored first, because contentWidth asks the delegate, and that adds the button's room only
    // for columns in this set.
    m_buttonColumns = columns;
    // The columns were fitted before they had their buttons.
    m_sizing = true;
    for (int column : columns) {
        // Widths only grow, so a column that loses its button keeps the extra room; numbers beyond
        // the last column are skipped.
        if (column < m_window->columnCount() && !m_userSized.contains(column))
            setColumnWidth(column, qMax(columnWidth(column), contentWidth(column)));
    }
    m_sizing = false;
    viewport()->update();
}
