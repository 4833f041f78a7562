// A catalogue file of any bytes read, written and read back to the same
// records, and laid out as the viewer's tree: every file record shown once,
// every node below the node that holds it, no deeper than the tree goes.

#include "fuzztarget.h"

#include "cdcatalog/catalogfile.h"
#include "cdcatalog/cataloguetree.h"

#include <QSet>

namespace {

// Puts arbitrary bytes through CatalogueFile::read and lets only accepted catalogues reach the
// checks; rejected input simply ends the run. sameRecords compares the catalogue with its written
// and reread copy field by field, and the flat node list from CatalogueTree::layout is then
// checked in one pass from the root on. A check that does not hold aborts the process through
// QuibFuzz::fail.
bool sameRecords(const CatalogueFile::Catalogue &a, const CatalogueFile::Catalogue &b)
{
    // Comparing the sizes first keeps the index valid for both lists in the loops below.
    if (a.description != b.description || a.date != b.date ||
        a.folders.size() != b.folders.size() || a.files.size() != b.files.size())
        return false;
    for (qsizetype i = 0; i < a.folders.size(); ++i) {
        if (a.folders.at(i).name != b.folders.at(i).name ||
            a.folders.at(i).parent != b.folders.at(i).parent)
            return false;
    }
    for (qsizetype i = 0; i < a.files.size(); ++i) {
        const CatalogueFile::File &x = a.files.at(i);
        const CatalogueFile::File &y = b.files.at(i);
        if (x.name != y.name || x.folder != y.folder || x.size != y.size || x.time != y.time)
            return false;
    }
    return true;
}

} // namespace

QUIB_FUZZ_TARGET(catalogfile, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<CatalogueFile::Catalogue> catalogue = CatalogueFile::read(bytes);
    if (!catalogue)
        return 0;

    const QByteArray written = CatalogueFile::write(*catalogue);
    const std::optional<CatalogueFile::Catalogue> again = CatalogueFile::read(written);
    QUIB_FUZZ_CHECK(again);
    QUIB_FUZZ_CHECK(sameRecords(*catalogue, *again));
    // Compared with our own first output, not with the input, which may spell the same records
    // differently.
    QUIB_FUZZ_CHECK(CatalogueFile::write(*again) == written);

    const QList<CatalogueTree::Node> nodes = CatalogueTree::layout(*catalogue);
    QUIB_FUZZ_CHECK(!nodes.isEmpty() && nodes.at(0).kind == CatalogueTree::NodeKind::Catalogue);
    QList<int> depth(nodes.size(), 0);
    QSet<int> shown;
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        const CatalogueTree::Node &node = nodes.at(i);
        // A parent has to come earlier in the list, so its depth is already final when the child's
        // is derived from it.
        QUIB_FUZZ_CHECK(node.parent >= 0 && node.parent < i);
        QUIB_FUZZ_CHECK(nodes.at(node.parent).kind != CatalogueTree::NodeKind::File);
        depth[i] = depth[node.parent] + 1;
        // The root has depth 0, so the deepest node allowed is at exactly MaxLevels.
        QUIB_FUZZ_CHECK(depth[i] < CatalogueTree::MaxLevels + 1);
        if (node.kind == CatalogueTree::NodeKind::File) {
            QUIB_FUZZ_CHECK(node.file >= 0 && node.file < catalogue->files.size());
            QUIB_FUZZ_CHECK(!shown.contains(node.file));
            shown.insert(node.file);
        } else {
            QUIB_FUZZ_CHECK(node.kind == CatalogueTree::NodeKind::Folder && !node.text.isEmpty());
        }
    }
    // The set holds distinct, valid indices, so equal sizes mean that no file was left out: with
    // three files, showing only 0 and 2 fails here.
    QUIB_FUZZ_CHECK(shown.size() == catalogue->files.size());
    return 0;
}
