#include "hittree.h"

#include "cataloguesearch.h"

#include <QTreeWidgetItem>

namespace {

// True when the folder key is inside (or is) the folder ancestor.
bool isWithin(const QByteArray &key, const QByteArray &ancestor)
{
    if (ancestor.isEmpty() || key == ancestor)
        return true;
    return key.size() > ancestor.size() && key.startsWith(ancestor) &&
           key.at(ancestor.size()) == '\\';
}

qsizetype depthOf(const QByteArray &key)
{
    return key.isEmpty() ? 0 : key.count('\\') + 1;
}

} // namespace

HitTree::HitTree(QTreeWidgetItem *top, MakeFolder makeFolder, Decode decode)
    : m_makeFolder(std::move(makeFolder)), m_decode(std::move(decode))
{
    m_open.push_back({QByteArray(), QByteArray(), 0, top});
}

void HitTree::openFolder(QByteArrayView parentPath, QByteArrayView name)
{
    const QByteArray parentKey = CatalogueSearch::folderKey(parentPath);
    size_t keep = m_open.size();
    while (keep > 1 && !isWithin(parentKey, m_open[keep - 1].key))
        --keep;
    closeTo(keep);
    // The folders between the open one and the parent: only where a folder
    // comes before the folder holding it.
    const qsizetype parentDepth = depthOf(parentKey);
    if (m_open.back().depth < parentDepth) {
        const QList<QByteArray> parts = parentKey.split('\\');
        for (qsizetype level = m_open.back().depth; level < parentDepth; ++level) {
            QByteArray key = m_open.back().key;
            if (!key.isEmpty())
                key.append('\\');
            key.append(parts.at(level));
            m_open.push_back({key, parts.at(level), level + 1, nullptr});
        }
    }
    QByteArray key = parentKey;
    if (!key.isEmpty())
        key.append('\\');
    key.append(name);
    m_open.push_back({key, name.toByteArray(), parentDepth + 1, nullptr});
}

QTreeWidgetItem *HitTree::hitParent()
{
    for (size_t i = 1; i < m_open.size(); ++i) {
        Open &open = m_open[i];
        if (open.node)
            continue;
        open.node = m_known.value(open.key);
        if (!open.node) {
            open.node = m_makeFolder(m_open[i - 1].node, m_decode(open.name));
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
        if (last.node && last.node->childCount() == 0) {
            m_known.remove(last.key);
            delete last.node;
        }
    }
}
