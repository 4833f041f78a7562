#pragma once

#include "platform/dbtypes.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class DbCursor;
class QAbstractItemModel;

// One column of the grid being printed, in grid order.
struct GridPrintColumn
{
    QString title;
    // The column's width on screen; the printed widths keep the proportions.
    int width = 0;
    bool visible = true;
    // The column's own alignment in the grid (left, right or centre).
    Qt::Alignment alignment = Qt::AlignLeft;
    // The field behind the column; a column without one prints as text.
    bool hasField = true;
    DbFieldType fieldType = DbFieldType::Unknown;
};

// What a grid print reads: the grid's columns and its records, walked from
// the first to the last. A print walks them twice: once to count them, once
// to print them; nothing needs to hold more than a block of rows.
class GridPrintData
{
public:
    virtual ~GridPrintData() = default;

    virtual QList<GridPrintColumn> columns() const = 0;
    // Whether there is an open dataset behind the grid.
    virtual bool isOpen() const = 0;
    // Starts a walk at the first record; false when the records cannot be read.
    virtual bool rewind() = 0;
    // The next record's texts, one per column of columns() (hidden ones
    // included); false at the end or when reading failed (errorString()).
    virtual bool next(QStringList *texts) = 0;
    virtual QString errorString() const { return QString(); }
    // The controls showing the data stop following it while it is printed,
    // and follow it again afterwards.
    virtual void setControlsEnabled(bool enabled) { Q_UNUSED(enabled); }
    // The walk ended on record row (counted from 0): the controls show it.
    virtual void positionAt(qint64 row) { Q_UNUSED(row); }
};

// The text a value prints as (QVariant's own text unless a column's grid
// says otherwise).
using GridValueText = std::function<QString(const QVariant &value)>;

// Records read by one statement through a forward-only cursor of the engine
// layer, a block at a time: memory stays flat however many rows there are.
// Every walk runs the statement again.
class CursorPrintData : public GridPrintData
{
public:
    CursorPrintData(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    const QList<GridPrintColumn> &columns);
    ~CursorPrintData() override;

    // Which result column each grid column shows (-1: none); by default the
    // grid's columns are the result's, in order.
    void setFieldIndexes(const QList<int> &indexes) { m_fieldIndexes = indexes; }
    void setValueText(GridValueText valueText) { m_valueText = std::move(valueText); }

    QList<GridPrintColumn> columns() const override { return m_columns; }
    bool isOpen() const override { return m_db.isOpen(); }
    bool rewind() override;
    bool next(QStringList *texts) override;
    QString errorString() const override { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_params;
    QList<GridPrintColumn> m_columns;
    QList<int> m_fieldIndexes;
    GridValueText m_valueText;
    std::unique_ptr<DbCursor> m_cursor;
    std::vector<QVariant> m_block;
    size_t m_next = 0;
    int m_width = 0;
    QString m_error;
};

// Records of an item model (rows it still has to fetch are fetched as the
// walk reaches them). The model's header gives the titles.
class ModelPrintData : public GridPrintData
{
public:
    explicit ModelPrintData(QAbstractItemModel *model, const QList<GridPrintColumn> &columns = {});

    void setValueText(GridValueText valueText) { m_valueText = std::move(valueText); }
    QList<GridPrintColumn> columns() const override;
    bool isOpen() const override { return m_model != nullptr; }
    bool rewind() override;
    bool next(QStringList *texts) override;

private:
    QAbstractItemModel *m_model;
    QList<GridPrintColumn> m_columns;
    GridValueText m_valueText;
    int m_row = 0;
};

// QVariant's text of a value; empty for null.
QString plainValueText(const QVariant &value);
