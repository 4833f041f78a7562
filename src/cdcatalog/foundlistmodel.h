#pragma once

#include "cataloguehits.h"
#include "scanlistmodel.h"

#include <memory>
#include <vector>

// The found-file list of a search: one row for each hit, naming the hit's
// catalogue and its kept record; the row's texts are made only when shown.
class FoundListModel : public SortedListModel
{
    Q_OBJECT

public:
    enum Column { Disc = 0, Folder = 1, Name = 2, Size = 3, Time = 4 };
    struct Row
    {
        int catalogue = 0; // as addCatalogue() numbered it
        qint32 record = 0; // the record's reference in the catalogue's hits
    };

    using SortedListModel::SortedListModel;

    int sizeColumn() const override { return Size; }
    int columnCount(const QModelIndex &parent = {}) const override;

    // Whether the size and date columns show the hits' sizes and dates
    // (else they stay empty); for the rows to come.
    void setShowsSizes(bool shown) { m_sizes = shown; }
    // A catalogue whose hits rows will name; its number.
    int addCatalogue(std::shared_ptr<const CatalogueHits> hits);
    // Appends rows; they show below the rows already there.
    void append(const std::vector<Row> &rows);
    void clear();

protected:
    int recordCount() const override { return int(m_rows.size()); }
    QString recordText(int record, int column) const override;
    int lastRightAligned() const override { return Time; }

private:
    bool m_sizes = false;
    std::vector<std::shared_ptr<const CatalogueHits>> m_catalogues;
    std::vector<Row> m_rows;
};
