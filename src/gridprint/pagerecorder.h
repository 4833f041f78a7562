#pragma once

#include <QPicture>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTemporaryFile;

class PageRecorder;

// Where a print draws its pages: a document of pages begun, extended and
// ended, the open page's canvas, and the recorder that holds the pages.
class PageSink
{
public:
    virtual ~PageSink() = default;
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual QPainter *PageCanvas() = 0;
    virtual int PageCount() const = 0;
    virtual PageRecorder &recorder() = 0;
};

// Pages recorded as pictures and played back onto the screen or a printer.
//
// A page is recorded in page pixels: the whole sheet at the page resolution,
// with the painter's origin at the top left of the printable area. Playing a
// page draws it into a sheet rectangle on any device at one explicit scale
// (a picture left to itself would scale by the device's resolution a second
// time). Pages are written to a temporary file as they are finished and read
// back one at a time, so memory stays flat whatever the page count.
class PageRecorder : public PageSink
{
public:
    PageRecorder();
    ~PageRecorder() override;
    PageRecorder(const PageRecorder &) = delete;
    PageRecorder &operator=(const PageRecorder &) = delete;

    // The sheet in page pixels, the printable area within it and the page
    // resolution; applies to the pages recorded from the next begin() on.
    void setPage(const QSize &sheet, const QRect &printable, int dpiX, int dpiY);
    QSize sheet() const { return m_sheet; }
    QRect printable() const { return m_printable; }
    int dpiX() const { return m_dpiX; }
    int dpiY() const { return m_dpiY; }

    // Drops every page and opens the first page of a new document.
    void begin();
    // Stores the open page and opens the next one.
    void newPage();
    // Stores the open page and closes the document.
    void end();
    // Drops every page (and the open one).
    void clear();
    bool isOpen() const { return m_painter != nullptr; }
    // The open page's painter (nullptr when no document is open).
    QPainter *painter() const { return m_painter.get(); }

    int pageCount() const { return int(m_pages.size()); }
    // Page n (1 the first) as recorded; an empty picture when there is none.
    QPicture page(int n) const;
    // The sheet of the pages stored, in page pixels.
    QSize documentSheet() const { return m_docSheet; }
    // Draws page n so that its sheet fills sheet on painter's device.
    void play(int n, QPainter *painter, const QRectF &sheet) const;
    void BeginDoc() override { begin(); }
    void NewPage() override { newPage(); }
    void EndDoc() override { end(); }
    QPainter *PageCanvas() override { return painter(); }
    int PageCount() const override { return pageCount(); }
    PageRecorder &recorder() override { return *this; }

    // False once a page could not be stored (errorString()).
    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Prints pages from..to (1 the first) on printer, each sheet drawn into
    // target (printer coordinates). progress(page, percent) is asked before
    // and after each page; false stops the print. Output to a file goes to a
    // temporary file first that replaces the file only when every page was
    // printed, so a stopped or failed print leaves the old file as it was.
    // True when every page was printed.
    bool print(QPrinter *printer, int from, int to, const QRectF &target,
               const std::function<bool(int page, int percent)> &progress, QString *error);

private:
    struct Stored
    {
        qint64 offset = 0;
        qint64 size = 0;
    };

    void storeOpenPage();
    void openPage();

    QSize m_sheet{794, 1123};
    QRect m_printable{0, 0, 794, 1123};
    int m_dpiX = 96;
    int m_dpiY = 96;
    // The geometry of the pages stored (as set when they were begun).
    QSize m_docSheet{794, 1123};
    QRect m_docPrintable{0, 0, 794, 1123};
    std::unique_ptr<QPicture> m_open;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<QTemporaryFile> m_file;
    std::vector<Stored> m_pages;
    // The page read last, kept for the repaints that follow.
    mutable int m_cachedPage = 0;
    mutable QPicture m_cached;
    QString m_error;
};
