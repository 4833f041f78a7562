/*
 * Draws and drives a panel that folds along one axis when its mark, a small triangle beside a
 * groove, is clicked or its mnemonic is pressed. Two choices steer everything: the edge the panel
 * is aligned to and the side its mark sits on. Together they decide which dimension collapses,
 * which margins stay free for the mark and which way the triangle points. Setters store a value,
 * pin the collapsing dimension again or recompute the margins where needed, and ask for a repaint.
 * Painting first computes a plan from the current state and then draws it, so geometry decisions
 * stay apart from the painter calls.
 */
#include "paneloc.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QShortcutEvent>

namespace {

bool isLeftOrRight(TPanelOC::Align a)
{
    return a == TPanelOC::alLeft || a == TPanelOC::alRight;
}

bool isTopOrBottom(TPanelOC::Align a)
{
    return a == TPanelOC::alTop || a == TPanelOC::alBottom;
}

// Shared by both captions. TextDontClip lets a caption that is wider than its rectangle run past
// it instead of being cut off.
constexpr int TextFlags = Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic |
                          Qt::TextDontClip | Qt::AlignCenter;

// The caption as shown: "&x" underlines x, "&&" is one ampersand.
QString shownText(const QString &caption)
{
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        // Skips the ampersand and keeps the character after it, so "&Open" gives "Open" and "A&&B"
        // gives "A&B". An ampersand at the very end has nothing to mark and stays in the text.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

} // namespace

TPanelOC::TPanelOC(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelOC"));
    // A plain resize leaves both dimensions free; it is applyCollapsingSize that pins one of them.
    resize(185, 41);
    alignControls();
}

TPanelOC::~TPanelOC() = default;

// The dimension that changes when the panel folds. Top and bottom panels fold in height, left and
// right ones in width. An unaligned panel folds across its mark side, so a mark at the left or
// right means height. Other alignments yield None, and then opening and closing only hide and show
// children.
TPanelOC::Dimension TPanelOC::collapsingDimension() const
{
    if (isTopOrBottom(m_align) || (m_align == alNone && isLeftOrRight(m_divAlign)))
        return Dimension::Height;
    if (isLeftOrRight(m_align) || (m_align == alNone && isTopOrBottom(m_divAlign)))
        return Dimension::Width;
    return Dimension::None;
}

// Lifts the minimum and maximum that setFixedHeight or setFixedWidth left behind. Without this a
// panel that changes from top to left alignment would keep its old height pinned.
void TPanelOC::releaseFixedDimension()
{
    if (m_fixed == Dimension::Height) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else if (m_fixed == Dimension::Width) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_fixed = Dimension::None;
}

void TPanelOC::applyCollapsingSize(int size)
{
    const Dimension dimension = collapsingDimension();
    // When the dimension stays the same the old limits are simply overwritten; releasing them
    // first would free the size for a moment.
    if (dimension != m_fixed)
        releaseFixedDimension();
    // The size setters accept negative values, so they are brought up to 0 here.
    size = qMax(0, size);
    if (dimension == Dimension::Height)
        setFixedHeight(size);
    else if (dimension == Dimension::Width)
        setFixedWidth(size);
    m_fixed = dimension;
}

// Opening grows the panel before its children reappear, while closing hides them before it
// shrinks. Children are remembered by their tag property: closing changes m_hideTag to
// HiddenByPanelTag on those it hides, and opening reverses this for just those children. Children
// with a different tag are left alone.
void TPanelOC::setOpened(bool opened)
{
    if (opened == m_opened)
        return;
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Set ahead of the signals, so a slot on beforeOpen or beforeClose already sees the new state
    // although size and children are still the old ones.
    m_opened = opened;
    if (opened) {
        Q_EMIT beforeOpen();
        applyCollapsingSize(m_sizeWhenOpened);
        for (QWidget *child : children) {
            // isHidden tells whether the child itself was hidden, not whether it is on screen, so
            // this works even while the panel or its window is not shown. A child that someone
            // showed in the meantime fails the test and keeps HiddenByPanelTag.
            if (child->property(TagProperty).toInt() == HiddenByPanelTag && child->isHidden()) {
                child->show();
                child->setProperty(TagProperty, m_hideTag);
            }
        }
        update();
        Q_EMIT afterOpen();
    } else {
        Q_EMIT beforeClose();
        // A child that is hidden already keeps its tag, so opening leaves it hidden.
        for (QWidget *child : children) {
            if (child->property(TagProperty).toInt() == m_hideTag && !child->isHidden()) {
                child->hide();
                child->setProperty(TagProperty, HiddenByPanelTag);
            }
        }
        applyCollapsingSize(m_sizeWhenClosed);
        update();
        Q_EMIT afterClose();
    }
}

// Keeps the closed size strictly below the opened one; a value that breaks this is ignored
// silently. To raise both, set the opened size first: going from 20/100 to 120/200, a closed size
// of 120 is refused while the opened size is still 100.
void TPanelOC::setSizeWhenClosed(int size)
{
    if (size >= m_sizeWhenOpened)
        return;
    m_sizeWhenClosed = size;
    if (!m_opened) {
        applyCollapsingSize(size);
        update();
    }
}

// The counterpart of setSizeWhenClosed: to lower both sizes, set the closed one first.
void TPanelOC::setSizeWhenOpened(int size)
{
    if (size <= m_sizeWhenClosed)
        return;
    m_sizeWhenOpened = size;
    if (m_opened)
        applyCollapsingSize(size);
    update();
}

// The new alignment may fold the other dimension, so the old limit goes first and the size for the
// current state is applied afterwards. The margins come after the mark side is settled, because
// they depend on it.
void TPanelOC::setAlign(Align align)
{
    if (align == m_align)
        return;
    releaseFixedDimension();
    m_align = align;
    keepMarkSideConsistent();
    applyCollapsingSize(m_opened ? m_sizeWhenOpened : m_sizeWhenClosed);
    alignControls();
    update();
}

// The mark stays on a side across the collapsing direction: a horizontal
// strip has it left or right, a vertical one at the top or bottom.
void TPanelOC::keepMarkSideConsistent()
{
    if (m_align == m_lastAlign)
        return;
    // A panel that was unaligned may have its mark on any side. Aligning it left with the mark at
    // the left moves the mark to the top; a mark already at the top or bottom stays where it is.
    if (m_lastAlign == alNone) {
        if (isLeftOrRight(m_align) && !isTopOrBottom(m_divAlign))
            m_divAlign = alTop;
        else if (isTopOrBottom(m_align) && !isLeftOrRight(m_divAlign))
            m_divAlign = alLeft;
    }
    // A switch between the two directions makes the old side unusable: a left panel with its mark
    // at the top that becomes a top panel gets the mark at the left.
    if (isLeftOrRight(m_lastAlign) && isTopOrBottom(m_align) && !isLeftOrRight(m_divAlign))
        m_divAlign = alLeft;
    if (isLeftOrRight(m_align) && isTopOrBottom(m_lastAlign) && !isTopOrBottom(m_divAlign))
        m_divAlign = alTop;
    m_lastAlign = m_align;
}

// Accepts a side only if it lies across the folding direction: top or bottom for left and right
// panels, left or right for top and bottom ones, any of the four when unaligned. Other requests
// leave the mark where it was.
void TPanelOC::setDivAlign(Align side)
{
    const bool accepted = (isTopOrBottom(side) && (m_align == alNone || isLeftOrRight(m_align))) ||
                          (isLeftOrRight(side) && (m_align == alNone || isTopOrBottom(m_align)));
    if (accepted && side != m_divAlign) {
        m_divAlign = side;
        // An unaligned panel collapses across its mark side.
        if (m_align == alNone)
            applyCollapsingSize(m_opened ? m_sizeWhenOpened : m_sizeWhenClosed);
        update();
    }
    alignControls();
}

void TPanelOC::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanelOC::setCaptionBesideMark(const QString &caption)
{
    m_captionBesideMark = caption;
    updateShortcut();
    update();
}

// Runs on each caption change. The old grab is released first, or its key would go on reaching the
// panel. A caption without a mnemonic leaves the id at 0, which event() takes as no shortcut.
void TPanelOC::updateShortcut()
{
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    const QKeySequence mnemonic = QKeySequence::mnemonic(m_captionBesideMark);
    if (!mnemonic.isEmpty())
        m_shortcutId = grabShortcut(mnemonic);
}

// Sizes of 4 or less are ignored, so half the arrow, as paintEvent uses it, is at least 2 pixels
// once set here.
void TPanelOC::setArrowSize(int size)
{
    if (size <= 4)
        return;
    m_arrowSize = size;
    alignControls();
    update();
}

void TPanelOC::setBevelInner(Bevel bevel)
{
    m_bevelInner = bevel;
    alignControls();
    update();
}

void TPanelOC::setBevelOuter(Bevel bevel)
{
    m_bevelOuter = bevel;
    alignControls();
    update();
}

// One pixel for each bevel in use, so 0, 1 or 2, matching the one-pixel frames that paintEvent
// draws.
int TPanelOC::bevelWidth() const
{
    return (m_bevelOuter != bvNone ? 1 : 0) + (m_bevelInner != bvNone ? 1 : 0);
}

// The children are laid out in the client area less the mark strip, which
// is kept free on both sides of the mark axis.
void TPanelOC::alignControls()
{
    // With an arrow size of 10, both bevels and the mark at the left, b is 2 and the strip 20,
    // giving margins of 22 left and right and 2 at top and bottom.
    const int b = bevelWidth();
    const int strip = m_arrowSize + 10;
    QMargins margins(b, b, b, b);
    if (isLeftOrRight(m_divAlign)) {
        margins.setLeft(b + strip);
        margins.setRight(b + strip);
    } else if (isTopOrBottom(m_divAlign)) {
        margins.setTop(b + strip);
        margins.setBottom(b + strip);
    }
    setContentsMargins(margins);
}

// Uses widget coordinates with both ends included. For a mark at the right of a panel 200 wide, x
// from 182 to 198 hits.
bool TPanelOC::inMarkHitZone(const QPoint &pos) const
{
    // The zone is 18 pixels deep whatever the arrow size is.
    const int x = pos.x();
    const int y = pos.y();
    const int w = width();
    const int h = height();
    switch (m_divAlign) {
    case alLeft:
        return x >= 2 && x <= 18 && y >= 2 && y <= h - 2;
    case alRight:
        return x >= w - 18 && x <= w - 2 && y >= 2 && y <= h - 2;
    case alTop:
        return x >= 2 && x <= w - 2 && y >= 2 && y <= 18;
    case alBottom:
        return x >= 2 && x <= w - 2 && y >= h - 18 && y <= h - 2;
    default:
        return false;
    }
}

// A closed panel opens on a left click anywhere, an opened one closes only on its mark. Left
// clicks that miss the mark are accepted too, so they don't travel on to the parent.
void TPanelOC::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!m_opened)
        Open();
    else if (inMarkHitZone(event->position().toPoint()))
        Close();
    event->accept();
}

bool TPanelOC::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        // The id is compared because the widget may receive shortcut events for other grabs. A
        // match on a disabled or invisible panel falls through to QWidget.
        if (m_shortcutId != 0 && shortcut->shortcutId() == m_shortcutId) {
            QWidget *parent = parentWidget();
            if (isEnabled() && isVisible() && parent && parent->isVisible()) {
                setOpened(!m_opened);
                return true;
            }
        }
    }
    return QWidget::event(event);
}

// Works out what paintEvent draws besides the panel's own bevels and caption, without touching any
// state. A plan whose mark is None means no triangle, groove or side caption.
TPanelOC::PaintPlan TPanelOC::paintPlan() const
{
    PaintPlan plan;
    const int w = width();
    const int h = height();
    const int m = markWidth();
    const QFontMetrics fm(font());
    const bool hasCaption = !m_captionBesideMark.isEmpty();
    const int t = fm.horizontalAdvance(m_captionBesideMark);
    // Room reserved for a vertical caption: one line height for each character. Seven characters
    // at a height of 15 take 105 pixels.
    const int l = int(m_captionBesideMark.size()) * fm.height();

    // Which way the triangle points, open and closed.
    Mark openMark = Mark::None;
    Mark closedMark = Mark::None;
    Align side = m_align;
    // An unaligned panel borrows the alignment that folds the same way: a mark at the left or
    // right acts like top or bottom, one at the top or bottom like left or right.
    if (m_align == alNone) {
        switch (m_divAlign) {
        case alLeft:
            side = alTop;
            break;
        case alRight:
            side = alBottom;
            break;
        case alTop:
            side = alLeft;
            break;
        case alBottom:
            side = alRight;
            break;
        default:
            side = alClient;
            break;
        }
    }
    switch (side) {
    case alTop:
        openMark = Mark::Up;
        closedMark = Mark::Down;
        break;
    case alBottom:
        openMark = Mark::Down;
        closedMark = Mark::Up;
        break;
    case alLeft:
        openMark = Mark::Left;
        closedMark = Mark::Right;
        break;
    case alRight:
        openMark = Mark::Right;
        closedMark = Mark::Left;
        break;
    default:
        break;
    }
    const Mark mark = m_opened ? openMark : closedMark;
    const bool upDown = mark == Mark::Up || mark == Mark::Down;
    const bool leftRight = mark == Mark::Left || mark == Mark::Right;
    // A triangle pointing up or down needs its mark at the left or right, and one pointing
    // sideways needs it at the top or bottom. On a mismatch the plan is returned still empty.
    if ((upDown && !isLeftOrRight(m_divAlign)) || (leftRight && !isTopOrBottom(m_divAlign)) ||
        mark == Mark::None)
        return plan;
    plan.mark = mark;
    const int angle = m_align == alLeft ? 90 : 270;

    // Opened, the caption runs vertically in the mark strip with the triangle at one end. With h
    // 200, m 20 and l 100 it fits, and the triangle's centre lies at y 40 for a top or unaligned
    // panel and at 160 for a bottom one. Closed, the caption is horizontal in the middle and the
    // triangle stays at its side. A caption that doesn't fit is left out and the triangle keeps to
    // the middle of the height.
    if (upDown) {
        QPoint centre(m_divAlign == alLeft ? m / 2 : w - m / 2, h / 2);
        if (m_opened && hasCaption && l + m < h) {
            plan.captionShown = true;
            plan.captionVertical = true;
            plan.captionAngle = angle;
            plan.captionCentre = QPoint(centre.x(), h / 2);
            if (m_align == alNone || m_align == alTop)
                centre.setY(h / 2 - m / 2 - l / 2);
            else
                centre.setY(h / 2 + m / 2 + l / 2);
        } else if (!m_opened && hasCaption && t + m < w) {
            plan.captionShown = true;
            plan.captionCentre = QPoint(w / 2, h / 2);
        }
        if (m_opened) {
            plan.groove = true;
            // Two adjacent lines at the inner edge of the strip: with m 20 and w 300 they are at x
            // 18 and 19 for a left mark, 281 and 282 for a right one.
            const int x1 = m_divAlign == alLeft ? m - 2 : w - m + 1;
            plan.grooveLines[0] = QLine(x1, 2, x1, h - 1);
            plan.grooveLines[1] = QLine(x1 + 1, 2, x1 + 1, h - 1);
        }
        plan.markCentre = centre;
    } else {
        // The same scheme turned by a quarter: the caption is horizontal while opened and vertical
        // while closed, so the two fit tests change places.
        QPoint centre(w / 2, m_divAlign == alTop ? m / 2 : h - m / 2);
        if (m_opened && hasCaption && t + m < w) {
            plan.captionShown = true;
            plan.captionCentre = QPoint(w / 2, centre.y());
            if (m_align == alNone || m_align == alLeft)
                centre.setX(w / 2 - m / 2 - t / 2);
            else
                centre.setX(w / 2 + m / 2 + t / 2);
        } else if (!m_opened && hasCaption && l + m < h) {
            plan.captionShown = true;
            plan.captionVertical = true;
            plan.captionAngle = angle;
            plan.captionCentre = QPoint(w / 2, h / 2);
        }
        if (m_opened) {
            plan.groove = true;
            const int y1 = m_divAlign == alTop ? m - 2 : h - m + 1;
            plan.grooveLines[0] = QLine(2, y1, w - 1, y1);
            plan.grooveLines[1] = QLine(2, y1 + 1, w - 1, y1 + 1);
        }
        plan.markCentre = centre;
    }

    // The inner bevel decides the groove's look and the outer one counts only when there is no
    // inner one. Without either, both lines share one colour and the groove is flat.
    if (m_bevelInner == bvLowered || (m_bevelInner == bvNone && m_bevelOuter == bvLowered)) {
        plan.grooveColors[0] = QPalette::Light;
        plan.grooveColors[1] = QPalette::Dark;
    } else if (m_bevelInner == bvNone && m_bevelOuter == bvNone) {
        plan.grooveColors[0] = QPalette::ButtonText;
        plan.grooveColors[1] = QPalette::ButtonText;
    } else {
        plan.grooveColors[0] = QPalette::Dark;
        plan.grooveColors[1] = QPalette::Light;
    }
    return plan;
}

void TPanelOC::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));

    // The panel's own bevels and caption.
    QRect r = rect();
    // Draws a one-pixel frame and shrinks r by it, so the inner bevel nests inside the outer one
    // and the caption is centred in what remains. The bottom and right lines come last and own the
    // corners they share with the top and left ones.
    auto drawBevel = [&](Bevel bevel) {
        if (bevel == bvNone)
            return;
        const QColor topLeft = pal.color(bevel == bvRaised ? QPalette::Light : QPalette::Dark);
        const QColor bottomRight = pal.color(bevel == bvRaised ? QPalette::Dark : QPalette::Light);
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    };
    drawBevel(m_bevelOuter);
    drawBevel(m_bevelInner);
    if (!m_caption.isEmpty()) {
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(r, TextFlags, m_caption);
    }

    const PaintPlan plan = paintPlan();
    if (plan.mark == Mark::None)
        return;

    if (plan.captionShown) {
        const QFontMetrics fm(font());
        const int textWidth = fm.horizontalAdvance(shownText(m_captionBesideMark));
        const int textHeight = fm.height();
        // The origin moves to the caption's centre, so one rectangle around (0, 0) serves both
        // directions. A plan angle of 90 reads upwards and 270 downwards, since the painter's
        // positive angles turn clockwise. The restore is needed because the groove and triangle
        // use widget coordinates.
        painter.setPen(pal.color(QPalette::WindowText));
        painter.save();
        painter.translate(plan.captionCentre);
        if (plan.captionVertical)
            painter.rotate(plan.captionAngle == 90 ? -90 : 90);
        painter.drawText(QRect(-textWidth / 2, -textHeight / 2, textWidth, textHeight), TextFlags,
                         m_captionBesideMark);
        painter.restore();
    }

    if (plan.groove) {
        for (int i = 0; i < 2; ++i) {
            painter.setPen(pal.color(plan.grooveColors[i]));
            painter.drawLine(plan.grooveLines[i]);
        }
    }

    // With an arrow size of 10 and the centre at (30, 20), the upward triangle has its tip at (30,
    // 15) and its base from (25, 25) to (35, 25).
    const int half = m_arrowSize / 2;
    const int x = plan.markCentre.x();
    const int y = plan.markCentre.y();
    QPolygon triangle;
    switch (plan.mark) {
    case Mark::Left:
        triangle << QPoint(x - half, y) << QPoint(x + half, y - half) << QPoint(x + half, y + half);
        break;
    case Mark::Right:
        triangle << QPoint(x + half, y) << QPoint(x - half, y - half) << QPoint(x - half, y + half);
        break;
    case Mark::Up:
        triangle << QPoint(x, y - half) << QPoint(x + half, y + half) << QPoint(x - half, y + half);
        break;
    case Mark::Down:
        triangle << QPoint(x, y + half) << QPoint(x + half, y - half) << QPoint(x - half, y - half);
        break;
    case Mark::None:
        break;
    }
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.setBrush(pal.color(QPalette::Dark));
    painter.drawPolygon(triangle);
}
