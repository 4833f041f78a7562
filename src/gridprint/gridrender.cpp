// The print engine: the page layout, the page frame and the rows.

#include "olkgridprint.h"
#include "pagerecorder.h"

#include "frame/translate.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Rectangles are laid out as left, top, right and bottom, the right and
// bottom edges outside the rectangle.
QRect ltrb(int left, int top, int right, int bottom)
{
    // ltrb(10, 5, 30, 15) is 20 wide and 10 high and covers columns 10 to 29.
    return QRect(left, top, right - left, bottom - top);
}

int rightOf(const QRect &r)
{
    // QRect::right() would give the last column inside, one less; this is the edge where the next
    // cell starts.
    return r.x() + r.width();
}

int bottomOf(const QRect &r)
{
    return r.y() + r.height();
}

QRect shrunk(const QRect &r, int left, int top, int right, int bottom)
{
    // Margins wider than the rectangle give a negative size: 10 wide less 6 and 6 is -2.
    // Canvas::text draws nothing in such a rectangle.
    return ltrb(r.x() + left, r.y() + top, rightOf(r) - right, bottomOf(r) - bottom);
}

Qt::PenStyle qtPenStyle(int style)
{
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    // An inside-frame pen is solid too; rectangle() moves its path inwards instead.
    default:
        return Qt::SolidLine;
    }
}

bool rightByType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::SmallInt:
    case DbFieldType::Integer:
    case DbFieldType::Word:
    case DbFieldType::Float:
    case DbFieldType::Currency:
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
    case DbFieldType::AutoInc:
    case DbFieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

} // namespace

// Drawing on a page as the engine does it: a current pen, brush and font as
// on a device canvas, lengths in device pixels of the page.
struct TOlkGridPrint::Canvas
{
    QPainter *painter = nullptr;
    int dpiX = 96;
    int dpiY = 96;
    int pageNumber = 1;
    GridPen pen;
    GridBrush brush;
    int fontColor = 0;
    // The font last given to the painter. It must be reset when the painter changes, or setFont
    // could take the font as already set.
    QFont deviceFont;
    QFontMetrics metrics{QFont()};

    // Fractions are cut off: 10 mm at 300 dots per inch is 118.11, so 118 pixels.
    int mmX(int mm) const { return int(dpiX / 25.4 * mm); }
    int mmY(int mm) const { return int(dpiY / 25.4 * mm); }

    void setFont(const GridFont &font)
    {
        QFont scaled = font.font;
        // Points at the page's resolution: the same letters on every device.
        const double points = font.font.pointSizeF() > 0 ? font.font.pointSizeF()
                                                         : font.font.pixelSize() * 72.0 / 96.0;
        // 8 points at 600 dots per inch give 66.67, rounded to 67 pixels. A font sized in pixels
        // has no positive point size and is first converted as if at 96 per inch. The lower limit
        // is there because Qt needs a pixel size above 0.
        scaled.setPixelSize(qMax(1, qRound(points * dpiY / 72.0)));
        if (scaled != deviceFont) {
            deviceFont = scaled;
            metrics = QFontMetrics(deviceFont);
            painter->setFont(deviceFont);
        }
        // Set outside the test, as two styles may share a font and differ in colour.
        fontColor = font.Color;
    }
    int textHeight() const { return metrics.height(); }
    int textWidth(const QString &text) const { return metrics.horizontalAdvance(text); }

    QPen linePen() const
    {
        if (pen.Style == psClear)
            return QPen(Qt::NoPen);
        QPen qpen(ColorRef::toColor(pen.Color), qMax(1, pen.Width), qtPenStyle(pen.Style),
                  Qt::FlatCap, Qt::MiterJoin);
        return qpen;
    }

    // A rectangle filled with the brush and outlined with the pen; an
    // inside-frame pen stays within the rectangle.
    void rectangle(const QRect &r)
    {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        if (!brush.Clear)
            painter->fillRect(r, ColorRef::toColor(brush.Color));
        const QPen qpen = linePen();
        if (qpen.style() == Qt::NoPen)
            return;
        const qreal width = qpen.widthF();
        // Half the width keeps the whole stroke inside: a pen of 4 moves in by 2. With the other
        // styles the path lies half a pixel in, so a pen of 4 reaches 1.5 pixels outside the
        // rectangle.
        const qreal inset = pen.Style == psInsideFrame ? width / 2 : 0.5;
        const QRectF path(r.x() + inset, r.y() + inset, r.width() - 2 * inset,
                          r.height() - 2 * inset);
        use(qpen);
        // The fill is already done, so a brush left on the painter, say by an event handler, must
        // not paint over it.
        if (painter->brush().style() != Qt::NoBrush)
            painter->setBrush(Qt::NoBrush);
        painter->drawRect(path);
    }

    void line(const QPoint &from, const QPoint &to)
    {
        const QPen qpen = linePen();
        if (qpen.style() == Qt::NoPen)
            return;
        use(qpen);
        painter->drawLine(from, to);
    }

    // Text whose top left is at (x, y), over what is there, clipped to clip
    // (only where it would reach beyond: a clip for every cell costs the
    // printer dearly).
    void text(const QRect &clip, int x, int y, const QString &text, int width)
    {
        if (text.isEmpty() || clip.width() <= 0 || clip.height() <= 0)
            return;
        const bool clipped = x < clip.x() || x + width > rightOf(clip) || y < clip.y() ||
                             y + metrics.height() > bottomOf(clip);
        if (clipped)
            painter->setClipRect(clip);
        use(QPen(ColorRef::toColor(fontColor)));
        // drawText takes the baseline, so the ascent is added to the top edge.
        painter->drawText(QPoint(x, y + metrics.ascent()), text);
        if (clipped)
            painter->setClipping(false);
    }

    // Pens are set only when they change: each change is a command of the
    // page and of the printer's job.
    void use(const QPen &qpen)
    {
        // Compares with the painter's own pen, so a new page's painter or a handler's pen change
        // is noticed.
        if (painter->pen() != qpen)
            painter->setPen(qpen);
    }
};

// Places the title from the top and the footer from the bottom, then the header under the title
// and the data in what is left. Each setFont must come before the text heights that follow it,
// because these are read from the current font. It runs for every page, since a title limited to
// the first page frees its room on the next ones.
void TOlkGridPrint::CalcPageLayout(Canvas &canvas, Layout &layout)
{
    const QRect &P = layout.page;
    const int left = P.x() + canvas.mmX(PageMargins.Left);
    const int right = rightOf(P) - canvas.mmX(PageMargins.Right);

    canvas.setFont(Title.Font);
    const bool titleHere =
        PrintOptions.contains(poTitle) && (canvas.pageNumber == 1 || Title.TitleToAllPage);
    if (titleHere) {
        const int top = P.y() + canvas.mmY(PageMargins.Top);
        layout.title = ltrb(left, top, right,
                            top + canvas.mmY(Title.Margins.Top) + canvas.mmY(Title.Margins.Bottom) +
                                canvas.textHeight());
    } else {
        layout.title = ltrb(0, 0, 0, 0);
    }

    canvas.setFont(Footer.Font);
    if (PrintOptions.contains(poFooter)) {
        const int bottom = bottomOf(P) - canvas.mmY(PageMargins.Bottom);
        layout.footer = ltrb(left,
                             bottom - canvas.mmY(Footer.Margins.Top) -
                                 canvas.mmY(Footer.Margins.Bottom) - canvas.textHeight(),
                             right, bottom);
    } else {
        // An empty strip on the page's lower edge lets the data run down to it, less the footer's
        // distance; the bottom page margin does not apply.
        layout.footer = ltrb(P.x(), bottomOf(P), rightOf(P), bottomOf(P));
    }

    canvas.setFont(Header.Font);
    // The title's distance applies also without a title, and the top page
    // margin then does not.
    const int headerTop = bottomOf(layout.title) + canvas.mmY(Title.DistanceFromText);
    // At 10 pixels per mm, a title ending at 180 with a distance of 5 starts the header at 230;
    // without a title it starts at 50.
    const int headerBottom = PrintOptions.contains(poHeader)
                                 ? headerTop + canvas.mmY(Header.Margins.Top) +
                                       canvas.mmY(Header.Margins.Bottom) + HeaderTextHeight(canvas)
                                 : headerTop;
    layout.header = ltrb(left, headerTop, right, headerBottom);

    canvas.setFont(Cell.Font);
    layout.data =
        ltrb(left, headerBottom, right, layout.footer.y() - canvas.mmY(Footer.DistanceFromText));
    layout.rowHeight =
        canvas.mmY(Cell.Margins.Top) + canvas.textHeight() + canvas.mmY(Cell.Margins.Bottom);
    // Whole rows only: 1000 pixels of data and rows of 60 give 16. The page break in RenderGrid
    // makes its own test and does not use this number.
    m_rowsPerPage = layout.rowHeight > 0 ? layout.data.height() / layout.rowHeight : 0;
}

int TOlkGridPrint::HeaderTextHeight(Canvas &canvas) const
{
    if (!CountTextHeight)
        return canvas.textHeight();
    int height = 0;
    // Goes through hidden columns as well. Flags of 0 let a line break in a title count as a
    // further line.
    for (const GridPrintColumn &column : m_columns)
        height = qMax(height, canvas.metrics.size(0, column.title).height());
    return height;
}

void TOlkGridPrint::DrawAlignedText(Canvas &canvas, const QRect &rect, TAlignment align,
                                    const QString &text) const
{
    if (text.isEmpty())
        return;
    const int width = canvas.textWidth(text);
    // Between 100 and 300, a text 60 wide starts at 170 when centred and at 240 when
    // right-aligned. A text wider than the rectangle is cut by the clip.
    int x = rect.x();
    if (align == taRightJustify)
        x = rightOf(rect) - width;
    else if (align == taCenter)
        x = (rightOf(rect) + rect.x()) / 2 - width / 2;
    canvas.text(rect, x, rect.y(), text, width);
}

void TOlkGridPrint::DrawCellText(Canvas &canvas, const QRect &rect, TCellAlign align,
                                 const QString &text, int column) const
{
    const GridPrintColumn info = m_columns.value(column);
    if (align == caGrid) {
        if (info.alignment & Qt::AlignRight)
            align = caRight;
        else if (info.alignment & Qt::AlignHCenter)
            align = caCenter;
        else
            align = caLeft;
    } else if (align == caDatatype) {
        // A column without a field stays left; dates and times go right together with the numbers.
        align = info.hasField && rightByType(info.fieldType) ? caRight : caLeft;
    }
    DrawAlignedText(canvas, rect,
                    align == caRight    ? taRightJustify
                    : align == caCenter ? taCenter
                                        : taLeftJustify,
                    text);
}

// Paints one cell in the order background, event handler, text, so that each lies over the one
// before. The caller must have set the pen and font.
void TOlkGridPrint::DrawCell(Canvas &canvas, const TolkCell &style, const CellPrintEvent &event,
                             const QRect &cell, int column, QString text) const
{
    // A grid of frames fills every cell with the style's brush.
    if (style.BorderType == cbtBorderGrid) {
        canvas.brush = style.Brush;
        canvas.rectangle(cell);
    }
    // align and text are copies for this cell, so changes made to them do not reach the style or
    // the next cell.
    TCellAlign align = style.Align;
    const QRect textRect =
        shrunk(cell, canvas.mmX(style.Margins.Left), canvas.mmY(style.Margins.Top),
               canvas.mmX(style.Margins.Right), canvas.mmY(style.Margins.Bottom));
    if (event)
        event(canvas.painter, column, cell, textRect, text, align);
    DrawCellText(canvas, textRect, align, text, column);
}

// Works out the layout, then draws the border, title, footer and header row; the data rows follow
// in RenderGrid. It needs the visible columns and their width sum, and leaves pen, brush and font
// as the last part set them.
void TOlkGridPrint::DrawPageFrame(Canvas &canvas, Layout &layout)
{
    CalcPageLayout(canvas, layout);

    if (PrintOptions.contains(poPageBorder)) {
        canvas.pen = Border;
        // A clear brush keeps the frame from covering what OnBeforePrint or OnAfterNewPage has
        // already drawn.
        canvas.brush = GridBrush{0xFFFFFF, true};
        canvas.rectangle(layout.page);
    }

    if (PrintOptions.contains(poTitle)) {
        canvas.brush = Title.Brush;
        canvas.pen = Title.Pen;
        canvas.setFont(Title.Font);
        if (Title.Border == tbtBorder)
            canvas.rectangle(layout.title);
        // On a later page without the title the rectangle stays null: the handler is still called,
        // but the text is not drawn.
        const QRect margin =
            layout.title.isNull()
                ? layout.title
                : shrunk(layout.title, canvas.mmX(Title.Margins.Left),
                         canvas.mmY(Title.Margins.Top), canvas.mmX(Title.Margins.Right),
                         canvas.mmY(Title.Margins.Bottom));
        QString text = Title.Caption;
        if (OnTitlePrint)
            OnTitlePrint(canvas.painter, layout.title, margin, text);
        canvas.brush.Clear = true;
        DrawAlignedText(canvas, margin, Title.Align, text);
    }

    if (PrintOptions.contains(poFooter)) {
        canvas.brush = Footer.Brush;
        canvas.pen = Footer.Pen;
        canvas.setFont(Footer.Font);
        const QRect margin =
            shrunk(layout.footer, canvas.mmX(Footer.Margins.Left), canvas.mmY(Footer.Margins.Top),
                   canvas.mmX(Footer.Margins.Right), canvas.mmY(Footer.Margins.Bottom));
        if (Footer.Border == tbtBorder)
            canvas.rectangle(layout.footer);
        const QString date = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd."));
        const QString page =
            QString::number(canvas.pageNumber) +
            TranslateText(QStringLiteral("OlkGridPrint.PageNumber"), QStringLiteral(". oldal"));
        const bool withDate = PrintOptions.contains(poDate);
        const bool withPage = PrintOptions.contains(poPageNumber);
        // Date and page number together take the two sides, and Footer.Align plays no part. With
        // only one of them, it goes where Align says and the footer text goes right, or left if
        // that one is on the right.
        if (withDate && withPage) {
            m_footerLeft = date;
            m_footerCenter = Footer.Text;
            m_footerRight = page;
        } else if (withDate || withPage) {
            const QString x = withDate ? date : page;
            if (Footer.Align == taLeftJustify) {
                m_footerLeft = x;
                m_footerCenter.clear();
                m_footerRight = Footer.Text;
            } else if (Footer.Align == taRightJustify) {
                m_footerLeft = Footer.Text;
                m_footerCenter.clear();
                m_footerRight = x;
            } else {
                m_footerLeft.clear();
                m_footerCenter = x;
                m_footerRight = Footer.Text;
            }
        }
        if (OnFooterPrint)
            OnFooterPrint(canvas.painter, layout.footer, margin, m_footerLeft, m_footerCenter,
                          m_footerRight);
        DrawAlignedText(canvas, margin, taLeftJustify, m_footerLeft);
        DrawAlignedText(canvas, margin, taCenter, m_footerCenter);
        DrawAlignedText(canvas, margin, taRightJustify, m_footerRight);
    }

    if (PrintOptions.contains(poHeader)) {
        canvas.brush = Header.Brush;
        canvas.setFont(Header.Font);
        canvas.pen = Header.Pen;
        const QRect &H = layout.header;
        if (Header.BorderType == cbtUnderLine) {
            // A wider pen is moved up so that it grows into the header, not into the rows: width 1
            // gives the bottom edge, width 4 three pixels above it.
            const int y = bottomOf(H) - qMax(1, Header.Pen.Width) + 1;
            canvas.line(QPoint(H.x(), y), QPoint(rightOf(H), y));
        } else if (Header.BorderType == cbtBorder) {
            canvas.rectangle(H);
        }
        int cellLeft = H.x();
        for (int i : m_visible) {
            const int cellRight =
                cellLeft + int(m_columns.at(i).width * double(H.width()) / m_widthSum);
            DrawCell(canvas, Header, OnHeaderPrint, ltrb(cellLeft, H.y(), cellRight, bottomOf(H)),
                     i, m_columns.at(i).title);
            cellLeft = cellRight;
        }
    }
}

// Prints the grid in two passes: one counts the records, one draws them and starts a page whenever
// the next row does not fit. For an empty dataset it returns false without setting m_error. A run
// stopped by m_abort can still return true, with the pages drawn so far.
bool TOlkGridPrint::RenderGrid(PageSink &sink, const std::function<void(int)> &pageAdded)
{
    // Count the records first: the progress knows the whole from the first
    // row on, and an empty dataset prints nothing at all.
    if (!Grid->rewind()) {
        m_error = Grid->errorString();
        return false;
    }
    m_maxRows = 0;
    // The values are not needed for counting. The loop also ends on a failure, so the error text
    // is checked after it.
    while (Grid->next(nullptr))
        ++m_maxRows;
    if (!Grid->errorString().isEmpty()) {
        m_error = Grid->errorString();
        return false;
    }
    if (m_maxRows == 0)
        return false;

    m_columns = Grid->columns();
    m_visible.clear();
    m_widthSum = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_columns.at(i).visible)
            continue;
        m_visible << i;
        m_widthSum += qMax(0, m_columns.at(i).width);
    }
    // Columns all of width 0 share the width equally.
    if (m_widthSum <= 0) {
        // Three visible columns of width 0 become 1 of 3 each. With none visible the sum is 0, but
        // nothing divides by it, as the loops over m_visible are empty.
        for (int i : m_visible)
            m_columns[i].width = 1;
        m_widthSum = m_visible.size();
    }
    // DrawPageFrame leaves these alone when neither date nor page number is printed, so texts from
    // an earlier run would show again.
    m_footerLeft.clear();
    m_footerCenter.clear();
    m_footerRight.clear();

    PageRecorder &recorder = sink.recorder();
    sink.BeginDoc();
    if (pageAdded)
        pageAdded(1);
    Canvas canvas;
    canvas.painter = sink.PageCanvas();
    canvas.dpiX = recorder.dpiX();
    canvas.dpiY = recorder.dpiY();
    canvas.pageNumber = 1;
    Layout layout;
    // Page margins count from the printable area's corner, not from the paper's edge.
    layout.page = QRect(QPoint(0, 0), recorder.printable().size());

    if (!Grid->rewind()) {
        m_error = Grid->errorString();
        // The document is already open, so it is closed before leaving.
        sink.EndDoc();
        return false;
    }
    m_row = 0;
    if (OnBeforePrint)
        OnBeforePrint(canvas.painter);
    DrawPageFrame(canvas, layout);
    QRect row = layout.data;
    const int lastVisible = m_visible.isEmpty() ? -1 : m_visible.last();
    QStringList texts;
    bool more = Grid->next(&texts);
    while (more) {
        ++m_row;
        if (OnProgress)
            OnProgress(m_row, m_maxRows, m_rowsPerPage);

        // Set again for each row, because DrawCell and a new page's frame change them.
        canvas.brush = Cell.Brush;
        canvas.pen = Cell.Pen;
        canvas.setFont(Cell.Font);
        const int rowHeight =
            canvas.mmY(Cell.Margins.Top) + canvas.textHeight() + canvas.mmY(Cell.Margins.Bottom);
        row.setHeight(rowHeight);
        // The row's frame and fill come before the cells, or the fill would cover their texts.
        if (Cell.BorderType == cbtUnderLine)
            canvas.line(QPoint(row.x(), bottomOf(row)), QPoint(rightOf(row), bottomOf(row)));
        else if (Cell.BorderType == cbtBorder)
            canvas.rectangle(ltrb(row.x(), row.y(), rightOf(layout.data), bottomOf(row)));

        int cellLeft = layout.data.x();
        for (int i : m_visible) {
            // The last column takes what rounding leaves: three equal columns in 1000 pixels get
            // 333, 333 and 334.
            const int cellRight = i == lastVisible
                                      ? rightOf(layout.header)
                                      : cellLeft + int(m_columns.at(i).width *
                                                       double(layout.data.width()) / m_widthSum);
            DrawCell(canvas, Cell, OnCellPrint, ltrb(cellLeft, row.y(), cellRight, bottomOf(row)),
                     i, texts.value(i));
            cellLeft = cellRight;
        }
        row.moveTop(bottomOf(row));
        row.setLeft(layout.data.x());

        // Reads one row ahead, after the current texts are drawn, since the read refills them.
        // Knowing that a row follows avoids an empty last page. On abort nothing more is read and
        // no page is added.
        more = !m_abort && Grid->next(&texts);
        // With rows of 60 and a data area ending at 1000, a row at 940 still fits and one at 950
        // goes to a new page. The first row of a page is not tested, so a row taller than the area
        // is still printed and the loop moves on.
        if (more && row.y() + rowHeight > bottomOf(layout.data)) {
            // Drawn before the page is left, while layout still describes it, and with a clear
            // brush so that the rows stay visible.
            if (PrintOptions.contains(poDataBorder)) {
                canvas.pen = Border;
                canvas.brush.Clear = true;
                canvas.rectangle(ltrb(layout.header.x(), layout.header.y(), rightOf(layout.header),
                                      bottomOf(layout.data)));
            }
            if (OnBeforeNewPage)
                OnBeforeNewPage(canvas.painter, canvas.pageNumber);
            sink.NewPage();
            canvas.painter = sink.PageCanvas();
            // The new painter has not been given a font yet; clearing this makes the next setFont
            // pass one on.
            canvas.deviceFont = QFont();
            ++canvas.pageNumber;
            if (pageAdded)
                pageAdded(canvas.pageNumber);
            if (OnAfterNewPage)
                OnAfterNewPage(canvas.painter, canvas.pageNumber);
            DrawPageFrame(canvas, layout);
            row = layout.data;
        }
        // A failed recorder ends the loop, but the closing steps still run and the error is
        // reported after EndDoc.
        if (!recorder.ok())
            break;
    }
    if (PrintOptions.contains(poDataBorder)) {
        canvas.pen = Border;
        canvas.brush.Clear = true;
        canvas.rectangle(ltrb(layout.header.x(), layout.header.y(), rightOf(layout.header),
                              bottomOf(layout.data)));
    }
    if (OnAfterPrint)
        OnAfterPrint(canvas.painter);
    // Counts from 0: after 40 rows this is 39.
    m_lastRow = m_row - 1;
    sink.EndDoc();
    if (!recorder.ok()) {
        m_error = recorder.errorString();
        return false;
    }
    // After an abort, an error text of the grid is not taken as a failure.
    if (!m_abort && !Grid->errorString().isEmpty()) {
        m_error = Grid->errorString();
        return false;
    }
    return true;
}
