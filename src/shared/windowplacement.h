#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where windows open: dialogs centred on the window they belong to, child
// windows cascaded inside the document area, everything inside what can be
// seen.
namespace WindowPlacement {

// rect moved (not resized) so that it stands inside bounds; a rect wider or
// taller than bounds keeps its left or top edge on that of bounds.
QRect KeptInside(QRect rect, const QRect &bounds);

// A rectangle of size centred on anchor and kept inside available.
QRect CentredOn(const QSize &size, const QRect &anchor, const QRect &available);

// Where a top-level window whose frame starts at framePos and whose inside
// is clientSize stands on available: the inside shrunk as far as needed for
// the frame (frame margins around it) to fit, then the whole moved inside.
// Returns the frame's position and the inside's size.
QRect FittedOnScreen(const QPoint &framePos, const QSize &clientSize, const QMargins &frame,
                     const QRect &available);

// The place of a new window of size (already no larger than area) that is
// the index-th window of a cascade in area, each one step right of and below
// the one before. The cascade starts again at the top left when the next
// step would leave area.
QPoint Cascaded(const QSize &size, const QSize &area, int index, int step);

// Centres window on its parent's window the first time it shows, inside the
// screen's available area; later shows keep where the user left it. Without
// a parent the window centres on its screen.
void CentreOnParentAtFirstShow(QWidget *window);

} // namespace WindowPlacement
