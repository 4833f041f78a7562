// The structure window's editing commands: tables, columns, shadow columns,
// references and the SQL script.

#include "mdistructure.h"

#include "davidarstructure.h"
#include "davidarstructurecopytable.h"
#include "structurecolumn.h"
#include "structurecommands.h"
#include "structurescript.h"
#include "structuretable.h"
#include "structuretablelist.h"
#include "structurevocabulary.h"

#include "editor/mdieditor.h"
#include "editor/searchtarget.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "shared/drawnlist.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// True for Yes alone; another way of leaving the dialog counts as no.
bool ask(int id, const QVariantList &args = {})
{
    return ShowMessageDialog(Message(id, args), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
}

// The ids of the records of list that are selected, in list order.
template<typename List, typename Test> QList<qint32> selectedIds(const List &list, Test test)
{
    // Ids are collected instead of pointers or indexes, because the callers open dialogs between
    // records. The lists may change meanwhile, so a caller looks each id up again and skips one
    // that is gone.
    QList<qint32> ids;
    for (const auto &record : list) {
        if (record.Selected && test(record))
            ids.append(record.Id);
    }
    return ids;
}

const QString lfcr = QStringLiteral("\n\r");

} // namespace

// Index of the next selected column that is not a shadow, searching after from, or -1. Passing -1
// starts at row 0, and passing the last hit continues the walk, as DelCols does.
int TmdiStructure::selectedColumn(int from) const
{
    for (int c = from + 1; c < m_model.columns.size(); ++c) {
        if (m_model.columns[c].Selected && !m_model.columns[c].IsShadow)
            return c;
    }
    return -1;
}

// --- tables -----------------------------------------------------------------------

void TmdiStructure::NewTable()
{
    // Name and description are emptied, while the database field and the visibility box are not
    // reset here.
    TStructureTable *d = structureTableDialog();
    d->setWindow(this);
    d->edTablename->clear();
    d->edMegn->clear();
    d->cbtables->setEnabled(false);
    // exec runs its own event loop, in which this window can be closed and deleted. The guarded
    // pointer is tested before a member is touched again; the other commands with dialogs use the
    // same pattern.
    QPointer<TmdiStructure> self(this);
    if (d->exec() != QDialog::Accepted || !self)
        return;
    // Both name and description are required; with one of them empty no table is made and no
    // message appears.
    const QString name = d->edTablename->text();
    const QString description = d->edMegn->text();
    if (name.isEmpty() || description.isEmpty())
        return;
    // The scroll offset puts the new table near the corner of the part in view: scrolled 200 to
    // the right, it lands at x 205.
    m_model.AddTable(d->edDB->text(), name, description, sb->horizontalScrollBar()->value() + 5,
                     sb->verticalScrollBar()->value() + 5);
    // Counts on AddTable having put the new table at the end of the list.
    m_model.tables.last().Visible = d->cbVis->isChecked();
    RefreshCombos();
    Changed();
}

// Edits the selected tables one after another, or, when none is selected, lets the user pick one
// in the same dialog.
void TmdiStructure::EditTable()
{
    TStructureTable *d = structureTableDialog();
    d->setWindow(this);
    QPointer<TmdiStructure> self(this);
    // Copies the dialog's fields into the table, so it must run before the dialog is filled for
    // the next one.
    auto store = [&](ttabla &table) {
        table.Name = d->edTablename->text();
        table.Description = d->edMegn->text();
        table.Database = d->edDB->text();
        table.Visible = d->cbVis->isChecked();
        Changed();
        RefreshCombos();
    };
    auto filled = [d] { return !d->edTablename->text().isEmpty() && !d->edMegn->text().isEmpty(); };
    const QList<qint32> ids = selectedIds(m_model.tables, [](const ttabla &) { return true; });
    for (const qint32 id : ids) {
        const ttabla *table = m_model.FindTable(id);
        if (!table)
            continue;
        d->cbtables->setEnabled(false);
        d->edTablename->setText(table->Name);
        d->edMegn->setText(table->Description);
        d->edDB->setText(table->Database);
        d->cbVis->setChecked(table->Visible);
        // Cancel ends the whole series; tables already accepted keep their changes.
        if (d->exec() != QDialog::Accepted || !self)
            return;
        // The pointer from before the dialog may be stale, so the id is looked up again. An empty
        // name or description leaves this table as it was, and the series goes on.
        ttabla *edited = m_model.FindTable(id);
        if (edited && filled())
            store(*edited);
    }
    if (!ids.isEmpty())
        return;
    // No table selected: the user picks one in the dialog.
    d->cbtables->setEnabled(true);
    d->edTablename->clear();
    d->edMegn->clear();
    d->edDB->clear();
    d->cbVis->setChecked(false);
    if (d->exec() != QDialog::Accepted || !self)
        return;
    // The dialog gives a list index; the range test covers no choice as well as a list that is
    // shorter than the index.
    const int chosen = d->chosenTable();
    if (chosen >= 0 && chosen < m_model.tables.size() && filled())
        store(m_model.tables[chosen]);
}

// Asks about the selected tables in list order and removes the first one answered with Yes, so one
// call deletes at most one table. A No moves on to the next selected table.
void TmdiStructure::DelTable()
{
    QPointer<TmdiStructure> self(this);
    for (int t = 0; t < m_model.tables.size(); ++t) {
        if (!m_model.tables[t].Selected)
            continue;
        const bool yes = ask(96);
        if (!self)
            return;
        if (!yes)
            continue;
        m_model.RemoveTable(t);
        if (m_selectedTable >= m_model.tables.size() || m_selectedTable == t)
            m_selectedTable = -1;
        else if (m_selectedTable > t)
            --m_selectedTable;
        RefreshCombos();
        Changed();
        return;
    }
}

// Copies each selected table with its own columns into a window the user picks, which may be this
// one. The dialog appears once for each table, and Cancel ends the series.
void TmdiStructure::CopyTable()
{
    QPointer<TmdiStructure> self(this);
    const QList<qint32> ids = selectedIds(m_model.tables, [](const ttabla &) { return true; });
    for (const qint32 id : ids) {
        const ttabla *found = m_model.FindTable(id);
        if (!found)
            continue;
        // Table and columns are copied by value before the dialog opens. The model may change
        // while it is open, and when the target is this window, adding to it changes the very
        // lists being read.
        const ttabla source = *found;
        QList<tcols> columns;
        // Shadow columns stay behind; they are not part of the table's own definition.
        for (const tcols &column : std::as_const(m_model.columns)) {
            if (!column.IsShadow && column.TableId == id)
                columns.append(column);
        }
        // Without a main frame the list is empty, so this window is put in to leave at least one
        // target.
        QList<TmdiStructure *> windows = StructureWindows();
        if (!windows.contains(this))
            windows.prepend(this);
        TDAVidarStructure *d = davidarStructureDialog();
        // The second argument is the index of the last window: 2 with three windows, 0 with one.
        d->setWindows(windows, windows.size() < 2 ? 0 : int(windows.size()) - 1);
        if (d->exec() != QDialog::Accepted || !self)
            return;
        // No target window means this table is skipped, not that the series ends.
        QPointer<TmdiStructure> target = d->chosenWindow();
        if (!target)
            continue;
        // The table goes in first, because its new id ties the columns to it.
        const qint32 newId = target->AddTable(source.Database, source.Name, source.Description);
        for (const tcols &column : std::as_const(columns))
            target->AddColumn(newId, column.Name, column.Description, column.Type, column.Size,
                              column.Required, false);
        target->Changed();
    }
}

// --- columns ----------------------------------------------------------------------

void TmdiStructure::fillColumnDialog(const tcols &column)
{
    // The counterpart of storeColumnDialog. Both work on the one dialog that structureColumnDialog
    // returns, so what was filled in here is what a later store reads back.
    TStructureColumn *d = structureColumnDialog();
    d->edColName->setText(column.Name);
    d->edMegn->setText(column.Description);
    d->cbREQ->setChecked(column.Required);
    d->cbPKEY->setChecked(column.PrimaryKey);
    d->edMin->setText(column.Min);
    d->edMax->setText(column.Max);
    d->edDefault->setEditText(column.Default);
    d->setType(column.Type);
    d->setSize(column.Size);
}

// Takes over the fields a user can edit. Id, TableId, the position and the shadow state are left
// alone, so a caller with a new column sets the ids itself.
void TmdiStructure::storeColumnDialog(tcols &column)
{
    TStructureColumn *d = structureColumnDialog();
    column.Description = d->edMegn->text();
    column.Name = d->edColName->text();
    column.Type = d->edType->currentText();
    // Trimmed here and in the comparison in EditCols, so that " 10" and "10" do not count as
    // different sizes.
    column.Size = d->edSize->text().trimmed();
    column.Required = d->cbREQ->isChecked();
    column.PrimaryKey = d->cbPKEY->isChecked();
    column.Min = d->edMin->text();
    column.Max = d->edMax->text();
    column.Default = d->edDefault->currentText();
    StructureVocabulary::AddTypeName(column.Type);
    StructureVocabulary::AddDefaultValue(column.Default);
}

// Adds a column to the table at m_selectedTable, and does nothing when that index names no table.
void TmdiStructure::NewCols()
{
    if (m_selectedTable < 0 || m_selectedTable >= m_model.tables.size())
        return;
    // The id is kept rather than the index, because rows can move while the dialog is open.
    const qint32 tableId = m_model.tables[m_selectedTable].Id;
    TStructureColumn *d = structureColumnDialog();
    d->setWindow(this);
    d->cbtables->setEnabled(false);
    d->cbcols->setEnabled(false);
    // A blank column overwrites what the dialog still held from its last use.
    tcols blank;
    blank.Size = QStringLiteral("0");
    fillColumnDialog(blank);
    // The type is left empty on purpose of the test below: a column without a type is refused, so
    // the user has to enter one.
    d->edType->setCurrentIndex(-1);
    d->edType->clearEditText();
    QPointer<TmdiStructure> self(this);
    if (d->exec() != QDialog::Accepted || !self)
        return;
    // The last condition covers a table that was deleted while the dialog was open.
    if (d->edColName->text().isEmpty() || d->edMegn->text().isEmpty() ||
        d->edType->currentText().isEmpty() || !m_model.FindTable(tableId))
        return;
    tcols column;
    // The id is drawn after the dialog and right before the append, so no column added in the
    // meantime can have taken it.
    column.Id = m_model.NextColumnId();
    column.TableId = tableId;
    storeColumnDialog(column);
    m_model.columns.append(column);
    RefreshCombos();
    Changed();
}

// Edits the selected columns in turn, and can carry a new name, type or size over to columns of
// the same name in the whole model. With no column selected, the user picks one and no such offer
// is made.
void TmdiStructure::EditCols()
{
    TStructureColumn *d = structureColumnDialog();
    d->setWindow(this);
    QPointer<TmdiStructure> self(this);
    auto filled = [d] {
        return !d->edColName->text().isEmpty() && !d->edMegn->text().isEmpty() &&
               !d->edType->currentText().isEmpty();
    };
    auto finish = [this](tcols &column) {
        storeColumnDialog(column);
        RefreshCombos();
        Changed();
    };
    // Shadows are left out here, as in selectedColumn.
    const QList<qint32> ids =
        selectedIds(m_model.columns, [](const tcols &c) { return !c.IsShadow; });
    for (const qint32 id : ids) {
        const tcols *found = m_model.FindColumn(id);
        if (!found)
            continue;
        d->cbtables->setEnabled(false);
        d->cbcols->setEnabled(false);
        fillColumnDialog(*found);
        if (d->exec() != QDialog::Accepted || !self)
            return;
        const tcols *column = m_model.FindColumn(id);
        if (!column || !filled())
            continue;
        // The old values are copied because the column is changed last, and the questions below
        // still show them.
        const QString oldName = column->Name;
        const QString oldType = column->Type;
        const QString oldSize = column->Size;
        const QString newName = d->edColName->text();
        const QString newType = d->edType->currentText();
        const QString newSize = d->edSize->text().trimmed();
        // Columns match by exact name, whichever table they belong to; shadow rows are not
        // excluded.
        QList<qint32> namesakes;
        for (const tcols &other : std::as_const(m_model.columns)) {
            if (other.Id != id && other.Name == oldName)
                namesakes.append(other.Id);
        }
        // A change to the description, the limits or the flags alone asks nothing. Turning the
        // size from 10 to 20 does, if another column bears the old name.
        if ((newName != oldName || newType != oldType || newSize != oldSize) &&
            !namesakes.isEmpty()) {
            // One question for the whole group: No leaves the namesakes as they are, while the
            // edited column is still stored below.
            const bool all = ask(94);
            if (!self)
                return;
            bool yesToAll = false;
            for (const qint32 otherId : std::as_const(namesakes)) {
                if (!all)
                    break;
                tcols *other = m_model.FindColumn(otherId);
                if (!other)
                    continue;
                // Each namesake gets its own question until Yes to all is answered. With three
                // namesakes and the answers No, Yes to all, the first stays, and the second and
                // third change without a third question.
                if (!yesToAll) {
                    const ttabla *table = m_model.FindTable(other->TableId);
                    const int answer = ShowMessageDialog(
                        Message(95, {QString(lfcr + lfcr),
                                     QString((table ? table->Name : QString()) + lfcr),
                                     QString(oldName + QStringLiteral(" -> ") + newName + lfcr),
                                     QString(oldType + QStringLiteral(" -> ") + newType + lfcr),
                                     QString(oldSize + QStringLiteral(" -> ") + newSize + lfcr)}),
                        MsgDlgType::Confirmation, mbYes | mbNo | mbYesToAll);
                    if (!self)
                        return;
                    yesToAll = answer == mrYesToAll;
                    if (answer == mrNo)
                        continue;
                    // The question ran an event loop too, so the pointer is fetched again before
                    // it is written through.
                    other = m_model.FindColumn(otherId);
                    if (!other)
                        continue;
                }
                // Description, flags, default and limits of the namesake stay its own.
                other->Name = newName;
                other->Type = newType;
                other->Size = newSize;
            }
        }
        // Looked up once more after the questions. The dialog still holds the user's input, which
        // finish reads now.
        if (tcols *edited = m_model.FindColumn(id))
            finish(*edited);
    }
    if (!ids.isEmpty())
        return;
    // No column selected: the user picks one in the dialog.
    d->cbtables->setEnabled(true);
    // Both combo boxes are enabled in this mode alone; in the series above the column is already
    // fixed.
    d->cbcols->setEnabled(true);
    tcols blank;
    fillColumnDialog(blank);
    d->edType->setCurrentIndex(-1);
    d->edType->clearEditText();
    d->setSize(d->edSize->text());
    if (d->exec() != QDialog::Accepted || !self)
        return;
    // An index into the model's whole column list, not into the columns of one table.
    const int chosen = d->chosenColumn();
    if (chosen >= 0 && chosen < m_model.columns.size() && filled())
        finish(m_model.columns[chosen]);
}

// Works as DelTable does: one question for each selected column, and the first Yes removes that
// column and ends the command.
void TmdiStructure::DelCols()
{
    QPointer<TmdiStructure> self(this);
    for (int c = selectedColumn(); c >= 0; c = selectedColumn(c)) {
        const bool yes = ask(93);
        if (!self)
            return;
        if (!yes)
            continue;
        m_model.RemoveColumn(m_model.columns[c].Id);
        RefreshCombos();
        Changed();
        return;
    }
}

// Copies the first selected column into the tables ticked in the dialog.
void TmdiStructure::CopyCol()
{
    const int c = selectedColumn();
    if (c < 0)
        return;
    const qint32 sourceId = m_model.columns[c].Id;
    // The dialog rows are the rows of cbtables in the same order, so the row number i leads to the
    // table through ComboTableId below.
    QStringList texts;
    for (int i = 0; i < cbtables->count(); ++i)
        texts << cbtables->itemText(i);
    TDAVidarStructureCopyTable *d = davidarStructureCopyTableDialog();
    d->setTables(texts);
    QPointer<TmdiStructure> self(this);
    const bool ok = d->exec() == QDialog::Accepted;
    if (!self)
        return;
    const tcols *found = m_model.FindColumn(sourceId);
    if (ok && found) {
        // A copy by value, since appending to the column list can move its storage and leave found
        // dangling.
        const tcols source = *found;
        for (int i = 0; i < texts.size(); ++i) {
            if (!d->ticked(i))
                continue;
            // Fields are taken over one by one. The primary key, the selection and the shadow
            // state are not among them and keep the defaults of a new column.
            tcols copy;
            // Each copy is appended before the next id is drawn, so that two copies made in one go
            // do not share an id.
            copy.Id = m_model.NextColumnId();
            copy.Description = source.Description;
            copy.Name = source.Name;
            copy.Type = source.Type;
            copy.Size = source.Size;
            copy.Default = source.Default;
            copy.Min = source.Min;
            copy.Max = source.Max;
            copy.Required = source.Required;
            copy.TableId = ComboTableId(i);
            copy.X = copy.Y = copy.W = copy.H = -1;
            m_model.columns.append(copy);
        }
        // Fetched by id again, because the appends may have moved the column.
        if (tcols *column = m_model.FindColumn(sourceId))
            column->Selected = false;
    }
    // Also called after Cancel, then with false.
    Changed(ok);
}

// Moves the first selected column. MoveColumn returns false when it moved nothing, and then no
// change is reported.
void TmdiStructure::ColUp()
{
    const int c = selectedColumn();
    if (c >= 0 && m_model.MoveColumn(c, true))
        Changed();
}

void TmdiStructure::ColDown()
{
    const int c = selectedColumn();
    if (c >= 0 && m_model.MoveColumn(c, false))
        Changed();
}

// Toggles the flag on the first selected column alone, even when several are selected.
void TmdiStructure::ReqCol()
{
    const int c = selectedColumn();
    if (c < 0)
        return;
    m_model.columns[c].Required = !m_model.columns[c].Required;
    Changed();
}

void TmdiStructure::ColPKEY()
{
    const int c = selectedColumn();
    if (c < 0)
        return;
    m_model.columns[c].PrimaryKey = !m_model.columns[c].PrimaryKey;
    Changed();
}

// --- shadow columns and references --------------------------------------------------

void TmdiStructure::AddShadow()
{
    // selectedColumn passes over shadows, so a shadow cannot be made from another shadow.
    const int c = selectedColumn();
    if (c < 0)
        return;
    // Placed near the visible corner as in NewTable; a negative result means that no shadow was
    // added.
    if (m_model.AddShadow(m_model.columns[c].Id, sb->horizontalScrollBar()->value() + 5,
                          sb->verticalScrollBar()->value() + 5) >= 0)
        Changed();
}

// Removes the first selected shadow without asking. The loop ends there, because the removal
// shifts the rows behind it.
void TmdiStructure::DelShadow()
{
    for (int c = 0; c < m_model.columns.size(); ++c) {
        if (m_model.columns[c].IsShadow && m_model.columns[c].Selected) {
            m_model.RemoveShadow(c);
            Changed();
            return;
        }
    }
}

void TmdiStructure::DelConstr()
{
    for (int i = 0; i < m_model.constrs.size(); ++i) {
        if (m_model.constrs[i].Selected) {
            m_model.constrs.removeAt(i);
            Changed();
            return;
        }
    }
}

// Reverses the direction of the first selected reference; its kind and position stay.
void TmdiStructure::ChangeConstr()
{
    for (tconstr &k : m_model.constrs) {
        if (k.Selected) {
            std::swap(k.FromId, k.ToId);
            Changed();
            return;
        }
    }
}

void TmdiStructure::ChangeConstrStyle()
{
    for (tconstr &k : m_model.constrs) {
        if (!k.Selected)
            continue;
        // Physical and logical alternate; a shadow's fixed link keeps its kind.
        if (k.Kind == ckPhysical || k.Kind == ckLogical) {
            k.Kind = k.Kind == ckPhysical ? ckLogical : ckPhysical;
            Changed();
        }
        // Ends at the first selected reference, also when its kind may not change.
        return;
    }
}

// --- the SQL script -----------------------------------------------------------------

void TmdiStructure::SQLCreate()
{
    TStructureTableList *d = structureTableListDialog();
    d->setTables(m_model);
    QPointer<TmdiStructure> self(this);
    if (d->exec() != QDialog::Accepted || !self || !QuibMain)
        return;
    // Choices are read after the dialog is accepted, and the lines are complete before an editor
    // is opened.
    const QStringList lines = StructureScript::Lines(m_model, d->chosenTables(), d->options());
    TmdiEditor *editor = NewEditorWindowIn(QuibMain, false);
    if (!editor)
        return;
    // The window rests minimised while the script goes in.
    MinimizedWhileBusy minimized(editor);
    editor->re->setPlainText(lines.join(QLatin1Char('\n')));
}
