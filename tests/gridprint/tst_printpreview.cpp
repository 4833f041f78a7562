/*
 * Checks a print preview from the paper size table and unit conversion up to the window that hosts
 * it. Most of the page tests draw numbered pages through record(), between BeginDoc() and
 * EndDoc(), then look at the current page, scroll bars, sheet or printed PDF. The tests build
 * their own preview objects, so the state they share is one temporary folder that receives the PDF
 * files. Where a PDF printer is used, setupForPrinter() comes before any recording or printing,
 * because paper and resolution are taken from the printer.
 */
#include "gridprinttest.h"
#include "quibtest.h"

#include "gridprint/gridprintpreview.h"
#include "gridprint/olkpaperpreview.h"
#include "gridprint/olkprintpreview.h"
#include "gridprint/papersize.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace GridPrintTest;

// The preview control and its window: paper sizes, recording and showing
// pages, zoom and keys, printing a range of pages.
class TestPrintPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Qt Test pairs a slot with its "_data" slot by name and runs it once per row, so renaming one
    // means renaming the other.
    void paperSizeNumbers_data();
    void paperSizeNumbers();
    void paperSizeTableMatchesPageSizes();
    void convertUnits_data();
    void convertUnits();
    void recordingShowsFirstPage();
    void currentPageClamped();
    void marginsAtLeastMinimum();
    void keys_data();
    void keys();
    void printRanges_data();
    void printRanges();
    void paperGoesToPrinter();
    void sheetPaint();
    void zoomBox();
    void emptyPreview();
    void windowTexts();

private:
    // A preview holding pages pages, each showing its number.
    void record(TOlkPrintPreview &pp, int pages);

    // Shared by all tests and deleted with its contents at the end. File names must stay distinct,
    // since some tests check that a file was not created.
    QTemporaryDir m_dir;
};

void TestPrintPreview::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, which could not write their PDF files
    // anyway.
    QVERIFY(m_dir.isValid());
}

void TestPrintPreview::record(TOlkPrintPreview &pp, int pages)
{
    pp.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        // BeginDoc() has already opened page 1, so NewPage() is called from the second page on.
        // Calling it for the first too would leave a blank page in front and shift all the
        // numbers.
        if (page > 1)
            pp.NewPage();
        // The canvas is fetched and its font set anew on each page, so nothing here relies on
        // either lasting beyond NewPage().
        QPainter *canvas = pp.PageCanvas();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(40);
        canvas->setFont(font);
        canvas->drawText(QPoint(50, 100), QStringLiteral("Oldal %1").arg(page));
    }
    pp.EndDoc();
}

// Measures are in tenths of a millimetre, width first: A4 is 210 x 297 mm, so 2100 x 2970. The
// answer 256 means that no listed size matches.
void TestPrintPreview::paperSizeNumbers_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("number");
    QTest::newRow("Letter") << 2159 << 2794 << 1;
    QTest::newRow("A4") << 2100 << 2970 << 9;
    QTest::newRow("A5") << 1480 << 2100 << 11;
    QTest::newRow("A3") << 2970 << 4200 << 8;
    QTest::newRow("A2") << 4200 << 5940 << 66;
    QTest::newRow("B5 envelope") << 1760 << 2500 << 34;
    // The lookup does not turn the paper, so a caller with a landscape sheet has to swap the
    // measures before asking for its number.
    QTest::newRow("A4 landscape is no listed size") << 2970 << 2100 << 256;
    // The match is exact: even 0.1 mm of difference gives 256.
    QTest::newRow("a tenth off") << 2101 << 2970 << 256;
}

void TestPrintPreview::paperSizeNumbers()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, number);
    QCOMPARE(PaperSize::PaperSizeIndex(width, height), number);
}

void TestPrintPreview::paperSizeTableMatchesPageSizes()
{
    // Every listed size that Qt knows by the same number has its measures
    // (Qt keeps some in inches or points: within a millimetre, maybe
    // turned), but for the few where Qt's sizes are not the platform's own:
    // B4 (250 x 354 mm), the C, D and E sheets and the letter "extra" and
    // "transverse" sizes.
    int count = 0;
    const PaperSize::Entry *entries = PaperSize::entries(&count);
    QCOMPARE(count, 66);
    QStringList differing;
    int known = 0;
    for (int i = 0; i < count; ++i) {
        const PaperSize::Entry &entry = entries[i];
        // The numbering has a gap at 48 and 49, so an entry's number cannot be derived from its
        // position in the table.
        QVERIFY(entry.number != 48 && entry.number != 49);
        // Entries may share the same measures. The lookup may then answer with a smaller number
        // than the entry's own, but not with a larger one.
        QVERIFY(PaperSize::PaperSizeIndex(entry.width, entry.height) <= entry.number);
        const QPageSize::PageSizeId id = QPageSize::id(entry.number);
        // Qt answers Custom for a number it does not know, which leaves nothing to compare.
        if (id == QPageSize::Custom)
            continue;
        ++known;
        const QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        const QSizeF listed(entry.width / 10.0, entry.height / 10.0);
        auto near = [](const QSizeF &a, const QSizeF &b) {
            return qAbs(a.width() - b.width()) <= 1 && qAbs(a.height() - b.height()) <= 1;
        };
        if (!near(mm, listed) && !near(mm, listed.transposed()))
            differing << QString::number(entry.number);
    }
    // Guards against an empty success: if Qt recognised hardly any number, the comparison above
    // would have checked almost nothing.
    QVERIFY(known > 40);
    // The list is exact both ways, in table order: a new mismatch fails, and so does a listed
    // exception that begins to agree with Qt.
    QCOMPARE(differing.join(QLatin1Char(' ')), QStringLiteral("12 24 25 26 50 51 52 54 56"));

    // The sizes a printer offers find their own number.
    for (QPageSize::PageSizeId id :
         {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::Letter, QPageSize::Legal,
          QPageSize::A2, QPageSize::Envelope10, QPageSize::EnvelopeDL}) {
        // Qt gives fractional millimetres while the lookup wants exact whole tenths, hence the
        // rounding. Letter is 215.9 x 279.4 mm, which becomes 2159 x 2794 and finds number 1.
        const QPageSize size(id);
        const QSizeF mm = size.size(QPageSize::Millimeter);
        QCOMPARE(PaperSize::PaperSizeIndex(qRound(mm.width() * 10), qRound(mm.height() * 10)),
                 size.windowsId());
    }
}

void TestPrintPreview::convertUnits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("result");
    // 210 mm / 25.4 * 600 is 4960.6, so the result must be rounded to nearest, not cut off. The
    // next row goes back: 4961 * 254 / 600 is 2100.2, giving 2100.
    QTest::newRow("A4 width at 600 dpi") << 2100 << 600 << int(mmLoMetric) << int(mmPixel) << 4961;
    QTest::newRow("pixels to tenths") << 4961 << 600 << int(mmPixel) << int(mmLoMetric) << 2100;
    // 100 hundredths of an inch are one inch, or 1440 twips. With no pixels on either side, the
    // resolution must not influence the answer.
    QTest::newRow("inch in twips") << 100 << 96 << int(mmLoEnglish) << int(mmTWIPS) << 1440;
    QTest::newRow("hundredths of mm") << 2540 << 100 << int(mmHiMetric) << int(mmHiEnglish) << 1000;
}

void TestPrintPreview::convertUnits()
{
    QFETCH(int, value);
    QFETCH(int, dpi);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, result);
    QCOMPARE(PaperSize::ConvertUnits(value, dpi, TUnits(from), TUnits(to)), result);
}

void TestPrintPreview::recordingShowsFirstPage()
{
    TOlkPrintPreview pp;
    pp.resize(300, 400);
    pp.show();
    // Pages count from 1, and 0 stands for no page. The sheet stays hidden as long as that holds.
    QCOMPARE(pp.CurrentPage(), 0);
    QVERIFY(!pp.sheet()->isVisible());
    int changes = 0;
    pp.OnChange = [&changes] { ++changes; };
    pp.BeginDoc();
    // The state is 1 while recording and returns to 0 after EndDoc().
    QCOMPARE(pp.state(), 1);
    QVERIFY(pp.PageCanvas());
    // The page being drawn does not count as shown yet. NewPage() finishes it, and only then does
    // it become current page 1 and the sheet appear.
    QCOMPARE(pp.CurrentPage(), 0);
    pp.NewPage();
    QCOMPARE(pp.CurrentPage(), 1);
    QVERIFY(pp.sheet()->isVisible());
    pp.EndDoc();
    QCOMPARE(pp.state(), 0);
    QCOMPARE(pp.PageCount(), 2);
    QVERIFY(!pp.PageCanvas());
    // Only a lower bound, so additional notifications do not break the test.
    QVERIFY(changes >= 3);
    pp.ClearPages();
    QCOMPARE(pp.PageCount(), 0);
    QCOMPARE(pp.CurrentPage(), 0);
    QVERIFY(!pp.sheet()->isVisible());
}

void TestPrintPreview::currentPageClamped()
{
    TOlkPrintPreview pp;
    // Without pages any request ends at 0. With four pages the request is held within 1 to 4, so 0
    // becomes 1 and 9 becomes 4.
    pp.SetCurrentPage(3);
    QCOMPARE(pp.CurrentPage(), 0);
    record(pp, 4);
    pp.SetCurrentPage(0);
    QCOMPARE(pp.CurrentPage(), 1);
    pp.SetCurrentPage(9);
    QCOMPARE(pp.CurrentPage(), 4);
    pp.SetCurrentPage(2);
    QCOMPARE(pp.CurrentPage(), 2);
}

void TestPrintPreview::marginsAtLeastMinimum()
{
    TOlkPrintPreview pp;
    QCOMPARE(pp.MarginLeft(), 70);
    // A margin that is too small is raised to the minimum of 60 (6 mm) rather than refused.
    pp.setMarginLeft(10);
    QCOMPARE(pp.MarginLeft(), 60);
    pp.setMarginBottom(85);
    QCOMPARE(pp.MarginBottom(), 85);
    // The printable size is the paper less both margins: 1970 wide, and 2815 high below. This also
    // pins the untouched margins at 70 and the default paper at A4.
    QCOMPARE(pp.PrintableWidth(), 2100 - 60 - 70);
    QCOMPARE(pp.PrintableHeight(), 2970 - 70 - 85);
    // In hundredths of a millimetre the minimum is the same length, as the
    // screen's pixels measure it.
    pp.setUnits(mmHiMetric);
    pp.setMarginTop(100);
    QCOMPARE(pp.MarginTop(), PaperSize::ConvertUnits(60, 96, mmLoMetric, mmHiMetric));
    // The tolerance leaves room for rounding to whole pixels: at 96 dpi a pixel is about 26
    // hundredths of a millimetre, so rounding can move the value by about 13.
    QVERIFY(qAbs(pp.MarginTop() - 600) < 20);
}

// The two bar columns hold codes: 1 is a single step, 100 a page step and 1000 the end of the bar,
// with the sign as direction. Each row starts on page 2 of 5.
void TestPrintPreview::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("horizontal"); // expected change of the bar's value, in steps
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("page");
    QTest::newRow("left") << int(Qt::Key_Left) << 0 << -1 << 0 << 2;
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << 1 << 0 << 2;
    QTest::newRow("ctrl right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 100 << 0 << 2;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 0 << -1 << 2;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 0 << 1 << 2;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 0 << 0 << 3;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 0 << 0 << 1;
    QTest::newRow("ctrl page down")
        << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 0 << 0 << 5;
    QTest::newRow("ctrl page up") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 0 << 0 << 1;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << -1000 << 0 << 2;
    QTest::newRow("ctrl end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 0 << 1000 << 2;
    QTest::newRow("shift ignored") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 0 << 0 << 2;
}

void TestPrintPreview::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(int, page);
    TOlkPrintPreview pp;
    pp.resize(300, 300);
    pp.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pp));
    record(pp, 5);
    // At 200 % the sheet outgrows the small window, which gives both bars a range. Without it
    // every key would leave the bars unmoved.
    pp.setZoom(200);
    QVERIFY(pp.horizontalBar()->maximum() > 100);
    QVERIFY(pp.verticalBar()->maximum() > 100);
    pp.SetCurrentPage(2);
    // The bars are set after the zoom and page change, so that each key starts from a known 40.
    // The sheet's position is read after that for the same reason.
    pp.horizontalBar()->setValue(40);
    pp.verticalBar()->setValue(40);
    const int left = pp.sheet()->x();
    QTest::keyClick(&pp, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto expected = [](QScrollBar *bar, int steps) {
        const int step = qAbs(steps) == 100 ? bar->pageStep() : bar->singleStep();
        if (qAbs(steps) == 1000)
            return steps < 0 ? bar->minimum() : bar->maximum();
        // Dividing steps by its own size leaves just the sign, and qMax keeps the divisor from
        // being 0. For -100 this gives 40 less one page step, held at the bar's minimum.
        return qBound(bar->minimum(), 40 + (steps / qMax(1, qAbs(steps))) * step, bar->maximum());
    };
    QCOMPARE(pp.horizontalBar()->value(),
             horizontal ? expected(pp.horizontalBar(), horizontal) : 40);
    QCOMPARE(pp.verticalBar()->value(), vertical ? expected(pp.verticalBar(), vertical) : 40);
    QCOMPARE(pp.CurrentPage(), page);
    // The sheet moves with the bar, as with the bar's own buttons.
    if (key == Qt::Key_Left)
        QCOMPARE(pp.sheet()->x(), left + pp.horizontalBar()->singleStep());
}

void TestPrintPreview::printRanges_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("all") << 1 << 3 << QStringList{"Oldal 1", "Oldal 2", "Oldal 3"};
    QTest::newRow("middle") << 2 << 2 << QStringList{"Oldal 2"};
    // Both ends are pulled into the existing pages, so -4 to 0 becomes 1 to 1, and 3 to 9 becomes
    // 3 to 3.
    QTest::newRow("to below one") << -4 << 0 << QStringList{"Oldal 1"};
    QTest::newRow("beyond the end") << 3 << 9 << QStringList{"Oldal 3"};
    // A reversed range is not swapped; it prints nothing.
    QTest::newRow("from above to") << 3 << 2 << QStringList{};
}

void TestPrintPreview::printRanges()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, printed);
    if (!havePdfToText())
        QSKIP("pdftotext is missing (poppler-utils)");
    // The range is part of the name, so each row has its own file and the check for a missing file
    // cannot meet one left by another row.
    const QString file = m_dir.filePath(QStringLiteral("range-%1-%2.pdf").arg(from).arg(to));
    auto printer = pdfPrinter(file);
    TOlkPrintPreview pp;
    pp.setupForPrinter(printer.get());
    record(pp, 3);
    QList<int> progress;
    pp.OnPrintProgress = [&progress](int, int percent, bool &) { progress << percent; };
    pp.PrintPages(from, to);
    QCOMPARE(pp.state(), 0);
    if (printed.isEmpty()) {
        // An empty range must not start a print job at all: no file appears and no progress is
        // reported.
        QVERIFY(!QFile::exists(file));
        QVERIFY(progress.isEmpty());
        return;
    }
    QStringList pages;
    for (const QString &page : pageTexts(file))
        pages << lines(page).join(QLatin1Char(' '));
    QCOMPARE(pages, printed);
    // Progress is reported twice per page, so three pages give six calls, running from 0 to 100.
    QCOMPARE(progress.size(), 2 * printed.size());
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 100);
}

void TestPrintPreview::paperGoesToPrinter()
{
    auto printer = pdfPrinter(m_dir.filePath(QStringLiteral("paper.pdf")));
    printer->setPageSize(QPageSize(QPageSize::A5));
    printer->setPageOrientation(QPageLayout::Landscape);
    TOlkPrintPreview pp;
    pp.setupForPrinter(printer.get());
    QCOMPARE(pp.Orientation(), QPageLayout::Landscape);
    // The preview's measures follow the orientation: A5 is 148 x 210 mm upright, so landscape
    // gives a width of 2100 and a height of 1480.
    QCOMPARE(pp.PaperWidth(), 2100);
    QCOMPARE(pp.PaperHeight(), 1480);
    QCOMPARE(pp.horizontalResolution(), printer->logicalDpiX());

    // The printer gets the preview's paper back by its listed number.
    printer->setPageSize(QPageSize(QPageSize::A3));
    printer->setPageOrientation(QPageLayout::Portrait);
    pp.ApplyPaperToPrinter();
    QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A5);
    QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);

    // A size of the user's own goes over as it is.
    pp.setOrientation(QPageLayout::Portrait);
    // The measures are set after the orientation, so they stand whatever turning the paper does to
    // its size.
    pp.setPaperWidth(1234);
    pp.setPaperHeight(2345);
    pp.ApplyPaperToPrinter();
    const QSizeF mm = printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    // Printer page sizes may be rounded to whole points of about 0.35 mm, which can shift a
    // measure by up to 0.18 mm.
    QVERIFY(qAbs(mm.width() - 123.4) < 0.2);
    QVERIFY(qAbs(mm.height() - 234.5) < 0.2);

    // The whole sheet relative to the printable area.
    const QRectF sheet = pp.PrinterPaperRect();
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    // Device coordinates start at the corner of the printable area, so the sheet's own corner lies
    // at the negated page offset.
    QCOMPARE(sheet.topLeft(), -page.topLeft());
    QCOMPARE(sheet.size(), printer->paperRect(QPrinter::DevicePixel).size());
}

void TestPrintPreview::sheetPaint()
{
    TOlkPaperPreview sheet;
    sheet.setPaperWidth(100);
    sheet.setPaperHeight(50);
    // The widget is larger than its paper: one pixel of frame on each side, plus three pixels of
    // shadow at the right and bottom, giving 105 x 55.
    QCOMPARE(sheet.size(), QSize(100 + 2 + 3, 50 + 2 + 3));
    QCOMPARE(sheet.PaperWidth(), 100);
    QCOMPARE(sheet.GetPageRect(), QRect(1, 1, 100, 50));
    // Colours carry red in the lowest byte, then green, then blue, unlike Qt's RGB order. So
    // 0x00FFFF is yellow and 0x0000FF is red.
    sheet.setPaperColor(0x00FFFF); // yellow
    sheet.setShadowColor(0x0000FF);
    QRect painted;
    sheet.OnPaint = [&painted](QPainter *, const QRect &rect) { painted = rect; };
    QImage image(sheet.size(), QImage::Format_RGB32);
    // Green is used by no part of the sheet, so a sampled pixel that was left unpainted shows up.
    image.fill(Qt::green);
    sheet.render(&image);
    QCOMPARE(painted, sheet.GetPageRect());
    QCOMPARE(QColor(image.pixel(50, 25)), QColor(Qt::yellow));
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
    // x = 103 falls in the right shadow, columns 102 to 104, and y = 53 below in the bottom
    // shadow, rows 52 to 54.
    QCOMPARE(QColor(image.pixel(103, 30)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(30, 53)), QColor(Qt::red));
}

void TestPrintPreview::zoomBox()
{
    TGridPrintPreview preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    record(*preview.pp, 1);
    QCOMPARE(preview.pp->ZoomState(), zsZoomToFit);
    QCOMPARE(preview.cbZoom->currentText(), QStringLiteral("100"));
    QCOMPARE(preview.windowTitle(), QStringLiteral("Előnézet"));

    QLineEdit *edit = preview.cbZoom->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("250"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(preview.pp->ZoomState(), zsZoomOther);
    QCOMPARE(preview.pp->Zoom(), 250);
    // 250 % of the paper at the screen's resolution.
    const int expected =
        PaperSize::MulDiv(preview.pp->paperPixelsWidth(), qint64(preview.pp->logicalDpiX()) * 250,
                          qint64(preview.pp->horizontalResolution()) * 100);
    QCOMPARE(preview.pp->sheet()->PaperWidth(), expected);
    // An editable Qt combo box by default appends typed text on Return, so the number of entries
    // is pinned here.
    QCOMPARE(preview.cbZoom->count(), 7);
    QVERIFY(preview.isVisible());

    // Text that is not a number leaves the zoom as it was, and Return must not close the window.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(preview.pp->Zoom(), 250);
    QVERIFY(preview.isVisible());

    preview.cbZoom->setCurrentIndex(0);
    preview.cbZoomChange(0);
    QCOMPARE(preview.pp->ZoomState(), zsZoomToFit);
    QVERIFY(preview.pp->sheet()->height() <= preview.pp->height());
    // The handler goes by the index it is given, not by the box's selection, which is still at 0
    // here.
    preview.cbZoomChange(3);
    QCOMPARE(preview.pp->Zoom(), 200);
}

void TestPrintPreview::emptyPreview()
{
    TGridPrintPreview preview;
    auto printer = pdfPrinter(m_dir.filePath(QStringLiteral("empty.pdf")));
    preview.pp->setupForPrinter(printer.get());
    QCOMPARE(preview.cbPage->count(), 0);
    preview.show();
    // With no pages, Print closes the window without starting a job.
    preview.btnPrint->click();
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("empty.pdf"))));
    QVERIFY(!preview.isVisible());
}

void TestPrintPreview::windowTexts()
{
    TGridPrintPreview preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.size().height(), 574);
    QVERIFY(preview.width() >= 399);
    const QStringList texts = QuibTest::shownTexts(&preview);
    QVERIFY(QuibTest::withOldLetters(texts).isEmpty());
    for (const char *text : {"Nagyítás", "Oldal:", "Nyomtatás", "Bezárás", "Teljes oldal"})
        QVERIFY2(texts.join(QLatin1Char('\n')).contains(QString::fromUtf8(text)), text);
    // Every tool fits the top bar.
    for (QWidget *w :
         {static_cast<QWidget *>(preview.btnClose), static_cast<QWidget *>(preview.btnPrint),
          static_cast<QWidget *>(preview.cbZoom)})
        QVERIFY(preview.rect().contains(w->geometry().translated(preview.Panel1->pos())));
}

// The test class is defined in a .cpp file, so the moc output has to be included after it for its
// slots to be found and linked.
QUIB_TEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
