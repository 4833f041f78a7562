/*
 * Works out where windows go. The free functions only calculate with rectangles, and KeptInside()
 * is the last step wherever a result must stay within the available area. FirstShowPlacer applies
 * the centring to a real window, once, through an event filter.
 */
#include "windowplacement.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

QRect KeptInside(QRect rect, const QRect &bounds)
{
    if (rect.right() > bounds.right())
        rect.moveRight(bounds.right());
    if (rect.bottom() > bounds.bottom())
        rect.moveBottom(bounds.bottom());
    // Left and top are corrected last, so they win when the rectangle is too large: a width of 120
    // in bounds of 100 sticks out on the right, and the title bar stays reachable.
    if (rect.left() < bounds.left())
        rect.moveLeft(bounds.left());
    if (rect.top() < bounds.top())
        rect.moveTop(bounds.top());
    return rect;
}

QRect CentredOn(const QSize &size, const QRect &anchor, const QRect &available)
{
    return KeptInside(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, anchor),
                      available);
}

QRect FittedOnScreen(const QPoint &framePos, const QSize &clientSize, const QMargins &frame,
                     const QRect &available)
{
    const QSize room = available.size().shrunkBy(frame);
    // The client area shrinks to the room left inside the frame, which counts as at least 1 by 1
    // even when the frame fills the screen.
    const QSize client = clientSize.boundedTo(room.expandedTo(QSize(1, 1)));
    const QRect outer = KeptInside(QRect(framePos, client.grownBy(frame)), available);
    return {outer.topLeft(), client};
}

QPoint Cascaded(const QSize &size, const QSize &area, int index, int step)
{
    if (step <= 0 || index <= 0)
        return {0, 0};
    const int room = std::min(area.width() - size.width(), area.height() - size.height());
    const int places = std::max(0, room) / step + 1;
    // Starts again at the corner when the next step would not fit. With 100 pixels of room and
    // step 20 there are 6 places, so index 7 lands on place 1, at (20, 20).
    const int k = index % places;
    return {k * step, k * step};
}

namespace {

// Centres its window once, on the first show, before the window is mapped.
class FirstShowPlacer : public QObject
{
public:
    explicit FirstShowPlacer(QWidget *window) : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || watched != parent())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QScreen *screen = owner ? owner->screen() : window->screen();
        if (screen) {
            const QRect available = screen->availableGeometry();
            // A hidden or minimised owner is no useful anchor, so the window is centred on the
            // screen instead.
            const QRect anchor = owner && owner->isVisible() && !owner->isMinimized()
                                     ? owner->frameGeometry()
                                     : available;
            window->move(CentredOn(window->size(), anchor, available).topLeft());
        }
        window->removeEventFilter(this);
        // Deletion is deferred because this object's own method is still running.
        deleteLater();
        return false;
    }
};

} // namespace

void CentreOnParentAtFirstShow(QWidget *window)
{
    if (window)
        new FirstShowPlacer(window);
}

} // namespace WindowPlacement
