#include "dbgrid.h"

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
#include <QMenu>
#include <QPainter>
#include <QSqlField>
#include <QStyledItemDelegate>

namespace {

// The clicked column's background ($DFFFDF).
const QColor kTitleColumnColor(0xDF, 0xFF, 0xDF);

QString text(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("dbg.") + QLatin1String(key), QString::fromUtf8(builtIn));
}

void errorBox(const QString &error)
{
    ShowMessageDialog(MessageTable::instance().format(0, {error}), MsgDlgType::Error, mbOK);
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
        case QMetaType::QByteArray:
            return QStringLiteral("(BLOB)");
        default:
            return QStyledItemDelegate::displayText(value, locale);
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The column's type, not the value's: the driver may hand decimals
        // over as text.
        int type = index.data().typeId();
        if (const auto *result = qobject_cast<const LazyQueryModel *>(index.model()))
            type = result->record().field(index.column()).metaType().id();
        else if (const auto *rows = qobject_cast<const DbRowModel *>(index.model()))
            type = rows->record().field(index.column()).metaType().id();
        switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            break;
        default:
            break;
        }
        const QColor background = m_grid->columnColor(index.column());
        if (background.isValid())
            option->backgroundBrush = background;
        if (m_grid->isColumnBold(index.column()))
            option->font.setBold(true);
    }

private:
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
    mnOrderBy = pmdbg->addAction(text("mnOrderBy", "Sorbarendezés"));
    mnOrderBy->setObjectName(QStringLiteral("mnOrderBy"));
    connect(mnOrderBy, &QAction::triggered, this, [this] {
        if (m_titleColumn >= 0)
            Q_EMIT orderByRequested(m_titleColumn);
    });
    mnHideColumn = pmdbg->addAction(text("mnHideColumn", "Oszlop elrejtése"));
    mnHideColumn->setObjectName(QStringLiteral("mnHideColumn"));
    connect(mnHideColumn, &QAction::triggered, this, &DbGrid::doHideColumn);
}

void DbGrid::showResult(QAbstractItemModel *model)
{
    if (m_result != model) {
        finishEdit();
        m_result = model;
        setModel(model);
    }
    // The marks belong to the columns of the result they were made for.
    m_titleColumn = -1;
    m_marks = Marks();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column)
        setColumnHidden(column, false);
    resizeColumnsToContents();
    narrowColumns();
}

void DbGrid::narrowColumns()
{
    if (!m_result)
        return;
    const int half = qMax(40, viewport()->width() / 2);
    for (int column = 0; column < m_result->columnCount(); ++column) {
        if (columnWidth(column) > half)
            setColumnWidth(column, half);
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
    m_marks = marks;
    narrowColumns();
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

QColor DbGrid::columnColor(int column) const
{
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
        QPalette colours = this->palette();
        if (color.isValid()) {
            colours.setColor(QPalette::Button, color);
            colours.setColor(QPalette::Window, color);
        }
        fixed->setPalette(colours);
        fixed->setAutoFillBackground(color.isValid());
    }
    if (auto *corner = findChild<QAbstractButton *>()) {
        QPalette colours = this->palette();
        if (color.isValid())
            colours.setColor(QPalette::Button, color);
        corner->setPalette(colours);
    }
}

void DbGrid::dbgTitleClick(int column)
{
    if (!m_result)
        return;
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

bool DbGrid::finishEdit()
{
    DbRowModel *rows = rowModel();
    if (!rows || !rows->isEditing() || m_finishing)
        return true;
    // The question below lets events run; a second leave must not ask again.
    m_finishing = true;
    bool ok = true;
    if (!m_autoCommit && ShowMessageDialog(MessageTable::instance().format(68, {}),
                                           MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) {
        rows->cancel();
    } else if (!rows->post()) {
        ok = false;
        errorBox(rows->errorString());
    }
    m_finishing = false;
    return ok;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    DbRowModel *rows = rowModel();
    if (rows && rows->isEditing() && current.isValid() && current.row() != rows->editRow())
        finishEdit();
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    DbRowModel *rows = rowModel();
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
            if (!finishEdit())
                return;
            const int row = qMax(0, currentIndex().row());
            if (rows->insertRows(row, 1))
                setCurrentIndex(rows->index(row, qMax(0, currentIndex().column())));
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier &&
            rows->isEditable() && currentIndex().isValid()) {
            if (ShowMessageDialog(text("msgDelete", "Törli a rekordot?"), MsgDlgType::Confirmation,
                                  mbYes | mbNo) == mrYes &&
                !rows->removeRows(currentIndex().row(), 1))
                errorBox(rows->errorString());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
