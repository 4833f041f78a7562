#pragma once

#include "discdrives.h"

#include <QDialog>
#include <QPointer>

class DiscScanner;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TmdiDURazed;

// "Lemez archiválása": the user picks a drive, gives the disc a short
// description and a date, scans the drive into the catalogue window's
// "scanned" lists and saves them as a catalogue file, which also records the
// disc's volume serial in the disc registry. Made once and kept for the
// whole run; each run works on one catalogue window.
class TDURazedArchiveDisc : public QDialog
{
    Q_OBJECT

public:
    explicit TDURazedArchiveDisc(QWidget *parent = nullptr);
    ~TDURazedArchiveDisc() override;

    // The program's dialog, made on first use when start-up did not.
    static TDURazedArchiveDisc *instance();

    // Prepares the dialog for window and shows it modally, with the given
    // drive chosen (else the first CD-ROM drive).
    void run(TmdiDURazed *window, QChar drive = QChar());

    void doStartArchiving();
    void doSaveArchiveDisc();
    void doCloseIt();
    void doStopArchiving();
    void showdetClick();
    void showsizeClick();
    void showgridsClick();

    // Escape and the title bar's close: a running scan stops, else the
    // dialog closes as "Bezárás" does.
    void reject() override;

    bool isBusy() const { return Busy; }
    // The drive of the selected item; nullptr when none is selected.
    const DiscDrives::ArchiveDrive *selectedDrive() const;

    QListWidget *ml = nullptr;
    QLineEdit *dname = nullptr;
    QLineEdit *ddate = nullptr;
    QCheckBox *showdet = nullptr;
    QCheckBox *showsize = nullptr;
    QCheckBox *showgrids = nullptr;
    QCheckBox *showprog = nullptr;
    QLabel *scanf = nullptr;
    QLabel *scand = nullptr;
    QLabel *fsize = nullptr;
    QLabel *pwait = nullptr;
    QProgressBar *scd = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *savebtn = nullptr;
    QPushButton *closebtn = nullptr;
    QPushButton *flatbutton2 = nullptr;

    int FilesScanned = 0;
    int DirsScanned = 0;
    qint64 TotalBytes = 0;
    int DirsTotal = 0;

private:
    void FillArchiveDriveList(QChar drive);
    void paintDrive(QPainter *painter, const QRect &rect, int row, bool selected) const;
    void showProgress(const DiscScanner &scanner, qint64 *sizeSeen);
    void reportProblems(const DiscScanner &scanner);
    // "N Mb", or with bytes "N Mb (B bytes)".
    static QString sizeText(qint64 bytes, bool withBytes);

    QPointer<TmdiDURazed> m_window;
    QList<DiscDrives::ArchiveDrive> m_drives;
    bool Busy = false;
};
