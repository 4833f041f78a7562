#pragma once

#include "platform/volumes.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The drives as the disc catalogue uses them: the archive dialog's drive
// list, the drive box's items, the CD-ROM drive that catalogued items are
// opened from, and the switch of the CD listener that watches for discs.
namespace DiscDrives {

// Where the drives are read (tests point them at fixtures).
Volumes::Roots roots();
void setRoots(const Volumes::Roots &roots);

// Every drive, probed or not.
QList<Volumes::Volume> volumes(bool probed);
// The drive with this letter, probed; nullopt when there is none.
std::optional<Volumes::Volume> volume(QChar letter);

// The CD-ROM drive that catalogued items are opened from: the first one the
// archive dialog's list found, or the one chosen in the drive box. Null
// while there is none.
QChar CDDriveLetter();
void setCDDriveLetter(QChar letter);

// The label (upper case) and "[SERIAL]" of a drive; the label alone when
// the volume has no serial (an unreadable volume shows no serial).
QString VolumeCaption(const Volumes::Volume &volume);
// A network drive: its share followed by a colon, in upper case; other
// drives as VolumeCaption.
QString NetworkDriveCaption(const Volumes::Volume &volume);

// One item of the archive dialog's drive list.
struct ArchiveDrive
{
    QChar letter;
    QString text; // "X: CAPTION"
    QString serial;
    Volumes::Volume volume;
};

// The drives a disc can be archived from, in letter order: removable drives
// only with scanFloppy; fixed, network, CD-ROM and RAM drives always (a
// drive whose root folder is gone is left out; an optical drive without a
// mounted disc stays, so that choosing it says why it cannot be read).
// *cdIndex is the first CD-ROM drive's item, -1 without one; the first
// CD-ROM drive also becomes CDDriveLetter(), which is emptied first.
QList<ArchiveDrive> FillArchiveDriveList(bool scanFloppy, int *cdIndex);

// The drive box's items: the letter and the type text of messages 321..327
// ("C:Merevlemez"), in letter order; *cdIndex the first CD-ROM drive's item.
QStringList FillDriveList(int *cdIndex);
// The same items for drives already listed.
QStringList driveItems(const QList<Volumes::Volume> &drives, int *cdIndex);

// Where a drive is on this machine: its mount folder, else its device.
QString whereOnMachine(const Volumes::Volume &volume);

// The size of the drive's volume and the room left on it, in bytes; 0 when
// it cannot be told (a disc that is not mounted has only its size).
qint64 totalBytes(const Volumes::Volume &volume);
qint64 freeBytes(const Volumes::Volume &volume);

// The volume serial of a drive as 8 upper-case hex digits; empty when no
// volume can be read (no disc, a share, a drive that is not there).
QString ReadVolumeSerial(QChar letter);

// The CD listener pauses while the catalogue reads or writes, and goes on
// afterwards. The listener fills these in; the calls nest.
void SuspendCDListener();
void ResumeCDListener();
struct ListenerHooks
{
    std::function<void()> suspend;
    std::function<void()> resume;
};
void setListenerHooks(ListenerHooks hooks);
// How many suspensions are open (0: the listener may run).
int listenerSuspensions();

} // namespace DiscDrives
