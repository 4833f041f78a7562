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
    if (!source || source->IsShadow)
        return -1;
    tcols shadow;
    shadow.IsShadow = true;
    shadow.SourceId = sourceId;
    shadow.Id = NextColumnId();
    shadow.Description = shadow.Name = QStringLiteral("Shadow");
    shadow.TableId = ShadowTableId;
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

StructureIndex::StructureIndex(const StructureModel &model) : m_model(model)
{
    // Walked from the end, so the first record of an id is the one kept.
    m_tables.reserve(model.tables.size());
    for (int i = int(model.tables.size()) - 1; i >= 0; --i)
        m_tables.insert(model.tables[i].Id, i);
    m_columns.reserve(model.columns.size());
    for (int i = int(model.columns.size()) - 1; i >= 0; --i)
        m_columns.insert(model.columns[i].Id, i);
}

StructureModel::End StructureIndex::end(qint32 columnId) const
{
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
