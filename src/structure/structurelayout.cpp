/*
 * Turns the model's records into rectangles, lines and page counts. compute assigns columns to
 * tables, sizes each table and stacks its rows, then sizes the shadow boxes and last places the
 * references; each step reads what earlier ones wrote, so the order is fixed. Its lists run
 * parallel to the model's, so it has to run again after records are added, removed or reordered.
 * The extent it gathers in right and bottom has the form that PrintPages::of takes.
 */
#include "structurelayout.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The stub every reference line leaves its column with, and the half size of
// its handle box.
constexpr int kStub = 10;
constexpr int kHandleHalf = 9;
constexpr int kArrowLength = 7;
// Edge pairs further apart than this do not count for the side choice.
constexpr int kFarthest = 10001;
// A file may place a table or a shadow box anywhere a 32-bit number reaches; the layout keeps
// positions and widths within this, so that adding text and frame sizes to
// them never overflows (no screen is near this large anyway).
constexpr int kFarthestPosition = 1 << 24;

int withinReach(int value)
{
    return std::clamp(value, -kFarthestPosition, kFarthestPosition);
}

// The description broken at words into lines of width; more than max lines
// end in an ellipsis on the last one.
QStringList wrapDescription(const QString &text, const QFont &font, int width, int max)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal lineWidth = std::max(0, width);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // With max 5 this is met when four lines are stored and the fifth does not reach the end
        // of the text; a fifth line that does reach it is stored whole below.
        if (lines.size() == max - 1 && line.textStart() + line.textLength() < text.size()) {
            // The last line that shows takes the rest of the text, cut short.
            const QFontMetrics fm(font);
            lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                   std::max(0, width));
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The line of one reference between two rectangles.
DiagramLayout::Constr constrLine(const QRect &from, const QRect &to, int penWidth)
{
    DiagramLayout::Constr c;
    c.shown = true;
    const int fromEdges[2] = {from.x(), from.x() + from.width()};
    const int toEdges[2] = {to.x(), to.x() + to.width()};
    // Left/left, left/right, right/left, right/right: the nearest pair; the
    // first of equal ones; left/left when none is near enough.
    int best = kFarthest;
    // 0 is the left edge, 1 the right. From 0..100 to 150..230 the distances are 150, 230, 50 and
    // 130, so the line leaves on the right at 100 and arrives on the left at 150, with stub ends
    // at 110 and 140.
    int fromSide = 0;
    int toSide = 0;
    for (int f = 0; f < 2; ++f) {
        for (int t = 0; t < 2; ++t) {
            const int distance = std::abs(fromEdges[f] - toEdges[t]);
            if (distance < best) {
                best = distance;
                fromSide = f;
                toSide = t;
            }
        }
    }
    const int x1 = fromEdges[fromSide];
    const int y1 = from.y() + from.height() / 2;
    const int x2 = toEdges[toSide];
    const int y2 = to.y() + to.height() / 2;
    const int stub1 = fromSide == 0 ? -kStub : kStub;
    const int stub2 = toSide == 0 ? -kStub : kStub;
    c.points[0] = QPoint(x1, y1);
    c.points[1] = QPoint(x1 + stub1, y1);
    c.points[2] = QPoint(x2 + stub2, y2);
    c.points[3] = QPoint(x2, y2);

    // The handle halfway between the stubs, the arrow head on its centre.
    const QPoint handle((x1 + stub1 + x2 + stub2) / 2 - kHandleHalf, (y1 + y2) / 2 - kHandleHalf);
    const QPoint centre = handle + QPoint(kHandleHalf, kHandleHalf);
    const QPointF p1 = c.points[1];
    const QPointF p2 = c.points[2];
    const double distance = std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
    QRect bounds = QRect(c.points[1], c.points[2]).normalized();
    bounds |= QRect(c.points[0], c.points[1]).normalized();
    bounds |= QRect(c.points[2], c.points[3]).normalized();
    bounds |= QRect(handle, QSize(15, 15));
    // Stub ends that coincide give no direction, and the division below would be by zero; such a
    // line has no arrow head.
    if (distance > 0) {
        // The angle counts anticlockwise from due right, while y grows downwards. asin covers just
        // the right half, so a line running left is mirrored by 180 - a: from (0, 0) to (-30, 40)
        // asin(-0.8) is about -53 degrees, which becomes 233. The clamp keeps a rounding error
        // from producing NaN.
        double a = std::asin(std::clamp((p1.y() - p2.y()) / distance, -1.0, 1.0)) * 180.0 /
                   std::numbers::pi;
        if (p2.x() > p1.x() && p1.y() < p2.y())
            a += 360;
        if (p2.x() < p1.x())
            a = 180 - a;
        a = a * std::numbers::pi / 180.0;
        const int s = int(std::trunc(std::sin(a) * kArrowLength));
        const int k = int(std::trunc(std::cos(a) * kArrowLength));
        c.arrow = true;
        // The first two points are the ends of the base, square to the line; the third is the tip.
        // For a line running right s is 0 and k is 7: the base reaches 7 above and below the
        // centre, the tip 7 to its right.
        c.arrowHead[0] = QPoint(centre.x() - s, centre.y() - k);
        c.arrowHead[1] = QPoint(centre.x() + s, centre.y() + k);
        c.arrowHead[2] = QPoint(centre.x() + k, centre.y() - s);
    }
    c.bounds = bounds.adjusted(-penWidth, -penWidth, penWidth, penWidth);
    return c;
}

} // namespace

RowMetrics rowMetrics(int look, bool hideType)
{
    RowMetrics m;
    const bool formatted = look >= DiagramOptions::FormattedCompact;
    const int pad = formatted ? 5 : 0;
    m.padLeft = formatted ? pad : 2;
    m.padTop = formatted ? pad : 1;
    m.padRight = formatted ? pad : 2;
    m.padBottom = formatted ? pad : 1;
    m.spacing = formatted ? 3 : 1;
    const bool threeLines = look == DiagramOptions::Sketch || look == DiagramOptions::Formatted;
    m.lines = threeLines ? (hideType ? 2 : 3) : 1;
    m.typeLine = threeLines && !hideType;
    m.typeShown = !hideType;
    return m;
}

DiagramFonts DiagramFonts::from(const QFont &base)
{
    DiagramFonts fonts;
    fonts.regular = QFont(base.family());
    fonts.regular.setPixelSize(11);
    fonts.regular.setStyleStrategy(QFont::PreferAntialias);
    fonts.bold = fonts.regular;
    fonts.bold.setBold(true);
    return fonts;
}

void DiagramLayout::compute(StructureModel &model, const DiagramOptions &options,
                            const DiagramFonts &fonts)
{
    const QFontMetrics fm(fonts.regular);
    const QFontMetrics bold(fonts.bold);
    const StructureIndex index(model);

    row = rowMetrics(options.look, options.hideType);
    textHeight = fm.height();
    // With text 14 high, the Formatted look with the type shown gives 14 * 3 + 5 + 5 + 2 * 3 - 1 =
    // 57, SketchCompact 14 + 1 + 1 - 1 = 15.
    rowHeight =
        textHeight * row.lines + row.padTop + row.padBottom + (row.lines - 1) * row.spacing - 1;
    right = 0;
    bottom = 0;
    tables.resize(model.tables.size());
    rowTable.fill(-1, model.columns.size());
    shadowSource.fill(-1, model.columns.size());
    shadowTable.fill(-1, model.columns.size());
    constrs.resize(model.constrs.size());

    // The rows of each table: its columns in list order (a column whose table
    // id names two tables goes with the first).
    for (Table &t : tables)
        t.rows.clear();
    for (int c = 0; c < model.columns.size(); ++c) {
        const tcols &column = model.columns[c];
        if (column.IsShadow)
            continue;
        const int t = index.tableIndex(column.TableId);
        // A column whose table is missing keeps rowTable -1: it gets no new geometry and its
        // references are not shown.
        if (t >= 0) {
            tables[t].rows.append(c);
            rowTable[c] = t;
        }
    }

    for (int i = 0; i < model.tables.size(); ++i) {
        ttabla &table = model.tables[i];
        Table &t = tables[i];
        table.X = withinReach(table.X);
        table.Y = withinReach(table.Y);
        table.Width = withinReach(table.Width);
        const int left = table.X;
        const int top = table.Y;
        t.title =
            QLatin1Char(' ') + table.Database + QLatin1Char('.') + table.Name + QLatin1Char(' ');
        // For a widest text of W the box is W + 10 wide and leaves W + 4 for the wrap below, so
        // the description of an auto-sized table normally stays on one line unless it has line
        // breaks.
        const int boxRight = table.AutoSize
                                 ? left +
                                       std::max(bold.horizontalAdvance(t.title),
                                                bold.horizontalAdvance(table.Description)) +
                                       10
                                 : left + table.Width;
        int boxBottom = top + fm.height() + 10;
        t.description = wrapDescription(table.Description, fonts.regular, boxRight - 3 - (left + 3),
                                        MaxDescriptionLines);
        const int h = int(t.description.size()) * fm.height();
        // Corner points of a QRect are inclusive: the width comes to boxRight - left - 6, the same
        // as the wrap width above.
        t.descRect =
            QRect(QPoint(left + 3, boxBottom - 5), QPoint(boxRight - 4, boxBottom + h - 1));
        boxBottom += h;
        t.box = QRect(QPoint(left, top), QPoint(boxRight - 1, boxBottom - 1));
        table.HeaderHeight = boxBottom - top;
        if (table.AutoSize)
            table.Width = boxRight - left;
        table.Height = boxBottom - top;
        if (table.Visible) {
            right = std::max(right, table.X + table.Width);
            bottom = std::max(bottom, table.Y + table.Height);
        }

        // The rows below it, each overlapping the one above by a pixel.
        const int width = boxRight - left;
        for (const int c : std::as_const(t.rows)) {
            tcols &column = model.columns[c];
            column.X = left;
            // With top 0, a header of 38 and rows of 15, the first row starts at 38 and raises
            // Height to 52; the second starts at 52, the last pixel line of the first. Height thus
            // ends one short of the last row's lower edge, so bottom is taken from the row.
            column.Y = top + table.Height;
            column.W = width;
            column.H = rowHeight;
            table.Height += rowHeight - 1;
            if (table.Visible)
                bottom = std::max(bottom, column.Y + column.H);
        }
    }

    // Shadow boxes are as wide as their source's table.
    for (int c = 0; c < model.columns.size(); ++c) {
        tcols &shadow = model.columns[c];
        if (!shadow.IsShadow)
            continue;
        const int s = index.columnIndex(shadow.SourceId);
        // A shadow is followed one step only. If that does not lead to an ordinary column with a
        // table, both lists keep -1, the old geometry stays and references to the shadow are
        // skipped below.
        if (s < 0 || model.columns[s].IsShadow)
            continue;
        const int t = index.tableIndex(model.columns[s].TableId);
        if (t < 0)
            continue;
        shadowSource[c] = s;
        shadowTable[c] = t;
        shadow.X = withinReach(shadow.X);
        shadow.Y = withinReach(shadow.Y);
        shadow.W = tables[t].box.width();
        shadow.H = rowHeight;
        right = std::max(right, shadow.X + shadow.W);
        bottom = std::max(bottom, shadow.Y + shadow.H);
    }

    // References between shown tables, each with its handle.
    const int penWidth = options.formatted() ? 2 : 1;
    for (int i = 0; i < model.constrs.size(); ++i) {
        tconstr &k = model.constrs[i];
        // Start from an empty entry, or a reference skipped below would keep the line of an
        // earlier pass.
        constrs[i] = Constr();
        const int fromIndex = index.columnIndex(k.FromId);
        const int toIndex = index.columnIndex(k.ToId);
        if (fromIndex < 0 || toIndex < 0)
            continue;
        // A shadow counts under its source's table, so hiding that table also hides the references
        // to the shadow.
        auto tableOf = [&](int c) {
            return model.columns[c].IsShadow ? shadowTable[c] : rowTable[c];
        };
        const int fromTable = tableOf(fromIndex);
        const int toTable = tableOf(toIndex);
        if (fromTable < 0 || toTable < 0 || !model.tables[fromTable].Visible ||
            !model.tables[toTable].Visible || !options.references)
            continue;
        // The switch covers whatever is neither physical nor logical, ckShadowLink included.
        if (!options.shadowLinks && k.Kind != ckPhysical && k.Kind != ckLogical)
            continue;
        auto rectOf = [&](int c) {
            const tcols &column = model.columns[c];
            return QRect(column.X, column.Y, column.W, column.H);
        };
        constrs[i] = constrLine(rectOf(fromIndex), rectOf(toIndex), penWidth);
        // The same midpoint formula as the handle in constrLine; change both together, or the
        // position stored in the record parts from the arrow.
        k.X = (constrs[i].points[1].x() + constrs[i].points[2].x()) / 2 - kHandleHalf;
        k.Y = (constrs[i].points[1].y() + constrs[i].points[2].y()) / 2 - kHandleHalf;
        right = std::max(right, constrs[i].bounds.right() + 1);
        bottom = std::max(bottom, constrs[i].bounds.bottom() + 1);
    }
}

PrintPages PrintPages::of(const QSizeF &pagePixels, int resolution, int right, int bottom)
{
    PrintPages pages;
    // 600 dots per inch give a scale of 6.25, so 4800 x 6600 printer pixels hold 768 x 1056 units.
    pages.scale = (resolution >= 1 ? resolution : UnitsPerInch) / UnitsPerInch;
    pages.pageWidth = pagePixels.width() / pages.scale;
    pages.pageHeight = pagePixels.height() / pages.scale;
    // Returning here leaves columns and rows at 0, so count() is 0, and avoids dividing by a zero
    // page size.
    if (!pages.valid())
        return pages;
    const double width = std::max(0, right) + double(Margin);
    const double height = std::max(0, bottom) + double(Margin);
    // On pages 768 wide a diagram reaching to 1000 gives 1050 / 768 = 1.37, cut to 1, plus 1: two
    // pages. An empty diagram still gets one. The cap keeps the conversion to int in range.
    pages.columns = int(std::min(width / pages.pageWidth, 1e6)) + 1;
    pages.rows = int(std::min(height / pages.pageHeight, 1e6)) + 1;
    return pages;
}
