#pragma once

#include "cataloguetreemodel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <functional>
#include <vector>

// The tree of a search's hits under one catalogue's node. Folders come in
// the catalogue's order; a folder stays open while the folders after it
// are inside it, and when it closes without a hit below it, it goes. A
// folder's node is made only when a hit comes below it (or the search
// stops while it is open), which gives the same tree as making every
// folder's node and pruning it. Folders are known by their path below the
// drive, so a folder that comes again, or before the folder holding it,
// finds its node where it is.
//
// The nodes go to a catalogue's tree builder (node 0 is the catalogue's);
// a folder node's reference is its name's, as keepName keeps it. The bytes
// handed in (the catalogue's) must live as long as the HitTree.
class HitTree
{
public:
    using KeepName = std::function<qint32(QByteArrayView name)>;

    HitTree(CatalogueTreeModel::Builder &tree, KeepName keepName);

    // The next folder, by the path of the folder holding it and its name,
    // as the catalogue's bytes write them.
    void openFolder(QByteArrayView parentPath, QByteArrayView name);
    // Where hits of the open folder go: its node, made now with the
    // folders above it where they are not made yet.
    int hitParent();
    // The end of the catalogue: every folder closes, and the catalogue's
    // node has no children when nothing was found.
    void closeAll() { closeTo(1); }
    // The search stopped: the open folders stay as they are.
    void keepOpen() { hitParent(); }

private:
    // An open folder: its path below the drive is its parent's path and its
    // name (the parent's path is owned here only where the catalogue's
    // bytes do not hold it as it is).
    struct Open
    {
        QByteArrayView parentKey;
        QByteArrayView name;
        qsizetype depth = 0;
        int node = -1;
        QByteArray owned; // parentKey's bytes, where they are this entry's
        QByteArray key;   // the whole path, once the node is made
    };
    static bool isWithin(QByteArrayView key, const Open &open);
    static QByteArray keyOf(const Open &open);
    void closeTo(size_t keep);

    std::vector<Open> m_open;
    QHash<QByteArray, int> m_known;
    CatalogueTreeModel::Builder &m_tree;
    KeepName m_keepName;
};
