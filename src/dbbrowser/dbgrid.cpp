#include "dbgrid.h"

#include "sqlpage.h"

#include "platform/lazyquerymodel.h"

#include <QHeaderView>
#include <QSqlField>
#include <QStyledItemDelegate>

namespace {

// Values as the program writes them: dates in its own format, numbers to
// the right.
class ValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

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
        const auto *result = qobject_cast<const LazyQueryModel *>(index.model());
        const int type =
            result ? result->record().field(index.column()).metaType().id() : index.data().typeId();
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
    }
};

} // namespace

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new ValueDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(16);
    horizontalHeader()->setDefaultSectionSize(100);
    horizontalHeader()->setHighlightSections(false);
}

void DbGrid::showResult(LazyQueryModel *model)
{
    if (m_result != model) {
        m_result = model;
        setModel(model);
    }
    if (!model)
        return;
    // No column wider than half the grid, as the columns are set up later.
    resizeColumnsToContents();
    const int half = qMax(40, viewport()->width() / 2);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (columnWidth(column) > half)
            setColumnWidth(column, half);
    }
}
