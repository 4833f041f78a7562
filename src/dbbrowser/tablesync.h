#pragma once

#include "platform/dbtypes.h"
#include "platform/sqltext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class DbCellSource;
class DbDatabase;

// The field pairs of the table synchronisation window: 100 numbered slots,
// each joining a source field to a destination field, and the destination
// fields that receive a value (the ticked ones).
class TableSyncPairs
{
public:
    static constexpr int slotCount = 100;

    // Empties every slot and unticks every destination field.
    void clear();
    void setDestinationCount(int count);

    // Puts the pair into the lowest empty slot and ticks the destination;
    // false when every slot is in use or the indexes are negative.
    bool connect(int source, int destination);
    // Empties every slot that ends at destination and unticks it.
    void disconnectDestination(int destination);
    // Pairs same-named fields (the name compared exactly) in source order; a
    // destination of type AutoInc never pairs. Equal types, or else equal
    // data sizes, pair at once; otherwise askDifferent(name) decides, and on
    // a no the search goes on among the destination fields.
    void autoPair(const QList<DbField> &source, const QList<DbField> &destination,
                  const std::function<bool(const QString &name)> &askDifferent);

    // The source field paired with destination (the lowest slot), -1 when none.
    int sourceFor(int destination) const;
    // Slot n (0-based): {source, destination}, both -1 when empty.
    std::pair<int, int> slot(int n) const { return m_slots[size_t(n)]; }
    int usedSlots() const;

    bool isChecked(int destination) const;
    void setChecked(int destination, bool checked);

private:
    std::array<std::pair<int, int>, slotCount> m_slots{};
    QList<bool> m_checked;
    bool m_initialised = false;
};

// What a copy run did.
struct TableSyncResult
{
    qint64 copied = 0;
    qint64 failed = 0;
    // Set when the run could not start or could not finish (not for rows that
    // failed one by one).
    QString error;
    // The last error of a failed row, to show beside the counts.
    QString lastRowError;
};

// How a value goes to a destination column: as the text of a CAST, as bytes,
// or as it is.
enum class TableSyncCopyForm { Typed, Bytes, Plain };

// One side of a synchronisation: a table of an open connection and its fields.
struct TableSyncSide
{
    DbDatabase *database = nullptr;
    QString table;
    QList<DbField> fields;
};

// Copies rows and writes the INSERT ... SELECT script of the window.
class TableSync : public QObject
{
    Q_OBJECT

public:
    explicit TableSync(QObject *parent = nullptr);

    void setSource(const TableSyncSide &side) { m_source = side; }
    void setDestination(const TableSyncSide &side) { m_destination = side; }
    void setPairs(const TableSyncPairs &pairs) { m_pairs = pairs; }
    // Asked for the default value of a ticked destination field without a
    // pair, the first time the run meets it; an empty answer is asked again.
    std::function<QString(const QString &fieldName)> askDefault;

    // Whether both sides name the same table of the same database.
    bool sameTable() const;

    // Reads the source rows forward-only and inserts each into the
    // destination with its values bound, in one transaction in which a row
    // that fails is undone alone and counted.
    TableSyncResult copyRows();
    // The script that copies the rows on the server; empty with *error when
    // the two tables cannot be reached from one statement.
    QString prepareScript(QString *error);
    // Deletes every row of the destination table.
    bool emptyDestination(QString *error);

    void cancel() { m_cancelled = true; }
    // Rows written behind one savepoint while none of them fails.
    void setBatchRows(int rows) { m_batchRows = qMax(1, rows); }

Q_SIGNALS:
    // Rows copied so far, now and then while a copy runs.
    void progress(qint64 copied);

private:
    // Destination columns that receive a value, and for each its source
    // column (-1 for a default).
    struct Target
    {
        int destination = -1;
        int source = -1;
    };
    QList<Target> targets() const;
    QString defaultFor(int destination, QStringList &defaults);

    // What a copy run writes: the destination columns, where each value
    // comes from in the source statement's row (-1: the asked default), the
    // value marks of the insert statement and the statement itself.
    struct CopyPlan
    {
        QList<Target> columns;
        QList<int> readAt;
        QList<TableSyncCopyForm> forms;
        QStringList marks;
        QString insert;
        // PostgreSQL: the COPY of the same columns.
        QString copyIn;
        SqlDialect to = SqlDialect::Generic;
    };
    // Inserts one row behind its own savepoint and counts it, copied or failed.
    void insertAlone(const QString &insert, const QVariantList &values, TableSyncResult &result);
    // Commits a run that went well, else rolls it back and counts nothing.
    TableSyncResult finishRun(TableSyncResult result);
    // A value as the destination's insert statement takes it.
    QVariant destinationValue(const QVariant &value, int column, const CopyPlan &plan) const;
    // The default of a column, asked the first time it is needed: as typed,
    // and as the destination's statement takes it.
    QVariant plainDefault(int column, const CopyPlan &plan, QStringList &defaults);
    QVariant defaultValue(int column, const CopyPlan &plan, QStringList &defaults);
    // Copies rows read as cells the fastest way the destination takes:
    // SQLite's own statement, PostgreSQL's COPY ... FROM STDIN; a batch that
    // fails goes again row by row, each counted alone.
    TableSyncResult copyCells(DbCellSource &source, const CopyPlan &plan);

    TableSyncSide m_source;
    TableSyncSide m_destination;
    TableSyncPairs m_pairs;
    bool m_cancelled = false;
    qsizetype m_batchRows = 5000;
};
