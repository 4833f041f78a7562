/*
 * Keeps records in arrival order and shows them through a separate permutation, so a list can be
 * re-sorted while its records stay untouched. A cell request passes from data() through text() to
 * record(), which turns the shown row into a record number, and on to the subclass's recordText().
 * sortRows() builds the permutation with CompareListItems(); while it is empty, row and record
 * numbers are equal. Appending and clearing must update it together with the records, inside the
 * same model notification, or rows would map to wrong records.
 */
#include "scanlistmodel.h"

#include <algorithm>
#include <numeric>

int CompareListItems(int sizeColumn, int column, const QString &a, const QString &b, int direction)
{
    int result = 0;
    if (column == sizeColumn) {
        bool aNumber = false;
        bool bNumber = false;
        // As numbers "900" comes before "1200", where a text comparison would put "1200" first. An
        // empty text fails the conversion and counts as not a number.
        const qlonglong aValue = a.trimmed().toLongLong(&aNumber);
        const qlonglong bValue = b.trimmed().toLongLong(&bNumber);
        if (aNumber && bNumber)
            result = aValue < bValue ? -1 : aValue > bValue ? 1 : 0;
        else if (aNumber != bNumber)
            result = aNumber ? 1 : -1;
        else
            result = a.compare(b, Qt::CaseInsensitive);
    } else if (column == 0) {
        result = a.compare(b, Qt::CaseSensitive);
    } else {
        result = a.compare(b, Qt::CaseInsensitive);
    }
    // QString::compare() promises only a sign, so the result is cut to -1, 0 or 1. A direction of
    // -1 also reverses the number rule: texts that are not numbers then come last.
    result = result < 0 ? -1 : result > 0 ? 1 : 0;
    return result * direction;
}

int SortedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

QString SortedListModel::text(int row, int column) const
{
    return recordText(record(row), column);
}

QVariant SortedListModel::data(const QModelIndex &index, int role) const
{
    // The row check also keeps record() within the permutation.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && rightAligned(index.column()))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant SortedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::TextAlignmentRole && rightAligned(section))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

bool SortedListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                    int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
        section >= columnCount())
        return false;
    // Pads a shorter header list with empty texts, so the assignment below has a valid index.
    m_headers.resize(columnCount());
    m_headers[section] = value.toString();
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void SortedListModel::setHeaders(const QStringList &headers)
{
    m_headers = headers;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(headers.size()) - 1);
}

void SortedListModel::appendOrder(qsizetype first, qsizetype count)
{
    // An empty permutation already covers new records; filling it here would map just the new
    // ones. With {2, 0, 1} and two records added it becomes {2, 0, 1, 3, 4}, unsorted until the
    // next sortRows().
    if (m_order.isEmpty())
        return;
    for (qsizetype i = 0; i < count; ++i)
        m_order.append(int(first + i));
}

void SortedListModel::sortRows(int column, int direction)
{
    const int rows = rowCount();
    QList<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    // The texts are read once, not once per comparison.
    QStringList keys;
    keys.reserve(rows);
    for (int record = 0; record < rows; ++record)
        keys.append(recordText(record, column));
    const int sizes = sizeColumn();
    // Starts from record order, not the previous sort, so equal keys stay in record order in both
    // directions. Keys b, a, c give {1, 0, 2} ascending and {2, 0, 1} descending.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareListItems(sizes, column, keys.at(a), keys.at(b), direction) < 0;
    });
    beginResetModel();
    m_order = order;
    endResetModel();
}

// --- the scanned lists ---------------------------------------------------------

ScanListModel::ScanListModel(Kind kind, QObject *parent) : SortedListModel(parent), m_kind(kind) {}

int ScanListModel::recordCount() const
{
    return int(m_kind == Folders ? m_folders.size() : m_files.size());
}

int ScanListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_kind == Folders ? 2 : 4);
}

QString ScanListModel::recordText(int record, int column) const
{
    if (m_kind == Folders) {
        const CatalogueFile::Folder &folder = m_folders.at(record);
        // The containing folder is the row's caption.
        return column == 0 ? folder.parent : folder.name;
    }
    const CatalogueFile::File &file = m_files.at(record);
    switch (column) {
    case 0:
        return file.name;
    case 1:
        return file.folder;
    case 2:
        return file.size;
    default:
        return file.time;
    }
}

// The overload must match kind(), since recordCount() counts that list alone. With 10 records
// held, 5 passed and from 3, rows 10 to 11 are inserted.
void ScanListModel::append(const QList<CatalogueFile::Folder> &folders, qsizetype from)
{
    if (from >= folders.size())
        return;
    const qsizetype first = m_folders.size();
    const qsizetype count = folders.size() - from;
    beginInsertRows({}, int(first), int(first + count - 1));
    m_folders.append(folders.mid(from));
    appendOrder(first, count);
    endInsertRows();
}

void ScanListModel::append(const QList<CatalogueFile::File> &files, qsizetype from)
{
    if (from >= files.size())
        return;
    const qsizetype first = m_files.size();
    const qsizetype count = files.size() - from;
    beginInsertRows({}, int(first), int(first + count - 1));
    m_files.append(files.mid(from));
    appendOrder(first, count);
    endInsertRows();
}

void ScanListModel::clear()
{
    beginResetModel();
    m_folders.clear();
    m_files.clear();
    clearOrder();
    endResetModel();
}
