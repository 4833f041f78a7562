#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// A thin bar beside a widget (its control) in a row or column: dragging it
// with the left mouse button resizes the control, as a classic form's
// splitter does. The bar shows and hides with its control.
class SplitterBar : public QWidget
{
    Q_OBJECT

public:
    // Where the control lies, seen from the bar.
    enum class Side { Left, Right, Top, Bottom };

    explicit SplitterBar(QWidget *parent = nullptr);
    ~SplitterBar() override;

    void setControl(QWidget *control, Side side);
    QWidget *control() const { return m_control; }
    Side side() const { return m_side; }

    // The smallest size of the control and of the room left beside it.
    void setMinSize(int size) { m_minSize = size; }
    int minSize() const { return m_minSize; }

    // Asked before every step of a move with the control's new size; may
    // change the size, or refuse the move by returning false. A bar whose
    // move would be refused does not offer to move.
    std::function<bool(int *newSize)> canResize;

    // The control's size for a drag to position (in the bar's parent's
    // coordinates along the moving direction) begun at start with the
    // control at startSize, kept inside the limits.
    int sizeForDrag(int start, int position, int startSize) const;

    // Shows the resizing cursor only where a move would be allowed; follows
    // the control's size by itself, call it when what canResize says changed
    // otherwise.
    void updateCursor();

Q_SIGNALS:
    // A move has ended with the control at size.
    void moved(int size);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool horizontal() const { return m_side == Side::Left || m_side == Side::Right; }
    int controlSize() const;
    int along(const QPoint &globalPos) const;
    bool mayResize(int *size) const;

    QPointer<QWidget> m_control;
    Side m_side = Side::Right;
    int m_minSize = 30;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_startSize = 0;
    int m_lastSize = -1;
};
