/*
 * Shows at most m_windowSize consecutive rows of a source model, starting at source row m_offset,
 * as a table model of its own. Reads and edits go to the source with the row shifted by m_offset,
 * and the source's signals bring changes back. Row inserts and removals take two steps: the
 * handler before the change works out its effect on the window and leaves it in m_pending, and the
 * handler after it completes m_offset and m_rows. Changes to columns, layout or row order reset
 * the window to the top.
 */
#include "gridwindowmodel.h"

GridWindowModel::GridWindowModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridWindowModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    // The old source's connections go first, so its later signals cannot alter a window that now
    // belongs to another model.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    m_titles.clear();
    m_offset = 0;
    m_rows = qMin(m_windowSize, sourceRows());
    m_pending = Pending();
    m_resetting = false;
    if (source) {
        using M = QAbstractItemModel;
        // Changes that can move anything anywhere are answered with a full reset; only row
        // inserts, row removals and data changes are followed exactly. When the source is
        // destroyed the window becomes empty.
        m_connections
            << connect(source, &M::modelAboutToBeReset, this, &GridWindowModel::aboutToReset)
            << connect(source, &M::modelReset, this, &GridWindowModel::reset)
            << connect(source, &M::layoutAboutToBeChanged, this, &GridWindowModel::aboutToReset)
            << connect(source, &M::layoutChanged, this, &GridWindowModel::reset)
            << connect(source, &M::columnsAboutToBeInserted, this, &GridWindowModel::aboutToReset)
            << connect(source, &M::columnsInserted, this, &GridWindowModel::reset)
            << connect(source, &M::columnsAboutToBeRemoved, this, &GridWindowModel::aboutToReset)
            << connect(source, &M::columnsRemoved, this, &GridWindowModel::reset)
            << connect(source, &M::columnsAboutToBeMoved, this, &GridWindowModel::aboutToReset)
            << connect(source, &M::columnsMoved, this, &GridWindowModel::reset)
            << connect(source, &M::rowsAboutToBeMoved, this, &GridWindowModel::aboutToReset)
            << connect(source, &M::rowsMoved, this, &GridWindowModel::reset)
            << connect(source, &M::rowsAboutToBeInserted, this,
                       &GridWindowModel::rowsAboutToBeInserted)
            << connect(source, &M::rowsInserted, this, &GridWindowModel::rowsInserted)
            << connect(source, &M::rowsAboutToBeRemoved, this,
                       &GridWindowModel::rowsAboutToBeRemoved)
            << connect(source, &M::rowsRemoved, this, &GridWindowModel::rowsRemoved)
            << connect(source, &M::dataChanged, this, &GridWindowModel::sourceDataChanged)
            << connect(source, &M::headerDataChanged, this,
                       &GridWindowModel::sourceHeaderDataChanged)
            << connect(source, &QObject::destroyed, this, [this] { setSourceModel(nullptr); });
    }
    endResetModel();
    Q_EMIT windowChanged();
}

int GridWindowModel::sourceRows() const
{
    return m_source ? m_source->rowCount() : 0;
}

void GridWindowModel::setOffset(int row)
{
    const int total = sourceRows();
    // The last window ends at the last row: with 250 rows and a window of 100, asking for row 200
    // gives offset 150. A result shorter than the window always gives 0.
    const int target = qBound(0, row, qMax(0, total - m_windowSize));
    if (target == m_offset)
        return;
    const int rows = qMin(m_windowSize, total - target);
    if (rows != m_rows) {
        // Only a window cut short by the result's end changes its size here.
        beginResetModel();
        m_offset = target;
        m_rows = rows;
        endResetModel();
        Q_EMIT windowChanged();
        return;
    }
    // With the size unchanged, scrolling is announced as a layout change and not as a reset, so
    // that selections and the current index stay on their records.
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    const int shift = m_offset - target;
    for (const QModelIndex &index : from) {
        // Going from offset 100 to 150 shifts by -50: window row 70 becomes 20, while row 30 would
        // be -20 and its index turns invalid because the record has left the window.
        const int moved = index.row() + shift;
        to << (moved >= 0 && moved < m_rows ? createIndex(moved, index.column()) : QModelIndex());
    }
    // The offset has to change between the two layout signals, as the views read through it again
    // once layoutChanged() arrives.
    m_offset = target;
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
    // The row numbers of the header are the result's.
    if (m_rows > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    Q_EMIT windowChanged();
}

void GridWindowModel::centreOn(int sourceRow)
{
    // Near either end setOffset() limits the result, so the row is then not in the middle.
    setOffset(sourceRow - m_windowSize / 2);
}

int GridWindowModel::fromSource(int sourceRow) const
{
    const int row = sourceRow - m_offset;
    // -1 stands for a source row outside the window.
    return row >= 0 && row < m_rows ? row : -1;
}

QModelIndex GridWindowModel::sourceIndex(const QModelIndex &index) const
{
    if (!m_source || !index.isValid())
        return {};
    return m_source->index(index.row() + m_offset, index.column());
}

int GridWindowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridWindowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant GridWindowModel::data(const QModelIndex &index, int role) const
{
    return m_source ? m_source->data(sourceIndex(index), role) : QVariant();
}

bool GridWindowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // No dataChanged() is sent here; it comes through sourceDataChanged() when the source reports
    // the edit.
    return m_source && m_source->setData(sourceIndex(index), value, role);
}

void GridWindowModel::setColumnTitles(const QHash<int, QString> &titles)
{
    m_titles = titles;
    const int columns = columnCount();
    if (columns > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

QVariant GridWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source)
        return {};
    // The titles replace only the displayed text of a column header; other roles still come from
    // the source.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_titles.contains(section))
        return m_titles.value(section);
    return m_source->headerData(orientation == Qt::Vertical ? section + m_offset : section,
                                orientation, role);
}

Qt::ItemFlags GridWindowModel::flags(const QModelIndex &index) const
{
    return m_source ? m_source->flags(sourceIndex(index)) : Qt::NoItemFlags;
}

bool GridWindowModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Only the row is translated. The window's own begin and end calls follow from the source's
    // signals, so making them here as well would announce the insert twice.
    return m_source && !parent.isValid() && m_source->insertRows(row + m_offset, count);
}

bool GridWindowModel::removeRows(int row, int count, const QModelIndex &parent)
{
    return m_source && !parent.isValid() && m_source->removeRows(row + m_offset, count);
}

bool GridWindowModel::canFetchMore(const QModelIndex &parent) const
{
    // More rows are asked for only while the window touches the end of those loaded; further up,
    // the new rows would not show.
    return m_source && !parent.isValid() && m_offset + m_rows >= sourceRows() &&
           m_source->canFetchMore({});
}

void GridWindowModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_source->fetchMore({});
}

void GridWindowModel::aboutToReset()
{
    // A second announcement before the change is finished must not begin another reset, since
    // reset() ends only one.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void GridWindowModel::reset()
{
    // Covers a finishing signal that came without its announcement, so that endResetModel() still
    // has its begin.
    if (!m_resetting)
        beginResetModel();
    m_resetting = false;
    m_offset = 0;
    m_rows = qMin(m_windowSize, sourceRows());
    m_pending = Pending();
    endResetModel();
    Q_EMIT windowChanged();
}

void GridWindowModel::rowsAboutToBeInserted(const QModelIndex &parent, int first, int last)
{
    m_pending = Pending();
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    if (first < m_offset) {
        // Rows before the window: it keeps showing the same rows.
        m_pending.offsetShift = count;
        return;
    }
    const int at = first - m_offset;
    // Directly after the last shown row an insert still counts while the window has room, but not
    // when it is full.
    if (at > m_rows || (at == m_rows && m_rows >= m_windowSize))
        return; // after the window
    const int shown = qMin(count, m_windowSize - at);
    // Rows after the new ones that no longer fit leave first, while the
    // result still holds them where they were.
    const int after = m_rows - at;
    // Example: in a full window of 100, 10 rows inserted at 20 leave 80 rows after them, of which
    // 70 fit. Rows 90 to 99 are removed, rows 20 to 29 are announced, and rowsInserted() brings
    // m_rows from 90 back to 100.
    const int keep = qMax(0, qMin(after, m_windowSize - at - shown));
    if (keep < after) {
        beginRemoveRows({}, at + keep, m_rows - 1);
        m_rows = at + keep;
        endRemoveRows();
    }
    beginInsertRows({}, at, at + shown - 1);
    m_pending.inserting = true;
    m_pending.windowRows = shown;
}

void GridWindowModel::rowsInserted(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    m_offset += m_pending.offsetShift;
    if (m_pending.inserting) {
        // The count has to be right before endInsertRows(), which makes the views ask for it.
        m_rows += m_pending.windowRows;
        m_pending = Pending();
        endInsertRows();
    }
    m_pending = Pending();
    Q_EMIT windowChanged();
}

void GridWindowModel::rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    m_pending = Pending();
    if (parent.isValid())
        return;
    // Only removed rows above the window move the offset. With offset 10, removing rows 5 to 14
    // gives a shift of -5, and the other five are window rows 0 to 4.
    if (first < m_offset)
        m_pending.offsetShift = -(qMin(last, m_offset - 1) - first + 1);
    const int from = qMax(first, m_offset) - m_offset;
    const int to = qMin(last, m_offset + m_rows - 1) - m_offset;
    // A removal wholly before or after the window gives an empty range, and no rows may be
    // announced for it.
    if (from <= to) {
        beginRemoveRows({}, from, to);
        m_pending.removing = true;
        m_pending.windowRows = to - from + 1;
    }
}

void GridWindowModel::rowsRemoved(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    m_offset += m_pending.offsetShift;
    if (m_pending.removing) {
        m_rows -= m_pending.windowRows;
        m_pending = Pending();
        endRemoveRows();
    }
    m_pending = Pending();
    // Filling waits until the removal has ended, because it announces an insert of its own and the
    // two must not overlap.
    fillWindow();
    Q_EMIT windowChanged();
}

void GridWindowModel::fillWindow()
{
    // Rows after the window move up into it.
    const int available = qMin(m_windowSize, sourceRows() - m_offset);
    if (available > m_rows) {
        beginInsertRows({}, m_rows, available - 1);
        m_rows = available;
        endInsertRows();
    }
}

void GridWindowModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QList<int> &roles)
{
    if (topLeft.parent().isValid())
        return;
    // The changed range is cut to the window and moved to its rows; if nothing of it is shown, top
    // ends up greater than bottom and no signal is sent.
    const int top = qMax(topLeft.row(), m_offset) - m_offset;
    const int bottom = qMin(bottomRight.row(), m_offset + m_rows - 1) - m_offset;
    if (top <= bottom)
        Q_EMIT dataChanged(index(top, topLeft.column()), index(bottom, bottomRight.column()),
                           roles);
}

void GridWindowModel::sourceHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    // Columns are the same in both models, so their sections pass unchanged, while row sections
    // are cut and shifted like the data.
    if (orientation == Qt::Horizontal) {
        Q_EMIT headerDataChanged(orientation, first, last);
        return;
    }
    const int top = qMax(first, m_offset) - m_offset;
    const int bottom = qMin(last, m_offset + m_rows - 1) - m_offset;
    if (top <= bottom)
        Q_EMIT headerDataChanged(orientation, top, bottom);
}
