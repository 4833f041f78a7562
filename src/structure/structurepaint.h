#pragma once

#include "structurelayout.h"

#include <QColor>
#include <QRect>

class QPainter;
class QPalette;

// The system colours the diagram's frames and background take.
struct DiagramColors
{
    QColor background; // the paint area: the info background
    QColor face;       // 3-D faces
    QColor grid;       // the page grid
    QColor highlight;  // lit edges
    QColor shadow;     // shaded edges
    QColor darkShadow;
    QColor light;

    static DiagramColors from(const QPalette &palette);
};

// Draws a laid-out diagram: the tables with their column rows, the shadow
// columns and the references, in that order, each list in its order. Only
// records that reach into area (diagram units) are drawn. Painting never
// changes the records: their geometry is the layout's.
void DrawStructure(QPainter &painter, const StructureModel &model, const DiagramLayout &layout,
                   const DiagramOptions &options, const DiagramColors &colors,
                   const DiagramFonts &fonts, const QRect &area);

// The printed pages as a grid over the screen: dotted lines every pageWidth
// and pageHeight diagram units over size, and in every page its row and
// column "(r;c)", counted from 1. Only what reaches into area is drawn.
void PaintPageGrid(QPainter &painter, double pageWidth, double pageHeight, const QSize &size,
                   const DiagramColors &colors, const QFont &font, const QRect &area);
