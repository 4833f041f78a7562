/*
 * Splits a script by the dialect of the connection's driver and runs the statements in order, each
 * through a DbCursor of its own. run() first clears what an earlier run left, then loops over the
 * statements; runOne() wraps one in a savepoint where DbHandles asks for it, and control() sends
 * the savepoint commands. The members keep the outcome until the next run().
 */
#include "dbscript.h"

#include "dbhandles.h"

#include <QSqlError>
#include <QSqlQuery>

DbScript::DbScript(const QSqlDatabase &db)
    : m_db(db), m_dialect(SqlText::dialectForDriver(db.driverName()))
{}

bool DbScript::control(const QString &sql)
{
    if (PGconn *handle = DbHandles::postgres(m_db))
        return DbPg::succeeded(DbPg::exec(handle, sql).get());
    QSqlQuery q(m_db);
    return q.exec(sql);
}

bool DbScript::run(const QString &script)
{
    m_statements = SqlText::splitStatements(script, m_dialect);
    m_done = 0;
    m_failed = 0;
    m_error.clear();
    m_serverError.clear();
    m_rowsAffected = -1;
    m_lastIsSelect = false;
    m_lastQuery.clear();
    m_lastResult.reset();
    m_refusedAsWriting = false;
    if (m_statements.isEmpty()) {
        m_error = m_serverError = QStringLiteral("A script nem tartalmaz SQL utasítást");
        return false;
    }
    for (int i = 0; i < m_statements.size(); ++i) {
        const bool last = i == m_statements.size() - 1;
        const QString &statement = m_statements.at(i);
        // A stop counts as a failure of the statement not yet started: stopped before the third of
        // five, m_done is 2 and m_failed is 3.
        if (m_stop && m_stop->load()) {
            m_failed = i + 1;
            m_serverError = QStringLiteral("A futtatás leállítva");
        } else if (last && m_leaveLastQuery && SqlText::isCursorQuery(statement)) {
            // The query left to the caller is not counted in m_done, so two updates and a final
            // query give 2 of 3 with success.
            m_lastQuery = statement;
            return true;
        } else if (runOne(statement, last)) {
            ++m_done;
            continue;
        } else {
            m_failed = i + 1;
        }
        m_error = m_statements.size() > 1
                      ? QStringLiteral("%1. utasítás: %2").arg(m_failed).arg(m_serverError)
                      : m_serverError;
        return false;
    }
    return true;
}

bool DbScript::runOne(const QString &statement, bool last)
{
    // A read-only statement never runs in the session's own transaction.
    const bool guarded = !m_readOnly && DbHandles::statementNeedsSavepoint(m_db, statement);
    if (guarded && !control(QStringLiteral("SAVEPOINT quib_statement"))) {
        m_serverError = QStringLiteral("Nem hozható létre mentési pont az utasításhoz");
        return false;
    }
    auto cursor = std::make_unique<DbCursor>(m_db);
    cursor->setExclusiveConnection(m_exclusive);
    cursor->setReadOnly(m_readOnly);
    const bool ok = cursor->exec(statement);
    if (!ok) {
        m_serverError = cursor->errorString();
        m_refusedAsWriting = cursor->refusedAsWriting();
        // The failed cursor goes first, so it holds nothing open on the connection while the
        // statement is undone.
        cursor.reset();
        if (guarded) {
            control(QStringLiteral("ROLLBACK TO SAVEPOINT quib_statement"));
            // Rolling back to a savepoint leaves it in place; the release removes it from the
            // transaction.
            control(QStringLiteral("RELEASE SAVEPOINT quib_statement"));
        }
        return false;
    }
    if (guarded)
        control(QStringLiteral("RELEASE SAVEPOINT quib_statement"));
    m_lastIsSelect = cursor->isSelect();
    if (!m_lastIsSelect)
        m_rowsAffected = cursor->rowsAffected();
    if (last && m_lastIsSelect)
        m_lastResult = std::move(cursor);
    return true;
}
