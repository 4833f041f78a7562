/*
 * Paints a caption over a colour and lets mouse releases change that colour. Picks, resets and
 * callers all go through setColor, which repaints and signals only on a real change, so a slot may
 * write the same colour back without looping.
 */
#include "colorpanel.h"

#include "colorref.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

ColorPanel::ColorPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(24);
}

void ColorPanel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged(color);
}

void ColorPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    // The size hint follows the caption's width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize ColorPanel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_caption) + 24, fm.height() + 10};
}

int ColorPanel::toColorRef(const QColor &color)
{
    return ColorRef::fromColor(color);
}

QColor ColorPanel::fromColorRef(int value)
{
    return ColorRef::toColor(value);
}

void ColorPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inner = contentsRect();
    p.fillRect(inner, m_color);
    // Caption in black or white, whichever reads better on the colour.
    p.setPen(qGray(m_color.rgb()) > 128 ? Qt::black : Qt::white);
    p.drawText(inner, Qt::AlignCenter, m_caption);
}

void ColorPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A left release counts only while still over the panel, so dragging off cancels it; a right
    // release has no such test.
    if (event->button() == Qt::RightButton) {
        setColor(m_default);
    } else if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // A cancelled dialog returns an invalid colour.
        const QColor chosen = QColorDialog::getColor(m_color, this, m_caption);
        if (chosen.isValid())
            setColor(chosen);
    }
    QFrame::mouseReleaseEvent(event);
}
