#pragma once

#include "newsarticle.h"

#include <QString>
#include <QStringList>

#include <functional>

class NewsDatabase;

// Imports saved articles (".nws" files) into the news tables: one NEWS,
// BODIES and HEADERS row per article, each article in a transaction of its
// own. An article without one of the required headers, one whose message id
// is stored already, and one the database refuses are not stored. An article
// posted to several groups is filed under the one the chooser picks.
class NewsImport
{
public:
    // Every "*.nws" of folder (any letter case, hidden ones too), by name.
    static QStringList articleFiles(const QString &folder);

    // The cross-post question: the groups listed and the article's subject;
    // returns the modal result (1 OK, 5 the first group from now on, 10
    // this group whenever listed, anything else: closed) and puts the chosen
    // group into *group for 1 and 10.
    using Chooser =
        std::function<int(const QStringList &groups, const QString &subject, QString *group)>;
    // Told about each file before it is stored (the article as read); false
    // stops the import.
    using Step = std::function<bool(int index, const QString &file, const NewsArticle &article)>;

    NewsImport(NewsDatabase &db, Chooser chooser);

    // The group an article is filed under. Whether the question comes up
    // depends on the answers given before in this import.
    QString chooseNewsgroup(const QString &newsgroups, const QString &subject);
    int crossPostMode() const { return m_mode; }

    // Imports the files in order. False when a file cannot be read (*error
    // names it) or step said stop.
    bool run(const QStringList &files, const Step &step, QString *error);

    int storedCount() const { return m_stored; }
    int refusedCount() const { return m_refused; }
    // The files whose article is in the tables now: stored by this import,
    // or stored before. Only these may be deleted.
    const QStringList &deletableFiles() const { return m_deletable; }
    // Why the last refused article was refused (a database's error), if any.
    QString lastRefusal() const { return m_lastRefusal; }

private:
    enum class Outcome { Stored, Duplicate, Refused };
    Outcome store(const NewsArticle &article);

    NewsDatabase &m_db;
    Chooser m_chooser;
    int m_mode = 1;
    QString m_remembered;
    int m_stored = 0;
    int m_refused = 0;
    QStringList m_deletable;
    QString m_lastRefusal;
};
