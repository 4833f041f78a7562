#pragma once

#include "platform/systeminfo.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The "Rendszerinformációk" tool window: processor load, memory, process
// count and free space of the drives, refreshed by a timer, and the lists of
// processes with their modules and threads. Beside the main window it floats
// as a tool window; dragged onto the bottom of the main window it docks
// there. procRoot and sysRoot stand for /proc and /sys (tests use fixture
// trees).
class TSystemInformation : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ProcessorRows = SystemInfoSampler::ProcessorRows;
    static constexpr int MemoryRows = SystemInfoSampler::MemoryRows;
    static constexpr int DriveRows = SystemInfoSampler::DriveRows;

    // Refresh speeds in the order of cbSpeed.
    enum Speed { Fast, Medium, Slow, Manual };
    static int intervalFor(int speed); // 0 for Manual or no choice

    // View styles of the process and module lists.
    enum ViewStyle { Report, List, LargeIcons, SmallIcons };

    // With a main window as parent the window lives in a dock of it,
    // floating until the user docks it; otherwise it is a window of its own.
    explicit TSystemInformation(QWidget *parent = nullptr,
                                const QString &procRoot = QStringLiteral("/proc"),
                                const QString &sysRoot = QStringLiteral("/sys"));
    ~TSystemInformation() override;

    // The captions the summary and the drive rows use, in the current language.
    static SystemInfoTexts translatedTexts();

    // The menu command: shows the window (not modal).
    void showWindow();
    QDockWidget *dock() const { return m_dock; }
    bool isDocked() const;

    // One refresh tick; drive rows refresh on the first and every tenth tick.
    void Timer1Timer();
    // The summary text of the last tick.
    QString SystemSummary() const { return m_sampler.systemSummary(); }
    int tickCounter() const { return m_sampler.tickCounter(); }
    void setTickCounter(int value) { m_sampler.setTickCounter(value); }

    void FillProcessList();
    void FillModuleList(qint64 processId);
    void FillThreadList(qint64 processId);
    // Shows one row per drive the sampler found, with its caption.
    void InitDriveLabels();
    // Refills the process list and sets the timer by cbSpeed.
    void doRefresh();

    void setProcessViewStyle(ViewStyle style);
    void setModuleViewStyle(ViewStyle style);

    // Tests replace how free space is read.
    SystemInfoSampler &sampler() { return m_sampler; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QWidget *TabSheet4 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QList<QLabel *> proc;  // "Processzor #1:" ..
    QList<QLabel *> vproc; // vproc1 .. vproc4
    QList<QLabel *> m;     // m1 .. m7
    QList<QLabel *> vm;    // vm1 .. vm7
    QLabel *fut = nullptr;
    QLabel *futproc = nullptr;
    QList<QLabel *> d; // d1 .. d26
    QList<QLabel *> v; // v1 .. v26

    QTreeWidget *ListView2 = nullptr; // processes
    QListView *ListView2Icons = nullptr;
    QStackedWidget *ListView2Views = nullptr;
    QTreeWidget *ListView1 = nullptr; // modules
    QListView *ListView1Icons = nullptr;
    QStackedWidget *ListView1Views = nullptr;
    QTreeWidget *ListView3 = nullptr; // threads
    QLabel *lblModul = nullptr;
    QLabel *lblThread = nullptr;
    QList<QToolButton *> SpeedButtons; // SpeedButton1 .. SpeedButton10, index 0 is SpeedButton1

    QLabel *Label1 = nullptr; // "Frissítés:"
    QComboBox *cbSpeed = nullptr;
    QCheckBox *cbStay = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *createGeneralPage();
    QWidget *createProcessPage();
    QWidget *createModulePage();
    QWidget *createThreadPage();
    QWidget *createBottomPanel();
    QToolButton *speedButton(int number, QWidget *parent);
    QWidget *outerWindow() const;
    void processActivated(QTreeWidgetItem *item);
    void cbStayClick();
    void SpeedButton10Click();
    void placeFirstTime();
    void dockLocationChanged(bool floating);

    SystemInfoSampler m_sampler;
    QDockWidget *m_dock = nullptr;
    bool m_placed = false;
};
