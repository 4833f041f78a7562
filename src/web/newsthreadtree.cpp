/*
 * Loads the articles a search finds and arranges them as an indented thread tree, one flat list in
 * display order. A load first asks for the count, which serves as the maximum told to the progress
 * callback, then reads the thread starts, then the replies one level after another. The last part
 * walks those rows in memory and fills m_entries. Since that happens after the last read, a failed
 * or stopped load leaves the list empty.
 */
#include "newsthreadtree.h"

#include "newsdatabase.h"

#include <QHash>

#include <vector>

namespace {

// Parents asked for in one statement.
constexpr qsizetype idsPerStatement = 500;

struct Node
{
    // Left empty for replies, since only thread starts decide where a newsgroup heading goes.
    QString group;
    QString subject;
    QString id;
};

} // namespace

bool NewsThreadTree::load(const NewsDatabase &db, const NewsSearchStatement &search,
                          const Progress &progress)
{
    m_entries.clear();
    m_error.clear();
    m_stopped = false;
    const QSqlDatabase connection = db.connection();
    qint64 maximum = 0;
    qint64 position = 0;
    // Setting m_stopped here lets the caller tell a stop asked for by the callback from a
    // statement that failed.
    auto report = [&]() {
        if (progress && !progress(position, maximum)) {
            m_stopped = true;
            return false;
        }
        return true;
    };

    const NewsSearchStatement count = search.countStatement();
    if (!NewsReadRows(
            connection, count.runText(), count.params,
            [&](const QVariant *cells) {
                maximum = cells[0].toLongLong();
                return false;
            },
            &m_error))
        return false;

    // Reads every row of a statement, calling row for each.
    auto readAll = [&](const QString &sql, const QVariantList &params,
                       const std::function<void(const QVariant *)> &row) {
        const bool ok = NewsReadRows(
            connection, sql, params,
            [&](const QVariant *cells) {
                row(cells);
                ++position;
                return true;
            },
            &m_error, report);
        // Tests m_stopped too, so a stopped read counts as failed whatever NewsReadRows returned.
        return ok && !m_stopped;
    };

    // The thread starts: newsgroup, subject, date_, time_, messageid, level_.
    std::vector<Node> roots;
    const NewsSearchStatement rootStatement = search.rootsStatement();
    if (!readAll(rootStatement.runText(), rootStatement.params, [&](const QVariant *cells) {
            roots.push_back({cells[0].toString(), cells[1].toString(), cells[4].toString()});
        }))
        return false;

    // The replies, a level at a time: the children of every article of the
    // level before, in date order under each parent.
    std::vector<Node> replies;
    // Maps a parent's message id to the positions of its replies in the vector above. Positions
    // stay right while that vector grows; pointers into it would not.
    QHash<QString, std::vector<size_t>> children;
    QStringList parents;
    for (const Node &root : roots)
        parents << root.id;
    // Ends at the first level without replies, or after level 32767 at the latest.
    for (int level = 1; !parents.isEmpty() && level <= 32767; ++level) {
        QStringList next;
        // 1200 parents take three statements, with 500, 500 and 200 ids.
        for (qsizetype start = 0; start < parents.size(); start += idsPerStatement) {
            const QStringList ids = parents.mid(start, idsPerStatement);
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < ids.size(); ++i)
                marks += QStringLiteral(",?");
            // The level comes first because its placeholder stands before the id list in the
            // statement.
            QVariantList params{level};
            for (const QString &id : ids)
                params << id;
            const QString sql =
                QStringLiteral("select subject,messageid,parent_ from NEWS where level_ = ? and "
                               "parent_ in (") +
                marks + QStringLiteral(") order by parent_,newsgroup,date_,time_");
            if (!readAll(sql, params, [&](const QVariant *cells) {
                    const QString id = cells[1].toString();
                    // The size before the append is the position the new reply gets.
                    children[cells[2].toString()].push_back(replies.size());
                    replies.push_back({QString(), cells[0].toString(), id});
                    next << id;
                }))
                return false;
        }
        parents = next;
    }

    // Display order: each article followed by its replies.
    m_entries.reserve(qsizetype(roots.size() + replies.size()) + 64);
    QString group;
    // Needed for a first thread start whose newsgroup name is empty: it equals the initial group
    // and would get no heading.
    bool first = true;
    std::vector<std::pair<size_t, int>> stack;
    for (const Node &root : roots) {
        if (first || root.group != group) {
            group = root.group;
            first = false;
            m_entries.append({0, group, QString()});
        }
        m_entries.append({1, root.subject, root.id});
        auto pushChildren = [&](const QString &id, int depth) {
            const auto found = children.constFind(id);
            if (found == children.constEnd())
                return;
            // Pushed last to first, so the earliest reply is popped first. For a start with
            // replies A and B, and A1 below A, B and A are pushed, A is popped at depth 2, A1 at
            // depth 3, then B at depth 2.
            for (auto it = found->rbegin(); it != found->rend(); ++it)
                stack.emplace_back(*it, depth);
        };
        pushChildren(root.id, 2);
        while (!stack.empty()) {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            const Node &reply = replies[index];
            m_entries.append({depth, reply.subject, reply.id});
            pushChildren(reply.id, depth + 1);
        }
    }
    return true;
}
