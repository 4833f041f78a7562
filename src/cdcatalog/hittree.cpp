/*
 * Turns a run of folders into tree nodes, adding a node when a hit calls for it. openFolder()
 * keeps a stack of open folders with the catalogue at its bottom, hitParent() gives the stack's
 * entries their nodes, and closeTo() pops entries and removes nodes left without children. Hits go
 * to the folder opened last, so hitParent() has to be called before the next openFolder().
 */
#include "hittree.h"

#include "cataloguesearch.h"

namespace {

qsizetype depthOf(QByteArrayView key)
{
    return key.isEmpty() ? 0 : key.count('\\') + 1;
}

} // namespace

HitTree::HitTree(CatalogueTreeModel::Builder &tree, KeepName keepName)
    : m_tree(tree), m_keepName(std::move(keepName))
{
    Open catalogue;
    catalogue.node = 0;
    m_open.push_back(std::move(catalogue));
}

// Compares in place, without building the open folder's key. With parentKey "A" and name "B", the
// key "A\B\C" is within, but "A\BC" is not: after the name comes "C" and not a backslash.
bool HitTree::isWithin(QByteArrayView key, const Open &open)
{
    if (open.depth == 0)
        return true; // the catalogue holds everything
    qsizetype at = 0;
    if (!open.parentKey.isEmpty()) {
        if (!key.startsWith(open.parentKey) || key.size() <= open.parentKey.size() ||
            key.at(open.parentKey.size()) != '\\')
            return false;
        at = open.parentKey.size() + 1;
    }
    if (key.size() - at < open.name.size() || key.sliced(at, open.name.size()) != open.name)
        return false;
    at += open.name.size();
    return at == key.size() || key.at(at) == '\\';
}

QByteArray HitTree::keyOf(const Open &open)
{
    QByteArray key;
    key.reserve(open.parentKey.size() + 1 + open.name.size());
    if (!open.parentKey.isEmpty()) {
        key.append(open.parentKey);
        key.append('\\');
    }
    key.append(open.name);
    return key;
}

void HitTree::openFolder(QByteArrayView parentPath, QByteArrayView name)
{
    QByteArray normalised;
    QByteArrayView parentKey = CatalogueSearch::folderKey(parentPath, &normalised);
    size_t keep = m_open.size();
    while (keep > 1 && !isWithin(parentKey, m_open[keep - 1]))
        --keep;
    closeTo(keep);
    // The folders between the open one and the parent: only where a folder
    // comes before the folder holding it.
    const qsizetype parentDepth = depthOf(parentKey);
    // A normalised key lives in a local array and would dangle after the return, so that case
    // needs an owned copy even when no folder is missing between.
    if (m_open.back().depth < parentDepth || !normalised.isEmpty()) {
        // This entry keeps its own copy of the parent's path.
        QByteArray owned = parentKey.toByteArray();
        const QList<QByteArray> parts = owned.split('\\');
        qsizetype prefix = 0; // how much of owned the folders made so far cover
        // With just the catalogue open and the parent "A\B", level 0 opens "A" at depth 1, level 1
        // opens "B" under parentKey "A" at depth 2, and the new folder follows at depth 3.
        for (qsizetype level = 0; level < parentDepth; ++level) {
            const qsizetype end = prefix + (level > 0 ? 1 : 0) + parts.at(level).size();
            if (level >= m_open.back().depth) {
                Open between;
                between.owned = owned;
                // The views point into the entry's own array. Its bytes are on the heap, so they
                // stay where they are when the vector moves its entries.
                between.parentKey = QByteArrayView(between.owned).first(level > 0 ? prefix : 0);
                between.name = QByteArrayView(between.owned)
                                   .sliced(level > 0 ? prefix + 1 : 0, parts.at(level).size());
                between.depth = level + 1;
                m_open.push_back(std::move(between));
            }
            prefix = end;
        }
        Open folder;
        folder.owned = owned;
        folder.parentKey = QByteArrayView(folder.owned);
        folder.name = name;
        folder.depth = parentDepth + 1;
        m_open.push_back(std::move(folder));
        return;
    }
    Open folder;
    folder.parentKey = parentKey;
    folder.name = name;
    folder.depth = parentDepth + 1;
    m_open.push_back(std::move(folder));
}

int HitTree::hitParent()
{
    // Goes from the outside in, so the entry before already has its node when this one needs a
    // parent.
    for (size_t i = 1; i < m_open.size(); ++i) {
        Open &open = m_open[i];
        if (open.node >= 0)
            continue;
        open.key = keyOf(open);
        open.node = m_known.value(open.key, -1);
        if (open.node < 0) {
            open.node =
                m_tree.add(m_open[i - 1].node, CatalogueTreeModel::Folder, m_keepName(open.name));
            m_known.insert(open.key, open.node);
        }
    }
    return m_open.back().node;
}

void HitTree::closeTo(size_t keep)
{
    while (m_open.size() > std::max<size_t>(keep, 1)) {
        const Open last = std::move(m_open.back());
        m_open.pop_back();
        // The innermost folder closes first, so a parent is judged after its open child has gone.
        // The path leaves m_known too, or a returning folder would find a removed node.
        if (last.node >= 0 && m_tree.childCount(last.node) == 0) {
            m_known.remove(last.key);
            m_tree.remove(last.node);
        }
    }
}
