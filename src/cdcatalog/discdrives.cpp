/*
 * Lists the machine's drives for the catalogue's dialogs and answers questions about their
 * captions, sizes and serials. The roots to look under, the current CD drive letter and the disc
 * listener's hooks sit in one shared state. Volumes are listed afresh on each call, so setRoots()
 * takes effect from the next one. FillArchiveDriveList() also updates the CD drive letter, while
 * FillDriveList() leaves it alone.
 */
#include "discdrives.h"

#include "frame/messagetable.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace DiscDrives {

namespace {

struct State
{
    Volumes::Roots roots;
    QChar cdDriveLetter;
    ListenerHooks hooks;
    int suspensions = 0;
};

State &state()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static State s;
    return s;
}

} // namespace

Volumes::Roots roots()
{
    return state().roots;
}

void setRoots(const Volumes::Roots &roots)
{
    state().roots = roots;
}

QList<Volumes::Volume> volumes(bool probed)
{
    QList<Volumes::Volume> list = Volumes::listVolumes(state().roots);
    if (probed) {
        for (Volumes::Volume &volume : list)
            Volumes::probe(volume, state().roots);
    }
    return list;
}

std::optional<Volumes::Volume> volume(QChar letter)
{
    for (Volumes::Volume &volume : Volumes::listVolumes(state().roots)) {
        // Only the matching volume is probed; the others are passed over by letter alone.
        if (volume.letter == letter.toUpper()) {
            Volumes::probe(volume, state().roots);
            return volume;
        }
    }
    return std::nullopt;
}

QChar CDDriveLetter()
{
    return state().cdDriveLetter;
}

void setCDDriveLetter(QChar letter)
{
    state().cdDriveLetter = letter.toUpper();
}

// The label follows the case of the drive letter: "Music" with serial 12AB reads "MUSIC [12AB]" on
// D and "music [12AB]" on d.
QString VolumeCaption(const Volumes::Volume &volume)
{
    const QString label = volume.letter.isLower() ? volume.label.toLower() : volume.label.toUpper();
    if (volume.serial.isEmpty())
        return label;
    return label + QStringLiteral(" [") + volume.serial + QLatin1Char(']');
}

QString NetworkDriveCaption(const Volumes::Volume &volume)
{
    if (volume.type == Volumes::DriveType::Remote && !volume.remoteName.isEmpty())
        return (volume.remoteName + QLatin1Char(':')).toUpper();
    return VolumeCaption(volume);
}

QList<ArchiveDrive> FillArchiveDriveList(bool scanFloppy, int *cdIndex)
{
    *cdIndex = -1;
    // Cleared first, so a machine without a CD drive doesn't keep the letter from an earlier call.
    setCDDriveLetter(QChar());
    QList<ArchiveDrive> items;
    for (const Volumes::Volume &volume : volumes(true)) {
        using Volumes::DriveType;
        QString caption;
        switch (volume.type) {
        case DriveType::Removable:
            if (!scanFloppy)
                continue;
            caption = VolumeCaption(volume);
            break;
        case DriveType::Fixed:
        case DriveType::RamDisk:
        case DriveType::CdRom:
            caption = VolumeCaption(volume);
            break;
        case DriveType::Remote:
            caption = NetworkDriveCaption(volume);
            break;
        // Here continue goes on with the next volume; a break would list this one with an empty
        // caption.
        default:
            continue;
        }
        // A share is not asked whether its root is there: an unreachable
        // server would hold the list up.
        if (volume.type != DriveType::Remote && volume.type != DriveType::CdRom &&
            !QFileInfo(volume.mountRoot).isDir())
            continue;
        // The caption is filled in last, so a percent sign in a label is not taken for a
        // placeholder.
        items.append({volume.letter, QStringLiteral("%1: %2").arg(volume.letter).arg(caption),
                      volume.serial, volume});
        // The index counts listed items, not volumes, as some were skipped above. Only the first
        // CD drive sets it and the letter.
        if (volume.type == DriveType::CdRom && *cdIndex < 0) {
            *cdIndex = int(items.size() - 1);
            setCDDriveLetter(volume.letter);
        }
    }
    return items;
}

QStringList FillDriveList(int *cdIndex)
{
    return driveItems(volumes(false), cdIndex);
}

QStringList driveItems(const QList<Volumes::Volume> &drives, int *cdIndex)
{
    *cdIndex = -1;
    QStringList items;
    for (const Volumes::Volume &volume : drives) {
        // The message number is 321 plus the drive type's value, so the order of DriveType and the
        // table's texts must stay in step.
        items.append(QString(volume.letter) +
                     MessageTable::instance().text(321 + int(volume.type)));
        if (volume.type == Volumes::DriveType::CdRom && *cdIndex < 0)
            *cdIndex = int(items.size() - 1);
    }
    return items;
}

QString whereOnMachine(const Volumes::Volume &volume)
{
    return volume.isMounted() ? volume.mountRoot : volume.device;
}

qint64 totalBytes(const Volumes::Volume &volume)
{
    if (volume.isMounted()) {
        const QStorageInfo storage(volume.mountRoot);
        return storage.isValid() ? std::max<qint64>(0, storage.bytesTotal()) : 0;
    }
    // A disc the desktop did not mount: the size of the block device.
    if (!volume.device.startsWith(QStringLiteral("/dev/")))
        return 0;
    // Dropping the five characters of "/dev/" leaves the kernel's name: /dev/sr0 is looked up as
    // class/block/sr0/size.
    QFile size(state().roots.sys + QStringLiteral("/class/block/") + volume.device.mid(5) +
               QStringLiteral("/size"));
    if (!size.open(QIODevice::ReadOnly))
        return 0;
    // The kernel counts in sectors of 512 bytes whatever the device's own block size, so "1000"
    // means 512000 bytes. Text that is no number gives 0.
    return std::max<qint64>(0, size.readAll().trimmed().toLongLong()) * 512;
}

qint64 freeBytes(const Volumes::Volume &volume)
{
    if (!volume.isMounted())
        return 0;
    const QStorageInfo storage(volume.mountRoot);
    return storage.isValid() ? std::max<qint64>(0, storage.bytesFree()) : 0;
}

// An empty result means either no such drive or a volume without a serial.
QString ReadVolumeSerial(QChar letter)
{
    const std::optional<Volumes::Volume> found = volume(letter);
    return found ? found->serial : QString();
}

// Suspensions nest: the hook runs only on the step from 0 to 1, and the resume hook on the step
// back to 0. After two suspends, one resume leaves the count at 1 and calls nothing.
void SuspendCDListener()
{
    if (state().suspensions++ == 0 && state().hooks.suspend)
        state().hooks.suspend();
}

void ResumeCDListener()
{
    // A resume without a suspend is ignored, so the count never goes negative and the next suspend
    // still calls its hook.
    if (state().suspensions == 0)
        return;
    if (--state().suspensions == 0 && state().hooks.resume)
        state().hooks.resume();
}

// Replacing the hooks keeps the count and calls neither; a suspension already running is resumed
// through the new ones.
void setListenerHooks(ListenerHooks hooks)
{
    state().hooks = std::move(hooks);
}

int listenerSuspensions()
{
    return state().suspensions;
}

} // namespace DiscDrives
