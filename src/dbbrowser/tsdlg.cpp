/*
 * Shows the structure of one table on four tabs and prints the columns and indexes. fill() loads
 * the widgets from ready-made contents, and printTo() reads its text back from those widgets and
 * from the window title, so the dialog has to be filled and titled before printing. The page is
 * drawn from top to bottom with a running y position in printer pixels.
 */
#include "tsdlg.h"

#include "frame/messagetable.h"
#include "frame/printfile.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The first dialog alive registers itself here; further ones leave the pointer alone, and the
// destructor clears it only if it is its own.
Ttsdlg *tsdlg = nullptr;

namespace {

QTreeWidget *reportList(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(false);
    return list;
}

// The page starts without a parent and is owned by the tab widget once addTab takes it; the layout
// makes the content its child.
QWidget *page(QWidget *content, const char *name)
{
    auto *out = new QWidget;
    out->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(out);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    return out;
}

} // namespace

Ttsdlg::Ttsdlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)
{
    if (!tsdlg)
        tsdlg = this;
    setObjectName(QStringLiteral("tsdlg"));
    setWindowTitle(QStringLiteral("Táblastruktúra"));
    setModal(false);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    // The icon theme may have no print icon, and the button would then be blank.
    if (SpeedButton1->icon().isNull())
        SpeedButton1->setText(QStringLiteral("Nyomtatás"));
    SpeedButton1->setToolTip(QStringLiteral("Nyomtatás"));
    connect(SpeedButton1, &QToolButton::clicked, this, &Ttsdlg::SpeedButton1Click);
    Button1 = new QPushButton(QStringLiteral("&Bezárás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    cbOnTop = new QCheckBox(QStringLiteral("Mindig felül"), this);
    cbOnTop->setObjectName(QStringLiteral("cbOnTop"));
    connect(cbOnTop, &QCheckBox::toggled, this, &Ttsdlg::cbOnTopClick);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    cols = reportList(this, "cols",
                      {QStringLiteral("Oszlopnév"), QStringLiteral("Típus"),
                       QStringLiteral("Hossz"), QStringLiteral("Szüks.")});
    // The last column has no width of its own and takes what the first three leave.
    cols->header()->setStretchLastSection(true);
    // The four columns fit the designed width without a scroll bar.
    cols->setColumnWidth(0, 160);
    cols->setColumnWidth(1, 100);
    cols->setColumnWidth(2, 60);
    indtree = new QTreeWidget(this);
    indtree->setObjectName(QStringLiteral("indtree"));
    indtree->setHeaderHidden(true);
    TableTypeInfo = new QPlainTextEdit(this);
    TableTypeInfo->setObjectName(QStringLiteral("TableTypeInfo"));
    TableTypeInfo->setReadOnly(true);
    lvPh = reportList(this, "lvPh", TableInfo::physicalHeaders());
    ts1 = page(cols, "ts1");
    TabSheet2 = page(indtree, "TabSheet2");
    TabSheet1 = page(TableTypeInfo, "TabSheet1");
    TabSheet3 = page(lvPh, "TabSheet3");
    pc->addTab(ts1, QStringLiteral("Táblastruktúra"));
    pc->addTab(TabSheet2, QStringLiteral("Indexek"));
    pc->addTab(TabSheet1, QStringLiteral("Táblainformáció"));
    pc->addTab(TabSheet3, QStringLiteral("Fizikai mezők"));
    pc->setCurrentIndex(0);

    auto *tools = new QHBoxLayout;
    tools->addWidget(SpeedButton1);
    tools->addWidget(cbOnTop);
    tools->addStretch(1);
    tools->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(pc, 1);
    setMinimumHeight(340);
    resize(480, 400);

    TranslateComponentTexts(this, true);
}

Ttsdlg::~Ttsdlg()
{
    if (tsdlg == this)
        tsdlg = nullptr;
}

void Ttsdlg::showEvent(QShowEvent *event)
{
    // Placed once over the main window; later showings keep where the user put it.
    if (!m_placed) {
        m_placed = true;
        QRect box = frameGeometry();
        const QRect area = parentWidget() ? parentWidget()->frameGeometry()
                                          : (screen() ? screen()->availableGeometry() : QRect());
        if (area.isValid()) {
            box.moveCenter(area.center());
            if (const QScreen *where = screen()) {
                const QRect visible = where->availableGeometry();
                // Keeps the window on the screen when the parent lies near an edge. With a visible
                // area from 0 to 1919 and a width of 480, the left side stays between 0 and 1439.
                box.moveLeft(qBound(visible.left(), box.left(), visible.right() - box.width()));
                box.moveTop(qBound(visible.top(), box.top(), visible.bottom() - box.height()));
            }
            move(box.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void Ttsdlg::cbOnTopClick()
{
    // Changing a window flag hides the window in Qt, so the visibility is read first and the
    // window shown again afterwards.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, cbOnTop->isChecked());
    if (visible)
        show();
}

void Ttsdlg::fill(const TableInfo::Contents &contents)
{
    // These two lists are emptied even when the table could not be read; the other two pages then
    // keep what they held.
    cols->clear();
    indtree->clear();
    if (contents.tableFailed)
        return;
    for (const QStringList &row : contents.columns)
        cols->addTopLevelItem(new QTreeWidgetItem(row));
    for (const TableInfo::IndexNode &node : contents.indexes) {
        auto *item = new QTreeWidgetItem(QStringList(node.text));
        for (const QString &field : node.fields)
            item->addChild(new QTreeWidgetItem(QStringList(field)));
        indtree->addTopLevelItem(item);
    }
    indtree->expandAll();
    // Without capabilities the text already in the page stays.
    if (!contents.capabilities.isEmpty())
        TableTypeInfo->setPlainText(contents.capabilities.join(QLatin1Char('\n')));
    lvPh->clear();
    for (const QStringList &row : contents.physical)
        lvPh->addTopLevelItem(new QTreeWidgetItem(row));
    // The widths are measured from the rows, so this comes after they are added.
    for (int i = 0; i < lvPh->columnCount(); ++i)
        lvPh->resizeColumnToContents(i);
}

void Ttsdlg::SpeedButton1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(&printer);
}

void Ttsdlg::printTo(QPrinter *printer)
{
    // The title must begin with a prefix of 17 characters: 14 for the word and 3 for " - ". What
    // follows is the subject, and a shorter title gives an empty one.
    const QString caption = windowTitle();
    // The database and table after "Táblastruktúra - ".
    const QString subject = caption.mid(17);
    printer->setDocName(QStringLiteral("Quib - ") + Message(359) + QStringLiteral(" - ") + subject);
    // A print into a PDF file leaves the old file when it fails on the way.
    PrintFile file(printer);
    QString error;
    // The error is captured by reference, so the message shows the text it has at the time of the
    // call.
    const auto tell = [&error] {
        ShowMessageDialog(Message(135, {error}), MsgDlgType::Error, mbOK);
    };
    if (!file.begin(&error))
        return tell();
    QPainter painter;
    if (!painter.begin(printer)) {
        // A printer of the system that does not start has its own message.
        if (file.toFile()) {
            error = file.fileName() + QStringLiteral(": ") +
                    TranslateKey(QStringLiteral("tsdlg.PrintFailed"),
                                 QStringLiteral("a nyomtatás nem indítható el"));
            tell();
        }
        return;
    }
    // The printable area in pixels at the printer's resolution. The fixed distances below are in
    // the same pixels, so their size on paper depends on it: 50 pixels are about 2 mm at 600 dpi.
    const QRect pageRect = printer->pageLayout().paintRectPixels(printer->resolution());
    const int W = pageRect.width();
    const int H = pageRect.height();
    auto setFont = [&painter, printer](int points, bool bold, bool italic) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(points);
        font.setBold(bold);
        font.setItalic(italic);
        // Tying the font to the printer makes its point size count at the printer's resolution
        // instead of the screen's.
        painter.setFont(QFont(font, printer));
    };
    auto textHeight = [&painter](const QString &text) {
        return painter.fontMetrics().boundingRect(text).height();
    };
    // drawText expects the baseline; adding the ascent lets callers give the top of the text.
    auto textAt = [&painter](int x, int y, const QString &text) {
        painter.drawText(x, y + painter.fontMetrics().ascent(), text);
    };

    setFont(8, false, false);
    // Measured with the 8 point font just set, which the table rows use; 10 pixels separate the
    // lines.
    const int lineHeight = textHeight(QStringLiteral("Wq")) + 10;
    const int columnCount = cols->columnCount();
    // One share more than there are columns, so that half a share is left at the side. With W =
    // 5000 and four columns C is 1000, and the columns begin at 600, 1600, 2600 and 3600.
    const int C = W / (columnCount + 1);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(QPoint(50, 50), QPoint(W - 50, H - 50)));

    setFont(14, true, true);
    // The width depends on the font in use, so the title font is set before this.
    const int titleWidth = painter.fontMetrics().horizontalAdvance(subject);
    textAt((W - titleWidth) / 2, 100, subject);
    int y = 150 + textHeight(subject);
    painter.drawLine(50, y, W - 50, y);
    y += 100;

    const QString heading = Message(360);
    setFont(12, true, false);
    textAt(100, y, heading);
    y += textHeight(heading) + 100;
    setFont(8, false, false);

    for (int i = 0; i < columnCount; ++i)
        textAt(C / 2 + 100 + i * C, y, cols->headerItem()->text(i));
    const int rows = cols->topLevelItemCount();
    // Counting from 1 leaves the line at y to the headings. With y = 1000 and a line height of
    // 100, three rows stand at 1100, 1200 and 1300.
    for (int r = 1; r <= rows; ++r) {
        const QTreeWidgetItem *item = cols->topLevelItem(r - 1);
        const int rowY = y + r * lineHeight;
        setFont(8, true, false);
        textAt(C / 2 + 110, rowY, item->text(0));
        setFont(8, false, false);
        for (int k = 1; k < columnCount; ++k)
            textAt(C / 2 + 110 + k * C, rowY, item->text(k));
    }
    // The frame surrounds the data rows without the headings; in the same example it goes from
    // 1095 down to 1400.
    painter.drawRect(QRect(QPoint(C / 2 + 100, y - 5 + lineHeight),
                           QPoint(C / 2 + 100 + columnCount * C, y + (rows + 1) * lineHeight)));

    y += rows * lineHeight + 150;
    painter.drawLine(50, y, W - 50, y);
    y += 100;
    const QString indexes = Message(361);
    setFont(12, true, false);
    textAt(100, y, indexes);
    y += textHeight(indexes) + 100;
    setFont(8, false, false);

    // Each index takes an empty line, its name in bold and one indented line per field. With a
    // line height of 100 and three fields, the name stands 100 below the old y, the fields at 200,
    // 300 and 400, and the next name at 600.
    for (int i = 0; i < indtree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *top = indtree->topLevelItem(i);
        y += lineHeight;
        setFont(8, true, false);
        textAt(C / 2 + 100, y, top->text(0));
        y += lineHeight;
        setFont(8, false, false);
        for (int k = 0; k < top->childCount(); ++k) {
            textAt(C / 2 + 100 + 50, y, top->child(k)->text(0));
            y += lineHeight;
        }
    }
    // The painter has to end first, since only then is the output fully written and ready for
    // file.finish().
    painter.end();
    if (!file.finish(&error))
        tell();
}
