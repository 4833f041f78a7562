/*
 * Shows opening and closing tags as two staircases side by side, where the same row in both lists
 * stands for the same depth. setItems() fills the lists, and the delegates draw them; the closing
 * list's delegate also reads the opening list to mark tags that do not pair. A click selects the
 * same row on the other side and emits describe(), a double click emits goToLine(). The window
 * itself touches no editor: whoever receives the signals acts on them.
 */
#include "editorhtmlstructure.h"

#include "htmlformat.h"

#include "frame/translate.h"
#include "shared/windowplacement.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>

namespace {

// Step is the shift in pixels for each level. Margin is the space left of the first level, where
// the mismatch mark is drawn.
constexpr int Step = 11;
constexpr int Margin = 20;

// Draws the items as a staircase with a dotted corner before each step; the
// closing list runs the other way and marks a closing tag that does not fit
// the opening tag at its depth.
class StairDelegate : public QStyledItemDelegate
{
public:
    // A null opening means that the delegate draws the opening list itself; otherwise it draws the
    // closing list and compares it with opening. Neither list is owned.
    StairDelegate(QListWidget *list, QListWidget *opening, QObject *parent)
        : QStyledItemDelegate(parent), m_list(list), m_opening(opening)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const int n = m_list->count();
        const int i = index.row();
        const bool closing = m_opening != nullptr;
        // With three items the opening rows get steps 0, 1, 2 and the closing rows 2, 1, 0.
        const int step = closing ? n - 1 - i : i;
        const QRect r = option.rect;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        // In both directions this leaves out just the item at step 0, which has no level before it
        // to hang from.
        const bool corner = closing ? i < n - 1 : i > 0;
        if (corner) {
            QPen pen(closing ? QColor(Qt::red)
                             : option.palette.color(QPalette::Button).darker(150));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            // The corner starts where the text of the previous step begins. For step 2 that is 20
            // + 11 = 31 pixels from the left; its line ends at 39, just before the text at 20 + 22
            // = 42.
            const int x = r.left() + Margin + (step - 1) * Step;
            painter->drawLine(x, r.top() + 1, x, r.top() + 8);
            painter->drawLine(x, r.top() + 8, x + 8, r.top() + 8);
        }
        // A closing item without an opening item in its row cannot be compared and gets no mark.
        if (closing && i < m_opening->count() &&
            TEditorHTMLStructure::closingMismatch(m_opening->item(i)->text(),
                                                  index.data().toString())) {
            painter->fillRect(QRect(r.left() + 2, r.top() + 2, 8, r.height() - 4), Qt::black);
            painter->fillRect(QRect(r.left() + 4, r.top() + 4, 4, r.height() - 8), Qt::red);
        }
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r.adjusted(Margin + step * Step, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data().toString());
        painter->restore();
    }

private:
    QListWidget *m_list;
    QListWidget *m_opening;
};

QListWidget *makeList(const char *name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFrameShape(QFrame::NoFrame);
    return list;
}

} // namespace

TEditorHTMLStructure::TEditorHTMLStructure(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TEditorHTMLStructure"));
    setWindowTitle(QStringLiteral("HTML struktúra"));
    resize(696, 312);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(1);
    Splitter1->setStyleSheet(QStringLiteral("QSplitter::handle { background: black; }"));
    nt = makeList("nt", Splitter1);
    nt2 = makeList("nt2", Splitter1);
    nt->setItemDelegate(new StairDelegate(nt, nullptr, nt));
    // nt must exist by now, as this delegate keeps a pointer to it. Each delegate is a child of
    // its list and is deleted with it.
    nt2->setItemDelegate(new StairDelegate(nt2, nt, nt2));
    Splitter1->setSizes({696 - 350, 350});
    layout->addWidget(Splitter1);

    connect(nt, &QListWidget::itemClicked, this, &TEditorHTMLStructure::ntClick);
    connect(nt2, &QListWidget::itemClicked, this, &TEditorHTMLStructure::nt2Click);
    connect(nt, &QListWidget::itemDoubleClicked, this, [this] { itemDoubleClicked(nt); });
    connect(nt2, &QListWidget::itemDoubleClicked, this, [this] { itemDoubleClicked(nt2); });

    WindowPlacement::CentreOnParentAtFirstShow(this);
    TranslateComponentTexts(this, true);
}

void TEditorHTMLStructure::setItems(const QStringList &opening, const QStringList &closing)
{
    nt->clear();
    nt->addItems(opening);
    nt2->clear();
    nt2->addItems(closing);
}

// Reduces the closing item to the start of its opening tag and looks for that, case included.
// "</div> [12]" becomes "<div> [12]", then "<div>", then "<div", which is found in "<div
// class="a"> [3]", so there is no mismatch. With the ">" kept, an opening tag with attributes
// would not be found.
bool TEditorHTMLStructure::closingMismatch(const QString &opening, const QString &closing)
{
    QString tag = closing;
    tag.replace(QLatin1String("</"), QLatin1String("<"));
    const qsizetype bracket = tag.indexOf(QLatin1String(" ["));
    if (bracket >= 0)
        tag.truncate(bracket);
    tag.chop(1); // the ">"
    return !opening.contains(tag);
}

void TEditorHTMLStructure::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both halves are set anew at each resize, so a division moved by hand lasts until then. For
    // an odd width the left side gets the extra pixel.
    const int half = width() / 2;
    Splitter1->setSizes({width() - half, half});
}

void TEditorHTMLStructure::ntClick()
{
    const int row = nt->currentRow();
    // The lists can differ in length; a row without a partner leaves the other selection alone.
    // Selecting by code does not emit itemClicked, so the two click handlers do not set each other
    // off.
    if (row >= 0 && row < nt2->count())
        nt2->setCurrentRow(row);
    if (row >= 0)
        Q_EMIT describe(nt->item(row)->text(), false);
}

void TEditorHTMLStructure::nt2Click()
{
    const int row = nt2->currentRow();
    if (row >= 0 && row < nt->count())
        nt->setCurrentRow(row);
    if (row >= 0)
        Q_EMIT describe(nt2->item(row)->text(), true);
}

void TEditorHTMLStructure::itemDoubleClicked(QListWidget *list)
{
    if (!list->currentItem())
        return;
    const int line = HtmlFormat::structureItemLine(list->currentItem()->text());
    // Lines count from 1, so zero or less means there is no line to go to.
    if (line > 0)
        Q_EMIT goToLine(line);
}
