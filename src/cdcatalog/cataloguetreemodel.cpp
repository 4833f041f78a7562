/*
 * Serves the catalogues to Qt's views from compact tables. A Builder gathers nodes with parent
 * links and child counts; append() works out each node's row and its place in the children table,
 * then moves the whole into a Branch. Each model index carries a packed id that place() unpacks
 * again, so no object exists per index. Captions are asked of the branch's text source only when
 * data() needs them.
 */
#include "cataloguetreemodel.h"

#include <QTextDocument>

namespace {

// A node's index holds its catalogue, its row in the catalogue's table and
// which of its two detail rows it is, if any.
constexpr int kDetailBits = 2;
constexpr int kNodeBits = 32;
static_assert(sizeof(quintptr) >= 8, "a node's place needs 64 bits");

// The detail takes bits 0 and 1, the node bits 2 to 33 and the branch the bits above. Node 5 with
// detail 2 gives 22 in the low part: 22 >> 2 is 5 and 22 & 3 is 2. place() must mirror any change
// here.
quintptr placeId(int branch, int node, int detail)
{
    return (quintptr(branch) << (kNodeBits + kDetailBits)) |
           (quintptr(quint32(node)) << kDetailBits) | quintptr(detail);
}

} // namespace

struct CatalogueTreeModel::Branch
{
    QString caption;
    QString fileName;
    bool details = false;
    bool images = true;
    std::vector<Builder::Node> nodes;
    std::vector<int> children; // each node's children, one run after the other
    std::shared_ptr<const CatalogueNodeTexts> texts;
};

// --- building ------------------------------------------------------------------

CatalogueTreeModel::Builder::Builder(const QString &caption, const QString &fileName, bool details,
                                     bool images)
    : m_caption(caption), m_fileName(fileName), m_details(details), m_images(images)
{
    // Node 0 keeps the defaults: no parent, kind Catalogue and reference -1.
    m_nodes.emplace_back();
}

// The parent must be a number returned earlier, or 0. It should not be a file node, since index()
// gives those only their detail rows and would never reach nodes added below one.
int CatalogueTreeModel::Builder::add(int parent, Kind kind, qint32 ref)
{
    Node node;
    node.parent = parent;
    node.kind = kind;
    node.ref = ref;
    m_nodes.push_back(node);
    ++m_nodes[size_t(parent)].count;
    return int(m_nodes.size() - 1);
}

// --- the model ---------------------------------------------------------------

CatalogueTreeModel::CatalogueTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

CatalogueTreeModel::~CatalogueTreeModel() = default;

void CatalogueTreeModel::append(Builder &&builder, std::shared_ptr<const CatalogueNodeTexts> texts)
{
    auto branch = std::make_unique<Branch>();
    branch->caption = std::move(builder.m_caption);
    branch->fileName = std::move(builder.m_fileName);
    branch->details = builder.m_details;
    branch->images = builder.m_images;
    branch->texts = std::move(texts);

    // Every parent's children are laid out in one run, in the order they
    // were added.
    std::vector<Builder::Node> &nodes = branch->nodes;
    nodes = std::move(builder.m_nodes);
    // Running sum of the counts: a root with two children, the first of which has one child, has
    // counts 2, 1, 0, 0 and so gets first values 0, 2, 3, 3.
    int first = 0;
    for (Builder::Node &node : nodes) {
        node.first = first;
        first += node.count;
    }
    // Every node except node 0 is someone's child. The test keeps the unsigned subtraction from
    // wrapping for a builder already moved from.
    branch->children.resize(nodes.size() > 0 ? nodes.size() - 1 : 0);
    // How many children of each parent are placed so far, which is also the next child's row.
    std::vector<int> filled(nodes.size(), 0);
    for (size_t i = 1; i < nodes.size(); ++i) {
        Builder::Node &node = nodes[i];
        const int parent = node.parent;
        node.row = filled[size_t(parent)]++;
        branch->children[size_t(nodes[size_t(parent)].first + node.row)] = int(i);
    }

    const int row = int(m_branches.size());
    // The table is finished before the views hear of it. Branches are only added at the end or
    // cleared together, so the branch row packed into existing ids stays right.
    beginInsertRows({}, row, row);
    m_branches.push_back(std::move(branch));
    endInsertRows();
}

void CatalogueTreeModel::clear()
{
    // An empty model sends no reset, which would make views drop their state for nothing.
    if (m_branches.empty())
        return;
    beginResetModel();
    m_branches.clear();
    endResetModel();
}

// The index must be valid and made by this model; neither is checked here. The branch pointer
// holds until clear(), as appending moves only the owning pointers.
CatalogueTreeModel::Place CatalogueTreeModel::place(const QModelIndex &index) const
{
    const quintptr id = index.internalId();
    Place at;
    at.branchRow = int(id >> (kNodeBits + kDetailBits));
    at.branch = m_branches[size_t(at.branchRow)].get();
    at.node = int(quint32(id >> kDetailBits));
    at.detail = int(id & ((1u << kDetailBits) - 1));
    return at;
}

QModelIndex CatalogueTreeModel::make(int row, int branch, int node, int detail) const
{
    return createIndex(row, 0, placeId(branch, node, detail));
}

QModelIndex CatalogueTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return row < int(m_branches.size()) ? make(row, row, 0, 0) : QModelIndex();
    const Place at = place(parent);
    if (at.detail != 0)
        return {};
    const Builder::Node &node = at.branch->nodes[size_t(at.node)];
    // A file's children are made up on the spot under the file's own node number: row 0 is detail
    // 1, the size, and row 1 is detail 2, the date.
    if (node.kind == File)
        return at.branch->details && row < 2 ? make(row, at.branchRow, at.node, row + 1)
                                             : QModelIndex();
    if (row >= node.count)
        return {};
    return make(row, at.branchRow, at.branch->children[size_t(node.first + row)], 0);
}

QModelIndex CatalogueTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Place at = place(child);
    int node = at.node;
    // A detail row's parent is the file node it shares its number with, so only a real node steps
    // up.
    if (at.detail == 0) {
        if (node == 0)
            return {};
        node = at.branch->nodes[size_t(node)].parent;
    }
    // Node 0 has no row in the table; its row is the branch's place. The row must equal the one
    // index() gave, because Qt compares it when it compares indexes.
    const int row = node == 0 ? at.branchRow : at.branch->nodes[size_t(node)].row;
    return make(row, at.branchRow, node, 0);
}

int CatalogueTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_branches.size());
    const Place at = place(parent);
    if (at.detail != 0)
        return 0;
    const Builder::Node &node = at.branch->nodes[size_t(at.node)];
    if (node.kind == File)
        return at.branch->details ? 2 : 0;
    return node.count;
}

int CatalogueTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool CatalogueTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QString CatalogueTreeModel::caption(const Place &at) const
{
    const Builder::Node &node = at.branch->nodes[size_t(at.node)];
    // The details come first because they share the file's node number. Node 0 is answered before
    // the text source is asked, since its reference is -1.
    if (at.detail == 1)
        return at.branch->texts->size(node.ref) + QStringLiteral(" bytes");
    if (at.detail == 2)
        return at.branch->texts->time(node.ref);
    if (at.node == 0)
        return at.branch->caption;
    return at.branch->texts->caption(node.kind, node.ref);
}

QVariant CatalogueTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Place at = place(index);
    const int kind = at.detail == 1   ? Size
                     : at.detail == 2 ? Date
                                      : int(at.branch->nodes[size_t(at.node)].kind);
    switch (role) {
    case Qt::DisplayRole:
        return caption(at);
    case Qt::DecorationRole:
        // The icon list is indexed by kind, and the kinds skip 3, so it needs six entries to reach
        // Date. A kind past its end gets an empty icon.
        return at.branch->images ? QVariant(m_icons.value(kind)) : QVariant();
    case KindRole:
        return kind;
    case FileRole:
        return kind == Catalogue ? QVariant(at.branch->fileName) : QVariant();
    case Qt::ToolTipRole:
        // Converted to rich text so that characters such as & and < in a file name show as
        // written, on one unbroken line.
        return kind == Catalogue
                   ? QVariant(Qt::convertFromPlainText(at.branch->fileName, Qt::WhiteSpaceNoWrap))
                   : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags CatalogueTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
