/*
 * Draws a sheet whose paper size is derived, not stored: the control's size less the frame on both
 * sides and the shadow on one. The paper size setters therefore resize the control itself.
 * Painting goes frame, shadow, paper, then the owner's content, clipped to the paper.
 */
#include "olkpaperpreview.h"

#include <QPainter>

TOlkPaperPreview::TOlkPaperPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaperPreview"));
    // The sheet paints every pixel itself: no background erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With frame 1 and shadow 3 the control becomes 105 + 2 + 3 = 110 pixels wide.
    setPaperWidth(105);
    setPaperHeight(148);
}

void TOlkPaperPreview::setPaperColor(int color)
{
    m_paperColor = color;
    update();
}

void TOlkPaperPreview::setBorderColor(int color)
{
    m_borderColor = color;
    update();
}

void TOlkPaperPreview::setBorderSize(int size)
{
    // Read before the frame changes, then written back: going from 1 to 5 at paper width 105 grows
    // the control from 110 to 118. Read afterwards, the paper would come out as 97.
    const int paperWidth = PaperWidth();
    const int paperHeight = PaperHeight();
    m_borderSize = qMax(0, size);
    setPaperWidth(paperWidth);
    setPaperHeight(paperHeight);
    update();
}

void TOlkPaperPreview::setShadowColor(int color)
{
    m_shadowColor = color;
    update();
}

void TOlkPaperPreview::setShadowSize(int size)
{
    const int paperWidth = PaperWidth();
    const int paperHeight = PaperHeight();
    m_shadowSize = qMax(0, size);
    setPaperWidth(paperWidth);
    setPaperHeight(paperHeight);
    update();
}

int TOlkPaperPreview::PaperWidth() const
{
    return width() - 2 * m_borderSize - m_shadowSize;
}

void TOlkPaperPreview::setPaperWidth(int width)
{
    resize(qMax(0, width) + 2 * m_borderSize + m_shadowSize, height());
}

int TOlkPaperPreview::PaperHeight() const
{
    return height() - 2 * m_borderSize - m_shadowSize;
}

void TOlkPaperPreview::setPaperHeight(int height)
{
    resize(width(), qMax(0, height) + 2 * m_borderSize + m_shadowSize);
}

QRect TOlkPaperPreview::GetPageRect() const
{
    // Both corners belong to the rectangle, hence the - 1: a control 110 wide gives x from 1 to
    // 105.
    return QRect(QPoint(m_borderSize, m_borderSize),
                 QPoint(width() - (m_shadowSize + m_borderSize) - 1,
                        height() - (m_shadowSize + m_borderSize) - 1));
}

void TOlkPaperPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int W = width();
    const int H = height();
    const int B = m_borderSize;
    const int S = m_shadowSize;
    if (B > 0) {
        // The frame lies inside (0, 0, W - S, H - S).
        QPen pen(ColorRef::toColor(m_borderColor), B);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(B / 2.0, B / 2.0, W - S - B, H - S - B));
    }
    if (S > 0) {
        const QColor shadow = ColorRef::toColor(m_shadowColor);
        painter.fillRect(QRect(W - S, S, S, H - S), shadow);
        painter.fillRect(QRect(S, H - S, W - S, S), shadow);
        // The shadow is offset by S, which leaves two corner squares bare. With no background
        // erase they have to be filled here.
        const QColor own = palette().color(backgroundRole());
        painter.fillRect(QRect(W - S, 0, S, S), own);
        painter.fillRect(QRect(0, H - S, S, S), own);
    }
    const QRect page = GetPageRect();
    painter.fillRect(page, ColorRef::toColor(m_paperColor));
    if (OnPaint) {
        painter.save();
        painter.setClipRect(page);
        OnPaint(&painter, page);
        painter.restore();
    }
}

void TOlkPaperPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}
