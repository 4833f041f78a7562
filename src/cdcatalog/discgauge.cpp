#include "discgauge.h"

#include <QPainter>

DiscGauge::DiscGauge(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void DiscGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(QColor(128, 128, 255));
    painter.drawRect(area);
    const int span = std::max(1, maximum() - minimum());
    const int filled = (area.width() - 1) * std::clamp(value() - minimum(), 0, span) / span;
    if (filled > 0)
        painter.fillRect(QRect(area.left() + 1, area.top() + 1, filled, area.height() - 1),
                         QColor(0, 0, 128));
}
