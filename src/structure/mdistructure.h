#pragma once

#include "frame/mdichild.h"
#include "structure/structurelayout.h"
#include "structure/structuremodel.h"

#include <memory>

class DrawnComboBox;
class QCheckBox;
class QComboBox;
class QPainter;
class QPrinter;
class QScrollArea;
class TPanelOC;

// The structure window: one database structure drawn as a diagram of tables,
// their column rows, shadow columns and references, kept in a structure file
// (".qst"). The options panel at the top chooses the look and what is shown
// and picks a table and one of its columns; the diagram below scrolls over a
// paint area of at least 10000 x 10000 pixels with the printed pages marked.
class TmdiStructure : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiStructure(QWidget *parent = nullptr);
    ~TmdiStructure() override;

    int childKind() const override { return Structure; }
    int formTag() const override { return 6; }
    QString listFileName() const override { return FileName; }
    // Unsaved changes are offered for saving (not while the windows close
    // without saving); a cancelled or failed save keeps the window.
    bool queryClose() override;
    // Save writes the window's file, or asks for a name when it has none;
    // save as always asks. Both record the file among the recent ones.
    bool saveCommand(bool saveAs) override;
    void printDocument(QPrinter *printer) override { printit(printer); }

    // --- the records ---
    const StructureModel &model() const { return m_model; }
    // For commands that change the records: call Changed() after.
    StructureModel &model() { return m_model; }
    // The records changed: lays the diagram out again, repaints it and
    // counts as unsaved work (unless modified is false).
    void Changed(bool modified = true);
    // The layout of the records as they are now (laid out again when needed).
    const DiagramLayout &Layout();
    DiagramOptions diagramOptions() const;
    bool isModified() const { return m_modified; }

    // A table at the scroll position + 5, visible and auto-sized; its new Id.
    // Refreshes the pickers; does not repaint.
    qint32 AddTable(const QString &Database, const QString &Name, const QString &Description);
    // A column of the table; its new Id. Refreshes the pickers; does not repaint.
    qint32 AddColumn(qint32 TableId, const QString &Name, const QString &Description,
                     const QString &Type, const QString &Size, bool Required, bool PrimaryKey);

    // Fills the table picker (sorted, the first selected table chosen) and
    // the column picker with the chosen table's columns.
    void RefreshCombos();
    // The Id of the table of item Index of the table picker, -1 when none.
    qint32 ComboTableId(int Index) const;

    // Writes the window's file. On failure the reason is shown and the old
    // file, name and caption stay.
    bool SaveToFile(const QString &FileName);
    // Reads a structure file in place of the window's records, or with Merge
    // added to them, shifted clear of what is there (the window keeps its own
    // file name then). A file that cannot be read changes nothing and shows
    // why.
    bool LoadFromFile(const QString &FileName, bool Merge);
    // "Struktúra állományok összefűzése": merges the structure files chosen.
    void m9MergeClick();
    // Prints the diagram over as many pages as it needs, after asking.
    void printit(QPrinter *printer);
    // The pages the diagram takes on printer.
    PrintPages Pages(QPrinter *printer);

    QString fileName() const { return FileName; }
    bool hasFile() const { return HasFile; }

    // --- the structure menu's editing commands ---
    void NewTable();
    void EditTable();
    void DelTable();
    void CopyTable();
    void NewCols();
    void EditCols();
    void DelCols();
    void CopyCol();
    void ColUp();
    void ColDown();
    void ReqCol();
    void ColPKEY();
    void AddShadow();
    void DelShadow();
    void DelConstr();
    void ChangeConstr();
    void ChangeConstrStyle();
    // The SQL script of the tables the user chooses, in a new editor window.
    void SQLCreate();

    // --- the mouse on the diagram (paint area coordinates) ---
    void pbMouseDown(const QPoint &point);
    void pbMouseMove(const QPoint &point);
    void pbMouseUp(const QPoint &point);
    // The table whose body was last clicked: NewCols adds to it; -1 when none.
    int selectedTableIndex() const { return m_selectedTable; }
    // Whether a drag is under way.
    bool dragging() const;

    TPanelOC *PanelOC1 = nullptr;
    DrawnComboBox *cbLook = nullptr;
    QComboBox *cbtables = nullptr;
    DrawnComboBox *cbcols = nullptr;
    QCheckBox *shtip = nullptr;
    QCheckBox *bw = nullptr;
    QCheckBox *hiv = nullptr;
    QCheckBox *cbCSAT = nullptr;
    QCheckBox *cbOpt = nullptr;
    QScrollArea *sb = nullptr;
    QWidget *pb = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cbLookDrawItem(QPainter *painter, const QRect &rect, int index, bool selected);
    void cbcolsDrawItem(QPainter *painter, const QRect &rect, int index, bool selected);
    void FormResize();
    void PanelOC1Click();
    void cbtablesChange(int index);
    void cbcolsChange(int index);
    // The column picker: the columns of the table, in list order.
    void fillColumnPicker(qint32 tableId);
    void optionChanged();
    void pbPaint(const QRect &exposed);
    void setCaption();
    void errorBox(const QString &text);
    QPrinter *gridPrinter();
    void resizePaintBox();
    // The first selected column that is no shadow, -1 when none; from: the
    // first one after index from.
    int selectedColumn(int from = -1) const;
    // The index of the first compatible column (or shadow) whose row holds
    // point, for a reference from start; -1 when none.
    int linkTargetAt(const QPoint &point, const tcols &start) const;
    // The focus rectangle of a shadow or table drag and the rubber band of
    // a new reference, where they are drawn now (paint area coordinates).
    QRect dragFeedbackRect() const;
    void paintDragFeedback(QPainter &painter);
    // Scrolls while the pointer is in a band at the view's edge; true when
    // it scrolled.
    bool autoScroll(const QPoint &point);
    void updateFeedback();
    void setStatus(const QString &text);
    // Fills the column dialog from a column.
    void fillColumnDialog(const tcols &column);
    // The column dialog's fields into the column (and the learned lists).
    void storeColumnDialog(tcols &column);

    StructureModel m_model;
    DiagramLayout m_layout;
    DiagramFonts m_fonts;
    bool m_layoutDirty = true;
    bool m_painting = false;
    bool m_modified = false;
    QString FileName;
    bool HasFile = false;
    struct Drag
    {
        QPoint start;    // where the press was (a new reference: its start point)
        QPoint delta;    // shadow and table drags: how far the box moved
        QPoint end;      // a new reference: its end point
        int shadow = -1; // column index of a dragged shadow
        int resize = -1; // table index of a resized table
        int table = -1;  // table index of a dragged table
        int column = -1; // column index where a new reference starts
        int columnTable = -1;
        int resizeX = 0; // the pointer's x while resizing
        bool targetOk = false;
    };
    Drag m_drag;
    int m_selectedTable = -1;
    // The focus rectangle is not shown because the view scrolled.
    bool FocusHidden = false;
    QRect m_lastFeedback;
    // Where no main window keeps a printer (tests), the page grid's own.
    std::unique_ptr<QPrinter> m_ownPrinter;
};
