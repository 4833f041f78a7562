/*
 * Feeds a grid print with rows of texts, either from an SQL statement read in blocks or from an
 * item model. A walk starts with rewind() and calls next() until it returns false; for the cursor,
 * errorString() then tells a failure from the end. Both turn values into text through a
 * replaceable function, plainValueText() by default.
 */
#include "gridprintdata.h"

#include "platform/dbcursor.h"

#include <QAbstractItemModel>

namespace {

constexpr qint64 kBlockRows = 256;

} // namespace

QString plainValueText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

CursorPrintData::CursorPrintData(const QSqlDatabase &db, const QString &sql,
                                 const QVariantList &params, const QList<GridPrintColumn> &columns)
    : m_db(db), m_sql(sql), m_params(params), m_columns(columns), m_valueText(&plainValueText)
{}

CursorPrintData::~CursorPrintData() = default;

bool CursorPrintData::rewind()
{
    // The old cursor goes first and the new one is kept only after exec() succeeds, so after a
    // failure next() returns false.
    m_cursor.reset();
    m_block.clear();
    m_next = 0;
    m_error.clear();
    auto cursor = std::make_unique<DbCursor>(m_db);
    cursor->setBlockSize(int(kBlockRows));
    if (!cursor->exec(m_sql, m_params)) {
        m_error = cursor->errorString();
        return false;
    }
    m_width = cursor->record().count();
    m_cursor = std::move(cursor);
    return true;
}

bool CursorPrintData::next(QStringList *texts)
{
    if (!m_cursor || m_width == 0)
        return false;
    if (m_next >= m_block.size()) {
        m_block.clear();
        m_next = 0;
        if (m_cursor->atEnd())
            return false;
        if (m_cursor->fetch(kBlockRows, m_block) < 0) {
            m_error = m_cursor->errorString();
            return false;
        }
        if (m_block.empty())
            return false;
    }
    const QVariant *row = m_block.data() + m_next;
    // m_next counts cells, not rows: with three columns the third row starts at 6. It advances
    // even without texts, which serves a counting walk.
    m_next += size_t(m_width);
    if (texts) {
        texts->clear();
        for (int column = 0; column < m_columns.size(); ++column) {
            // A column beyond the end of the index list counts as -1 and, like any field outside
            // the row, gives an empty text, so the texts stay aligned with columns().
            const int field = m_fieldIndexes.isEmpty() ? column : m_fieldIndexes.value(column, -1);
            texts->append(field >= 0 && field < m_width ? m_valueText(row[field]) : QString());
        }
    }
    return true;
}

ModelPrintData::ModelPrintData(QAbstractItemModel *model, const QList<GridPrintColumn> &columns)
    : m_model(model), m_columns(columns), m_valueText(&plainValueText)
{}

QList<GridPrintColumn> ModelPrintData::columns() const
{
    if (!m_columns.isEmpty() || !m_model)
        return m_columns;
    QList<GridPrintColumn> columns;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        GridPrintColumn c;
        c.title = m_model->headerData(column, Qt::Horizontal).toString();
        c.width = 100;
        columns << c;
    }
    return columns;
}

bool ModelPrintData::rewind()
{
    m_row = 0;
    return m_model != nullptr;
}

bool ModelPrintData::next(QStringList *texts)
{
    if (!m_model)
        return false;
    // Repeated because one fetchMore() may bring no rows yet.
    while (m_row >= m_model->rowCount() && m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    if (m_row >= m_model->rowCount())
        return false;
    if (texts) {
        texts->clear();
        const int count = m_columns.isEmpty() ? m_model->columnCount() : int(m_columns.size());
        for (int column = 0; column < count; ++column)
            texts->append(m_valueText(m_model->index(m_row, column).data(Qt::EditRole)));
    }
    ++m_row;
    return true;
}
