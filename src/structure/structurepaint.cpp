/*
 * Paints a laid-out table diagram and the grid of printed pages through a QPainter. DrawStructure
 * checks that layout and model match, then goes through tables with their rows, shadow boxes and
 * reference lines, so that later kinds lie over earlier ones, and passes to the helpers what
 * reaches into the area. The helpers build frames and 3-D edges from filled strips, and column
 * rows and shadow boxes share one routine for their text. Colours come from the fixed constants,
 * from Inks, which follows the black and white option, and from DiagramColors, which is read from
 * the palette. PaintPageGrid works on its own and needs no model.
 */
#include "structurepaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kShadowFill(238, 238, 238);

// The inks of one drawing: black and white turns every colour but the red of
// a selection black.
struct Inks
{
    QColor description = kNavy;
    QColor name = kMaroon;
    QColor type = kGrey;
    QColor physical = kGreen;
    QColor logical = kNavy;

    // The member defaults are the coloured inks and are set before this body runs, so the body
    // only has to overwrite them for black and white.
    explicit Inks(bool blackWhite)
    {
        if (blackWhite)
            description = name = type = physical = logical = kBlack;
    }
};

// Every line is a filled strip, so that the drawing scales to a printer's
// pixels without gaps.
void frame(QPainter &p, const QRect &r, const QColor &color)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // QRect::bottom() and right() are the last pixel inside the rectangle (left + width - 1), so
    // the four strips stay within r and a frame never grows its box.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

// A rectangle with a one-pixel pen, filled inside.
void rectangle(QPainter &p, const QRect &r, const QColor &pen, const QColor &fill)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The fill covers the whole rectangle first and the frame goes over its border; the other way
    // round the fill would wipe out the frame.
    p.fillRect(r, fill);
    frame(p, r, pen);
}

// One ring of a 3-D edge: the top and left in one colour, the bottom and
// right in the other.
void ring(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // The bottom and right strips come last, so the top-right and bottom-left corner pixels take
    // the bottomRight colour.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// A raised or sunken edge of two rings around a filled middle.
void edge(QPainter &p, const QRect &r, bool raised, const DiagramColors &c, const QColor &middle)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (raised) {
        ring(p, r, c.light, c.darkShadow);
        // The second ring lies one pixel further in. On a box two pixels wide or high it shrinks
        // to nothing, and ring() then returns without painting.
        ring(p, r.adjusted(1, 1, -1, -1), c.highlight, c.shadow);
    } else {
        ring(p, r, c.shadow, c.highlight);
        ring(p, r.adjusted(1, 1, -1, -1), c.darkShadow, c.light);
    }
    // The two rings take two pixels on each side, so the middle is four pixels smaller each way: a
    // box of 100 x 40 keeps 96 x 36. Smaller boxes are all edge.
    const QRect inside = r.adjusted(2, 2, -2, -2);
    if (inside.width() > 0 && inside.height() > 0)
        p.fillRect(inside, middle);
}

void text(QPainter &p, const QRect &r, int flags, const QString &s, const QColor &color)
{
    if (s.isEmpty() || r.width() <= 0 || r.height() <= 0)
        return;
    p.setPen(color);
    // The caller sets the font beforehand; only the pen is set here. Without Qt::TextDontClip
    // among the flags, drawText cuts the text at r, which the callers rely on to keep long text in
    // its box.
    p.drawText(r, flags | Qt::TextSingleLine, s);
}

bool hasSize(const QString &size)
{
    // This compares text, not numbers: only an empty size and exactly "0" count as none.
    // StructureScript::HasSize has a wider rule for the script.
    return !size.isEmpty() && size != QLatin1String("0");
}

// The text lines of a column row or a shadow box; the first line in
// firstFont (bold for a required or key column in the sketch looks).
void rowText(QPainter &p, const QRect &row, const DiagramLayout &layout, const QString &first,
             const QFont &firstFont, const tcols &column, const DiagramFonts &fonts,
             const Inks &inks)
{
    const RowMetrics &m = layout.row;
    const int th = layout.textHeight;
    const int left = row.left() + m.padLeft;
    // This is an exclusive edge, unlike QRect::right(): with left 0, width 200 and padRight 5 it
    // is 195, and the last pixel used is 194.
    const int right = row.left() + row.width() - m.padRight;
    const int top = row.top() + m.padTop;
    // Each line is cut at the row's edges.
    auto line = [&](int n) {
        const int y = top + n * (th + m.spacing);
        return QRect(left, y, std::max(0, row.left() + row.width() - left), th) & row;
    };
    const QString size = hasSize(column.Size) ? column.Size : QString();
    // Empty unless the type belongs on the first line, that is when types are shown and have no
    // line of their own. With a size it reads like "CHAR(10)".
    const QString type = !m.typeShown || m.typeLine ? QString()
                         : size.isEmpty()
                             ? column.Type
                             : column.Type + QLatin1Char('(') + size + QLatin1Char(')');

    // A type on the first line keeps the name from running into it: the name
    // ends in an ellipsis where the type begins.
    QString name = first;
    if (!type.isEmpty()) {
        // Room left for the name, with four pixels of gap before the type: with left 10, right 200
        // and a type 60 wide it is 200 - 60 - 4 - 10 = 126. A type wider than the row makes it
        // negative, hence the clamp to 0 below.
        const int room = right - QFontMetrics(fonts.regular).horizontalAdvance(type) - 4 - left;
        // Measured in firstFont because the name is drawn in it; bold text is usually wider, and
        // the regular metrics would let it run into the type.
        name = QFontMetrics(firstFont).elidedText(first, Qt::ElideRight, std::max(0, room));
    }
    p.setFont(firstFont);
    text(p, line(0), Qt::AlignLeft | Qt::AlignTop, name, inks.name);
    p.setFont(fonts.regular);
    if (!type.isEmpty())
        text(p, QRect(row.left(), top, right - row.left(), th) & row, Qt::AlignRight | Qt::AlignTop,
             type, inks.type);
    if (m.lines > 1)
        text(p, line(1), Qt::AlignLeft | Qt::AlignTop, column.Description, kBlack);
    // With a type line the type moves to the third line, at the left, and the size goes to the
    // right edge of the same line, without brackets.
    if (m.typeLine) {
        const QRect third = line(2);
        text(p, third, Qt::AlignLeft | Qt::AlignTop, column.Type, inks.type);
        text(p, QRect(row.left(), third.top(), right - row.left(), th) & row,
             Qt::AlignRight | Qt::AlignTop, size, inks.type);
    }
}

void DrawTable(QPainter &p, const ttabla &table, const DiagramLayout::Table &t,
               const DiagramColors &c, const DiagramFonts &fonts, const Inks &inks)
{
    // A box with negative width or height is turned into the same area with positive ones, since
    // the painting helpers skip such rectangles.
    const QRect box = t.box.normalized();
    if (table.Selected) {
        // A selected table is sunken and its edge is drawn one pixel smaller, which leaves the
        // outermost pixels to the red frame.
        edge(p, box.adjusted(1, 1, -1, -1), false, c, c.face);
        frame(p, box, kRed);
    } else {
        edge(p, box, true, c, c.face);
    }
    // The size grip in the bottom-right corner.
    const int r = box.left() + box.width();
    // Like r, this is one past the last pixel. For a box at 0,0 of 100 x 50 the shadow line of the
    // grip goes from (90,47) to (98,39) and the lit line from (91,47) to (98,40), just beside it.
    const int b = box.top() + box.height();
    p.setPen(QPen(c.shadow, 1));
    p.drawLine(QPoint(r - 10, b - 3), QPoint(r - 2, b - 11));
    p.setPen(QPen(c.highlight, 1));
    p.drawLine(QPoint(r - 9, b - 3), QPoint(r - 2, b - 10));

    const QFontMetrics fm(fonts.regular);
    p.setFont(fonts.bold);
    // The title is centred three pixels below the top and cut to the box, so it cannot spill over
    // a table that is too low.
    text(p, QRect(box.left(), box.top() + 3, box.width(), fm.height()) & box,
         Qt::AlignHCenter | Qt::AlignTop, t.title, kBlack);
    p.setFont(fonts.regular);
    for (int i = 0; i < t.description.size(); ++i) {
        // The description was already split into lines by the layout; each gets one font height,
        // and those below the box end up with an empty rectangle, which text() skips.
        const QRect line(t.descRect.left(), t.descRect.top() + i * fm.height(), t.descRect.width(),
                         fm.height());
        text(p, line & box, Qt::AlignLeft | Qt::AlignTop, t.description[i], inks.description);
    }
}

void DrawColumn(QPainter &p, const tcols &column, const DiagramLayout &layout,
                const DiagramOptions &options, const DiagramColors &c, const DiagramFonts &fonts,
                const Inks &inks)
{
    const QRect row = QRect(column.X, column.Y, column.W, column.H).normalized();
    if (column.Selected) {
        if (options.formatted()) {
            // Selected rows stop one pixel short at the bottom, in both looks, while unselected
            // ones fill the full height. The sunken edge lies inside the red frame drawn next.
            edge(p, row.adjusted(1, 1, -1, -2), false, c, kWhite);
            frame(p, row.adjusted(0, 0, 0, -1), kRed);
        } else {
            rectangle(p, row.adjusted(0, 0, 0, -1), kRed, kWhite);
        }
    } else if (options.formatted()) {
        // In the formatted look a key column is shown sunken and any other raised.
        edge(p, row, !column.PrimaryKey, c, kWhite);
    } else {
        rectangle(p, row, kBlack, kWhite);
    }

    // A required key column named ID reads "(r,p) ID", a merely required one "(r) ID", and one
    // that is neither just "ID".
    QString flags;
    if (column.Required && column.PrimaryKey)
        flags = QStringLiteral("r,p");
    else if (column.Required)
        flags = QStringLiteral("r");
    else if (column.PrimaryKey)
        flags = QStringLiteral("p");
    const QString first = flags.isEmpty()
                              ? column.Name
                              : QLatin1Char('(') + flags + QStringLiteral(") ") + column.Name;
    // The formatted look tells key columns by their edge, so bold is kept for the sketch look.
    const bool bold = !options.formatted() && (column.Required || column.PrimaryKey);
    rowText(p, row, layout, first, bold ? fonts.bold : fonts.regular, column, fonts, inks);
}

void DrawShadow(QPainter &p, const tcols &shadow, const tcols &source, const ttabla &table,
                const DiagramLayout &layout, const DiagramOptions &options,
                const DiagramFonts &fonts, const Inks &inks)
{
    // Place and selection come from the shadow record, while name, type, size and description come
    // from the source column. A change to the source thus shows in its shadows without touching
    // them.
    const QRect box = QRect(shadow.X, shadow.Y, shadow.W, shadow.H).normalized();
    // Unlike tables, rows and reference lines, a selected shadow loses its red in black and white.
    const QColor pen = shadow.Selected && !options.blackWhite ? kRed : kBlack;
    rectangle(p, box, pen, options.formatted() ? kShadowFill : kWhite);
    rowText(p, box, layout, table.Name + QLatin1Char('.') + source.Name, fonts.regular, source,
            fonts, inks);
}

// Cuts the segment a-b to the part inside r; false when nothing of it is inside.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &r)
{
    // Points on the segment are a + t * d with t from 0 to 1, and t0 and t1 narrow that range side
    // by side. For (0,5)-(10,5) and a rectangle from x 2 to 6, the left side raises t0 to 0.2 and
    // the right side lowers t1 to 0.6, which gives (2,5)-(6,5).
    const QPointF d = b - a;
    double t0 = 0;
    double t1 = 1;
    // Handles one side: p is how fast the segment moves towards the outside of it, and q how far
    // the start lies inside. Negative p means the segment enters here, positive that it leaves. It
    // fails as soon as the entry would lie after the exit.
    auto edge = [&](double p, double q) {
        // Parallel to this side, so the segment is either wholly on the inner half or wholly out.
        // A segment of zero length takes this branch for all four sides and becomes a point test,
        // without dividing by zero.
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-d.x(), a.x() - r.left()) || !edge(d.x(), r.right() - a.x()) ||
        !edge(-d.y(), a.y() - r.top()) || !edge(d.y(), r.bottom() - a.y()))
        return false;
    // Both ends are computed from the old start, so it must be kept before a is overwritten. On
    // failure a and b are left as they were.
    const QPointF start = a;
    a = start + t0 * d;
    b = start + t1 * d;
    return true;
}

void DrawConstr(QPainter &p, const tconstr &k, const DiagramLayout::Constr &line,
                const DiagramOptions &options, const Inks &inks, const QRect &area)
{
    QColor color = kBlack;
    // Selection goes before the kind of reference, and a kind that is neither physical nor logical
    // stays black.
    if (k.Selected)
        color = kRed;
    else if (k.Kind == ckPhysical)
        color = inks.physical;
    else if (k.Kind == ckLogical)
        color = inks.logical;
    // Smoothing, pen and brush are changed for this line only; restore() brings back the
    // unsmoothed state DrawStructure set.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, options.formatted() ? 2 : 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Lines are drawn through the middle of their pixels.
    const QPointF half(0.5, 0.5);
    const QPointF points[4] = {line.points[0] + half, line.points[1] + half, line.points[2] + half,
                               line.points[3] + half};
    // Only the pieces of the line that cross the area are drawn: a long line
    // whose box reaches into the area seldom passes through it, and smoothing
    // it costs far more than the few pixels that would show. Each piece is
    // drawn whole, so that it looks the same whatever part is painted.
    const QRectF inside = QRectF(area).adjusted(-4, -4, 4, 4);
    for (int i = 0; i < 3; ++i) {
        // Copies, because clipSegment changes its arguments. Only its answer is used here: the
        // whole piece from points[] is drawn, not the cut one.
        QPointF a = points[i];
        QPointF b = points[i + 1];
        if (clipSegment(a, b, inside))
            p.drawLine(points[i], points[i + 1]);
    }
    if (line.arrow) {
        // The head is outlined one pixel wide even where the line is two, and is filled only in
        // the formatted look; otherwise it stays hollow.
        pen.setWidth(1);
        p.setPen(pen);
        const QPointF head[3] = {line.arrowHead[0] + half, line.arrowHead[1] + half,
                                 line.arrowHead[2] + half};
        if (options.formatted())
            p.setBrush(color);
        p.drawPolygon(head, 3);
    }
    p.restore();
}

} // namespace

DiagramColors DiagramColors::from(const QPalette &palette)
{
    DiagramColors c;
    c.background = palette.color(QPalette::ToolTipBase);
    c.face = palette.color(QPalette::Button);
    // A face colour as light as some styles give would not show on the info
    // background.
    c.grid = c.face.value() > 200 ? c.face.darker(125) : c.face;
    c.highlight = palette.color(QPalette::Light);
    c.shadow = palette.color(QPalette::Dark);
    c.darkShadow = palette.color(QPalette::Shadow);
    c.light = palette.color(QPalette::Midlight);
    return c;
}

void DrawStructure(QPainter &painter, const StructureModel &model, const DiagramLayout &layout,
                   const DiagramOptions &options, const DiagramColors &colors,
                   const DiagramFonts &fonts, const QRect &area)
{
    // The layout's lists run parallel to the model's and are read by the same index below. A
    // layout made for another state of the model would be read out of range, so nothing is drawn
    // then. This comes before save(), so there is nothing to restore.
    if (layout.tables.size() != model.tables.size() ||
        layout.rowTable.size() != model.columns.size() ||
        layout.constrs.size() != model.constrs.size())
        return; // not laid out
    const Inks inks(options.blackWhite);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(fonts.regular);

    for (int i = 0; i < model.tables.size(); ++i) {
        const ttabla &table = model.tables[i];
        if (!table.Visible)
            continue;
        const DiagramLayout::Table &t = layout.tables[i];
        // The area of the whole table record, tested along with its box. When both miss the area,
        // the rows are skipped without testing each one.
        const QRect whole = QRect(table.X, table.Y, table.Width, table.Height + 1).normalized();
        if (!whole.intersects(area) && !t.box.normalized().intersects(area))
            continue;
        if (t.box.normalized().intersects(area))
            DrawTable(painter, table, t, colors, fonts, inks);
        // DrawTable and DrawColumn leave their own font and pen in the painter, so nothing drawn
        // later may count on an earlier setting.
        painter.setFont(fonts.regular);
        for (const int c : t.rows) {
            const tcols &column = model.columns[c];
            if (QRect(column.X, column.Y, column.W, column.H).normalized().intersects(area))
                DrawColumn(painter, column, layout, options, colors, fonts, inks);
        }
    }

    for (int c = 0; c < model.columns.size(); ++c) {
        const tcols &shadow = model.columns[c];
        // A column without an entry gives -1 and is skipped, which covers shadows whose source was
        // not found. Only after this test is shadowTable read for the same column.
        const int source = layout.shadowSource.value(c, -1);
        if (!shadow.IsShadow || source < 0)
            continue;
        if (!QRect(shadow.X, shadow.Y, shadow.W, shadow.H).normalized().intersects(area))
            continue;
        DrawShadow(painter, shadow, model.columns[source], model.tables[layout.shadowTable[c]],
                   layout, options, fonts, inks);
    }

    for (int i = 0; i < model.constrs.size(); ++i) {
        const DiagramLayout::Constr &line = layout.constrs[i];
        if (line.shown && line.bounds.intersects(area))
            DrawConstr(painter, model.constrs[i], line, options, inks, area);
    }
    painter.restore();
}

void PaintPageGrid(QPainter &painter, double pageWidth, double pageHeight, const QSize &size,
                   const DiagramColors &colors, const QFont &font, const QRect &area)
{
    // Written as a negated comparison so that NaN fails too. A page of at least one unit keeps the
    // divisions below away from zero and the number of grid lines within the size.
    if (!(pageWidth >= 1) || !(pageHeight >= 1))
        return;
    // The number of whole pages, and so of grid lines: 1000 / 300.5 gives 3.
    const int columns = int(size.width() / pageWidth);
    const int rows = int(size.height() / pageHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colors.grid, 1, Qt::DotLine));
    for (int i = 1; i <= columns; ++i) {
        // Each position is multiplied out afresh rather than added up, so rounding does not build
        // up: pages of 300.5 give lines at 300, 601 and 901.
        const int x = int(pageWidth * i);
        if (x >= area.left() && x <= area.right())
            painter.drawLine(x, std::max(0, area.top()), x, std::min(size.height(), area.bottom()));
    }
    for (int j = 1; j <= rows; ++j) {
        const int y = int(pageHeight * j);
        if (y >= area.top() && y <= area.bottom())
            painter.drawLine(std::max(0, area.left()), y, std::min(size.width(), area.right()), y);
    }
    painter.setFont(font);
    painter.setPen(colors.grid);
    // The label's background is painted behind its text, so dotted lines do not run through the
    // numbers. It must follow the grid lines, whose dots would otherwise have filled gaps.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(colors.background);
    const QFontMetrics fm(font);
    // Starts at the page that holds the area's left edge: 650 / 300.5 gives page 2, counted from
    // 0. An area reaching left of or above the origin starts at page 0.
    const int firstColumn = std::max(0, int(area.left() / pageWidth));
    const int firstRow = std::max(0, int(area.top() / pageHeight));
    for (int r = firstRow; r <= rows && r * pageHeight <= area.bottom(); ++r) {
        // The limit itself is included, so the part page after the last grid line gets a label as
        // well.
        for (int c = firstColumn; c <= columns && c * pageWidth <= area.right(); ++c) {
            const QString label = QStringLiteral("(%1;%2)").arg(r + 1).arg(c + 1);
            // One pixel in from the corner, so the label's background leaves the grid lines
            // visible.
            const QPoint at(int(pageWidth * c) + 1, int(pageHeight * r) + 1);
            painter.drawText(QRect(at, QSize(fm.horizontalAdvance(label) + 2, fm.height())),
                             Qt::AlignLeft | Qt::AlignTop, label);
        }
    }
    painter.restore();
}
