#pragma once

#include "shared/colorref.h"

#include <QWidget>

#include <functional>

// A sheet of paper on screen: the paper, a frame around it and a shadow to
// its right and below. Its owner draws the content (OnPaint).
class TOlkPaperPreview : public QWidget
{
    Q_OBJECT

public:
    explicit TOlkPaperPreview(QWidget *parent = nullptr);

    int PaperColor() const { return m_paperColor; }
    void setPaperColor(int color);
    int BorderColor() const { return m_borderColor; }
    void setBorderColor(int color);
    int BorderSize() const { return m_borderSize; }
    void setBorderSize(int size);
    int ShadowColor() const { return m_shadowColor; }
    void setShadowColor(int color);
    int ShadowSize() const { return m_shadowSize; }
    void setShadowSize(int size);
    // The sheet without frame and shadow; setting it sizes the control.
    int PaperWidth() const;
    void setPaperWidth(int width);
    int PaperHeight() const;
    void setPaperHeight(int height);

    // The sheet's rectangle within the control.
    QRect GetPageRect() const;

    std::function<void()> OnResize;
    // Draws the sheet's content; drawing is clipped to pageRect.
    std::function<void(QPainter *canvas, const QRect &pageRect)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_paperColor = 0xFFFFFF;
    int m_borderColor = 0;
    int m_borderSize = 1;
    int m_shadowColor = ColorRef::clBtnShadow;
    int m_shadowSize = 3;
};
