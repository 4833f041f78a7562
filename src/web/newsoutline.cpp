/*
 * Keeps a tree of articles as a flat list, in which a row's level and its place after its parent
 * stand for the nesting. loadThreads() empties the list, remembers the database and group filter
 * and fills in the thread starts; expand() and collapse() then insert and remove rows below an
 * article. Both ways of loading share readItems(), which builds the query and turns its rows into
 * items. The database object is kept by pointer, so it must live as long as rows can be expanded.
 */
#include "newsoutline.h"

#include "newsdatabase.h"

#include "frame/messagetable.h"

namespace {

QString field(QString text)
{
    return text.replace(QLatin1Char('|'), QChar(0x00A6));
}

// readItems() takes the cells by position, so the column order matters. count(b.messageid) skips
// the null that the outer join gives an article without replies, which makes its count 0 where
// count(*) would give 1.
const QString itemSelect = QStringLiteral(
    "select a.subject targy,a.messageid uzazon,a.date_ datum,count(b.messageid) gyerek\n"
    "from NEWS a\n"
    // Every row has its "a" side (the condition is on it), so the outer join
    // needs only that side.
    "left outer join NEWS b on (b.parent_=a.messageid)\n");

} // namespace

// Three replies, closed, subject "A|B", date 2001.03.05., id m1 and level 0 give
// "3|0|A¦B|2001.03.05.|m1|0".
QString OutlineItemText(const NewsOutlineItem &item)
{
    return QStringList{QString::number(item.childCount),
                       item.expanded ? QStringLiteral("1") : QStringLiteral("0"),
                       field(item.subject),
                       field(item.date),
                       field(item.messageId),
                       QString::number(item.level)}
        .join(QLatin1Char('|'));
}

NewsOutlineModel::NewsOutlineModel(QObject *parent) : QAbstractListModel(parent) {}

bool NewsOutlineModel::readGroups(const NewsDatabase &db, QStringList *groups, QString *error,
                                  const Progress &progress)
{
    groups->clear();
    return NewsReadRows(
        db.connection(), QStringLiteral("select distinct newsgroup\nfrom NEWS\norder by newsgroup"),
        {},
        [&](const QVariant *cells) {
            groups->append(cells[0].toString());
            return !progress || progress();
        },
        error);
}

// The argument where must open the where clause, because the group filter is added to it with
// "and", and order must be a whole order by, because the grouping goes in front of it. The group
// is bound last, as its placeholder follows those in where.
bool NewsOutlineModel::readItems(const QString &where, const QVariantList &params,
                                 const QString &order, int level, QList<NewsOutlineItem> *items,
                                 QString *error, const Progress &progress)
{
    QString sql = itemSelect + where;
    QVariantList bound = params;
    if (!m_allGroups) {
        sql += QStringLiteral("\nand a.newsgroup=?");
        bound << m_group;
    }
    sql += QStringLiteral("\ngroup by a.subject,a.messageid,a.date_\n") + order;
    const QString unknown = MessageTable::instance().text(368);
    return NewsReadRows(
        m_db->connection(), sql, bound,
        [&](const QVariant *row) {
            NewsOutlineItem item;
            item.subject = row[0].toString();
            item.messageId = row[1].toString();
            item.date = NewsDateText(row[2]);
            if (item.date.isEmpty())
                item.date = unknown;
            item.childCount = row[3].toLongLong();
            item.level = level;
            items->append(item);
            return !progress || progress();
        },
        error);
}

bool NewsOutlineModel::loadThreads(const NewsDatabase &db, const QString &group, bool allGroups,
                                   QString *error, const Progress &progress)
{
    clear();
    m_db = &db;
    m_group = group;
    m_allGroups = allGroups;
    QList<NewsOutlineItem> items;
    // Rows show as they come, so a long list fills while the window runs.
    const Progress shown = [&]() {
        // readItems() calls this after each append, so items holds just the one row to move into
        // the list.
        beginInsertRows({}, int(m_items.size()), int(m_items.size()));
        m_items.append(items.takeLast());
        endInsertRows();
        return !progress || progress();
    };
    return readItems(QStringLiteral("where a.level_=0"), {},
                     QStringLiteral("order by a.date_ desc"), 0, &items, error, shown);
}

bool NewsOutlineModel::expand(int row, QString *error)
{
    if (!m_db || row < 0 || row >= m_items.size() || !m_items.at(row).hasChildren() ||
        m_items.at(row).expanded)
        return true;
    // The replies are read before anything changes, so a failed query leaves the row closed and
    // the list as it was.
    QList<NewsOutlineItem> replies;
    const NewsOutlineItem &parent = m_items.at(row);
    if (!readItems(QStringLiteral("where a.parent_=?"), {parent.messageId},
                   QStringLiteral("order by a.date_"), parent.level + 1, &replies, error, {}))
        return false;
    m_items[row].expanded = true;
    Q_EMIT dataChanged(index(row), index(row));
    // Each reply goes right after the article, so the newest ends up first.
    if (!replies.isEmpty()) {
        beginInsertRows({}, row + 1, row + int(replies.size()));
        for (const NewsOutlineItem &reply : std::as_const(replies))
            m_items.insert(row + 1, reply);
        endInsertRows();
    }
    return true;
}

void NewsOutlineModel::collapse(int row)
{
    if (row < 0 || row >= m_items.size() || !m_items.at(row).expanded)
        return;
    m_items[row].expanded = false;
    Q_EMIT dataChanged(index(row), index(row));
    const int level = m_items.at(row).level;
    int last = row;
    // The rows below belong to the article until one of its own level or less comes: with levels
    // 0, 1, 2, 1, 0 and row 0, last stops at 3 and rows 1 to 3 go. Opened replies lose their flag
    // with their rows, so the next expand() brings them back closed.
    while (last + 1 < m_items.size() && m_items.at(last + 1).level > level)
        ++last;
    if (last > row) {
        beginRemoveRows({}, row + 1, last);
        m_items.remove(row + 1, last - row);
        endRemoveRows();
    }
}

void NewsOutlineModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

int NewsOutlineModel::rowCount(const QModelIndex &parent) const
{
    // In a flat list only the invalid root index has children; a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant NewsOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const NewsOutlineItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return OutlineItemText(item);
    case Qt::ToolTipRole:
        return item.subject;
    case ItemRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}
