/*
 * Shows a database structure as a diagram in a child window, where it can be edited by mouse,
 * printed, loaded, merged and saved. The tables, columns and references live in m_model; changes
 * to it set m_layoutDirty, and Layout computes the positions anew before they are painted, hit,
 * printed or saved. A mouse press records what was grabbed in m_drag, moves change only that
 * record and the feedback drawn from it, and the release writes the result into the model. The
 * pickers store list indexes, so they are refilled after the lists change. Message boxes can
 * outlive the window, which is why code that goes on after one checks a QPointer to itself.
 */
#include "mdistructure.h"

#include "structurefile.h"
#include "structurepaint.h"
#include "structurevocabulary.h"

#include "frame/documentdispatcher.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/printfile.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/savefile.h"
#include "shared/drawnlist.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Least width and height of the paint widget in pixels; resizePaintBox exceeds it only for a
// larger diagram.
constexpr int kPaintAreaSize = 10000;
constexpr int kFilter = 8; // "Adatbázis struktúra (*.qst)"

// Puts the window's prefix before key, so "NoPage" is looked up as "mdiStructure.NoPage", and
// passes the built-in wording along as UTF-8.
QString text(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("mdiStructure.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

// The 16 x 16 picture of a look: a little table box with column rows, plain
// in the sketch looks and with raised edges in the formatted ones; the
// compact looks have thinner rows.
QIcon lookPicture(int look, const QPalette &palette)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // This comparison needs both formatted looks to have higher numbers than the sketch looks.
    const bool formatted = look >= DiagramOptions::FormattedCompact;
    const bool compact =
        look == DiagramOptions::SketchCompact || look == DiagramOptions::FormattedCompact;
    const DiagramColors c = DiagramColors::from(palette);
    auto box = [&](const QRect &r, const QColor &fill) {
        p.fillRect(r, fill);
        if (formatted) {
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c.highlight);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c.highlight);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.darkShadow);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c.darkShadow);
        } else {
            p.setPen(Qt::black);
            // A one pixel outline reaches one pixel past the rectangle's size on the right and
            // below, so the rectangle is shrunk to keep the outline inside r.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    };
    box(QRect(1, 1, 14, 5), formatted ? c.face : QColor(Qt::white));
    p.fillRect(QRect(4, 3, 8, 1), Qt::black);
    const int rowHeight = compact ? 3 : 5;
    // Neighbouring rows share one pixel line: rows 5 high start at 6 and 10, rows 3 high at 6, 8,
    // 10 and 12. A row that would pass the 16 pixel edge is left out.
    for (int y = 6; y + rowHeight <= 16; y += rowHeight - 1) {
        box(QRect(1, y, 14, rowHeight), Qt::white);
        p.fillRect(QRect(3, y + 1, compact ? 6 : 7, 1), QColor(128, 0, 0));
        if (!compact)
            p.fillRect(QRect(3, y + 3, 5, 1), QColor(128, 128, 128));
    }
    return QIcon(pixmap);
}

// Selects the record at index and no other; true when anything changed.
template<typename List> bool selectOnly(List &list, int index)
{
    bool changed = false;
    for (int i = 0; i < list.size(); ++i) {
        // An index outside the list matches no record, which clears the whole selection.
        const bool selected = i == index;
        changed = changed || list[i].Selected != selected;
        list[i].Selected = selected;
    }
    return changed;
}

} // namespace

TmdiStructure::TmdiStructure(QWidget *parent) : MdiChild(parent)
{
    setObjectName(QStringLiteral("mdiStructure"));
    setWindowTitle(QStringLiteral("Adatbázis struktúra"));
    setWindowIcon(fullimage(ImgStructure));
    resize(693, 411);

    PanelOC1 = new TPanelOC(this);
    PanelOC1->setObjectName(QStringLiteral("PanelOC1"));
    PanelOC1->setAlign(TPanelOC::alTop);
    PanelOC1->setSizeWhenClosed(16);
    PanelOC1->setSizeWhenOpened(48);
    PanelOC1->setCaptionBesideMark(QStringLiteral("Opciók"));
    // Closed, the panel shows its mark and caption only.
    PanelOC1->setHideComponentsbyTag(1);
    // The options take the designed 8 points, as the diagram's text does.
    QFont small = PanelOC1->font();
    small.setPixelSize(11);
    PanelOC1->setFont(small);
    // The panel's resizes, shows and clicks reach eventFilter this way; it lays out the controls
    // and opens or closes the panel.
    PanelOC1->installEventFilter(this);

    cbLook = new DrawnComboBox(PanelOC1);
    cbLook->setObjectName(QStringLiteral("cbLook"));
    const QStringList looks = {QStringLiteral("Vázlat - összehúzott"), QStringLiteral("Vázlat"),
                               QStringLiteral("Formázott - összehúzott"),
                               QStringLiteral("Formázott")};
    // The row number is also the look's number in diagramOptions, so the texts must stay in the
    // order of the DiagramOptions values.
    for (int i = 0; i < looks.size(); ++i)
        cbLook->addItem(lookPicture(i, palette()), looks[i]);
    cbLook->setPainter(18, [this](QPainter *painter, const QRect &rect, int row, bool selected) {
        cbLookDrawItem(painter, rect, row, selected);
    });

    cbtables = new QComboBox(PanelOC1);
    cbtables->setObjectName(QStringLiteral("cbtables"));
    cbcols = new DrawnComboBox(PanelOC1);
    cbcols->setObjectName(QStringLiteral("cbcols"));
    cbcols->setPainter(16, [this](QPainter *painter, const QRect &rect, int row, bool selected) {
        cbcolsDrawItem(painter, rect, row, selected);
    });

    auto check = [this](const char *name, const QString &caption, bool checked) {
        auto *box = new QCheckBox(caption, PanelOC1);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(checked);
        return box;
    };
    shtip = check("shtip", QStringLiteral("Típus rejtve"), false);
    bw = check("bw", QStringLiteral("Fekete/fehér"), false);
    hiv = check("hiv", QStringLiteral("Hivatkozások"), true);
    cbCSAT = check("cbCSAT", QStringLiteral("Csatolóoszlop kötött vonala"), true);
    cbOpt = check("cbOpt", QStringLiteral("Optimalizált rajzolás"), false);

    // This has to follow the making of the controls: only the children present now get tag 1, the
    // value given to setHideComponentsbyTag above.
    for (QWidget *control : PanelOC1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->setProperty(TPanelOC::TagProperty, 1);

    sb = new QScrollArea(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setFrameShape(QFrame::NoFrame);
    // The scroll area must leave the size of pb alone, since resizePaintBox derives it from the
    // diagram.
    sb->setWidgetResizable(false);
    sb->horizontalScrollBar()->setSingleStep(50);
    sb->verticalScrollBar()->setSingleStep(30);
    QPalette info = sb->palette();
    // The paper takes the palette's tooltip background; the viewport and pb share this palette, so
    // no seam shows between them.
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    sb->setPalette(info);
    sb->viewport()->setPalette(info);
    sb->viewport()->setAutoFillBackground(true);
    // Made without a parent because setWidget below hands it to the scroll area. It is a plain
    // widget: its painting and mouse handling happen in eventFilter.
    pb = new QWidget;
    pb->setObjectName(QStringLiteral("pb"));
    pb->setPalette(info);
    pb->setAutoFillBackground(true);
    pb->resize(kPaintAreaSize, kPaintAreaSize);
    pb->installEventFilter(this);
    sb->setWidget(pb);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(PanelOC1);
    column->addWidget(sb, 1);

    TranslateComponentTexts(this, true);
    FileName = QStringLiteral("Névtelen.qst");
    HasFile = false;
    setCaption();
    m_fonts = DiagramFonts::from(pb->font());
    cbLook->setCurrentIndex(DiagramOptions::Formatted);
    RefreshCombos();
    FormResize();

    // Connected only after the first look is set and the pickers are filled, so that building the
    // window does not run these slots.
    connect(cbLook, &QComboBox::currentIndexChanged, this, &TmdiStructure::optionChanged);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
    // the pickers cannot change the selection.
    connect(cbtables, &QComboBox::activated, this, &TmdiStructure::cbtablesChange);
    connect(cbcols, &QComboBox::activated, this, &TmdiStructure::cbcolsChange);
    for (QCheckBox *box : {shtip, hiv, cbCSAT, cbOpt})
        connect(box, &QCheckBox::toggled, this, &TmdiStructure::optionChanged);
    // Black and white is drawn at once.
    connect(bw, &QCheckBox::toggled, this, [this] { pb->repaint(); });
}

TmdiStructure::~TmdiStructure() = default;

// Has to run after each change of FileName, as the title is built from it. Without a main window
// only the title is set.
void TmdiStructure::setCaption()
{
    setWindowTitle(FileName + QStringLiteral(" - ") + Message(432));
    if (QuibMain)
        QuibMain->RefreshWindowList();
}

void TmdiStructure::errorBox(const QString &text)
{
    ShowMessageDialog(Message(0, {text}), MsgDlgType::Error, mbOK);
}

DiagramOptions TmdiStructure::diagramOptions() const
{
    DiagramOptions options;
    // An empty choice has index -1, which the clamp turns into look 0.
    options.look = std::clamp(cbLook->currentIndex(), 0, 3);
    options.hideType = shtip->isChecked();
    options.references = hiv->isChecked();
    options.shadowLinks = cbCSAT->isChecked();
    options.blackWhite = bw->isChecked();
    return options;
}

// Returns the positions, computing them first when something has marked them dirty. Since a change
// only sets the flag, several changes in a row cost one computation.
const DiagramLayout &TmdiStructure::Layout()
{
    if (m_layoutDirty) {
        m_layout.compute(m_model, diagramOptions(), m_fonts);
        // Cleared before the resize, so that a call coming back here during it does not compute
        // again.
        m_layoutDirty = false;
        // The paint box is not resized while it paints.
        if (m_painting)
            QMetaObject::invokeMethod(this, &TmdiStructure::resizePaintBox, Qt::QueuedConnection);
        else
            resizePaintBox();
    }
    return m_layout;
}

void TmdiStructure::resizePaintBox()
{
    // The paint area grows with a diagram that reaches beyond it.
    const QSize size(std::max(kPaintAreaSize, m_layout.right + PrintPages::Margin),
                     std::max(kPaintAreaSize, m_layout.bottom + PrintPages::Margin));
    // Comparing first avoids needless resizes. The widget also shrinks again when a large diagram
    // gets smaller, though not below kPaintAreaSize.
    if (pb->size() != size)
        pb->resize(size);
}

// Settles and repaints the diagram after a change to the model. Passing false leaves an earlier
// modified mark standing; it does not clear it.
void TmdiStructure::Changed(bool modified)
{
    m_layoutDirty = true;
    if (modified)
        m_modified = true;
    Layout();
    pb->update();
}

// The modified mark stays as it is, because saving writes the model alone and these options are
// not part of it.
void TmdiStructure::optionChanged()
{
    // The look and the type line change the rows; the reference switches
    // what is shown; all of them repaint.
    m_layoutDirty = true;
    Layout();
    pb->update();
}

// Puts the new table 5 pixels inside the visible top left corner: with the view scrolled to (200,
// 100) it lands at (205, 105). Nothing is laid out or painted yet, so a table and its columns can
// be added one after another and shown by one later Changed.
qint32 TmdiStructure::AddTable(const QString &Database, const QString &Name,
                               const QString &Description)
{
    const qint32 id =
        m_model.AddTable(Database, Name, Description, sb->horizontalScrollBar()->value() + 5,
                         sb->verticalScrollBar()->value() + 5);
    m_layoutDirty = true;
    m_modified = true;
    RefreshCombos();
    return id;
}

// Like AddTable, this leaves the layout to the next Layout call. The pickers are refilled at once,
// since a new column may belong to the table they show.
qint32 TmdiStructure::AddColumn(qint32 TableId, const QString &Name, const QString &Description,
                                const QString &Type, const QString &Size, bool Required,
                                bool PrimaryKey)
{
    const qint32 id =
        m_model.AddColumn(TableId, Name, Description, Type, Size, Required, PrimaryKey);
    m_layoutDirty = true;
    m_modified = true;
    RefreshCombos();
    return id;
}

// --- the pickers ----------------------------------------------------------------

void TmdiStructure::RefreshCombos()
{
    // The blockers last until the function returns, so clearing and refilling send no signals from
    // either picker.
    const QSignalBlocker blockTables(cbtables);
    const QSignalBlocker blockColumns(cbcols);
    cbcols->clear();
    cbtables->clear();
    // The picker is sorted by its texts (letter case aside); equal texts keep
    // the list order, each holding its own table.
    QList<int> order(m_model.tables.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    auto text = [this](int i) -> QString {
        const ttabla &t = m_model.tables[i];
        return t.Name + QStringLiteral(" (") + t.Description + QLatin1Char(')');
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return text(a).compare(text(b), Qt::CaseInsensitive) < 0;
    });
    int chosen = -1;
    for (const int i : std::as_const(order)) {
        // The item's data is the table's index in the model's list, not its id and not its row
        // here; sorting makes row and index differ.
        cbtables->addItem(text(i), i);
        // Should several tables be selected, the first one in sorted order is shown as chosen.
        if (chosen < 0 && m_model.tables[i].Selected)
            chosen = cbtables->count() - 1;
    }
    cbtables->setCurrentIndex(chosen);
    // An empty picker offers nothing to choose.
    cbtables->setEnabled(cbtables->count() > 0);
    cbcols->setEnabled(false);
    // Without a selected table the column picker stays empty and disabled.
    if (chosen < 0)
        return;
    fillColumnPicker(ComboTableId(chosen));
}

// Offers the real columns of one table; shadow columns are left out. With no column selected the
// picker shows no choice, and for a table without columns it is disabled.
void TmdiStructure::fillColumnPicker(qint32 tableId)
{
    const QSignalBlocker block(cbcols);
    cbcols->clear();
    // Each item is a column's list index; the last selected one is chosen.
    int chosen = -1;
    for (int c = 0; c < m_model.columns.size(); ++c) {
        const tcols &column = m_model.columns[c];
        if (column.IsShadow || column.TableId != tableId)
            continue;
        // The number is only the stored form: cbcolsDrawItem draws the name in its place and
        // cbcolsChange reads the number back.
        cbcols->addItem(QString::number(c));
        if (column.Selected)
            chosen = cbcols->count() - 1;
    }
    cbcols->setCurrentIndex(chosen);
    cbcols->setEnabled(cbcols->count() > 0);
}

void TmdiStructure::cbLookDrawItem(QPainter *painter, const QRect &rect, int index, bool selected)
{
    // The look's picture, its name 20 pixels right of it and 2 down.
    DrawnList::paintImageText(painter, rect, cbLook->itemIcon(index), cbLook->itemText(index),
                              selected);
}

void TmdiStructure::cbcolsDrawItem(QPainter *painter, const QRect &rect, int index, bool selected)
{
    // The item holds a column's list index; it shows the column's name and
    // description.
    DrawnList::fillItem(painter, rect, selected);
    const int column = cbcols->itemText(index).toInt();
    // An index that no longer fits the list leaves just the background filled.
    if (column < 0 || column >= m_model.columns.size())
        return;
    const tcols &c = m_model.columns[column];
    painter->setPen(Qt::black);
    painter->drawText(rect.adjusted(0, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      c.Name + QStringLiteral(" (") + c.Description + QLatin1Char(')'));
}

// Goes from a picker row to the list index stored in it and from there to the table's id. If
// sorting put list index 2 into row 0, row 0 gives the id of the third table. A row outside the
// picker gives -1.
qint32 TmdiStructure::ComboTableId(int Index) const
{
    if (Index < 0 || Index >= cbtables->count())
        return -1;
    const int table = cbtables->itemData(Index).toInt();
    return m_model.TableIdAt(table);
}

// Makes the picked table the only selected one, offers its columns and scrolls to it.
void TmdiStructure::cbtablesChange(int index)
{
    if (index < 0)
        return;
    const int chosen = cbtables->itemData(index).toInt();
    if (chosen < 0 || chosen >= m_model.tables.size())
        return;
    const bool changed = selectOnly(m_model.tables, chosen);
    const qint32 tableId = m_model.tables[chosen].Id;
    // Filled before the early return, so that picking the table already selected still renews the
    // column picker.
    fillColumnPicker(tableId);
    if (!changed)
        return;
    // Columns of other tables lose their selection, while one in the picked table keeps it, in
    // agreement with the picker just filled.
    for (tcols &column : m_model.columns) {
        if (column.TableId != tableId)
            column.Selected = false;
    }
    m_layoutDirty = true;
    Layout();
    pb->update();
    // Diagram coordinates are pixels of pb, so they serve directly as scroll values: a table at X
    // 300 comes to the left edge of the view. The scroll bar limits a value beyond its range.
    sb->horizontalScrollBar()->setValue(m_model.tables[chosen].X);
    sb->verticalScrollBar()->setValue(m_model.tables[chosen].Y);
}

// The selection runs over the whole column list, shadow columns included, so a selected shadow box
// is deselected too. Only a repaint follows, without a new layout.
void TmdiStructure::cbcolsChange(int index)
{
    if (index < 0)
        return;
    const int chosen = cbcols->itemText(index).toInt();
    if (chosen < 0 || chosen >= m_model.columns.size())
        return;
    if (selectOnly(m_model.columns, chosen))
        pb->update();
}

// --- the options panel ----------------------------------------------------------

void TmdiStructure::FormResize()
{
    // The look and the two pickers, which share the width the look leaves;
    // below them the switches, on as many lines as they need.
    const QMargins margins = PanelOC1->contentsMargins();
    // All positions below are in the panel's own coordinates.
    const int left = margins.left() + 2;
    const int right = PanelOC1->width() - margins.right();
    const int lineHeight = 21;
    // The look box shows its longest item whole.
    int lookWidth = 170;
    // Each text asks for its own width plus 48 pixels, so one of 150 pixels needs 198. The 170
    // above is the least width.
    for (int i = 0; i < cbLook->count(); ++i)
        lookWidth = std::max(
            lookWidth, cbLook->fontMetrics().horizontalAdvance(cbLook->itemText(i)) + 20 + 28);
    cbLook->setGeometry(left, 2, lookWidth, lineHeight);
    // QRect::right is the last pixel inside the box, so adding 6 leaves a gap of 5 pixels, the
    // same as between the two pickers.
    const int tablesLeft = cbLook->geometry().right() + 6;
    // The strip right of the pickers is empty: they may reach into it, not
    // beyond the panel.
    const int width = std::clamp(int(std::trunc((PanelOC1->width() - 220) / 2.0)), 0,
                                 std::max(0, (PanelOC1->width() - 2 - tablesLeft - 5) / 2));
    // In a panel 693 wide without margins and with a look box of 170, the pickers start at 177 and
    // get 236 pixels each, below their limit of 254. The limit itself is held at 0 or more,
    // because std::clamp needs an upper bound not below the lower one.
    cbtables->setGeometry(tablesLeft, 2, width, lineHeight);
    cbcols->setGeometry(cbtables->x() + width + 5, 2, width, lineHeight);
    int x = left;
    int y = 2 + lineHeight + 2;
    for (QCheckBox *box : {shtip, bw, hiv, cbCSAT, cbOpt}) {
        const int w = box->sizeHint().width();
        // The first switch of a line is placed even if it is too wide, so a narrow panel gets no
        // empty lines.
        if (x > left && x + w > right) {
            x = left;
            y += lineHeight + 2;
        }
        box->setGeometry(x, y, w, lineHeight);
        x += w + 8;
    }
    // Without a bottom margin, one line of switches has y at 25 and needs 47, so the least height
    // of 48 holds; a second line moves y to 48 and needs 70.
    PanelOC1->setSizeWhenOpened(std::max(48, y + lineHeight + 1 + margins.bottom()));
}

void TmdiStructure::PanelOC1Click()
{
    PanelOC1->setOpened(!PanelOC1->opened());
}

// Takes over painting and the mouse for pb and the left click on the options panel, returning true
// so that the widgets do not handle these events themselves. Other events go on to the base class,
// including the panel's resize and show after the controls are placed.
bool TmdiStructure::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pb && event->type() == QEvent::Paint) {
        pbPaint(static_cast<QPaintEvent *>(event)->rect());
        return true;
    }
    if (watched == pb) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The position is relative to pb, which scrolls as a whole, so it is already a diagram
            // coordinate.
            pbMouseDown(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            pbMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            pbMouseUp(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        default:
            break;
        }
    }
    if (watched == PanelOC1) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            FormResize();
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            PanelOC1Click();
            return true;
        }
    }
    return MdiChild::eventFilter(watched, event);
}

// --- drawing --------------------------------------------------------------------

QPrinter *TmdiStructure::gridPrinter()
{
    // The page grid on screen follows the main window's printer. Without a main window a PDF
    // printer is made once and kept, so that there is still a page size to draw the grid from.
    if (QuibMain)
        return QuibMain->printer();
    if (!m_ownPrinter) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_ownPrinter->setOutputFormat(QPrinter::PdfFormat);
    }
    return m_ownPrinter.get();
}

// Splits the diagram into pages for this printer. The extent comes from Layout, so calling this
// also brings m_layout up to date, which printit relies on.
PrintPages TmdiStructure::Pages(QPrinter *printer)
{
    const DiagramLayout &layout = Layout();
    return PrintPages::of(printer->pageRect(QPrinter::DevicePixel).size(), printer->resolution(),
                          layout.right, layout.bottom);
}

void TmdiStructure::pbPaint(const QRect &exposed)
{
    // An empty structure shows bare paper, without the page grid.
    if (m_model.tables.isEmpty())
        return;
    // While this is set, Layout postpones resizing pb to the event loop, as it must not happen
    // inside the widget's paint event.
    m_painting = true;
    const DiagramLayout &layout = Layout();
    m_painting = false;
    // Optimised drawing draws what the exposed area needs; otherwise every
    // record in view is drawn again. A drag repaints where its feedback was
    // and is.
    const QRect area =
        cbOpt->isChecked() || dragging() ? exposed : exposed | pb->visibleRegion().boundingRect();
    if (area.isEmpty())
        return;
    QPainter painter(pb);
    const DiagramColors colors = DiagramColors::from(pb->palette());
    const PrintPages pages = Pages(gridPrinter());
    // The order gives the layers: the grid lies under the diagram and the drag feedback on top of
    // both.
    PaintPageGrid(painter, pages.pageWidth, pages.pageHeight, pb->size(), colors, m_fonts.regular,
                  area);
    DrawStructure(painter, m_model, layout, diagramOptions(), colors, m_fonts, area);
    paintDragFeedback(painter);
}

// Prints the diagram page by page, row after row. The first question decides the course: yes to
// all prints everything, no asks again for each page, and any other answer prints nothing.
void TmdiStructure::printit(QPrinter *printer)
{
    if (!printer)
        return;
    printer->setDocName(windowTitle());
    const PrintPages pages = Pages(printer);
    if (!pages.valid()) {
        errorBox(text("NoPage", "A nyomtató lapmérete nem használható."));
        return;
    }
    // A message box runs its own event loop, in which this window can be destroyed. The pointer is
    // then null, and no member may be touched afterwards.
    QPointer<TmdiStructure> self(this);
    const int all = ShowMessageDialog(
        Message(97, {QString(QString::number(pages.count()) + QStringLiteral("\r\r"))}),
        MsgDlgType::Confirmation, mbNo | mbAbort | mbYesToAll);
    if (!self || (all != mrYesToAll && all != mrNo))
        return;

    // A print into a PDF file leaves the old file when it fails on the way.
    PrintFile file(printer);
    QString error;
    QPainter painter;
    bool started = false;
    // The number of the next page to be printed, shown in the question. A declined page does not
    // advance it, so after one printed and one declined page it is 2.
    int n = 1;
    for (int r = 0; r < pages.rows; ++r) {
        for (int c = 0; c < pages.columns; ++c) {
            if (all == mrNo) {
                const int answer = ShowMessageDialog(Message(98, {n, c + 1, r + 1}),
                                                     MsgDlgType::Confirmation, mbYes | mbNo);
                if (!self)
                    return;
                if (answer != mrYes)
                    continue;
            }
            // The print starts only with the first accepted page, so declining them all leaves no
            // file and no print job. It also means newPage is called between pages and not before
            // the first.
            if (!started) {
                if (!file.begin(&error)) {
                    errorBox(error);
                    return;
                }
                if (!painter.begin(printer)) {
                    const QString failed = text("PrintFailed", "A nyomtatás nem indítható el.");
                    errorBox(file.toFile() ? file.fileName() + QStringLiteral(": ") + failed
                                           : failed);
                    return;
                }
                started = true;
            } else if (!printer->newPage()) {
                break;
            }
            // The page's part of the diagram, at the printer's scale.
            const QRectF page(c * pages.pageWidth, r * pages.pageHeight, pages.pageWidth,
                              pages.pageHeight);
            // Scaling and shifting add to what the painter already has, so each page starts from a
            // clean transform. The shift follows the scale and therefore counts in diagram units:
            // with pages 800 wide, the second column moves the diagram 800 units left.
            painter.resetTransform();
            painter.scale(pages.scale, pages.scale);
            painter.translate(-page.topLeft());
            // Set under the same transform, so the clip is the page's part of the diagram and
            // nothing of the neighbouring page spills over.
            painter.setClipRect(page);
            // Rounding the page outward keeps what lies partly on its edge in the drawing.
            DrawStructure(painter, m_model, m_layout, diagramOptions(),
                          DiagramColors::from(pb->palette()), m_fonts, page.toAlignedRect());
            ++n;
        }
    }
    if (started) {
        // The painter has to end before the file is finished, since ending it is what completes
        // the printer's output.
        painter.end();
        if (!file.finish(&error))
            errorBox(error);
    }
    // The error box above may have outlived the window as well.
    if (self)
        pb->update();
}

// --- files ----------------------------------------------------------------------

bool TmdiStructure::SaveToFile(const QString &FileName)
{
    // Pending changes of position are settled before the model is turned into bytes.
    Layout();
    const QByteArray bytes = StructureFile::write(m_model);
    // QSaveFile writes beside the target and replaces it on commit, so a failed save leaves the
    // old file whole. A short write counts as a failure.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        errorBox(FileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // The name, HasFile and the modified mark change only after the commit, so a failed save
    // leaves the window as unsaved as it was. The parameter hides the member of the same name,
    // hence this.
    this->FileName = FileName;
    HasFile = true;
    m_modified = false;
    setCaption();
    if (::Options && ::Options->cbSaveMsg->isChecked())
        ShowMessageDialog(Message(92, {FileName}), MsgDlgType::Information, mbOK);
    return true;
}

// Opens a structure in place of the present one or, with Merge, adds it to that. False means an
// error was shown and the window's structure is still the old one.
bool TmdiStructure::LoadFromFile(const QString &FileName, bool Merge)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorBox(FileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // A merge goes right of and below the column rows as they are laid out now.
    Layout();
    // The file is read into a model of its own, so an unreadable one returns before any record
    // reaches the window.
    StructureModel loaded;
    QString error;
    if (!StructureFile::read(bytes, m_model, Merge, &loaded, &error)) {
        errorBox(FileName + QStringLiteral(": ") + error);
        return false;
    }
    // The types and default values found in the file join the shared vocabulary, once the whole
    // file has been read without error.
    for (const tcols &column : std::as_const(loaded.columns)) {
        StructureVocabulary::AddTypeName(column.Type);
        StructureVocabulary::AddDefaultValue(column.Default);
    }
    if (Merge) {
        // The new records go to the end of the lists, so the indexes of the existing ones stay
        // valid.
        m_model.tables += loaded.tables;
        m_model.columns += loaded.columns;
        m_model.constrs += loaded.constrs;
        // The window keeps its own file: saving must not write the combined
        // structure over the file merged in.
        Changed(true);
    } else {
        m_model = std::move(loaded);
        this->FileName = FileName;
        HasFile = true;
        Changed(false);
        // Changed(false) does not take back an earlier mark, so edits to the replaced structure
        // would otherwise still count as unsaved.
        m_modified = false;
        setCaption();
    }
    // The lists have grown or been replaced, and the pickers' stored indexes must be renewed to
    // match.
    RefreshCombos();
    return true;
}

void TmdiStructure::m9MergeClick()
{
    if (!QuibMain || !QuibMain->Documents || !QuibMain->Documents->openDialog)
        return;
    // The file dialog, and an error box shown for one of the files, can outlive the window.
    QPointer<TmdiStructure> self(this);
    const QStringList names = QuibMain->Documents->openDialog(kFilter);
    for (const QString &name : names) {
        if (!self)
            return;
        // The result is ignored on purpose of the loop: a file that fails shows its own error and
        // the next one is still merged.
        LoadFromFile(name, true);
    }
}

// Saves under the present name, or asks for one when saveAs is set or the window has no file yet.
// True means the file was written; queryClose lets the window go on that answer.
bool TmdiStructure::saveCommand(bool saveAs)
{
    DocumentDispatcher *documents = QuibMain ? QuibMain->Documents : nullptr;
    // There is no dialog to ask with here, so only a window that already has a file can be saved,
    // and only under its own name.
    if (!documents)
        return HasFile && !saveAs && SaveToFile(FileName);
    QString name = FileName;
    if (saveAs || !HasFile) {
        QPointer<TmdiStructure> self(this);
        // Overwriting asks unless the window already has this file.
        name = documents->saveDialog(FileName, kFilter, true);
        // An empty name means the dialog was cancelled.
        if (!self || name.isEmpty())
            return false;
        // A name without a suffix gets one: "orders" becomes "orders.qst", while "orders.old"
        // stays.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".qst");
    }
    if (!SaveToFile(name))
        return false;
    // The callback is optional, and the name is entered only after a successful save.
    if (documents->addToQuickList)
        documents->addToQuickList(name);
    return true;
}

// Answers whether the window may close, asking first when there are unsaved changes. The main
// window can switch the question off for a whole exit.
bool TmdiStructure::queryClose()
{
    if (!m_modified || (QuibMain && QuibMain->ClosingWithoutSave))
        return true;
    QPointer<TmdiStructure> self(this);
    const int answer = ShowMessageDialog(Message(499, {QStringLiteral("\r\r")}),
                                         MsgDlgType::Confirmation, mbYes | mbNo);
    // The window is already gone, so there is nothing left to save or to hold back.
    if (!self)
        return true;
    // A cancelled or failed save keeps the window and stops the program's exit.
    if (answer == mrYes)
        return saveCommand(false);
    // Any answer but yes closes the window and drops the changes.
    return true;
}

// --- the mouse ------------------------------------------------------------------

namespace {

// Side of the square at a reference's X and Y that takes a click.
constexpr int kHandleSize = 15;
// Side of the square in a table's bottom right corner that starts a resize.
constexpr int kCorner = 10;
// Depth of the strip along the view's edges where a drag scrolls.
constexpr int kBand = 10;
// Narrower than this a table cannot be made.
constexpr int kMinTableWidth = 20;

// Strictly inside: a point on an edge is outside.
bool holds(int x, int y, int w, int h, const QPoint &p)
{
    // With x 0 and w 10, the values 1 to 9 are hits; a width of 1 or less cannot be hit.
    return p.x() > x && p.x() < x + w && p.y() > y && p.y() < y + h;
}

} // namespace

// The four fields are list indexes, -1 when unused. pbMouseDown leaves at most one of them set.
bool TmdiStructure::dragging() const
{
    return m_drag.shadow >= 0 || m_drag.resize >= 0 || m_drag.table >= 0 || m_drag.column >= 0;
}

void TmdiStructure::setStatus(const QString &text)
{
    if (QuibMain)
        QuibMain->setStatusText(text);
}

// Finds the column or shadow box under the point that a reference from start may go to; -1 when
// there is none. The first match in list order wins.
int TmdiStructure::linkTargetAt(const QPoint &point, const tcols &start) const
{
    for (int c = 0; c < m_model.columns.size(); ++c) {
        const tcols &column = m_model.columns[c];
        if (column.W <= 0 || !holds(column.X, column.Y, column.W, column.H, point))
            continue;
        // A shadow box stands by itself, but an ordinary column can be hit only while its table
        // exists and is visible.
        if (!column.IsShadow) {
            const ttabla *table = m_model.FindTable(column.TableId);
            if (!table || !table->Visible)
                continue;
        }
        // An unsuitable column does not end the search, since another one may lie under the same
        // point.
        if (m_model.LinkCompatible(start, column))
            return c;
    }
    return -1;
}

// Decides what a press grabs, trying reference handles first, then shadow boxes, resize corners
// and finally tables with their column rows. It also updates the selection, so a click without
// movement already selects a table or a column.
void TmdiStructure::pbMouseDown(const QPoint &point)
{
    Layout();
    m_drag = Drag();
    m_selectedTable = -1;
    bool handleHit = false;
    for (const tconstr &k : std::as_const(m_model.constrs)) {
        if ((k.Kind == ckPhysical || k.Kind == ckLogical) &&
            holds(k.X, k.Y, kHandleSize, kHandleSize, point)) {
            // A handle starts no drag. With m_drag left empty, the release reaches the last branch
            // of pbMouseUp, which selects the reference.
            handleHit = true;
            break;
        }
    }
    int hitTable = -1;
    int hitColumn = -1;
    bool changed = false;
    if (!handleHit) {
        // Searched from the end of the list, so of overlapping boxes the later one is taken; the
        // table searches below do the same.
        for (int c = int(m_model.columns.size()) - 1; c >= 0; --c) {
            const tcols &shadow = m_model.columns[c];
            if (shadow.IsShadow && holds(shadow.X, shadow.Y, shadow.W, shadow.H, point)) {
                m_drag.shadow = c;
                break;
            }
        }
        if (m_drag.shadow < 0) {
            for (int t = int(m_model.tables.size()) - 1; t >= 0; --t) {
                const ttabla &table = m_model.tables[t];
                // For a table at X 100 with width 200 the corner covers x from 291 to 299. It is
                // tested before the table bodies, which contain it and would otherwise take the
                // press.
                if (table.Visible &&
                    holds(table.X + table.Width - kCorner, table.Y + table.Height - kCorner,
                          kCorner, kCorner, point)) {
                    m_drag.resize = t;
                    m_drag.resizeX = point.x();
                    break;
                }
            }
        }
        if (m_drag.shadow < 0 && m_drag.resize < 0) {
            for (int t = int(m_model.tables.size()) - 1; t >= 0; --t) {
                const ttabla &table = m_model.tables[t];
                if (table.Visible && holds(table.X, table.Y, table.Width, table.Height, point)) {
                    hitTable = t;
                    break;
                }
            }
        }
        if (hitTable >= 0) {
            ttabla &table = m_model.tables[hitTable];
            changed = changed || !table.Selected;
            table.Selected = true;
            m_drag.table = hitTable;
            // Comparing y is enough, because the point is already known to lie inside the table.
            // If no row matches, the press holds the table itself.
            for (int c = 0; c < m_model.columns.size(); ++c) {
                const tcols &column = m_model.columns[c];
                if (!column.IsShadow && column.TableId == table.Id && point.y() > column.Y &&
                    point.y() < column.Y + m_layout.rowHeight) {
                    hitColumn = c;
                    break;
                }
            }
            if (hitColumn >= 0) {
                // A press on a row draws a reference instead of moving the table, though the table
                // stays selected.
                m_drag.table = -1;
                m_drag.column = hitColumn;
                m_drag.columnTable = hitTable;
                const tcols &column = m_model.columns[hitColumn];
                // The band starts at the nearer side: for a column at X 100 with W 80, a press at
                // 130 starts it at 100 and one at 150 at 180.
                const int x = point.x() < column.X + column.W / 2 ? column.X : column.X + column.W;
                m_drag.start = QPoint(x, column.Y + column.H / 2);
                m_drag.end = m_drag.start;
            }
        }
        // The press point is the origin from which pbMouseMove measures the shift.
        if (m_drag.column < 0)
            m_drag.start = point;
    }
    // A press on a handle or on bare paper has no hit table, so it deselects every table.
    for (int t = 0; t < m_model.tables.size(); ++t) {
        if (t != hitTable && m_model.tables[t].Selected) {
            m_model.tables[t].Selected = false;
            changed = true;
        }
    }
    if (!handleHit) {
        // A column row pressed is the one selected column; elsewhere none is.
        for (int c = 0; c < m_model.columns.size(); ++c) {
            tcols &column = m_model.columns[c];
            // Shadow boxes keep their selection here; pbMouseUp changes it when one of them is
            // released.
            if (column.IsShadow)
                continue;
            const bool selected = c == hitColumn;
            changed = changed || column.Selected != selected;
            column.Selected = selected;
        }
    }
    if (changed)
        pb->update();

    FocusHidden = false;
    // Nothing of an earlier drag may be left, or the first feedback would repaint its old place.
    m_lastFeedback = QRect();
    if (m_drag.shadow >= 0 || m_drag.table >= 0)
        pb->setCursor(Qt::SizeAllCursor);
    else if (m_drag.resize >= 0)
        pb->setCursor(Qt::SplitHCursor);
    else if (m_drag.column >= 0)
        pb->setCursor(Qt::DragLinkCursor);
    updateFeedback();
}

// Scrolls by one step when the point lies in the strip along an edge of the view, and tells
// whether it lay in one that scrolls. One call moves one way at most, with the bottom tried first,
// then right, top and left.
bool TmdiStructure::autoScroll(const QPoint &point)
{
    QScrollBar *v = sb->verticalScrollBar();
    QScrollBar *h = sb->horizontalScrollBar();
    // The point is a diagram coordinate; taking off the scroll value gives its place in the view,
    // so y 1230 with the view scrolled to 900 is 330.
    const int ry = point.y() - v->value();
    const int rx = point.x() - h->value();
    const int height = sb->viewport()->height();
    const int width = sb->viewport()->width();
    // In a view 350 high this strip covers 341 to 349. A pointer outside the view does not scroll.
    if (ry > height - kBand && ry < height)
        v->setValue(v->value() + v->singleStep());
    else if (rx > width - kBand && rx < width)
        h->setValue(h->value() + h->singleStep());
    else if (ry > 0 && ry < kBand && v->value() - v->singleStep() > 0)
        v->setValue(v->value() - v->singleStep());
    else if (rx > 0 && rx < kBand && h->value() - h->singleStep() > 0)
        h->setValue(h->value() - h->singleStep());
    else
        return false;
    return true;
}

// Follows the drag in m_drag alone; the model stays unchanged until the release, so the records
// still hold their old positions here.
void TmdiStructure::pbMouseMove(const QPoint &point)
{
    if (m_drag.shadow >= 0 || m_drag.table >= 0) {
        if (autoScroll(point)) {
            // The box stays where it was while the view moves under it.
            FocusHidden = true;
        } else {
            FocusHidden = false;
            // Measured from the press point and not from the last move: pressed at (100, 100) and
            // now at (130, 90), the shift is (30, -10).
            m_drag.delta = point - m_drag.start;
        }
        updateFeedback();
        return;
    }
    if (m_drag.resize >= 0) {
        // Only x is taken, as a resize changes the width and not the height.
        m_drag.resizeX = point.x();
        updateFeedback();
        return;
    }
    if (m_drag.column < 0)
        return;
    autoScroll(point);
    const tcols &start = m_model.columns[m_drag.column];
    const bool rightHalf = point.x() >= start.X + start.W / 2;
    // Chosen anew at each move, so the band leaves the column on the side where the pointer is.
    m_drag.start = QPoint(rightHalf ? start.X + start.W : start.X, start.Y + start.H / 2);
    const int target = linkTargetAt(point, start);
    m_drag.targetOk = target >= 0;
    if (target >= 0) {
        const tcols &to = m_model.columns[target];
        const bool pointerRight = point.x() > start.X + start.W / 2;
        // Over a suitable target the band snaps to the side facing the start: with the pointer to
        // the right, that is the target's left edge.
        m_drag.end = QPoint(pointerRight ? to.X : to.X + to.W, to.Y + to.H / 2);
        pb->setCursor(Qt::DragLinkCursor);
    } else {
        m_drag.end = point;
        pb->setCursor(Qt::ForbiddenCursor);
    }
    updateFeedback();
}

// Completes the action begun by pbMouseDown: writes a shift, a width or a new reference into the
// model, or selects a reference. The indexes in m_drag are bare list positions, so each is checked
// against its list before use.
void TmdiStructure::pbMouseUp(const QPoint &point)
{
    pb->unsetCursor();
    bool repaint = false;
    bool modified = false;
    if (m_drag.shadow >= 0 && m_drag.shadow < m_model.columns.size()) {
        tcols &shadow = m_model.columns[m_drag.shadow];
        // A box never goes left of or above the diagram's origin.
        shadow.X = std::max(0, shadow.X + m_drag.delta.x());
        shadow.Y = std::max(0, shadow.Y + m_drag.delta.y());
        // Ordinary columns are cleared too, leaving the released box as the only selected entry of
        // the list.
        for (tcols &column : m_model.columns)
            column.Selected = false;
        shadow.Selected = true;
        const tcols *source = m_model.FindColumn(shadow.SourceId);
        const ttabla *table = source ? m_model.FindTable(source->TableId) : nullptr;
        setStatus(
            Message(433, {table ? table->Name : QString(), source ? source->Name : QString()}));
        repaint = true;
        // A click without movement selects the box but does not count as an edit.
        modified = !m_drag.delta.isNull();
    } else if (m_drag.resize >= 0 && m_drag.resize < m_model.tables.size()) {
        ttabla &table = m_model.tables[m_drag.resize];
        // The width runs from the table's left edge to the pointer: for a table at X 100, a
        // release at 112 gives 20 and not 12.
        table.Width = std::max(kMinTableWidth, point.x() - table.X);
        // A width set by hand takes the table out of automatic sizing.
        table.AutoSize = false;
        repaint = modified = true;
    } else if (m_drag.table >= 0 && m_drag.table < m_model.tables.size()) {
        ttabla &table = m_model.tables[m_drag.table];
        table.X = std::max(0, table.X + m_drag.delta.x());
        table.Y = std::max(0, table.Y + m_drag.delta.y());
        // Each press resets this to -1, so it names a table only after a click or drag that held
        // one.
        m_selectedTable = m_drag.table;
        setStatus(Message(434, {table.Name, table.Description}));
        repaint = modified = !m_drag.delta.isNull();
    } else if (m_drag.column >= 0 && m_drag.column < m_model.columns.size()) {
        const tcols start = m_model.columns[m_drag.column];
        const ttabla *table = m_model.FindTable(start.TableId);
        setStatus(Message(435, {table ? table->Name : QString(), start.Name, start.Description}));
        const int target = linkTargetAt(point, start);
        // Releasing over the column where the press began adds no reference, so a plain click on a
        // row only selects it.
        if (target >= 0 && m_model.columns[target].Id != start.Id) {
            m_model.constrs.append(
                tconstr{start.Id, m_model.columns[target].Id, -1, -1, false, ckPhysical});
            repaint = modified = true;
        }
    } else {
        // Nothing was grabbed: either a handle was pressed or bare paper. The handle positions are
        // brought up to date before they are tested.
        Layout();
        const StructureIndex index(m_model);
        bool found = false;
        for (tconstr &k : m_model.constrs) {
            bool selected = false;
            // The first handle under the point wins. The loop still visits the other references,
            // because each of them has to lose its selection.
            if (!found && (k.Kind == ckPhysical || k.Kind == ckLogical) &&
                holds(k.X, k.Y, kHandleSize, kHandleSize, point)) {
                selected = found = true;
                const StructureModel::End from = index.end(k.FromId);
                const StructureModel::End to = index.end(k.ToId);
                // An end without a table or column gives an empty name in the status text.
                auto tableName = [](const StructureModel::End &e) {
                    return e.table ? e.table->Name : QString();
                };
                auto columnName = [](const StructureModel::End &e) {
                    return e.source ? e.source->Name : QString();
                };
                setStatus(Message(
                    436, {tableName(from), columnName(from), tableName(to), columnName(to)}));
            }
            repaint = repaint || k.Selected != selected;
            k.Selected = selected;
        }
    }
    // Kept before the reset, since this area must be repainted to wipe out the last frame or band.
    const QRect feedback = m_lastFeedback;
    // Cleared before the repaint below, which would otherwise draw the feedback once more.
    m_drag = Drag();
    m_lastFeedback = QRect();
    FocusHidden = false;
    if (repaint)
        Changed(modified);
    else
        pb->update(feedback);
    // Also needed when nothing moved, because the press may have changed the selection that the
    // pickers show.
    RefreshCombos();
}

// Where the dragged box, the resized table or the new reference would stand, in diagram
// coordinates. The result is an empty rectangle when nothing is dragged or the feedback is hidden
// during scrolling.
QRect TmdiStructure::dragFeedbackRect() const
{
    if (FocusHidden)
        return {};
    if (m_drag.shadow >= 0 && m_drag.shadow < m_model.columns.size()) {
        const tcols &c = m_model.columns[m_drag.shadow];
        return QRect(c.X + m_drag.delta.x(), c.Y + m_drag.delta.y(), c.W, c.H);
    }
    if (m_drag.table >= 0 && m_drag.table < m_model.tables.size()) {
        const ttabla &t = m_model.tables[m_drag.table];
        return QRect(t.X + m_drag.delta.x(), t.Y + m_drag.delta.y(), t.Width, t.Height);
    }
    if (m_drag.resize >= 0 && m_drag.resize < m_model.tables.size()) {
        const ttabla &t = m_model.tables[m_drag.resize];
        // A pointer left of the table would give a negative width, which normalized turns round.
        return QRect(QPoint(t.X, t.Y), QPoint(m_drag.resizeX, t.Y + t.Height)).normalized();
    }
    // Built from two points, the rectangle includes both, so even a level band is one pixel high
    // and not empty.
    if (m_drag.column >= 0)
        return QRect(m_drag.start, m_drag.end).normalized();
    return {};
}

void TmdiStructure::updateFeedback()
{
    const QRect now = dragFeedbackRect();
    // Old and new place are repainted together, or the old frame would stay on screen. The 3
    // pixels make room for the pen: a box 100 wide moved from x 10 to 15 repaints 7 to 117.
    const QRect dirty = (now | m_lastFeedback).adjusted(-3, -3, 3, 3);
    m_lastFeedback = now;
    if (!dirty.isEmpty())
        pb->update(dirty);
}

void TmdiStructure::paintDragFeedback(QPainter &painter)
{
    if (!dragging() || FocusHidden)
        return;
    painter.save();
    // The feedback is not held to a clip set on the painter earlier; what is drawn still stays
    // within the region being repainted.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    if (m_drag.column >= 0) {
        // The rubber band of a new reference, dark on the light paper.
        painter.setPen(QPen(QColor(0, 0, 128), 2, Qt::DashLine));
        painter.drawLine(m_drag.start, m_drag.end);
    } else {
        painter.setPen(QPen(QColor(0, 128, 0), 1, Qt::DotLine));
        const QRect r = dragFeedbackRect();
        // Shrunk by one so that the outline's right and bottom lines fall inside the rectangle.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}
