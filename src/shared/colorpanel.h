#pragma once

#include <QColor>
#include <QFrame>

// A framed panel that shows a colour and its caption; it holds a colour
// setting. A click asks for a new colour, a right click restores the default.
class ColorPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit ColorPanel(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QColor defaultColor() const { return m_default; }
    void setDefaultColor(const QColor &color) { m_default = color; }

    QSize sizeHint() const override;

    // The colour as the settings keep it (ColorRef: red in the low byte, or
    // a system colour).
    static int toColorRef(const QColor &color);
    static QColor fromColorRef(int value);

Q_SIGNALS:
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color = Qt::white;
    QColor m_default = Qt::white;
    QString m_caption;
};
