/*
 * Makes, links, detaches and restores the detail windows of a database window, and fills a cell
 * from a list or a date dialog. A new detail is shown first, then opens its table, then is linked
 * to its master's grid; a failure to open closes it again and is reported. Details are found by
 * asking each window for its master, so no separate list has to be kept in step. The value list,
 * link and date dialogs are made at first use and shared from then on.
 */
#include "detailwindows.h"

#include "davidardatetime.h"
#include "davidarlov.h"
#include "davidarmasterdetail.h"
#include "dbgrid.h"
#include "dbtablepanel.h"
#include "mdidavidar.h"
#include "mdidetail.h"
#include "valuelist.h"

#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbrowmodel.h"
#include "shared/messagedialog.h"

#include <QComboBox>
#include <QMdiSubWindow>

namespace DetailWindows {

namespace {

const QString kDetailBreak = QStringLiteral("\n\r\n\r");

void linkErrorBox(const QString &text)
{
    ShowMessageDialog(text, MsgDlgType::Error, mbOK);
}

// Closes the MDI frame where there is one, so that no empty frame is left. The detail may be gone
// afterwards, so callers copy its error text first.
void closeHalfMadeDetail(TmdiDetail *detail)
{
    if (QMdiSubWindow *sub = detail->subWindow())
        sub->close();
    else
        detail->close();
}

// Becomes a child of the main window, or a window of its own when QuibMain does not exist.
TmdiDetail *showNewDetail(TmdiDetail *detail)
{
    if (QuibMain)
        QuibMain->addChild(detail);
    else
        detail->show();
    return detail;
}

// The field shown in the grid's current column; empty without one.
DbField currentGridField(const DbGrid *grid)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return {};
    // A grid can show a result that is not a DbRowModel; the cast then gives null and the caller
    // gets an empty field.
    if (const auto *rows = qobject_cast<const DbRowModel *>(grid->result())) {
        const QList<DbField> fields = rows->fields();
        if (current.column() < fields.size())
            return fields.at(current.column());
    }
    return {};
}

// The master's current index fields: the index chosen for it, or, while
// none is chosen, its primary key, which orders its rows.
QStringList masterIndexFields(QStringList chosen, const DbDatabase *db, const QString &table)
{
    // A chosen index wins, and without an open database there is no metadata to ask, so chosen
    // goes back as it came.
    if (!chosen.isEmpty() || !db || !db->isOpen())
        return chosen;
    for (const DbIndex &index : db->metadata().indexes(table))
        if (index.primary)
            return index.fields;
    return {};
}

TDAVidarLOV *sharedValueList()
{
    // The new object is not stored here: this relies on the constructor setting DAVidarLOV. The
    // other two shared dialogs are made in the same way.
    if (!DAVidarLOV)
        new TDAVidarLOV(QuibMain);
    return DAVidarLOV;
}

} // namespace

QList<TmdiDetail *> of(const TmdiDAVidar *window)
{
    QList<TmdiDetail *> details;
    // Windows already closing are left out, so callers do not link, rename or report them.
    for (TmdiDetail *detail : TmdiDetail::all())
        if (detail->masterWindow() == window && !detail->isClosing())
            details << detail;
    return details;
}

// A null grid gives an empty list instead of matching details that have no master grid.
QList<TmdiDetail *> linkedTo(const TmdiDAVidar *window, const DbGrid *grid)
{
    QList<TmdiDetail *> details;
    for (TmdiDetail *detail : of(window))
        if (grid && detail->masterGrid() == grid)
            details << detail;
    return details;
}

// The master is sought in a fixed order: the given detail window, then the window's open table,
// then its open query.
TmdiDetail *createMasterDetail(TmdiDAVidar *window, TmdiDetail *parent)
{
    if (!window || !window->isConnected())
        return nullptr;
    DbGrid *masterGrid = nullptr;
    QString masterName;
    QStringList indexFields;
    bool queryMaster = false;
    if (parent) {
        if (!parent->table()->columnCount())
            return nullptr;
        masterGrid = parent->grid();
        masterName = parent->tableName();
        indexFields =
            masterIndexFields(parent->indexFields(), parent->database(), masterName);
    } else if (window->tableOpen()) {
        masterGrid = window->grid();
        masterName = window->tableName();
        indexFields = masterIndexFields(window->tableIndexFields(), window->database(), masterName);
    } else if (window->queryOpen()) {
        masterGrid = window->grid();
        // A query has no single table name, so the text of message 415 stands for it in the dialog
        // and the caption. It has no index fields either.
        masterName = Message(415);
        queryMaster = true;
    } else {
        return nullptr;
    }
    if (!DAVidarMasterDetail)
        new TDAVidarMasterDetail(QuibMain);
    TDAVidarMasterDetail *dialog = DAVidarMasterDetail;
    dialog->setup(window->database(), window->tableNames(), masterName,
                  TDAVidarMasterDetail::indexFieldsText(indexFields), queryMaster);
    TDAVidarMasterDetail::Link link;
    // Nothing has been made yet, so cancelling leaves no window to clean up.
    if (!dialog->choose(&link))
        return nullptr;

    auto *detail = new TmdiDetail(window, parent);
    // The same column name is used on both sides: master ORDERS, column ID and detail ITEMS give
    // "ORDERS.ID -> ITEMS.ID".
    detail->setWindowTitle(masterName + QLatin1Char('.') + link.linkColumn +
                           QStringLiteral(" -> ") + link.detailTable + QLatin1Char('.') +
                           link.linkColumn);
    showNewDetail(detail);
    const QStringList order = queryMaster ? QStringList() : link.indexFields;
    // The table must be open before it can be linked; when openTable fails, linkTo is not tried
    // and the error text is that of the opening.
    if (!detail->openTable(window->database(), link.detailTable, order) ||
        !detail->linkTo(masterGrid, link.linkColumn)) {
        const QString error = detail->errorString();
        closeHalfMadeDetail(detail);
        linkErrorBox(Message(parent ? 126 : 75, {QString(kDetailBreak + error)}));
        return nullptr;
    }
    window->showTransactionState();
    return detail;
}

TmdiDetail *detachTableEditor(TmdiDAVidar *window, bool fromCombo)
{
    if (!window)
        return nullptr;
    // The table list can name a table that is not open, so only the other case needs an open one.
    if (!fromCombo && !window->tableOpen()) {
        linkErrorBox(Message(77));
        return nullptr;
    }
    const QString table = fromCombo ? window->chosenTable() : window->tableName();
    // Made without a parent and not linked, so its rows do not follow a master.
    auto *detail = new TmdiDetail(window, nullptr);
    showNewDetail(detail);
    if (!detail->openTable(window->database(), table)) {
        const QString error = detail->errorString();
        closeHalfMadeDetail(detail);
        linkErrorBox(Message(76, {QString(kDetailBreak + error)}));
        return nullptr;
    }
    detail->setDetachedCaption();
    window->showTransactionState();
    return detail;
}

void masterClosing(TmdiDAVidar *window, DbGrid *grid)
{
    // The list is taken before unlinking, because linkedTo finds details by the very link that is
    // about to be cut.
    const QList<TmdiDetail *> details = linkedTo(window, grid);
    if (details.isEmpty())
        return;
    QString captions;
    for (const TmdiDetail *detail : details)
        captions += QStringLiteral("\n\r") + detail->windowTitle();
    // Comes before the loop below, while the windows still carry the captions it lists.
    ShowMessageDialog(Message(78, {captions}), MsgDlgType::Information, mbOK);
    for (TmdiDetail *detail : details) {
        detail->unlink();
        detail->setDetachedCaption();
    }
    // Needed only when the window's own grid was the master; a detail window's grid does not touch
    // these commands.
    if (QuibMain && grid == window->grid())
        QuibMain->EnableCommandsForKind(4);
}

namespace {

// parentLost: the block's parent window could not be made again.
void restoreBlock(TmdiDAVidar *window, const SessionFile::Detail &block, TmdiDetail *parent,
                  bool parentLost)
{
    auto *detail = new TmdiDetail(window, parent);
    showNewDetail(detail);
    // Stays null when the table cannot be opened. The children then get no parent and parentLost
    // set, which keeps them from being linked to the window's grid by mistake.
    TmdiDetail *made = nullptr;
    if (detail->openTable(window->database(), block.tableName)) {
        made = detail;
        DbGrid *master = parent ? parent->grid() : window->grid();
        // The saved caption describes the link, so it is used only when the link was made;
        // otherwise the open table stays as a detached window.
        if (block.hasMaster && !parentLost && detail->linkTo(master, block.linkColumn))
            detail->setWindowTitle(block.caption);
        else
            detail->setDetachedCaption();
    } else {
        const QString error = detail->errorString();
        closeHalfMadeDetail(detail);
        // Message 126 is for a block under a restored detail, 75 for one with another master and
        // 76 for one without a master.
        linkErrorBox(
            Message(block.hasMaster ? (parent ? 126 : 75) : 76,
                    {QString(kDetailBreak + block.tableName + QStringLiteral(": ") + error)}));
    }
    // Runs after a failure too, so that one missing table does not take its details with it.
    for (const SessionFile::Detail &child : block.children)
        restoreBlock(window, child, made, made == nullptr);
}

} // namespace

void restore(TmdiDAVidar *window, const QList<SessionFile::Detail> &blocks)
{
    if (!window || !window->isConnected())
        return;
    for (const SessionFile::Detail &block : blocks)
        restoreBlock(window, block, nullptr, false);
    // Once for all blocks is enough, as the state belongs to the window and not to a single
    // detail.
    if (!blocks.isEmpty())
        window->showTransactionState();
}

// Numbers follow rows->fields(): a number, a String and a Date field give the set 1, 2. Without
// Options, or for rows that cannot be edited, it is empty.
QSet<int> buttonColumns(const DbRowModel *rows)
{
    QSet<int> columns;
    if (!rows || !rows->isEditable() || !Options || !Options->cbDateLOV->isChecked())
        return columns;
    const QList<DbField> fields = rows->fields();
    for (int c = 0; c < fields.size(); ++c) {
        switch (fields.at(c).type) {
        case DbFieldType::String:
        case DbFieldType::Date:
        case DbFieldType::Time:
        case DbFieldType::DateTime:
            columns << c;
            break;
        default:
            break;
        }
    }
    return columns;
}

void editButton(TmdiDAVidar *window, DbGrid *grid)
{
    auto *rows = grid ? qobject_cast<DbRowModel *>(grid->result()) : nullptr;
    const int row = grid ? grid->currentSourceRow() : -1;
    if (!window || !rows || row < 0 || !rows->isEditable())
        return;
    // The row comes from currentSourceRow and not from the grid's index, so the cell is addressed
    // in the model's own numbering.
    const QModelIndex current = rows->index(row, grid->currentIndex().column());
    DbDatabase *db = rows->database();
    const DbField field = currentGridField(grid);
    const SqlDialect dialect = db ? db->dialect() : SqlDialect::Generic;

    // A value from the rows of a detail linked by this column.
    if (grid == window->grid()) {
        // The first detail linked by this column decides. The function returns after it even when
        // the user cancels, without going on to the distinct values.
        for (TmdiDetail *detail : linkedTo(window, grid)) {
            if (detail->linkColumn() != field.name)
                continue;
            // The detail's current column comes first, then the link column, then the other
            // visible ones, each once: current NAME, link ID and visible PRICE give NAME, ID,
            // PRICE.
            QStringList columns;
            const DbField shown = currentGridField(detail->grid());
            if (!shown.name.isEmpty())
                columns << shown.name;
            if (!columns.contains(detail->linkColumn()))
                columns << detail->linkColumn();
            const QList<DbField> fields = detail->table()->fields();
            for (int c = 0; c < fields.size(); ++c)
                if (!detail->grid()->isColumnHidden(c) && !columns.contains(fields.at(c).name))
                    columns << fields.at(c).name;
            TDAVidarLOV *lov = sharedValueList();
            // The dialog is shared, so a filter typed for another cell would still be there.
            lov->filt->clear();
            lov->setQuery(db, ValueList::detailQuery(columns, detail->tableName(),
                                                     detail->table()->filter(), dialect));
            QVariant value;
            if (lov->openQuery() && lov->choose(1, &value))
                rows->setData(current, value.toString());
            else if (!lov->errorString().isEmpty() && !lov->isQueryOpen())
                linkErrorBox(Message(
                    128, {QString(kDetailBreak + ValueList::statement(lov->queryLines()))}));
            lov->closeQuery();
            return;
        }
    }

    QString table = rows->tableName();
    switch (field.type) {
    case DbFieldType::String:
    case DbFieldType::FixedChar:
    case DbFieldType::WideString: {
        TDAVidarLOV *lov = sharedValueList();
        lov->filt->clear();
        lov->setQuery(db, ValueList::distinctQuery(field.name, table, dialect));
        QVariant value;
        // A failed query is reported, while a cancelled choice leaves the cell as it was without a
        // message.
        if (lov->openQuery()) {
            if (lov->choose(0, &value))
                rows->setData(current, value.toString());
        } else {
            linkErrorBox(
                Message(128, {QString(kDetailBreak + ValueList::statement(lov->queryLines()))}));
        }
        lov->closeQuery();
        return;
    }
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime: {
        if (!DAVidarDateTime)
            new TDAVidarDateTime(QuibMain);
        // Works on a copy of the cell's value, which goes back into the rows only when the dialog
        // returns true.
        QVariant value = rows->data(current, Qt::EditRole);
        if (DAVidarDateTime->edit(field.type, &value))
            rows->setData(current, value);
        return;
    }
    default:
        return;
    }
}

} // namespace DetailWindows
