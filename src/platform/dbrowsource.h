#pragma once

#include "dbtypes.h"

#include <QList>
#include <QSqlField>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <vector>

// Rows of a result, read on demand in blocks. LazyQueryModel shows any
// source: a query on the window thread's connection (DbCursor) or the result
// of a statement run by SqlWorker on a connection of its own thread.
class DbRowSource
{
public:
    virtual ~DbRowSource() = default;

    // The result's columns.
    virtual QSqlRecord record() const = 0;
    // The result's columns with their field types: the declared types where
    // the server tells them, else what the values are.
    virtual QList<DbField> fields() const
    {
        QList<DbField> out;
        const QSqlRecord columns = record();
        for (int i = 0; i < columns.count(); ++i)
            out << DbTypes::fieldFromSqlField(columns.field(i));
        return out;
    }
    // Appends up to maxRows rows to cells, record().count() values per row in
    // column order; returns the number of rows appended, -1 on error.
    virtual qint64 fetch(qint64 maxRows, std::vector<QVariant> &cells) = 0;
    // True once every row has been handed out (or reading failed).
    virtual bool atEnd() const = 0;
    virtual QString errorString() const = 0;
    // Nobody has asked for rows for a while: what holds the database for
    // the rows still to come (a read transaction and its cursor, a read lock
    // on a file) is let go; the next fetch() opens it again where the rows
    // stopped. Sources that hold nothing ignore it.
    virtual void rest() {}

    // How long a grid's rows go unread before their source rests.
    static constexpr int restAfterMs = 1000;
};
