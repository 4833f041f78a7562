#pragma once

#include <QWidget>

class QCheckBox;
class QDockWidget;
class QLabel;
class QToolButton;
class QTreeWidget;

// The "Server Debug Log" tool window: the debug lines other programs send to
// the local command port, newest last. Beside the main window it floats on
// top; dragged onto the bottom of the main window it docks there.
class TServerDebugLog : public QWidget
{
    Q_OBJECT

public:
    // The log keeps this many rows; older ones go first.
    static constexpr int MaxRows = 10000;

    // With the main window as parent the log lives in a dock of it, floating
    // until the user docks it; otherwise it is a window of its own.
    explicit TServerDebugLog(QWidget *parent = nullptr);
    ~TServerDebugLog() override;

    // Adds a row stamped with the current time, scrolls it into view and
    // shows the window when it is hidden.
    void addDebugLine(const QString &caption, const QString &module);

    // The menu command: shows the window (not modal).
    void showLog();

    // The dock that carries the window (null without a main window).
    QDockWidget *dock() const { return m_dock; }
    bool isDocked() const;

    QTreeWidget *lvDebug = nullptr;
    QWidget *Panel1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *cbListen = nullptr;
    QLabel *Label1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;

private:
    QWidget *outerWindow() const;
    void CheckBox1Click();
    void SpeedButton1Click();
    void placeFirstTime();
    void dockDropped();
    void scrollToNewest();

    QDockWidget *m_dock = nullptr;
    bool m_placed = false;
    bool m_scrollPending = false;
};

// The one debug log of the running program (null before it exists).
extern TServerDebugLog *ServerDebugLog;
