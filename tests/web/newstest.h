/*
 * Supplies the news tests with article files and with database contents as plain strings. An
 * Article is turned into file bytes by nws() and stored by write(); once a test has loaded it into
 * a NewsDatabase, newsRows() and count() read the tables back over the same connection.
 */
#pragma once

#include "dbtestenv.h"
#include "quibtest.h"

#include "web/newsdatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

// Saved articles and news tables for the news tests.
namespace NewsTest {

// The defaults make a complete article apart from id and subject, so a test sets just the fields
// it is about.
struct Article
{
    QString id;
    QString subject;
    QString from = QStringLiteral("Teszt Elek <elek@example.hu>");
    QString date = QStringLiteral("Mon, 5 Mar 2001 09:07:30 +0100");
    QString groups = QStringLiteral("hun.test");
    QString references;
    QString body = QStringLiteral("Szöveg");
};

// The article as a saved ".nws" file holds it (UTF-8, CR LF).
inline QByteArray nws(const Article &a)
{
    QString text = QStringLiteral("From: ") + a.from + QStringLiteral("\r\nSubject: ") + a.subject +
                   QStringLiteral("\r\nDate: ") + a.date + QStringLiteral("\r\nMessage-ID: ") +
                   a.id + QStringLiteral("\r\nNewsgroups: ") + a.groups + QStringLiteral("\r\n");
    // An article that answers nothing gets no References line at all, not an empty one.
    if (!a.references.isEmpty())
        text += QStringLiteral("References: ") + a.references + QStringLiteral("\r\n");
    // The empty line ends the headers.
    text += QStringLiteral("\r\n") + a.body + QStringLiteral("\r\n");
    return text.toUtf8();
}

inline QString write(const QString &folder, const QString &name, const Article &a)
{
    const QString path = QDir(folder).filePath(name);
    QuibTest::writeFile(path, nws(a));
    return path;
}

// The NEWS rows as "messageid|level_|parent_|newsgroup|subject|date|time", by id.
inline QStringList newsRows(const NewsDatabase &db)
{
    QStringList out;
    QSqlQuery query(db.connection());
    // A failed query gives one "<error>" row, so it cannot pass for an empty table.
    if (!query.exec(QStringLiteral("select messageid, level_, parent_, newsgroup, subject, "
                                   "date_, time_ from NEWS order by messageid")))
        return {QStringLiteral("<error>")};
    while (query.next()) {
        out << QStringList{query.value(0).toString(),   query.value(1).toString(),
                           query.value(2).toString(),   query.value(3).toString(),
                           query.value(4).toString(),   NewsDateText(query.value(5)),
                           NewsTimeText(query.value(6))}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// -1 stands for a failed query, apart from 0 for an empty table.
inline qint64 count(const NewsDatabase &db, const QString &table)
{
    QSqlQuery query(db.connection());
    if (!query.exec(QStringLiteral("select count(*) from ") + table) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

} // namespace NewsTest
