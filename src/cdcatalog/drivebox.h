#pragma once

#include "platform/volumes.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class DiscGauge;
class DrawnComboBox;
class QPainter;
class QSocketNotifier;
class QTimer;
class TQuibMain;

// The main window's drive box and the CD listener. The box (`drives`, in the
// first panel of the second status bar) lists every drive with its type;
// choosing one tells its label, serial, size and free room in the panel
// beside it, with the gauge (`gau`, in the third panel) at the used room of
// a fixed disk. For an optical drive the disc's serial is looked up in the
// disc registry, and a disc the catalogue does not know is offered for
// archiving. The listener (`CDListenerTimer`) runs the same check every 5
// seconds while the setting "CDListener" is on, and pauses while the
// catalogue reads, writes or searches. The list follows drives and discs
// that come and go.
class DriveBox : public QWidget
{
    Q_OBJECT

public:
    // Makes the box in the main window's second status bar (once).
    static DriveBox *install(TQuibMain *main);
    // The box of the running main window; null when there is none.
    static DriveBox *instance();
    ~DriveBox() override;

    // Lists the drives again; the drive chosen stays chosen, else the first
    // CD-ROM drive (or, without one, the first drive) is chosen.
    void FillDriveList();
    // The check of the chosen drive: a choice in the box and every tick of
    // the listener run it.
    void drivesChange();
    // One tick of the listener: the drive list follows the machine's drives,
    // a disc the catalogue does not know in any optical drive is chosen, and
    // the chosen drive is checked.
    void listenerTick();
    // The listener is paused while the catalogue works; it goes on only
    // while the setting is on.
    void SuspendCDListener();
    void ResumeCDListener();
    bool listenerRunning() const;

    const QList<Volumes::Volume> &driveList() const { return m_volumes; }

    DrawnComboBox *drives = nullptr;
    DiscGauge *gau = nullptr;
    QTimer *CDListenerTimer = nullptr;

private:
    DriveBox(TQuibMain *main, QWidget *panel, QWidget *gaugePanel);
    void drivesDrawItem(QPainter *painter, const QRect &rect, int row, bool selected) const;
    // The list is open: the listener waits for it.
    void drivesDropDown();
    void drivesCloseUp();
    void check(const Volumes::Volume &volume);
    void checkDisc(const Volumes::Volume &volume);
    void fixedDisk(const Volumes::Volume &volume);
    void setPanelText(const QString &text);
    // Runs the listener exactly when the setting is on and nothing holds it.
    void restartListener();
    void watchMounts();
    bool drivesDiffer(const QList<Volumes::Volume> &drives) const;

    QPointer<TQuibMain> m_main;
    QList<Volumes::Volume> m_volumes;
    QSocketNotifier *m_mountWatch = nullptr;
    int m_mountFd = -1;
    QString m_watchedFile;
    bool m_inChange = false;
    bool m_droppedDown = false;
};
