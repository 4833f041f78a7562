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

    StructureModel m_model;
    DiagramLayout m_layout;
    DiagramFonts m_fonts;
    bool m_layoutDirty = true;
    bool m_painting = false;
    bool m_modified = false;
    QString FileName;
    bool HasFile = false;
    // Where no main window keeps a printer (tests), the page grid's own.
    std::unique_ptr<QPrinter> m_ownPrinter;
};
