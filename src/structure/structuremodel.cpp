/*
 * Keeps tables, columns and references in three lists whose records name one another by Id, not by
 * pointer or position, so a record can move within its list without breaking links. The Add
 * methods derive a new Id from the largest in use; the Remove methods delete or redirect the
 * references of what goes. StructureIndex is a snapshot of positions for passes that look up many
 * ids, and its end follows a shadow to its source column and table.
 */
#include "structuremodel.h"

#include <algorithm>
#include <limits>

namespace {

template<typename List> int indexOfId(const List &list, qint32 id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].Id == id)
            return i;
    }
    return -1;
}

template<typename List> qint32 nextId(const List &list)
{
    // Once the record with the largest Id is removed, that Id can be given out again. A reference
    // left behind would then attach itself to the new record, so removal has to deal with the
    // references too.
    qint32 largest = StructureModel::FirstIdBase;
    for (const auto &record : list)
        largest = std::max(largest, record.Id);
    // A file may bring the largest id there is; the next one cannot grow past it.
    return largest == std::numeric_limits<qint32>::max() ? largest : largest + 1;
}

} // namespace

void StructureModel::clear()
{
    constrs.clear();
    columns.clear();
    tables.clear();
}

const ttabla *StructureModel::FindTable(qint32 id) const
{
    const int i = TableIndex(id);
    // The pointer leads into the list and is good only until the list changes; appending may move
    // the records.
    return i < 0 ? nullptr : &tables[i];
}

ttabla *StructureModel::FindTable(qint32 id)
{
    const int i = TableIndex(id);
    return i < 0 ? nullptr : &tables[i];
}

const tcols *StructureModel::FindColumn(qint32 id) const
{
    const int i = ColumnIndex(id);
    return i < 0 ? nullptr : &columns[i];
}

tcols *StructureModel::FindColumn(qint32 id)
{
    const int i = ColumnIndex(id);
    return i < 0 ? nullptr : &columns[i];
}

const ttabla *StructureModel::FindColumnTable(qint32 columnId) const
{
    const tcols *column = FindColumn(columnId);
    if (!column || column->IsShadow)
        return nullptr;
    return FindTable(column->TableId);
}

int StructureModel::TableIndex(qint32 id) const
{
    return indexOfId(tables, id);
}

int StructureModel::ColumnIndex(qint32 id) const
{
    return indexOfId(columns, id);
}

qint32 StructureModel::TableIdAt(int index) const
{
    return index >= 0 && index < tables.size() ? tables[index].Id : -1;
}

qint32 StructureModel::ColumnIdAt(int index) const
{
    return index >= 0 && index < columns.size() ? columns[index].Id : -1;
}

qint32 StructureModel::NextTableId() const
{
    return nextId(tables);
}

qint32 StructureModel::NextColumnId() const
{
    return nextId(columns);
}

qint32 StructureModel::AddTable(const QString &database, const QString &name,
                                const QString &description, qint32 x, qint32 y)
{
    ttabla table;
    table.Description = description;
    table.Name = name;
    table.Database = database;
    table.Id = NextTableId();
    table.X = x;
    table.Y = y;
    tables.append(table);
    return table.Id;
}

qint32 StructureModel::AddColumn(qint32 tableId, const QString &name, const QString &description,
                                 const QString &type, const QString &size, bool required,
                                 bool primaryKey)
{
    tcols column;
    column.Id = NextColumnId();
    column.Description = description;
    column.Name = name;
    // The id is not checked: a column of an unknown table stays in the list, but the layout gives
    // it no row.
    column.TableId = tableId;
    column.Type = type;
    column.Size = size;
    column.Required = required;
    column.PrimaryKey = primaryKey;
    columns.append(column);
    return column.Id;
}

qint32 StructureModel::AddShadow(qint32 sourceId, qint32 x, qint32 y)
{
    const tcols *source = FindColumn(sourceId);
    // Refusing a shadow of a shadow keeps the chain one step long, which RemoveColumn and
    // StructureIndex::end count on.
    if (!source || source->IsShadow)
        return -1;
    tcols shadow;
    shadow.IsShadow = true;
    shadow.SourceId = sourceId;
    shadow.Id = NextColumnId();
    shadow.Description = shadow.Name = QStringLiteral("Shadow");
    shadow.TableId = ShadowTableId;
    // Read before the append below, which may move the list and leave source dangling.
    // LinkCompatible compares these copies when a reference starts at the shadow.
    shadow.Type = source->Type;
    shadow.Size = source->Size;
    shadow.X = x;
    shadow.Y = y;
    columns.append(shadow);
    tconstr link;
    link.FromId = shadow.Id;
    link.ToId = sourceId;
    link.Kind = ckShadowLink;
    constrs.append(link);
    return shadow.Id;
}

void StructureModel::RemoveColumn(qint32 id)
{
    // The ids going: the column and its shadows.
    QList<qint32> gone{id};
    for (const tcols &column : std::as_const(columns)) {
        if (column.IsShadow && column.SourceId == id && column.Id != id)
            gone.append(column.Id);
    }
    constrs.removeIf(
        [&gone](const tconstr &k) { return gone.contains(k.FromId) || gone.contains(k.ToId); });
    columns.removeIf(
        [&gone, id](const tcols &c) { return c.Id == id || (c.IsShadow && gone.contains(c.Id)); });
}

void StructureModel::RemoveTable(int index)
{
    if (index < 0 || index >= tables.size())
        return;
    const qint32 tableId = tables[index].Id;
    // The ids are gathered first because RemoveColumn changes the list this loop walks. The tables
    // stay untouched until the end, so index still holds there.
    QList<qint32> own;
    for (const tcols &column : std::as_const(columns)) {
        if (!column.IsShadow && column.TableId == tableId)
            own.append(column.Id);
    }
    for (const qint32 id : std::as_const(own))
        RemoveColumn(id);
    tables.removeAt(index);
}

void StructureModel::RemoveShadow(int index)
{
    if (index < 0 || index >= columns.size() || !columns[index].IsShadow)
        return;
    const tcols shadow = columns[index];
    // From the back, since removeAt shifts later entries down. With shadow 1005 of column 1003,
    // the fixed link goes and a reference from 1005 to 1010 becomes one from 1003 to 1010.
    for (int i = int(constrs.size()) - 1; i >= 0; --i) {
        tconstr &k = constrs[i];
        if (k.FromId == shadow.Id && k.Kind == ckShadowLink) {
            constrs.removeAt(i);
            continue;
        }
        if (k.FromId == shadow.Id)
            k.FromId = shadow.SourceId;
        if (k.ToId == shadow.Id)
            k.ToId = shadow.SourceId;
    }
    columns.removeAt(index);
}

bool StructureModel::MoveColumn(int index, bool up)
{
    if (index < 0 || index >= columns.size())
        return false;
    const qint32 tableId = columns[index].TableId;
    const int step = up ? -1 : 1;
    for (int i = index + step; i >= 0 && i < columns.size(); i += step) {
        if (columns[i].TableId == tableId) {
            // Exchanging instead of shifting leaves other tables' columns in place: in A1, B1, A2,
            // moving A2 up gives A2, B1, A1. Shadows share one TableId and so trade places among
            // themselves.
            columns.swapItemsAt(index, i);
            return true;
        }
    }
    return false;
}

bool StructureModel::LinkCompatible(const tcols &start, const tcols &target) const
{
    if (target.Id == start.Id)
        return false;
    const tcols *judged = &target;
    if (target.IsShadow) {
        judged = FindColumn(target.SourceId);
        if (!judged || judged->Id == start.Id)
            return false;
    }
    return judged->Type == start.Type && judged->Size == start.Size;
}

// Keeps a reference to the model and bare positions: the model must outlive it, and adding,
// removing or reordering records makes it stale.
StructureIndex::StructureIndex(const StructureModel &model) : m_model(model)
{
    // Walked from the end, so the first record of an id is the one kept.
    m_tables.reserve(model.tables.size());
    // insert replaces an earlier entry: with the same Id at 2 and 7, 7 goes in first and 2 takes
    // its place.
    for (int i = int(model.tables.size()) - 1; i >= 0; --i)
        m_tables.insert(model.tables[i].Id, i);
    m_columns.reserve(model.columns.size());
    for (int i = int(model.columns.size()) - 1; i >= 0; --i)
        m_columns.insert(model.columns[i].Id, i);
}

StructureModel::End StructureIndex::end(qint32 columnId) const
{
    // Filled as far as the chain holds: an unknown id leaves three nulls, a shadow without an
    // ordinary source gives column alone, and a missing table leaves just table null.
    StructureModel::End end;
    const int c = columnIndex(columnId);
    if (c < 0)
        return end;
    end.column = &m_model.columns[c];
    if (end.column->IsShadow) {
        const int s = columnIndex(end.column->SourceId);
        if (s < 0 || m_model.columns[s].IsShadow)
            return end;
        end.source = &m_model.columns[s];
    } else {
        end.source = end.column;
    }
    const int t = tableIndex(end.source->TableId);
    if (t >= 0)
        end.table = &m_model.tables[t];
    return end;
}
