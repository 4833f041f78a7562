#pragma once

#include "structuremodel.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QStringList>

// How a diagram is laid out and drawn: the look and the display switches of
// the window's options panel.
struct DiagramOptions
{
    enum Look {
        SketchCompact = 0, // "Vázlat - összehúzott": plain rectangles, one line per column
        Sketch = 1,        // "Vázlat": plain rectangles, three lines
        FormattedCompact = 2,
        Formatted = 3, // 3-D edges, three lines
    };
    int look = Formatted;
    bool hideType = false;   // "Típus rejtve"
    bool references = true;  // "Hivatkozások"
    bool shadowLinks = true; // "Csatolóoszlop kötött vonala": references of kind 99
    bool blackWhite = false; // "Fekete/fehér": drawing only

    bool formatted() const { return look >= FormattedCompact; }
};

// The inside of a column row for a look.
struct RowMetrics
{
    int padLeft = 0;
    int padTop = 0;
    int padRight = 0;
    int padBottom = 0;
    int spacing = 0;       // between text lines
    int lines = 1;         // text lines, the type line included
    bool typeLine = false; // the type has a line of its own
    bool typeShown = true;
};
RowMetrics rowMetrics(int look, bool hideType);

// The fonts the diagram is drawn with; sizes in diagram units.
struct DiagramFonts
{
    QFont regular;
    QFont bold;
    // The diagram's font made from a widget's: its family at the pixel size
    // of 8 points on a 96-dpi screen.
    static DiagramFonts from(const QFont &base);
};

// Where every record goes, in diagram units (screen pixels at scale 1). The
// one pass over every record that the drawing, the printing, the mouse and
// the merging work from: it also writes the geometry back into the records
// (column rows, shadow sizes, table sizes, reference handles).
class DiagramLayout
{
public:
    struct Table
    {
        QRect box;               // title and description, as the frame is drawn
        QString title;           // " " + Database + "." + Name + " "
        QRect descRect;          // where the description lines start
        QStringList description; // its lines as shown, at most five
        QList<int> rows;         // the column indexes drawn below it, in order
    };
    struct Constr
    {
        bool shown = false;
        QPoint points[4]; // the line: from the column, its stub, the other stub, the column
        bool arrow = false;
        QPoint arrowHead[3];
        QRect bounds; // everything drawn, pens included
    };

    // The description stops after this many lines.
    static constexpr int MaxDescriptionLines = 5;

    void compute(StructureModel &model, const DiagramOptions &options, const DiagramFonts &fonts);

    RowMetrics row;
    int textHeight = 0;
    int rowHeight = 0;
    // The extent of what is drawn: right and bottom edges (0 when nothing).
    int right = 0;
    int bottom = 0;
    QList<Table> tables;     // by table index
    QList<int> shadowSource; // by column index: a laid-out shadow's source column, else -1
    QList<int> shadowTable;  // by column index: that source's table, else -1
    QList<Constr> constrs;   // by reference index

    // The table index that a column row is drawn in, -1 when none.
    QList<int> rowTable;
};

// The printed pages of a diagram. One scale serves the page count, each
// page's part of the diagram, the page numbers asked about and the page grid
// on screen, so the grid shows the pages as they print and the pages cover
// the whole diagram.
struct PrintPages
{
    // A diagram unit is a pixel of a 96-dpi screen.
    static constexpr double UnitsPerInch = 96.0;
    // The margin kept right of and below the diagram.
    static constexpr int Margin = 50;

    double scale = 0;     // printer pixels per diagram unit
    double pageWidth = 0; // diagram units on one page
    double pageHeight = 0;
    int columns = 0; // pages side by side
    int rows = 0;    // pages one below the other

    bool valid() const { return scale > 0 && pageWidth >= 1 && pageHeight >= 1; }
    qint64 count() const { return qint64(columns) * rows; }

    // The pages of a printer whose printable area is pagePixels at
    // resolution dots per inch (a resolution below 1 counts as 96), for a
    // diagram reaching to right and bottom.
    static PrintPages of(const QSizeF &pagePixels, int resolution, int right, int bottom);
};
