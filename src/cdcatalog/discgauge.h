#pragma once

#include <QColor>
#include <QWidget>

// A plain bar filled up to its value (0..100), without text or animation:
// the main window's gauge of a drive's used room (navy on light blue) and
// the catalogue window's progress bars. A new value is drawn with the next
// paint, so a loop may set it as often as it likes.
class DiscGauge : public QWidget
{
    Q_OBJECT

public:
    explicit DiscGauge(QWidget *parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    // The bar's colours: the empty part and the filled part.
    void setColors(const QColor &background, const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value = 0;
    QColor m_background{128, 128, 255};
    QColor m_fill{0, 0, 128};
};
