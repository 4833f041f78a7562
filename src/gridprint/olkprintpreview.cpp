/*
 * Records a document, shows one of its pages and prints a range of them, with m_state telling
 * which of these is going on. UpdateResolution turns paper and margins into page pixels and hands
 * them to the recorder; UpdatePreviewLayout scales the sheet from those pixels, so it has to run
 * second. The recorder holds the pages, and both the sheet and the printer get them by playback
 * from it. BeginDoc, NewPage and EndDoc must come in that order, and printing needs the document
 * closed.
 */
#include "olkprintpreview.h"

#include "olkpaperpreview.h"

#include "frame/messagetable.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>

using PaperSize::ConvertUnits;
using PaperSize::MulDiv;

TOlkPrintPreview::TOlkPrintPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pp"));
    setFocusPolicy(Qt::StrongFocus);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(20);
    setFont(arial);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("ppPanel"));
    m_panel->installEventFilter(this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar *bar : {m_vbar, m_hbar}) {
        bar->setSingleStep(8);
        bar->setRange(0, 0);
        // Without focus the bars leave the arrow and page keys to keyPressEvent.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &TOlkPrintPreview::scrolled);
    }
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel, 0, 0);
    layout->addWidget(m_vbar, 0, 1);
    layout->addWidget(m_hbar, 1, 0);

    m_sheet = new TOlkPaperPreview(m_panel);
    m_sheet->hide();
    m_sheet->OnPaint = [this](QPainter *canvas, const QRect &rect) {
        PaintCurrentPage(canvas, rect);
    };
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] {
            // A sheet zoomed by percent is sized by the screen's dpi, so it has to be laid out
            // again when that changes.
            UpdateResolution();
            UpdatePreviewLayout();
        });
    UpdateResolution();
}

TOlkPrintPreview::~TOlkPrintPreview()
{
    // No one is told: the control is going.
    OnChange = nullptr;
    // Hides the sheet too, which still exists here: the child widgets are deleted later, by the
    // QWidget destructor.
    ClearPages();
}

void TOlkPrintPreview::setPrinter(QPrinter *printer)
{
    m_printer = printer;
    UpdateResolution();
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setupForPrinter(QPrinter *printer)
{
    m_printer = printer;
    if (!printer)
        return;
    m_usePrinterRes = true;
    // The paper in portrait, then turned as the printer has it.
    const QSizeF mm = printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    // Tenths of a millimetre, the unit of mmLoMetric: A4 gives 2100 by 2970.
    const int width = qRound(mm.width() * 10);
    const int height = qRound(mm.height() * 10);
    const TUnits units = m_units;
    m_units = mmLoMetric;
    const bool landscape = m_orientation == QPageLayout::Landscape;
    // Stored in the preview's present orientation, because setOrientation swaps the sides if the
    // printer's differs. A landscape preview gets 2970 by 2100 for A4, and a portrait printer then
    // turns it to 2100 by 2970.
    m_paperWidth = landscape ? height : width;
    m_paperHeight = landscape ? width : height;
    setUnits(units);
    setOrientation(printer->pageLayout().orientation());
    UpdateResolution();
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setResulotion(int dpi)
{
    if (dpi == m_resolution || dpi <= 0)
        return;
    m_resolution = dpi;
    if (!m_usePrinterRes)
        UpdateResolution();
}

void TOlkPrintPreview::setUsePrinterRes(bool on)
{
    if (on == m_usePrinterRes)
        return;
    m_usePrinterRes = on;
    UpdateResolution();
}

void TOlkPrintPreview::setZoomState(TZoomState state)
{
    if (state == m_zoomState)
        return;
    m_zoomState = state;
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setZoom(int percent)
{
    // The same percent still counts as a change while a fit mode is on, since setting a zoom
    // leaves that mode.
    if (percent == m_zoom && m_zoomState == zsZoomOther)
        return;
    m_zoom = qBound(1, percent, 10000);
    m_zoomState = zsZoomOther;
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setMargin(int &margin, int value)
{
    // With the default minimum of 60, a value of 40 is stored as 60. The recorder gets the new
    // margin at the next UpdateResolution, which BeginDoc runs.
    margin = qMax(value, m_minMargin);
}

void TOlkPrintPreview::setMarginLeft(int value)
{
    setMargin(m_marginLeft, value);
}

void TOlkPrintPreview::setMarginRight(int value)
{
    setMargin(m_marginRight, value);
}

void TOlkPrintPreview::setMarginTop(int value)
{
    setMargin(m_marginTop, value);
}

void TOlkPrintPreview::setMarginBottom(int value)
{
    setMargin(m_marginBottom, value);
}

void TOlkPrintPreview::setPaperWidth(int width)
{
    if (width == m_paperWidth)
        return;
    m_paperWidth = width;
    UpdateResolution();
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setPaperHeight(int height)
{
    if (height == m_paperHeight)
        return;
    m_paperHeight = height;
    UpdateResolution();
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setOrientation(QPageLayout::Orientation orientation)
{
    // An open document keeps its orientation, as its pages are being drawn for the present paper.
    if (orientation == m_orientation || m_state == 1)
        return;
    m_orientation = orientation;
    std::swap(m_paperWidth, m_paperHeight);
    UpdateResolution();
    UpdatePreviewLayout();
}

void TOlkPrintPreview::setUnits(TUnits units)
{
    if (units == m_units)
        return;
    // Each axis converts with its own resolution, which matters when one of the units is pixels.
    // Both lambdas read the old unit from m_units, so that is assigned last.
    auto horizontal = [&](int value) { return ConvertUnits(value, m_hres, m_units, units); };
    auto vertical = [&](int value) { return ConvertUnits(value, m_vres, m_units, units); };
    m_minMargin = horizontal(m_minMargin);
    m_marginLeft = horizontal(m_marginLeft);
    m_marginRight = horizontal(m_marginRight);
    m_paperWidth = horizontal(m_paperWidth);
    m_marginTop = vertical(m_marginTop);
    m_marginBottom = vertical(m_marginBottom);
    m_paperHeight = vertical(m_paperHeight);
    m_units = units;
}

void TOlkPrintPreview::UpdateResolution()
{
    // The page setup of an active printer can't be changed, so it is left alone then and during
    // PrintPages.
    if (m_usePrinterRes && m_printer && m_printer->printerState() != QPrinter::Active &&
        m_state != 2) {
        // The orientation goes first: the paper and page rectangles read further down follow it.
        m_printer->setPageOrientation(m_orientation);
        m_hres = m_printer->logicalDpiX();
        m_vres = m_printer->logicalDpiY();
    } else {
        m_hres = m_resolution;
        m_vres = m_resolution;
    }
    // At 96 dpi a width of 2100 tenths of a millimetre is 210 / 25.4 * 96, about 794 pixels.
    m_paperPxW = ConvertUnits(m_paperWidth, m_hres, m_units, mmPixel);
    m_paperPxH = ConvertUnits(m_paperHeight, m_vres, m_units, mmPixel);
    // The printable area: the printer's own, or the margins'.
    QRect printable(
        QPoint(ConvertUnits(m_marginLeft, m_hres, m_units, mmPixel),
               ConvertUnits(m_marginTop, m_vres, m_units, mmPixel)),
        QPoint(m_paperPxW - ConvertUnits(m_marginRight, m_hres, m_units, mmPixel) - 1,
               m_paperPxH - ConvertUnits(m_marginBottom, m_vres, m_units, mmPixel) - 1));
    if (m_usePrinterRes && m_printer) {
        // The printer's own sheet, to the pixel, as a direct print lays it out.
        const QRect paper = m_printer->paperRect(QPrinter::DevicePixel).toRect();
        // Takes the place of the area from the margins, moved so that its origin is the sheet's
        // corner.
        printable =
            m_printer->pageRect(QPrinter::DevicePixel).toRect().translated(-paper.topLeft());
        // The printer's pixel size is taken only within a tenth of an inch of the computed one, 60
        // pixels at 600 dpi. A larger difference means another paper, and the preview keeps its
        // own size.
        if (paper.width() > 0 && qAbs(paper.width() - m_paperPxW) <= m_hres / 10 &&
            qAbs(paper.height() - m_paperPxH) <= m_vres / 10) {
            m_paperPxW = paper.width();
            m_paperPxH = paper.height();
        }
    }
    m_recorder.setPage(QSize(m_paperPxW, m_paperPxH), printable, m_hres, m_vres);
}

void TOlkPrintPreview::UpdatePreviewLayout()
{
    // Stops a nested call from laying out half-set sizes, and keeps a zero paper side out of the
    // divisions below.
    if (m_laying || m_paperPxW <= 0 || m_paperPxH <= 0)
        return;
    m_laying = true;
    for (QScrollBar *bar : {m_hbar, m_vbar}) {
        // With signals on, the reset would run scrolled() and move the sheet in the middle of the
        // layout. Each layout thus starts again at the top left.
        const QSignalBlocker block(bar);
        bar->setRange(0, 0);
        bar->setValue(0);
    }
    // The sheet is sized for the panel without scroll bars; a bar that it
    // then needs takes its room from the panel.
    int panelWidth = width();
    int panelHeight = height();
    // A fitted sheet fits with its frame and shadow, so no scroll bar shows
    // for the few pixels they take.
    const int frameWidth = m_sheet->width() - m_sheet->PaperWidth();
    const int frameHeight = m_sheet->height() - m_sheet->PaperHeight();
    auto fitWidth = [&] {
        // The 12 pixels are a gap of 6 on either side. A panel 800 wide with a frame and shadow of
        // 5 gives paper 783 and a sheet control of 788.
        m_sheet->setPaperWidth(panelWidth - 12 - frameWidth);
        m_sheet->setPaperHeight(MulDiv(m_sheet->PaperWidth(), m_paperPxH, m_paperPxW));
    };
    auto fitHeight = [&] {
        m_sheet->setPaperHeight(panelHeight - 12 - frameHeight);
        m_sheet->setPaperWidth(MulDiv(m_sheet->PaperHeight(), m_paperPxW, m_paperPxH));
    };
    switch (m_zoomState) {
    case zsZoomOther: {
        const int screenX = logicalDpiX();
        const int screenY = logicalDpiY();
        // Page pixels to screen pixels: 794 at 96 dpi on a 96 dpi screen at 50 percent gives 397.
        // The products are made in 64 bits because dots times percent can grow large.
        m_sheet->setPaperWidth(MulDiv(m_paperPxW, qint64(screenX) * m_zoom, qint64(m_hres) * 100));
        m_sheet->setPaperHeight(MulDiv(m_paperPxH, qint64(screenY) * m_zoom, qint64(m_vres) * 100));
        break;
    }
    case zsZoomToWidth:
        fitWidth();
        break;
    case zsZoomToHeight:
        fitHeight();
        break;
    case zsZoomToFit:
        // A panel relatively taller than the paper is limited by its width, otherwise by its
        // height. A 600 by 600 panel has ratio 1, A4 portrait about 1.41, so the height is fitted.
        if (panelWidth > frameWidth &&
            double(panelHeight - frameHeight) / (panelWidth - frameWidth) >
                double(m_paperPxH) / m_paperPxW)
            fitWidth();
        else
            fitHeight();
        // Derives the width from the rounded height, so both branches end with the sides related
        // in the same way.
        m_sheet->setPaperWidth(MulDiv(m_sheet->PaperHeight(), m_paperPxW, m_paperPxH));
        break;
    }
    bool needH = m_sheet->width() > panelWidth - 12;
    bool needV = m_sheet->height() > panelHeight - 12;
    // One bar can make the other necessary. A sheet 590 wide fits a panel of 610 less the gap, but
    // not once a vertical bar of 17 leaves 593 - 12 = 581.
    if (needV && !needH)
        needH = m_sheet->width() > panelWidth - m_vbar->sizeHint().width() - 12;
    if (needH && !needV)
        needV = m_sheet->height() > panelHeight - m_hbar->sizeHint().height() - 12;
    if (needV)
        panelWidth -= m_vbar->sizeHint().width();
    if (needH)
        panelHeight -= m_hbar->sizeHint().height();
    // Scrolling ends with the same gap of 6: a sheet of 1000 in a panel of 783 gives 229, which
    // puts its left edge at 6 - 229 = -223 and its right edge at 777.
    const int hMax = needH ? m_sheet->width() - panelWidth + 12 : 0;
    const int vMax = needV ? m_sheet->height() - panelHeight + 12 : 0;
    m_hbar->setRange(0, hMax);
    m_vbar->setRange(0, vMax);
    m_hbar->setVisible(hMax != 0);
    m_vbar->setVisible(vMax != 0);
    m_hbar->setPageStep(qMax(1, panelWidth));
    m_vbar->setPageStep(qMax(1, panelHeight));
    // Centred where there is nothing to scroll, otherwise at the gap, which matches a bar value of
    // 0 in scrolled().
    const int left = hMax == 0 ? (panelWidth - m_sheet->width()) / 2 : 6;
    const int top = vMax == 0 ? (panelHeight - m_sheet->height()) / 2 : 6;
    m_sheet->move(left, top);
    m_sheet->update();
    m_laying = false;
}

void TOlkPrintPreview::scrolled()
{
    QPoint at = m_sheet->pos();
    // A direction without a range keeps the centred position from the layout.
    if (m_hbar->maximum() != 0)
        at.setX(6 - m_hbar->value());
    if (m_vbar->maximum() != 0)
        at.setY(6 - m_vbar->value());
    m_sheet->move(at);
}

void TOlkPrintPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdatePreviewLayout();
}

bool TOlkPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The panel's clicks give the control the keyboard.
    if (watched == m_panel && event->type() == QEvent::MouseButtonPress)
        setFocus();
    return QWidget::eventFilter(watched, event);
}

void TOlkPrintPreview::keyPressEvent(QKeyEvent *event)
{
    // Keys of the numeric pad carry a modifier of their own, which is dropped so that they work
    // like the others. Shift or Alt passes the key on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool ctrl = modifiers == Qt::ControlModifier;
    auto step = [ctrl](QScrollBar *bar, int direction) {
        // The bar limits the value to its range, so stepping past an end stops there.
        bar->setValue(bar->value() + direction * (ctrl ? bar->pageStep() : bar->singleStep()));
    };
    switch (event->key()) {
    case Qt::Key_Home:
        (ctrl ? m_vbar : m_hbar)->setValue((ctrl ? m_vbar : m_hbar)->minimum());
        break;
    case Qt::Key_End:
        (ctrl ? m_vbar : m_hbar)->setValue((ctrl ? m_vbar : m_hbar)->maximum());
        break;
    case Qt::Key_Left:
        step(m_hbar, -1);
        break;
    case Qt::Key_Right:
        step(m_hbar, 1);
        break;
    case Qt::Key_Up:
        step(m_vbar, -1);
        break;
    case Qt::Key_Down:
        step(m_vbar, 1);
        break;
    case Qt::Key_PageDown:
        // SetCurrentPage limits the number, so going past the last or first page changes nothing.
        SetCurrentPage(ctrl ? PageCount() : m_currentPage + 1);
        break;
    case Qt::Key_PageUp:
        SetCurrentPage(ctrl ? 1 : m_currentPage - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TOlkPrintPreview::PaintCurrentPage(QPainter *canvas, const QRect &pageRect)
{
    // Pages count from 1; after ClearPages the current page is 0 and the sheet stays blank.
    if (m_currentPage >= 1 && m_currentPage <= PageCount()) {
        canvas->setRenderHint(QPainter::Antialiasing);
        canvas->setRenderHint(QPainter::TextAntialiasing);
        m_recorder.play(m_currentPage, canvas, QRectF(pageRect));
    }
}

void TOlkPrintPreview::BeginDoc()
{
    if (m_state == 1)
        return;
    // Has to come before the state is set, because ClearPages puts it back to 0.
    ClearPages();
    UpdateResolution();
    m_state = 1;
    // Runs before the recorder begins, so page drawing belongs in OnNewPage, which is also called
    // for the first page. Turning the paper here has no effect, as the document already counts as
    // open.
    if (OnBeginDoc)
        OnBeginDoc();
    m_recorder.begin();
    if (OnNewPage)
        OnNewPage();
}

void TOlkPrintPreview::pageStored()
{
    // The first stored page is shown at once, while later ones may still be recorded. After that
    // the current page stays put and only OnChange reports the growth.
    if (PageCount() == 1) {
        m_currentPage = 1;
        m_sheet->show();
        m_sheet->update();
    }
    if (OnChange)
        OnChange();
}

void TOlkPrintPreview::NewPage()
{
    if (m_state != 1)
        return;
    m_recorder.newPage();
    pageStored();
    if (OnNewPage)
        OnNewPage();
}

void TOlkPrintPreview::EndDoc()
{
    if (m_state != 1)
        return;
    m_recorder.end();
    // Stores the last page, which no NewPage follows. In a document of one page this is what shows
    // the sheet.
    pageStored();
    if (OnEndDoc)
        OnEndDoc();
    // Reset after the callbacks, so a PrintPages called from OnEndDoc or OnChange returns without
    // printing.
    m_state = 0;
}

void TOlkPrintPreview::ClearPages()
{
    m_recorder.clear();
    // An open document is dropped as well, without a call to OnEndDoc.
    m_state = 0;
    m_currentPage = 0;
    m_aborted = false;
    m_sheet->hide();
    if (OnChange)
        OnChange();
}

QPainter *TOlkPrintPreview::PageCanvas()
{
    return m_state == 1 ? m_recorder.painter() : nullptr;
}

void TOlkPrintPreview::SetCurrentPage(int page)
{
    // With no pages the upper bound below would be 0, under the lower bound of 1, which qBound
    // doesn't allow.
    if (PageCount() == 0)
        return;
    page = qBound(1, page, PageCount());
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    m_sheet->update();
    if (OnChange)
        OnChange();
}

void TOlkPrintPreview::ApplyPaperToPrinter()
{
    if (!m_printer)
        return;
    // A page size is described in portrait, with the orientation set apart from it. A landscape A4
    // preview of 2970 by 2100 is therefore turned back to 2100 by 2970 before the lookup.
    int width = ConvertUnits(m_paperWidth, m_hres, m_units, mmLoMetric);
    int height = ConvertUnits(m_paperHeight, m_vres, m_units, mmLoMetric);
    if (m_orientation == QPageLayout::Landscape)
        std::swap(width, height);
    const int number = PaperSize::PaperSizeIndex(width, height);
    const QPageSize size =
        number == PaperSize::DMPAPER_USER
            ? QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter)
            : QPageSize(QPageSize::id(number));
    // Size and orientation are set only where they differ, so a matching printer keeps its page
    // setup untouched.
    if (!size.isEquivalentTo(m_printer->pageLayout().pageSize()))
        m_printer->setPageSize(size);
    if (m_printer->pageLayout().orientation() != m_orientation)
        m_printer->setPageOrientation(m_orientation);
}

QRectF TOlkPrintPreview::PrinterPaperRect() const
{
    if (!m_printer)
        return QRectF();
    const QRectF paper = m_printer->paperRect(QPrinter::DevicePixel);
    const QRectF page = m_printer->pageRect(QPrinter::DevicePixel);
    // Usually starts at negative coordinates: paper at 0, 0 with a printable area at 100, 100
    // gives -100, -100.
    return QRectF(QPointF(paper.x() - page.x(), paper.y() - page.y()), paper.size());
}

void TOlkPrintPreview::PrintPages(int from, int to)
{
    // The state check also turns away a second print started from the events handled during the
    // first.
    if (PageCount() == 0 || m_state != 0 || !m_printer)
        return;
    from = qBound(1, from, PageCount());
    to = qBound(1, to, PageCount());
    // Limits come first: 0 to 99 of five pages prints 1 to 5, while 4 to 2 prints nothing.
    if (from > to)
        return;
    m_aborted = false;
    m_state = 2;
    if (OnBeforePrint)
        OnBeforePrint();
    // The target rectangle is read after this, since new paper changes the printer's rectangles.
    ApplyPaperToPrinter();
    const QRectF target = PrinterPaperRect();
    m_printer->setDocName(PrintJobTitle);
    // Events handled during the print can delete this control. The pointer then turns null, and
    // the callback and the code after the print return before using a member.
    QPointer<TOlkPrintPreview> alive(this);
    QString error;
    const bool complete = m_recorder.print(
        m_printer, from, to, target,
        [this, alive](int page, int percent) {
            // Keeps the windows responding, so that the user can ask for an abort while pages go
            // out.
            QCoreApplication::processEvents();
            if (!alive)
                return false;
            bool abort = false;
            if (OnPrintProgress)
                OnPrintProgress(page, percent, abort);
            return !abort;
        },
        &error);
    if (!alive)
        return;
    // Covers a user's abort and a failed print alike; only the failure brings an error text, so an
    // abort shows no message. Either way OnAbort runs in place of OnAfterPrint.
    if (!complete) {
        m_aborted = true;
        if (!error.isEmpty())
            ShowMessageDialog(MessageTable::instance().format(0, {error}), MsgDlgType::Error, mbOK);
        if (OnAbort)
            OnAbort();
    } else if (OnAfterPrint) {
        OnAfterPrint();
    }
    m_printer->setDocName(QString());
    // The state stays 2 through the closing callbacks, so they can't start another print
    // themselves.
    m_state = 0;
}
