#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QTimer;
class Registry;

// The tabbed toolbar: one painted strip of 24-pixel buttons that are the main
// menu's own commands, grouped in tabs. A tab belongs to a kind of child
// window and shows only while that kind (or kind 0) is active. The strip
// scrolls sideways when dragged with the right mouse button.
class ToolbarStrip : public QWidget
{
    Q_OBJECT

public:
    struct ToolbarTab
    {
        QString Caption;
        bool Enabled = true;
        int Kind = 0;
    };
    struct ToolbarButton
    {
        int TabIndex = 0;
        int Position = 0;
        QString Name; // a main-menu command, or "." for a separator
        int X = 0;
    };

    explicit ToolbarStrip(QWidget *parent = nullptr);

    // Builds the tabs and buttons from "Software\Quib\ToolBars", writing the
    // default layout first when it has none.
    void doLoadToolBar();
    void enableTabsForKind(int kind);
    // The layout's tab values, into the open "ToolBars" key.
    void writeLayout(Registry &toolbarsKey) const;
    // Ends the hover (the mouse went to a child window or the frame lost focus).
    void mouseLeft();
    int hitTest(int x) const;
    // The width the shown tabs take with all their buttons.
    int contentWidth() const;

    QList<ToolbarTab> ToolbarTabs;
    QList<ToolbarButton> ToolbarButtons;
    int ToolbarHover = -1;
    int ToolbarOffset = 0;
    int ToolbarWidth = 0;
    int ToolbarDragX = 0;
    bool ToolbarDragging = false;
    bool MouseInControl = false;

    QLabel *HintWindow = nullptr;
    QTimer *HintTimer = nullptr;
    // Shows text in the hint window at a screen rectangle for interval ms.
    void showHint(const QString &text, const QRect &screenRect, int interval);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void HintTimerTimer();
    void clampOffset();
};
