/*
 * Keeps the memo panel in step with the grid's current cell. A cell change first passes the row to
 * the panel and then, if the column is another one, rebinds it through columnEntered(), which also
 * sets the splitter when the panel appears. Both columnEntered() and editInEditor() take the field
 * list from whichever model the grid holds.
 */
#include "gridmemo.h"

#include "davidarcommon.h"
#include "dbgrid.h"
#include "dbmemopanel.h"

#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"

#include <QSplitter>

namespace {

QList<DbField> modelFields(const QAbstractItemModel *model, bool *editable)
{
    *editable = false;
    // Only a DbRowModel can report itself editable; a query's rows stay read-only here, and a null
    // or other model gives no fields.
    if (const auto *rows = qobject_cast<const DbRowModel *>(model)) {
        *editable = rows->isEditable();
        return rows->fields();
    }
    if (const auto *query = qobject_cast<const LazyQueryModel *>(model))
        return query->fields();
    return {};
}

} // namespace

GridMemo::GridMemo(DbGrid *grid, DbMemoPanel *memo, QSplitter *splitter, int shareOf, int shareIn,
                   QObject *parent)
    : QObject(parent), m_grid(grid), m_memo(memo), m_splitter(splitter), m_shareOf(shareOf),
      m_shareIn(shareIn)
{
    connect(grid, &DbGrid::currentCellChanged, this, [this](int row, int column) {
        m_memo->setCurrentRow(row);
        // A move within the bound column needs only the new row, so the panel is not bound again.
        if (row >= 0 && column != m_memo->boundColumn())
            columnEntered();
    });
}

void GridMemo::columnEntered()
{
    QAbstractItemModel *result = m_grid->result();
    const QModelIndex current = m_grid->currentIndex();
    if (!result || !current.isValid() || result->columnCount() == 0 ||
        (showsRows && !showsRows())) {
        m_memo->unbind();
        return;
    }
    bool editable = false;
    const QList<DbField> fields = modelFields(result, &editable);
    const DbFieldType type =
        current.column() < fields.size() ? fields.at(current.column()).type : DbFieldType::Unknown;
    const bool wasHidden = m_memo->isHidden();
    m_memo->bind(result, current.column(), type, DAVidar::option(&TOptions::cbUnknownBLOB, true),
                 editable);
    m_memo->setCurrentRow(m_grid->currentSourceRow());
    // Sizes are set only when binding made the panel appear, so a splitter position chosen later
    // survives further column changes. With 3 of 5 and a width of 1000, the left side gets 600 and
    // the panel 400.
    if (wasHidden && !m_memo->isHidden()) {
        const int total = m_splitter->width();
        const int left = total * m_shareOf / m_shareIn;
        m_splitter->setSizes({left, total - left});
    }
}

void GridMemo::editInEditor(QWidget *source)
{
    if (mayEditInEditor && !mayEditInEditor())
        return;
    bool editable = false;
    const QList<DbField> fields = modelFields(m_grid->result(), &editable);
    // The bound column wins over the grid's current one; without either the column is -1 and the
    // field name stays empty.
    const int column =
        m_memo->boundColumn() >= 0 ? m_memo->boundColumn() : m_grid->currentIndex().column();
    const QString field =
        column >= 0 && column < fields.size() ? fields.at(column).name : QString();
    m_memo->editInEditorWindow(source, editorCaption ? editorCaption(field) : QString());
}
