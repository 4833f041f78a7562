#pragma once

#include <QHash>
#include <QList>
#include <QString>

// What a structure window holds: tables, their columns, references between
// columns, and shadow columns (a column of a table shown a second time in a
// free box of its own). List order is meaningful: it is the drawing order,
// the file order, the script's column order and, back to front, the order in
// which the mouse finds a record.

// One table.
struct ttabla
{
    QString Description; // shown under the title
    QString Name;
    QString Database; // shown before the name
    qint32 Id = 0;
    bool Visible = true;
    qint32 X = 0; // top-left corner in diagram units
    qint32 Y = 0;
    bool Selected = false;
    qint32 Width = 0; // the user's width unless AutoSize; rewritten by the layout
    qint32 Height = 0;
    qint32 HeaderHeight = 0; // title and description; never stored
    bool AutoSize = true;    // the width follows the title and the description
};

// One column, or a shadow column.
struct tcols
{
    bool IsShadow = false;
    qint32 SourceId = -1; // a shadow: the Id of the column it stands for
    qint32 Id = 0;
    QString Description;
    QString Name;
    qint32 TableId = 0; // the owning table; ShadowTableId for a shadow
    bool Selected = false;
    QString Type;
    QString Size; // empty or "0": none
    // A column: its row rectangle in diagram units, set by the layout. A
    // shadow: X, Y are the box's position the user chose; W, H the layout's.
    qint32 X = 0;
    qint32 Y = 0;
    qint32 W = 0;
    qint32 H = 0;
    bool Required = false;
    bool PrimaryKey = false;
    QString Default;
    QString Min;
    QString Max;
};

// The kinds of references.
enum ConstrKind : int {
    ckPhysical = 0,
    ckLogical = 1,
    ckShadowLink = 99, // the fixed link from a shadow column to its source
};

// One reference from one column to another (either may be a shadow).
struct tconstr
{
    qint32 FromId = 0;
    qint32 ToId = 0;
    qint32 X = 0; // top-left of the 15 x 15 handle box, set by the layout
    qint32 Y = 0;
    bool Selected = false;
    int Kind = ckPhysical;
};

// The three lists and the look-ups every part of the designer uses.
class StructureModel
{
public:
    // The TableId of every shadow column; no table has it.
    static constexpr qint32 ShadowTableId = 1000;
    // Ids above this are handed out; ids below it come from files of the older
    // layout, which stored list positions.
    static constexpr qint32 FirstIdBase = 1001;

    QList<ttabla> tables;
    QList<tcols> columns;
    QList<tconstr> constrs;

    bool isEmpty() const { return tables.isEmpty() && columns.isEmpty() && constrs.isEmpty(); }
    void clear();

    // Look-ups by a scan in list order: the first record with the id wins
    // when a file brought the same id twice. Null when none.
    const ttabla *FindTable(qint32 id) const;
    ttabla *FindTable(qint32 id);
    const tcols *FindColumn(qint32 id) const;
    tcols *FindColumn(qint32 id);
    // The table of a column (null for a shadow or a missing column).
    const ttabla *FindColumnTable(qint32 columnId) const;
    int TableIndex(qint32 id) const;
    int ColumnIndex(qint32 id) const;
    qint32 TableIdAt(int index) const;
    qint32 ColumnIdAt(int index) const;

    // 1 + the largest of 1001 and every Id of the list: the first is 1002.
    qint32 NextTableId() const;
    qint32 NextColumnId() const;

    // Appends a visible, auto-sized table at (x, y) and returns its new Id.
    qint32 AddTable(const QString &database, const QString &name, const QString &description,
                    qint32 x, qint32 y);
    // Appends a column to the table and returns its new Id. The type is kept
    // as it is given.
    qint32 AddColumn(qint32 tableId, const QString &name, const QString &description,
                     const QString &type, const QString &size, bool required, bool primaryKey);

    // Appends a shadow of the column at (x, y) and its fixed link to the
    // column; the shadow's new Id, or -1 when sourceId names no column or a
    // shadow.
    qint32 AddShadow(qint32 sourceId, qint32 x, qint32 y);

    // Removes the column with that id together with every shadow of it and
    // every reference touching the column or one of its shadows, wherever
    // they stand in their lists; nothing is left naming a removed record.
    void RemoveColumn(qint32 id);
    // Removes the table at index with all its columns (as RemoveColumn).
    void RemoveTable(int index);
    // Removes the shadow at index: its fixed link goes, references from it
    // start at its source instead and references to it end there.
    void RemoveShadow(int index);
    // Exchanges the column at index with the nearest earlier (up) or later
    // column of the same table; false when there is none.
    bool MoveColumn(int index, bool up);

    // Whether a new reference may run from start to target: another column
    // whose Type and Size equal start's (letter case counts); a shadow is
    // judged by its source, which must not be start itself.
    bool LinkCompatible(const tcols &start, const tcols &target) const;

    // The table and column of a reference end: a shadow end stands for its
    // source column, whose table is the end's table.
    struct End
    {
        const tcols *column = nullptr; // the column or shadow the id names
        const tcols *source = nullptr; // the column itself, or a shadow's source
        const ttabla *table = nullptr; // the table of source
    };
};

// Id look-ups in constant time for passes over every record, keeping the
// first-match rule of the scans.
class StructureIndex
{
public:
    explicit StructureIndex(const StructureModel &model);

    int tableIndex(qint32 id) const { return m_tables.value(id, -1); }
    int columnIndex(qint32 id) const { return m_columns.value(id, -1); }
    StructureModel::End end(qint32 columnId) const;

private:
    const StructureModel &m_model;
    QHash<qint32, int> m_tables;
    QHash<qint32, int> m_columns;
};
