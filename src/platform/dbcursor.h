#pragma once

#include "dbrowsource.h"
#include "pendingrows.h"
#include "sqltext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

// Runs one statement on a connection and hands its rows out in blocks, never
// holding the whole result in memory first.
//
// On PostgreSQL a query runs as a server-side cursor (DECLARE ... WITH HOLD,
// then FETCH FORWARD n), so other statements may run on the same connection
// while the rows are read, and the cursor outlives a COMMIT of the
// transaction it was opened in (a ROLLBACK ends it: the remaining rows are
// then lost and errorString() says so). Statements a cursor cannot take
// (EXPLAIN, SHOW, INSERT ... RETURNING) are read whole: they are small. On
// other servers a forward-only query steps through the rows as they are asked
// for.
//
// Use the cursor on the thread of its connection.
class DbCursor : public DbRowSource
{
public:
    explicit DbCursor(const QSqlDatabase &db);
    ~DbCursor() override;
    DbCursor(const DbCursor &) = delete;
    DbCursor &operator=(const DbCursor &) = delete;

    // Runs the statement; false with errorString() when the server refuses
    // it. A query reads its first block of rows here.
    bool exec(const QString &sql);
    // Whether the statement gave a result set.
    bool isSelect() const { return m_isSelect; }
    // Rows changed by a statement that gave no result set (-1 when unknown).
    qint64 rowsAffected() const { return m_rowsAffected; }
    // Whether the rows come from a server-side cursor.
    bool usesServerCursor() const { return !m_cursorName.isEmpty(); }
    QString cursorName() const { return m_cursorName; }
    // Rows read from the server per round trip of a server-side cursor.
    void setBlockSize(int rows) { m_blockSize = qMax(1, rows); }

    QSqlRecord record() const override { return m_record; }
    qint64 fetch(qint64 maxRows, std::vector<QVariant> &cells) override;
    bool atEnd() const override { return m_atEnd; }
    QString errorString() const override { return m_error; }

    // Ends the statement and frees the cursor on the server.
    void close();

private:
    bool openServerCursor(const QString &sql);
    bool execPlain(const QString &sql);
    qint64 fetchFromCursor(qint64 maxRows, std::vector<QVariant> &cells);
    bool cursorStillOpen();
    void fail(const QString &error);

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    std::unique_ptr<QSqlQuery> m_query;
    QString m_cursorName;
    QSqlRecord m_record;
    // Rows read ahead while opening a server-side cursor.
    PendingRows m_pending;
    int m_blockSize = 256;
    bool m_isSelect = false;
    bool m_atEnd = true;
    bool m_serverDone = true;
    bool m_declareRefusedFeature = false;
    qint64 m_rowsAffected = -1;
    QString m_error;
};
