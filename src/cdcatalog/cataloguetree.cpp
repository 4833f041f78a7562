/*
 * Turns a flat catalogue of folder and file records into a list of tree nodes that refer to their
 * parents by index. The constructor groups the file records by folder path; build() then emits the
 * root's files, each folder record with its files, and last the folders known only from files.
 * Every lookup goes by the joined path, so the order of the records doesn't matter.
 */
#include "cataloguetree.h"

#include <QHash>
#include <QSet>

namespace CatalogueTree {

namespace {

class Builder
{
public:
    // The catalogue's node takes one level, so 128 levels leave 127 for folders. The floor of 1
    // keeps the counts in components() from going negative.
    Builder(const CatalogueFile::Catalogue &catalogue, int maxLevels)
        : m_catalogue(catalogue), m_maxFolderLevels(std::max(1, maxLevels - 1))
    {
        m_nodes.append(Node{-1, NodeKind::Catalogue, QString(), -1});
        m_byKey.insert(QString(), 0);
        // Each folder's files, found once.
        for (qsizetype j = 0; j < catalogue.files.size(); ++j) {
            const QStringList parts = components(catalogue.files.at(j).folder);
            const QString key = keyOf(parts);
            auto found = m_filesByKey.find(key);
            if (found == m_filesByKey.end()) {
                m_fileFolders.append(parts);
                found = m_filesByKey.insert(key, {});
            }
            found->append(int(j));
        }
    }

    QList<Node> build()
    {
        attachFiles(QString(), 0);
        for (const CatalogueFile::Folder &folder : m_catalogue.folders) {
            const QStringList parts =
                components(CatalogueFile::childPath(folder.parent, folder.name));
            const int node = nodeFor(parts);
            attachFiles(keyOf(parts), node);
        }
        // Files whose folder has no record of its own.
        for (const QStringList &parts : std::as_const(m_fileFolders)) {
            const QString key = keyOf(parts);
            if (!m_attached.contains(key))
                attachFiles(key, nodeFor(parts));
        }
        return m_nodes;
    }

private:
    // The folders of a path, the deepest ones joined into one where the
    // tree has no more levels.
    QStringList components(const QString &path) const
    {
        QStringList parts = CatalogueFile::pathComponents(path);
        // With three folder levels, A\B\C\D becomes A, B and "C\D": two parts stay and the rest is
        // joined into the third.
        if (parts.size() > m_maxFolderLevels) {
            const QString rest = parts.mid(m_maxFolderLevels - 1).join(QLatin1Char('\\'));
            parts.resize(m_maxFolderLevels - 1);
            parts.append(rest);
        }
        return parts;
    }

    static QString keyOf(const QStringList &parts) { return parts.join(QLatin1Char('\\')); }

    // Recurses to the parent before appending, so missing ancestors are made first and a parent's
    // index is always lower than its child's. The empty path ends the recursion at node 0.
    int nodeFor(const QStringList &parts)
    {
        if (parts.isEmpty())
            return 0;
        const QString key = keyOf(parts);
        if (const auto found = m_byKey.constFind(key); found != m_byKey.cend())
            return *found;
        const int parent = nodeFor(parts.first(parts.size() - 1));
        m_nodes.append(Node{parent, NodeKind::Folder, parts.last(), -1});
        const int index = int(m_nodes.size() - 1);
        m_byKey.insert(key, index);
        return index;
    }

    void attachFiles(const QString &key, int node)
    {
        // A folder recorded twice reaches here twice; the key is marked even when it has no files,
        // and its files are added just once.
        if (m_attached.contains(key))
            return;
        m_attached.insert(key);
        const auto found = m_filesByKey.constFind(key);
        if (found == m_filesByKey.cend())
            return;
        for (int j : *found)
            m_nodes.append(Node{node, NodeKind::File, m_catalogue.files.at(j).name, j});
    }

    // Only referred to, so the catalogue must outlive the builder.
    const CatalogueFile::Catalogue &m_catalogue;
    const int m_maxFolderLevels;
    QList<Node> m_nodes;
    QHash<QString, int> m_byKey;
    QHash<QString, QList<int>> m_filesByKey;
    QList<QStringList> m_fileFolders;
    QSet<QString> m_attached;
};

} // namespace

QList<Node> layout(const CatalogueFile::Catalogue &catalogue, int maxLevels)
{
    return Builder(catalogue, maxLevels).build();
}

} // namespace CatalogueTree
