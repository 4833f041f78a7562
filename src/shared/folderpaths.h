#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Folder and mount helpers of the folder picker.

struct MountEntry
{
    QString root;
    QString fileSystemType;
};

// Kernel and memory file systems (proc, sysfs, cgroups, tmpfs, ...) and
// read-only package images, which hold nothing a user picks a folder in.
bool IsPseudoFileSystem(const QString &fileSystemType);

// The mount roots the picker offers in place of drive letters: "/" first,
// then the others in name order, without pseudo file systems, the kernel's
// own trees (/proc, /sys, /dev) and duplicates.
QStringList PickerMountRoots(const QList<MountEntry> &mounts);

// The system's mounts (QStorageInfo::mountedVolumes), unfiltered.
QList<MountEntry> SystemMounts();

// The longest of roots that holds path (itself or a parent); empty when none.
QString MountRootOf(const QString &path, const QStringList &roots);

// Everything up to and including the last "/"; empty when there is none.
QString FolderPartOf(const QString &path);

// folder with exactly one trailing "/" when withSeparator, else without one.
// The root "/" stays "/": without its separator nothing would be left.
QString PathWithSeparator(const QString &folder, bool withSeparator);
