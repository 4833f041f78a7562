#pragma once

#include "pagerecorder.h"
#include "papersize.h"

#include <QPageLayout>
#include <QWidget>

#include <functional>

class QPrinter;
class QScrollBar;
class TOlkPaperPreview;

enum TZoomState { zsZoomOther, zsZoomToWidth, zsZoomToHeight, zsZoomToFit };

// Records a document page by page and shows the current page on a sheet of
// paper that zooms and scrolls; prints any range of the pages on the
// printer. Pages are drawn in pixels of the page resolution, with the
// origin at the printable area's top left.
class TOlkPrintPreview : public QWidget, public PageSink
{
    Q_OBJECT

public:
    explicit TOlkPrintPreview(QWidget *parent = nullptr);
    ~TOlkPrintPreview() override;

    QString PrintJobTitle;

    // The printer that prints the pages and, with UsePrinterRes, gives the
    // page resolution and the printable area.
    void setPrinter(QPrinter *printer);
    QPrinter *printer() const { return m_printer; }
    // Takes the printer's paper, orientation, resolution and printable area.
    void setupForPrinter(QPrinter *printer);

    int Resulotion() const { return m_resolution; }
    void setResulotion(int dpi);
    bool UsePrinterRes() const { return m_usePrinterRes; }
    void setUsePrinterRes(bool on);
    TZoomState ZoomState() const { return m_zoomState; }
    void setZoomState(TZoomState state);
    int Zoom() const { return m_zoom; }
    void setZoom(int percent);
    int MarginLeft() const { return m_marginLeft; }
    int MarginRight() const { return m_marginRight; }
    int MarginTop() const { return m_marginTop; }
    int MarginBottom() const { return m_marginBottom; }
    // Margins below the minimum margin are raised to it.
    void setMarginLeft(int value);
    void setMarginRight(int value);
    void setMarginTop(int value);
    void setMarginBottom(int value);
    int PaperWidth() const { return m_paperWidth; }
    void setPaperWidth(int width);
    int PaperHeight() const { return m_paperHeight; }
    void setPaperHeight(int height);
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation);
    TUnits Units() const { return m_units; }
    void setUnits(TUnits units);

    int PrintableWidth() const { return m_paperWidth - (m_marginLeft + m_marginRight); }
    int PrintableHeight() const { return m_paperHeight - (m_marginTop + m_marginBottom); }

    // Recording.
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void ClearPages();
    // The open page's canvas (nullptr while no document is open).
    QPainter *PageCanvas() override;
    int PageCount() const override { return m_recorder.pageCount(); }
    PageRecorder &recorder() override { return m_recorder; }
    // 0 idle, 1 a document is open, 2 printing.
    int state() const { return m_state; }
    bool aborted() const { return m_aborted; }

    int CurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int page);

    void Print() { PrintPages(1, PageCount()); }
    void PrintPages(int from, int to);
    // The printer's paper becomes the preview's paper (its size number where
    // the size is a listed one) and orientation.
    void ApplyPaperToPrinter();
    // The whole sheet in printer coordinates, whose origin is the printable
    // area's top left.
    QRectF PrinterPaperRect() const;

    // The sheet, the scroll bars and the panel that holds the sheet.
    TOlkPaperPreview *sheet() const { return m_sheet; }
    QScrollBar *horizontalBar() const { return m_hbar; }
    QScrollBar *verticalBar() const { return m_vbar; }
    QWidget *panel() const { return m_panel; }

    // Paper size in pixels of the page resolution.
    int paperPixelsWidth() const { return m_paperPxW; }
    int paperPixelsHeight() const { return m_paperPxH; }
    int horizontalResolution() const { return m_hres; }
    int verticalResolution() const { return m_vres; }

    std::function<void()> OnBeginDoc, OnEndDoc, OnNewPage, OnAbort, OnChange, OnBeforePrint,
        OnAfterPrint;
    // Twice per printed page: the page and the share done; setting abort
    // stops the print.
    std::function<void(int pageNum, int progress, bool &abort)> OnPrintProgress;

    void UpdateResolution();
    void UpdatePreviewLayout();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PaintCurrentPage(QPainter *canvas, const QRect &pageRect);
    void pageStored();
    void setMargin(int &margin, int value);
    void scrolled();

    PageRecorder m_recorder;
    QPrinter *m_printer = nullptr;
    QWidget *m_panel = nullptr;
    QScrollBar *m_vbar = nullptr;
    QScrollBar *m_hbar = nullptr;
    TOlkPaperPreview *m_sheet = nullptr;
    int m_resolution = 96;
    bool m_usePrinterRes = false;
    TZoomState m_zoomState = zsZoomToFit;
    int m_zoom = 100;
    int m_marginLeft = 70;
    int m_marginRight = 70;
    int m_marginTop = 70;
    int m_marginBottom = 70;
    int m_minMargin = 60;
    int m_paperWidth = 2100;
    int m_paperHeight = 2970;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    TUnits m_units = mmLoMetric;
    int m_hres = 96;
    int m_vres = 96;
    int m_paperPxW = 0;
    int m_paperPxH = 0;
    // The printable area from the printer (UsePrinterRes), in page pixels.
    QRect m_printerPrintable;
    int m_currentPage = 0;
    int m_state = 0;
    bool m_aborted = false;
    bool m_laying = false;
};
