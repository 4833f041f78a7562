/*
 * Draws a group's square and two texts from left to right over the background that fillItem() lays
 * down first, with both texts on one baseline.
 */
#include "grouppaint.h"

#include "conditions.h"

#include <QPainter>

namespace DrawnList {

void paintGroup(QPainter *painter, const QRect &rect, const tkikot *group, bool selected)
{
    fillItem(painter, rect, selected);
    if (!group)
        return;
    painter->setPen(Qt::black);
    painter->setBrush(colorOf(group->Color));
    painter->drawRect(QRect(rect.left() + 2, rect.top() + 2, 10, 10));
    const QFontMetrics metrics = painter->fontMetrics();
    const int baseline = rect.top() + 2 + metrics.ascent();
    painter->drawText(rect.left() + 16, baseline, group->GroupName);
    painter->setPen(QColor(0x80, 0, 0));
    // The gap is counted from the measured end of the name: one 40 pixels wide puts the
    // parenthesis at left + 78.
    painter->drawText(rect.left() + 16 + metrics.horizontalAdvance(group->GroupName) + 22, baseline,
                      QLatin1Char('(') + group->Operation + QLatin1Char(')'));
}

} // namespace DrawnList
