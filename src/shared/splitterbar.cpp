/*
 * Resizes a neighbouring widget by dragging: a press records the pointer position and the
 * control's size, each move works out a new size from those two and fixes it on the control, and
 * the release reports the last size applied. Positions are taken in the parent's coordinates,
 * because the bar itself can shift as the control grows. An event filter on the control keeps the
 * bar's visibility and cursor in step with it.
 */
#include "splitterbar.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

SplitterBar::SplitterBar(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(3);
    setAttribute(Qt::WA_Hover);
}

SplitterBar::~SplitterBar() = default;

void SplitterBar::setControl(QWidget *control, Side side)
{
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    m_side = side;
    // A bar between a row's widgets is as tall as the row, and the other way round.
    setMinimumSize(0, 0);
    // Lifts the earlier fixed size; otherwise a bar turned from a row to a column would stay 3
    // pixels in both directions.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (horizontal())
        setFixedWidth(3);
    else
        setFixedHeight(3);
    if (control) {
        control->installEventFilter(this);
        // Asks relative to the parent, so a control in a window not yet shown still counts as
        // visible.
        setVisible(control->isVisibleTo(control->parentWidget()));
    }
    updateCursor();
}

int SplitterBar::controlSize() const
{
    if (!m_control)
        return 0;
    return horizontal() ? m_control->width() : m_control->height();
}

int SplitterBar::along(const QPoint &globalPos) const
{
    const QPoint at = parentWidget() ? parentWidget()->mapFromGlobal(globalPos) : globalPos;
    return horizontal() ? at.x() : at.y();
}

int SplitterBar::sizeForDrag(int start, int position, int startSize) const
{
    const int delta = position - start;
    const bool grows = m_side == Side::Left || m_side == Side::Top;
    // From 100 to 130 with a start size of 200, a control on the left grows to 230 and one on the
    // right shrinks to 170.
    int size = grows ? startSize + delta : startSize - delta;
    // The rest of the parent keeps its minimum too.
    int room = QWIDGETSIZE_MAX;
    if (const QWidget *parent = parentWidget())
        room = (horizontal() ? parent->width() - width() : parent->height() - height()) - m_minSize;
    // The minimum is applied last, so it wins when the parent is too small for both sides.
    return std::max(m_minSize, std::min(size, room));
}

bool SplitterBar::mayResize(int *size) const
{
    if (!m_control)
        return false;
    return !canResize || canResize(size);
}

void SplitterBar::updateCursor()
{
    // A scratch copy: what canResize changes in it is dropped here.
    int size = controlSize();
    if (mayResize(&size))
        setCursor(horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
    else
        unsetCursor();
}

void SplitterBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_control) {
        QWidget::mousePressEvent(event);
        return;
    }
    int size = controlSize();
    if (!mayResize(&size))
        return;
    m_dragging = true;
    m_dragStart = along(event->globalPosition().toPoint());
    m_startSize = controlSize();
    // Stays -1 until a move is applied, so a plain click emits no signal.
    m_lastSize = -1;
}

void SplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        updateCursor();
        return;
    }
    int size = sizeForDrag(m_dragStart, along(event->globalPosition().toPoint()), m_startSize);
    // The control may have been destroyed during the drag, which clears the QPointer.
    if (!m_control || !mayResize(&size))
        return;
    if (horizontal())
        m_control->setFixedWidth(size);
    else
        m_control->setFixedHeight(size);
    m_lastSize = size;
}

void SplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    if (m_lastSize >= 0 && m_control)
        Q_EMIT moved(m_lastSize);
}

void SplitterBar::enterEvent(QEnterEvent *event)
{
    updateCursor();
    QWidget::enterEvent(event);
}

bool SplitterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control) {
        if (event->type() == QEvent::ShowToParent)
            show();
        else if (event->type() == QEvent::HideToParent)
            hide();
        else if (event->type() == QEvent::Resize && !m_dragging)
            updateCursor();
    }
    return QWidget::eventFilter(watched, event);
}
