#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class NewsDatabase;

// One line of the outline list: a thread start or a reply, with the number
// of its direct replies and whether they are shown below it.
struct NewsOutlineItem
{
    qint64 childCount = 0;
    bool expanded = false;
    QString subject;
    QString date; // as shown; "Ismeretlen" when the article has none
    QString messageId;
    int level = 0; // 0 for a thread start

    bool hasChildren() const { return childCount != 0; }
};

// The item's six fields joined by "|": child count, expanded flag ("0" or
// "1"), subject, date text, message id, level. A "|" inside a field is
// written as "¦", so the text always splits into the six fields; the list
// keeps the fields themselves, so the id an item stands for is never changed.
QString OutlineItemText(const NewsOutlineItem &item);

// The outline list's rows: every thread of one newsgroup (or of all), newest
// first, whose replies open and close below them a level at a time.
class NewsOutlineModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit NewsOutlineModel(QObject *parent = nullptr);

    // Called after every row read; false stops the reading.
    using Progress = std::function<bool()>;

    // The newsgroups of NEWS in order.
    static bool readGroups(const NewsDatabase &db, QStringList *groups, QString *error,
                           const Progress &progress = {});

    // Fills the list with the threads of group (every group when allGroups),
    // newest first. False with *error; the list then holds what was read.
    bool loadThreads(const NewsDatabase &db, const QString &group, bool allGroups, QString *error,
                     const Progress &progress = {});
    // Shows the direct replies of row's article below it, newest first.
    bool expand(int row, QString *error);
    // Hides everything below row that is deeper than it.
    void collapse(int row);
    void clear();

    const NewsOutlineItem &item(int row) const { return m_items.at(row); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    bool readItems(const QString &where, const QVariantList &params, const QString &order,
                   int level, QList<NewsOutlineItem> *items, QString *error,
                   const Progress &progress);

    const NewsDatabase *m_db = nullptr;
    QString m_group;
    bool m_allGroups = true;
    QList<NewsOutlineItem> m_items;
};

Q_DECLARE_METATYPE(NewsOutlineItem)
