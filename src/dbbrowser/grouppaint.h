#pragma once

#include "shared/drawnlist.h"

struct tkikot;

namespace DrawnList {

// A condition group as the group lists show it: a square in its colour, its
// name and, in maroon, its connective in parentheses. A missing group (one
// that was deleted) shows nothing but the background.
void paintGroup(QPainter *painter, const QRect &rect, const tkikot *group, bool selected);

} // namespace DrawnList
