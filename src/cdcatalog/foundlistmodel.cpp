/*
 * Holds search hits as pairs of catalogue number and record, and fetches a cell's text from that
 * catalogue's hits when it is asked for.
 */
#include "foundlistmodel.h"

int FoundListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

int FoundListModel::addCatalogue(std::shared_ptr<const CatalogueHits> hits)
{
    m_catalogues.push_back(std::move(hits));
    return int(m_catalogues.size() - 1);
}

void FoundListModel::append(const std::vector<Row> &rows)
{
    if (rows.empty())
        return;
    // The last row is inclusive: 3 rows added to 10 give first 10 and last 12. An empty batch
    // would put last before first, hence the early return.
    const qsizetype first = qsizetype(m_rows.size());
    beginInsertRows({}, int(first), int(first + qsizetype(rows.size()) - 1));
    m_rows.insert(m_rows.end(), rows.cbegin(), rows.cend());
    appendOrder(first, qsizetype(rows.size()));
    endInsertRows();
}

void FoundListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    // Rows index m_catalogues, so both go within the same reset.
    m_catalogues.clear();
    clearOrder();
    endResetModel();
}

QString FoundListModel::recordText(int record, int column) const
{
    const Row &row = m_rows[size_t(record)];
    const CatalogueHits &hits = *m_catalogues[size_t(row.catalogue)];
    switch (column) {
    case Disc:
        return hits.disc();
    case Folder:
        return hits.folder(row.record);
    case Name:
        return hits.name(row.record);
    case Size:
        return m_sizes ? hits.size(row.record) : QString();
    case Time:
        return m_sizes ? hits.time(row.record) : QString();
    default:
        return {};
    }
}
