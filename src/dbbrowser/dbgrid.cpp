#include "dbgrid.h"

#include "platform/lazyquerymodel.h"

#include <QHeaderView>

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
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
