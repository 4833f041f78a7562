#include "cataloguewalk.h"

#include "hittree.h"

#include "platform/codepage.h"

#include <QCoreApplication>
#include <QFileInfo>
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
    std::optional<HitTree> hitTree;
    if (options.tree) {
        result.tree.emplace(caption(fileName, description, date), fileName, options.sizes,
                            options.images);
        hitTree.emplace(*result.tree, [&hits](QByteArrayView name) { return hits.addName(name); });
    }

    qsizetype records = 0;
    // One step; false when the walk ends with it.
    auto step = [&](const Group &group) {
        records += group.records;
        if (!group.hits.isEmpty()) {
            const int node = hitTree ? hitTree->hitParent() : -1;
            for (qsizetype j : group.hits) {
                const qint32 record = hits.addRecord(searched.recordLines(j));
                if (node >= 0)
                    result.tree->add(node, CatalogueTreeModel::File, record);
                result.rows.push_back(record);
            }
        }
        result.rowsAfter.push_back(qsizetype(result.rows.size()));
        result.recordsAfter.push_back(records);
        return lastStep < 0 || result.steps() <= lastStep;
    };

    bool going = step(searched.rootFiles());
    for (qsizetype k = 0; going && k < searched.folderCount(); ++k) {
        if (hitTree)
            hitTree->openFolder(searched.folderParent(k), searched.folderName(k));
        going = step(searched.filesOf(k));
    }
    const QList<CatalogueSearch::UnlistedFolder> &unlisted = searched.unlistedFolders();
    for (qsizetype u = 0; going && u < unlisted.size(); ++u) {
        const QByteArray &path = unlisted.at(u).path;
        if (hitTree) {
            const qsizetype slash = path.lastIndexOf('\\');
            hitTree->openFolder(slash < 0 ? QByteArrayView() : QByteArrayView(path).first(slash),
                                QByteArrayView(path).sliced(slash + 1));
        }
        going = step(unlisted.at(u).files);
    }
    if (hitTree) {
        // A walk cut short keeps its open folders, hits or not.
        if (going)
            hitTree->closeAll();
        else
            hitTree->keepOpen();
    }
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
