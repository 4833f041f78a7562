#include "cataloguewalk.h"

#include "platform/codepage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using CatalogueSearch::Group;

QString CatalogueWalk::caption(const QString &fileName, const QString &description,
                               const QString &date)
{
    return description + QStringLiteral(" - ") + date + QStringLiteral(" [") +
           QFileInfo(fileName).fileName() + QLatin1Char(']');
}

QString CatalogueWalk::discName(const QString &fileName, const QString &description,
                                const QString &date)
{
    return QFileInfo(fileName).fileName().startsWith(description)
               ? description
               : caption(fileName, description, date);
}

namespace {

// The folder nodes of a catalogue's tree of hits, found by their path below
// the drive: a folder's node is made with the nodes of the folders above it
// when the first hit below it comes, so a folder without hits below it has
// none, and a folder that comes again, or before the folder holding it,
// finds its node where it is.
class FolderNodes
{
public:
    FolderNodes(CatalogueTreeModel::Builder &tree, CatalogueHits &hits) : m_tree(tree), m_hits(hits)
    {}

    // The node of a folder, by the path of the folder holding it and its
    // name as the catalogue's bytes write them.
    int node(QByteArrayView parentPath, QByteArrayView name)
    {
        const QByteArrayView parentKey = CatalogueSearch::folderKey(parentPath, &m_normalised);
        m_key.clear();
        int node = 0;
        for (qsizetype at = 0; at < parentKey.size();) {
            qsizetype end = parentKey.indexOf('\\', at);
            if (end < 0)
                end = parentKey.size();
            node = step(node, parentKey.sliced(at, end - at));
            at = end + 1;
        }
        return step(node, name);
    }

private:
    // The node below parent named name, made where it is not made yet.
    int step(int parent, QByteArrayView name)
    {
        if (!m_key.isEmpty())
            m_key.append('\\');
        m_key.append(name.data(), name.size());
        const auto known = m_known.constFind(m_key);
        if (known != m_known.cend())
            return *known;
        const int made = m_tree.add(parent, CatalogueTreeModel::Folder, m_hits.addName(name));
        m_known.insert(m_key, made);
        return made;
    }

    CatalogueTreeModel::Builder &m_tree;
    CatalogueHits &m_hits;
    QHash<QByteArray, int> m_known;
    QByteArray m_key;
    QByteArray m_normalised;
};

} // namespace

CatalogueWalk CatalogueWalk::walk(const CatalogueSearch::Searched &searched,
                                  const QString &fileName, const Options &options,
                                  qsizetype lastStep)
{
    CatalogueWalk result;
    const QString description = searched.description();
    const QString date = searched.date();
    result.hits =
        std::make_shared<CatalogueHits>(searched.isUtf8(), discName(fileName, description, date));
    CatalogueHits &hits = *result.hits;
    std::optional<FolderNodes> folders;
    if (options.tree) {
        result.tree.emplace(caption(fileName, description, date), fileName, options.sizes,
                            options.images);
        folders.emplace(*result.tree, hits);
    }

    // The steps after the root's: each folder record, then each folder only
    // files name, split into the path of the folder holding it and its name.
    const QList<CatalogueSearch::UnlistedFolder> &unlisted = searched.unlistedFolders();
    const qsizetype folderSteps = searched.folderCount();
    const qsizetype steps = 1 + folderSteps + unlisted.size();
    auto folderOf = [&](qsizetype step, QByteArrayView *parent, QByteArrayView *name) {
        if (step <= folderSteps) {
            *parent = searched.folderParent(step - 1);
            *name = searched.folderName(step - 1);
            return;
        }
        const QByteArray &path = unlisted.at(step - 1 - folderSteps).path;
        const qsizetype slash = path.lastIndexOf('\\');
        *parent = slash < 0 ? QByteArrayView() : QByteArrayView(path).first(slash);
        *name = QByteArrayView(path).sliced(slash + 1);
    };
    auto folderNode = [&](qsizetype step) {
        if (step == 0)
            return 0;
        QByteArrayView parent;
        QByteArrayView name;
        folderOf(step, &parent, &name);
        return folders->node(parent, name);
    };

    const qsizetype last = lastStep < 0 ? steps - 1 : std::min(lastStep, steps - 1);
    result.rowsAfter.reserve(size_t(last + 1));
    result.recordsAfter.reserve(size_t(last + 1));
    qsizetype records = 0;
    for (qsizetype step = 0; step <= last; ++step) {
        const Group &group = step == 0             ? searched.rootFiles()
                             : step <= folderSteps ? searched.filesOf(step - 1)
                                                   : unlisted.at(step - 1 - folderSteps).files;
        records += group.records;
        if (!group.hits.isEmpty()) {
            const int node = folders ? folderNode(step) : -1;
            for (qsizetype j : group.hits) {
                const qint32 record = hits.addRecord(searched.recordLines(j));
                if (node >= 0)
                    result.tree->add(node, CatalogueTreeModel::File, record);
                result.rows.push_back(record);
            }
        }
        result.rowsAfter.push_back(qsizetype(result.rows.size()));
        result.recordsAfter.push_back(records);
    }
    // A walk cut short keeps the folders open where it stopped, hits or not.
    if (folders && lastStep >= 0)
        folderNode(last);
    return result;
}

// --- searching ahead ------------------------------------------------------------

struct SearchAhead::State
{
    QStringList files;
    CatalogueSearch::Criteria criteria;
    CatalogueWalk::Options options;
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::optional<Catalogue>> results; // by file; nullopt: not yet
    qsizetype started = 0;
    bool dropped = false;
};

namespace {

// The searches' own workers: as many as the processor runs at once, less
// the window's own thread.
QThreadPool *searchPool()
{
    // The application's: it waits for its work when the program ends.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    }
    return pool;
}

} // namespace

SearchAhead::SearchAhead(const QStringList &files, const CatalogueSearch::Criteria &criteria,
                         const CatalogueWalk::Options &options)
    : m_state(std::make_shared<State>())
{
    m_state->files = files;
    m_state->criteria = criteria;
    m_state->options = options;
    m_state->results.resize(size_t(files.size()));
    // The code page's tables are made here, before a worker needs them.
    CodePage::fromWin1250(QByteArray("a"));
    // Enough ahead to keep every worker busy, few enough that only a few
    // catalogues' bytes wait at a time.
    const int ahead = 2 * searchPool()->maxThreadCount();
    for (int i = 0; i < ahead; ++i)
        startNext();
}

SearchAhead::~SearchAhead()
{
    std::lock_guard lock(m_state->mutex);
    m_state->dropped = true;
}

void SearchAhead::startNext()
{
    const std::shared_ptr<State> state = m_state;
    qsizetype i = 0;
    {
        std::lock_guard lock(state->mutex);
        if (state->started >= state->files.size())
            return;
        i = state->started++;
    }
    searchPool()->start([state, i] {
        {
            std::lock_guard lock(state->mutex);
            if (state->dropped)
                return;
        }
        Catalogue catalogue;
        const QString &file = state->files.at(i);
        catalogue.searched = CatalogueSearch::searchFile(file, state->criteria);
        if (catalogue.searched)
            catalogue.walk = CatalogueWalk::walk(*catalogue.searched, file, state->options);
        std::lock_guard lock(state->mutex);
        state->results[size_t(i)].emplace(std::move(catalogue));
        state->done.notify_all();
    });
}

SearchAhead::Catalogue SearchAhead::take(qsizetype i)
{
    Catalogue catalogue;
    {
        std::unique_lock lock(m_state->mutex);
        std::optional<Catalogue> &slot = m_state->results[size_t(i)];
        m_state->done.wait(lock, [&slot] { return slot.has_value(); });
        catalogue = std::move(*slot);
        slot.reset();
    }
    startNext();
    return catalogue;
}
