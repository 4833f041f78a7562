#pragma once

#include "newssearch.h"

#include <QList>
#include <QString>

#include <functional>

class NewsDatabase;

// The thread tree of a search result: the found thread starts under a node
// per newsgroup, each with every reply below it, replies in date order.
//
// The replies are read level by level, for many parents at a time, rather
// than one query per article: a result of 50,000 articles takes a few dozen
// statements instead of 50,000.
struct NewsTreeEntry
{
    // 0 a newsgroup, 1 a thread start, 2 and more its replies.
    int depth = 0;
    // The newsgroup's name or the article's subject.
    QString text;
    // Empty for a newsgroup.
    QString messageId;
};

class NewsThreadTree
{
public:
    // Told how far the load is (position may pass maximum: the maximum
    // counts the articles found, the position every article shown); false
    // stops the load.
    using Progress = std::function<bool(qint64 position, qint64 maximum)>;

    // Loads the tree of a search into entries() in display order (each entry
    // right after its parent, siblings in order). False with errorString()
    // when a statement fails or progress said stop.
    bool load(const NewsDatabase &db, const NewsSearchStatement &search,
              const Progress &progress = {});

    const QList<NewsTreeEntry> &entries() const { return m_entries; }
    QString errorString() const { return m_error; }
    bool stopped() const { return m_stopped; }

private:
    QList<NewsTreeEntry> m_entries;
    QString m_error;
    bool m_stopped = false;
};
