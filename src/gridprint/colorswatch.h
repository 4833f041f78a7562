#pragma once

#include <QFrame>

// A small rectangle filled with a colour (a ColorRef number, so a system
// colour stays one until another colour is chosen); a click asks for a new
// colour.
class ColorSwatch : public QFrame
{
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    int color() const { return m_color; }
    void setColor(int color);

    QSize sizeHint() const override { return {40, 20}; }

    // Asks for the colour; tests replace it. Returns false when cancelled.
    static bool (*chooseColor)(QWidget *parent, int *color);

Q_SIGNALS:
    void colorChanged(int color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_color = 0;
};
