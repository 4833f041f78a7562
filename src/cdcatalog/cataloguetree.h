#pragma once

#include "catalogfile.h"

#include <QList>
#include <QString>

// How the viewer lays one catalogue out as a tree: the catalogue's node, its
// root files under it, then every folder under the folder that holds it,
// each folder's files right after the folder. Folders are found by their
// path, so a catalogue whose folder records come in an unusual order (a
// folder before the folder that holds it, a folder named only by its files)
// still attaches every folder and every file where it belongs.
namespace CatalogueTree {

// The kinds of node, numbered as the tree's pictures are.
enum class NodeKind { Catalogue = 0, Folder = 1, File = 2, Size = 4, Date = 5 };

struct Node
{
    int parent = -1; // index of the parent node; -1 for the catalogue's node
    NodeKind kind = NodeKind::Folder;
    QString text;
    int file = -1; // the file record a file node shows
};

// The catalogue's node and one level below it make up the first two of
// maxLevels levels; folders deeper than the last level are shown in one
// node named by the rest of their path.
constexpr int MaxLevels = 128;

// The nodes in the order they are added: nodes[0] is the catalogue's node
// (with an empty text: the viewer writes it), a parent always comes before
// its children, and every file record is shown exactly once.
QList<Node> layout(const CatalogueFile::Catalogue &catalogue, int maxLevels = MaxLevels);

} // namespace CatalogueTree
