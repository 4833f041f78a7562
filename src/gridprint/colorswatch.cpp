/*
 * Paints the swatch and, on a click, passes a copy of its colour through the replaceable
 * chooseColor hook to setColor(), which stores it, repaints and signals the change.
 */
#include "colorswatch.h"

#include "shared/colorref.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace {

bool askColor(QWidget *parent, int *color)
{
    const QColor chosen = QColorDialog::getColor(ColorRef::toColor(*color), parent);
    // A cancelled dialog returns an invalid colour; *color is then left alone.
    if (!chosen.isValid())
        return false;
    *color = ColorRef::fromColor(chosen);
    return true;
}

} // namespace

bool (*ColorSwatch::chooseColor)(QWidget *parent, int *color) = &askColor;

ColorSwatch::ColorSwatch(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ColorSwatch::setColor(int color)
{
    // Choosing the same colour again neither repaints nor signals.
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged(color);
}

void ColorSwatch::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect().adjusted(1, 1, -1, -1), ColorRef::toColor(m_color));
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the swatch drops the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        int color = m_color;
        if (chooseColor(this, &color))
            setColor(color);
    }
    QFrame::mouseReleaseEvent(event);
}
