#pragma once

#include <QSqlDatabase>
#include <QString>

// Letter case folded over all of Unicode on one connection. SQLite's own
// lower() and LIKE fold only the ASCII letters, and PostgreSQL's lower()
// folds by the database's character type, which in the C locale is ASCII
// only as well: a case-insensitive search for "árvíz" would miss "ÁRVÍZ".
class DbCaseFolding
{
public:
    // SQLite: registers lower(X), like(P, X) and like(P, X, E) on the
    // connection's native handle, folding every letter that Unicode folds
    // (LIKE stays case-insensitive, as SQLite's own is). PostgreSQL: finds
    // how lower() folds non-ASCII letters there: as it is, else under a
    // Unicode collation of the server. Other servers keep their own. False
    // with *error when SQLite refuses the functions.
    bool install(const QSqlDatabase &db, QString *error = nullptr);

    // lower() of an SQL expression in the form install() found.
    QString lower(const QString &expression) const;
    // The collation lower() runs under; empty for the database's own.
    QString collation() const { return m_collation; }

    // What the SQLite functions do, for tests of the matcher itself: whether
    // text matches pattern ("%" any run, "_" one character, escape (when not
    // null) makes the next character literal) with letter case folded.
    static bool likeMatches(const QString &pattern, const QString &text, QChar escape = QChar());

private:
    QString m_collation;
};
