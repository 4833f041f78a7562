#pragma once

#include "dbcursor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

// Runs SQL text that may hold several statements (an SQL page, a generated
// script): the layer splits it itself (SqlText::splitStatements) and runs the
// statements one by one in their order, the same way on every server, each
// as DbCursor runs one. The first statement that fails stops the run;
// failedStatement() tells its number. Outside a transaction every statement
// that ran stays done. Inside one, a failing statement is undone alone
// (through a savepoint of its own) and the transaction stays usable, on
// PostgreSQL as on SQLite.
//
// Rows of statements before the last are not kept. The last statement's rows
// are kept for the caller (takeLastResult()), or, with setLeaveLastQuery(), a
// last statement that is a plain query is not run at all and lastQuery()
// hands its text over, for a row model to open.
//
// Use on the thread of the connection.
class DbScript
{
public:
    explicit DbScript(const QSqlDatabase &db);

    // Leave a last plain query (see SqlText::isCursorQuery) for the caller.
    void setLeaveLastQuery(bool on) { m_leaveLastQuery = on; }
    // The connection serves this script alone (see DbCursor::setExclusiveConnection).
    void setExclusiveConnection(bool on) { m_exclusive = on; }
    // Every statement runs read-only (see DbCursor::setReadOnly): nothing the
    // script holds can change the database.
    void setReadOnly(bool on) { m_readOnly = on; }
    // The run stopped at a statement refused for that.
    bool refusedAsWriting() const { return m_refusedAsWriting; }
    // Checked before each statement: when it is set the run stops there and
    // reports that it was stopped.
    void setStopFlag(const std::atomic_bool *flag) { m_stop = flag; }

    // Runs the statements; false with failedStatement() and errorString()
    // when one failed, or when the text holds none.
    bool run(const QString &script);

    QStringList statements() const { return m_statements; }
    int statementCount() const { return int(m_statements.size()); }
    // Statements that ran and succeeded.
    int statementsRun() const { return m_done; }
    // The number (from 1) of the statement that failed; 0 when none did.
    int failedStatement() const { return m_failed; }
    // The server's error text of the failed statement, preceded by its number
    // ("Statement 2: ...") when the text held more than one.
    QString errorString() const { return m_error; }
    // The server's error text alone.
    QString serverError() const { return m_serverError; }

    // Rows changed by the last statement that gave no result set (-1 when unknown).
    qint64 rowsAffected() const { return m_rowsAffected; }
    // Whether the last statement that ran gave a result set.
    bool lastIsSelect() const { return m_lastIsSelect; }
    // The last statement, left unrun by setLeaveLastQuery(); empty otherwise.
    QString lastQuery() const { return m_lastQuery; }
    // The open result of the last statement, when it gave rows.
    std::unique_ptr<DbCursor> takeLastResult() { return std::move(m_lastResult); }

private:
    bool runOne(const QString &statement, bool last);
    bool control(const QString &sql);

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    bool m_leaveLastQuery = false;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_refusedAsWriting = false;
    const std::atomic_bool *m_stop = nullptr;
    QStringList m_statements;
    int m_done = 0;
    int m_failed = 0;
    QString m_error;
    QString m_serverError;
    qint64 m_rowsAffected = -1;
    bool m_lastIsSelect = false;
    QString m_lastQuery;
    std::unique_ptr<DbCursor> m_lastResult;
};
