/*
 * Records drawn pages as QPicture data in a temporary file and replays them, scaled, into a
 * rectangle on a screen or printer. The geometry given to setPage() is copied into the document's
 * own members by begin(), so a later setPage() leaves stored pages alone. openPage() hands callers
 * a painter on a fresh picture, and storeOpenPage() serialises that picture and notes its place in
 * m_pages. page() reads one picture back by number, play() draws it, and print() runs play() over
 * a range while reporting progress.
 */
#include "pagerecorder.h"

#include "papersize.h"

#include "frame/printfile.h"
#include "frame/translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

namespace {

// builtIn is decoded as UTF-8 because print() passes a default text with accented letters.
QString previewText(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("OlkPrintPreview.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

} // namespace

PageRecorder::PageRecorder() = default;

PageRecorder::~PageRecorder()
{
    clear();
}

void PageRecorder::setPage(const QSize &sheet, const QRect &printable, int dpiX, int dpiY)
{
    // An empty sheet becomes 1 x 1, because play() divides by the sheet's width and height.
    m_sheet = sheet.isValid() && !sheet.isEmpty() ? sheet : QSize(1, 1);
    m_printable = printable.isValid() ? printable : QRect(QPoint(0, 0), m_sheet);
    m_dpiX = qMax(1, dpiX);
    m_dpiY = qMax(1, dpiY);
}

void PageRecorder::begin()
{
    clear();
    m_docSheet = m_sheet;
    m_docPrintable = m_printable;
    m_file =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quib-pages-XXXXXX"));
    // A failed open is only noted in m_error. The first page still opens so that callers have a
    // painter to draw on, and storeOpenPage() then adds entries of size 0.
    if (!m_file->open())
        m_error = previewText("msgNoPage", "Not enough memory to create a new page") +
                  QStringLiteral(" (") + m_file->errorString() + QLatin1Char(')');
    openPage();
}

void PageRecorder::newPage()
{
    if (!isOpen())
        return;
    storeOpenPage();
    openPage();
}

void PageRecorder::end()
{
    if (!isOpen())
        return;
    // Storing the page also resets m_painter, so isOpen() turns false and a second end() does
    // nothing.
    storeOpenPage();
}

void PageRecorder::clear()
{
    // The painter goes before the picture it paints on, since an active painter must not outlive
    // its device.
    m_painter.reset();
    m_open.reset();
    m_pages.clear();
    m_file.reset();
    // Pages count from 1, so 0 keeps page() from answering with a picture of the dropped document.
    m_cachedPage = 0;
    m_cached = QPicture();
    m_error.clear();
}

void PageRecorder::openPage()
{
    m_open = std::make_unique<QPicture>();
    m_open->setBoundingRect(QRect(QPoint(0, 0), m_docSheet));
    m_painter = std::make_unique<QPainter>(m_open.get());
    // With a printable area starting at (20, 30), a caller's point (0, 0) lands at (20, 30) of the
    // sheet.
    m_painter->translate(m_docPrintable.topLeft());
}

void PageRecorder::storeOpenPage()
{
    // The picture's data is complete only once its painter has ended, so this has to come before
    // m_open is read.
    m_painter->end();
    m_painter.reset();
    Stored stored;
    if (m_file && m_file->isOpen()) {
        // Pages are appended at the end of the file. The explicit seek is needed because page()
        // may have moved the position to read an earlier page while recording goes on.
        stored.offset = m_file->size();
        m_file->seek(stored.offset);
        const qint64 size = m_open->size();
        // Only a complete write sets the size. After a short one it stays 0, which page() turns
        // into an empty picture, and m_error keeps the first failure.
        if (m_file->write(m_open->data(), size) == size)
            stored.size = size;
        else if (m_error.isEmpty())
            m_error = previewText("msgNoPage", "Not enough memory to create a new page") +
                      QStringLiteral(" (") + m_file->errorString() + QLatin1Char(')');
    }
    m_open.reset();
    // The entry is added even when storing failed, so page numbers still follow the order in which
    // pages were drawn.
    m_pages.push_back(stored);
}

QPicture PageRecorder::page(int n) const
{
    if (n < 1 || n > pageCount() || !m_file)
        return QPicture();
    if (n == m_cachedPage)
        return m_cached;
    const Stored &stored = m_pages[size_t(n - 1)];
    QPicture picture;
    if (stored.size > 0 && m_file->seek(stored.offset)) {
        const QByteArray bytes = m_file->read(stored.size);
        if (bytes.size() == stored.size)
            picture.setData(bytes.constData(), uint(bytes.size()));
    }
    // An empty result is cached like a real one and is returned until another page is asked for or
    // clear() runs.
    m_cachedPage = n;
    m_cached = picture;
    return picture;
}

void PageRecorder::play(int n, QPainter *painter, const QRectF &sheet) const
{
    const QPicture picture = page(n);
    if (picture.isNull() || !painter->device())
        return;
    painter->save();
    painter->translate(sheet.topLeft());
    // A sheet 794 pixels wide played into a rectangle 397 wide is scaled by 0.5. The two axes
    // scale independently, so a rectangle of other proportions stretches the page.
    painter->scale(sheet.width() / m_docSheet.width(), sheet.height() / m_docSheet.height());
    // Played on its own, a picture scales itself from its resolution to the
    // device's; the sheet's scale above is the only one wanted.
    painter->scale(qreal(picture.logicalDpiX()) / painter->device()->logicalDpiX(),
                   qreal(picture.logicalDpiY()) / painter->device()->logicalDpiY());
    painter->drawPicture(0, 0, picture);
    painter->restore();
}

bool PageRecorder::print(QPrinter *printer, int from, int to, const QRectF &target,
                         const std::function<bool(int page, int percent)> &progress, QString *error)
{
    PrintFile file(printer);
    if (!file.begin(error))
        return false;
    const bool toFile = file.toFile();
    // A PDF whose pages cannot be written is a file that cannot be written.
    const auto printerFailed = [&] {
        const QString text = previewText("msgPrinterFailed", "A nyomtató nem indítható.");
        return toFile ? file.fileName() + QStringLiteral(": ") + text : text;
    };
    QPainter painter;
    if (!painter.begin(printer)) {
        *error = printerFailed();
        return false;
    }
    bool complete = true;
    const int total = to - from + 1;
    int done = 0;
    for (int n = from; n <= to; ++n) {
        // The percentage counts finished pages. Three pages report 0 and 33 around the first, 33
        // and 67 around the second, and 67 and 100 around the third.
        if (progress && !progress(n, PaperSize::MulDiv(100, done, total))) {
            complete = false;
            break;
        }
        play(n, &painter, target);
        ++done;
        if (progress && !progress(n, PaperSize::MulDiv(100, done, total))) {
            complete = false;
            break;
        }
        // A new sheet is started only between pages; doing it after the last one would add a blank
        // sheet.
        if (n < to && !printer->newPage()) {
            *error = printerFailed();
            complete = false;
            break;
        }
    }
    // The abort has to come before painter.end(), which closes the print job.
    if (!complete && !toFile)
        printer->abort();
    painter.end();
    if (!toFile || !complete)
        return complete;
    // Reached only for a complete print to a file, and only after painter.end() has finished the
    // output.
    return file.finish(error);
}
