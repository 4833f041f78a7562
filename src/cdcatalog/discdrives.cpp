#include "discdrives.h"

#include "frame/messagetable.h"

#include <QFileInfo>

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
        default:
            continue;
        }
        // A share is not asked whether its root is there: an unreachable
        // server would hold the list up.
        if (volume.type != DriveType::Remote && volume.type != DriveType::CdRom &&
            !QFileInfo(volume.mountRoot).isDir())
            continue;
        items.append({volume.letter, QStringLiteral("%1: %2").arg(volume.letter).arg(caption),
                      volume.serial, volume});
        if (volume.type == DriveType::CdRom && *cdIndex < 0) {
            *cdIndex = int(items.size() - 1);
            setCDDriveLetter(volume.letter);
        }
    }
    return items;
}

QStringList FillDriveList(int *cdIndex)
{
    *cdIndex = -1;
    QStringList items;
    for (const Volumes::Volume &volume : volumes(false)) {
        items.append(QString(volume.letter) +
                     MessageTable::instance().text(321 + int(volume.type)));
        if (volume.type == Volumes::DriveType::CdRom && *cdIndex < 0)
            *cdIndex = int(items.size() - 1);
    }
    return items;
}

QString ReadVolumeSerial(QChar letter)
{
    const std::optional<Volumes::Volume> found = volume(letter);
    return found ? found->serial : QString();
}

void SuspendCDListener()
{
    if (state().suspensions++ == 0 && state().hooks.suspend)
        state().hooks.suspend();
}

void ResumeCDListener()
{
    if (state().suspensions == 0)
        return;
    if (--state().suspensions == 0 && state().hooks.resume)
        state().hooks.resume();
}

void setListenerHooks(ListenerHooks hooks)
{
    state().hooks = std::move(hooks);
}

int listenerSuspensions()
{
    return state().suspensions;
}

} // namespace DiscDrives
