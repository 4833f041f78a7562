#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Where the tree's texts come from: the records of a loaded catalogue, or
// the bytes kept of a search's hits. A node names its text by a number of
// the source's own (its reference).
class CatalogueNodeTexts
{
public:
    virtual ~CatalogueNodeTexts() = default;
    // A folder's or a file's caption.
    virtual QString caption(int kind, qint32 ref) const = 0;
    // A file's size and time, as the catalogue writes them.
    virtual QString size(qint32 ref) const = 0;
    virtual QString time(qint32 ref) const = 0;
};

// The catalogue window's tree: catalogues loaded whole, or the hits of a
// search under their catalogues and folders. Each catalogue's nodes are rows
// of a compact table built apart from the model and added whole; a node's
// caption is made only when a view asks for it, and a file's size and date
// nodes are no rows of the table at all.
class CatalogueTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The kinds of node, numbered as the tree's pictures are.
    enum Kind { Catalogue = 0, Folder = 1, File = 2, Size = 4, Date = 5 };
    enum Role {
        KindRole = Qt::UserRole,     // the node's Kind
        FileRole = Qt::UserRole + 1, // a catalogue node's file
    };

    // One catalogue's nodes while they are made: nodes are added under a
    // node made before them. Node 0 is the catalogue's.
    class Builder
    {
    public:
        // details: file nodes show their size and date below them; images:
        // the nodes show the tree's pictures.
        Builder(const QString &caption, const QString &fileName, bool details, bool images);

        int add(int parent, Kind kind, qint32 ref);
        int childCount(int node) const { return m_nodes[size_t(node)].count; }

    private:
        friend class CatalogueTreeModel;
        struct Node
        {
            int parent = -1;
            int row = 0;   // among its parent's children
            int first = 0; // its children's place in the children table
            int count = 0; // how many children it has
            qint32 ref = -1;
            Kind kind = Catalogue;
        };
        QString m_caption;
        QString m_fileName;
        bool m_details = false;
        bool m_images = true;
        std::vector<Node> m_nodes;
    };

    explicit CatalogueTreeModel(QObject *parent = nullptr);
    ~CatalogueTreeModel() override;

    // The pictures, by node kind.
    void setIcons(const QList<QIcon> &icons) { m_icons = icons; }

    // Adds a catalogue's nodes as the last top-level node; texts gives their
    // captions.
    void append(Builder &&builder, std::shared_ptr<const CatalogueNodeTexts> texts);
    void clear();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Branch;
    struct Place
    {
        const Branch *branch = nullptr;
        int branchRow = 0;
        int node = 0;
        int detail = 0; // 0: the node itself; 1, 2: its size and date
    };
    Place place(const QModelIndex &index) const;
    QModelIndex make(int row, int branch, int node, int detail) const;
    QString caption(const Place &at) const;

    std::vector<std::unique_ptr<Branch>> m_branches;
    QList<QIcon> m_icons;
};
