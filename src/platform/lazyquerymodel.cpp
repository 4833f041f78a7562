/*
 * Presents the rows of a row source as a table model and reads them in blocks. The paths that load
 * rows, from a scrolling view to fetchAll(), end in readBlock(), which appends the cells to one
 * flat vector and announces the new rows. While a reset or an insertion is being announced,
 * m_announcing makes canFetchMore() and fetchMore() refuse, so views reacting to the signal cannot
 * start a nested change. Each read also restarts or stops the timer after which an unfinished
 * source rests.
 */
#include "lazyquerymodel.h"

#include "dbcursor.h"

#include <QScopedValueRollback>
#include <QSqlField>

namespace {
// Rows per read when the whole result is wanted: fewer round trips.
constexpr qint64 bulkBlock = 8192;
} // namespace

LazyQueryModel::LazyQueryModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(DbRowSource::restAfterMs);
    connect(&m_idle, &QTimer::timeout, this, &LazyQueryModel::rest);
}

void LazyQueryModel::rest()
{
    // A source read to its end is left alone.
    if (m_source && !m_source->atEnd())
        m_source->rest();
}

LazyQueryModel::~LazyQueryModel() = default;

void LazyQueryModel::clear()
{
    // Declared before beginResetModel(), so the flag covers the whole reset, including what views
    // do on its signals.
    const QScopedValueRollback announcing(m_announcing, true);
    beginResetModel();
    m_idle.stop();
    m_source.reset();
    m_record = QSqlRecord();
    m_fields.clear();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_rows = 0;
    m_columns = 0;
    m_isSelect = false;
    m_rowsAffected = -1;
    m_error.clear();
    endResetModel();
}

// The old result is dropped first, so a failed statement leaves an empty model with the error
// text.
bool LazyQueryModel::setQuery(const QSqlDatabase &db, const QString &sql,
                              const QVariantList &params)
{
    clear();
    auto cursor = std::make_unique<DbCursor>(db);
    cursor->setBlockSize(m_blockSize);
    if (!cursor->exec(sql, params)) {
        m_error = cursor->errorString();
        return false;
    }
    if (!cursor->isSelect()) {
        m_rowsAffected = cursor->rowsAffected();
        return true;
    }
    setSource(std::move(cursor));
    // setSource() has already read the first block, and a failure there is known only through
    // m_error.
    return m_error.isEmpty();
}

void LazyQueryModel::setSource(std::unique_ptr<DbRowSource> source)
{
    {
        // The block must end before fetchMore() below: with the flag still set, fetchMore() would
        // return without reading and the model would start empty.
        const QScopedValueRollback announcing(m_announcing, true);
        beginResetModel();
        m_source = std::move(source);
        m_record = m_source ? m_source->record() : QSqlRecord();
        m_fields = m_source ? m_source->fields() : QList<DbField>();
        m_columns = m_record.count();
        m_cells.clear();
        m_rows = 0;
        m_isSelect = m_source != nullptr;
        m_rowsAffected = -1;
        m_error.clear();
        endResetModel();
    }
    if (m_source)
        fetchMore();
}

QList<DbField> LazyQueryModel::fields() const
{
    return m_fields;
}

QVariant LazyQueryModel::value(qint64 row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    // Cells lie row after row: with 4 columns, row 2, column 1 is at 2 * 4 + 1 = 9.
    return m_cells[size_t(row * m_columns + column)];
}

bool LazyQueryModel::readBlock(qint64 maxRows)
{
    if (!m_source || m_source->atEnd())
        return true;
    std::vector<QVariant> block;
    // Reserves for no more than 8192 rows, however many are asked for.
    block.reserve(size_t(qMin<qint64>(maxRows, bulkBlock) * qMax(1, m_columns)));
    const qint64 read = m_source->fetch(maxRows, block);
    if (m_source->atEnd())
        m_idle.stop();
    else
        m_idle.start();
    if (read < 0) {
        m_error = m_source->errorString();
        Q_EMIT fetchFailed(m_error);
        return false;
    }
    if (read > 0) {
        const QScopedValueRollback announcing(m_announcing, true);
        // The last row number is inclusive: 256 rows added to 256 are announced as 256 to 511.
        beginInsertRows(QModelIndex(), int(m_rows), int(m_rows + read - 1));
        m_cells.insert(m_cells.end(), std::make_move_iterator(block.begin()),
                       std::make_move_iterator(block.end()));
        m_rows += read;
        endInsertRows();
    }
    // A source may end early with an error after handing out rows. Those rows stay in the model
    // and the failure is reported once, as m_error is then set.
    if (m_source->atEnd() && !m_source->errorString().isEmpty() && m_error.isEmpty()) {
        m_error = m_source->errorString();
        Q_EMIT fetchFailed(m_error);
        return false;
    }
    return true;
}

bool LazyQueryModel::fetchUntil(qint64 rows)
{
    // Asks for at least one normal block and at most bulkBlock rows, unless the block size is
    // larger. To get from 256 to 10000 rows with full reads, it asks for 8192, then 1552.
    while (m_rows < rows && m_source && !m_source->atEnd())
        if (!readBlock(qMax<qint64>(m_blockSize, qMin(rows - m_rows, bulkBlock))))
            return false;
    return true;
}

bool LazyQueryModel::fetchAll()
{
    while (m_source && !m_source->atEnd())
        if (!readBlock(bulkBlock))
            return false;
    return true;
}

int LazyQueryModel::rowCount(const QModelIndex &parent) const
{
    // Qt counts rows in int, while m_rows is 64 bits wide, so the count is capped.
    return parent.isValid() ? 0 : int(qMin<qint64>(m_rows, std::numeric_limits<int>::max()));
}

int LazyQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant LazyQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), index.column());
}

QVariant LazyQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns ? QVariant(m_record.fieldName(section))
                                                   : QVariant();
    return section + 1;
}

bool LazyQueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_source && !m_source->atEnd() && !m_announcing;
}

void LazyQueryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_announcing)
        return;
    readBlock(m_blockSize);
}
