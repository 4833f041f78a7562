/*
 * Draws a framed bar from a percentage; the setters keep the state and request a repaint, and
 * paintEvent() draws from that state.
 */
#include "discgauge.h"

#include <QPainter>

#include <algorithm>

DiscGauge::DiscGauge(QWidget *parent) : QWidget(parent) {}

void DiscGauge::setValue(int value)
{
    value = std::clamp(value, 0, 100);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void DiscGauge::setColors(const QColor &background, const QColor &fill)
{
    m_background = background;
    m_fill = fill;
    update();
}

void DiscGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(m_background);
    painter.drawRect(area);
    // Rounds down: a widget 102 pixels wide has area.width() 101, so value 50 fills 100 * 50 / 100
    // = 50.
    const int filled = (area.width() - 1) * m_value / 100;
    if (filled > 0)
        painter.fillRect(QRect(area.left() + 1, area.top() + 1, filled, area.height() - 1), m_fill);
}
