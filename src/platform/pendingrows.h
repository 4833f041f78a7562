#pragma once

#include <QVariant>

#include <vector>

// Rows read ahead of what a caller asked for, handed out oldest first. Cells
// are stored row after row.
class PendingRows
{
public:
    PendingRows() = default;
    PendingRows(std::vector<QVariant> cells, qint64 rows) : m_cells(std::move(cells)), m_rows(rows)
    {}

    qint64 rows() const { return m_rows; }
    // The store the next read-ahead appends to; set its row count with setRows.
    std::vector<QVariant> &cells() { return m_cells; }
    void setRows(qint64 rows) { m_rows = rows; }

    void clear()
    {
        m_cells.clear();
        m_cells.shrink_to_fit();
        m_pos = 0;
        m_rows = 0;
    }

    // Moves up to maxRows rows of columns cells each onto the end of out;
    // returns how many rows it moved. The memory goes with the last row.
    qint64 takeInto(qint64 maxRows, int columns, std::vector<QVariant> &out)
    {
        const qint64 take = qMin(maxRows, m_rows);
        if (take <= 0)
            return 0;
        const auto from = m_cells.begin() + qsizetype(m_pos);
        out.insert(out.end(), from, from + qsizetype(take * columns));
        m_pos += size_t(take * columns);
        m_rows -= take;
        if (m_rows == 0)
            clear();
        return take;
    }

private:
    std::vector<QVariant> m_cells;
    size_t m_pos = 0;
    qint64 m_rows = 0;
};
