#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Opening a catalogued folder or file from the disc in the drive: where it
// is, which program the desktop opens it with, and the opening itself.
namespace ItemOpener {

// False when a part of a catalogued path may not name a place on a disc:
// empty, ".", "..", or holding a "/" (the parts come from a file).
bool validParts(const QStringList &parts);

// The item on the mounted disc: mountRoot joined with the folders and name
// the catalogue's tree gives. Parts that validParts refuses are refused, and
// so is a path that leads out of the mount root (through a link on the
// disc). nullopt when refused.
std::optional<QString> itemPath(const QString &mountRoot, const QStringList &parts);

// The program the desktop opens a file with, as its path (or its command
// when no path can be found); empty when the desktop names none.
QString defaultApplication(const QString &file);

// Programs and scripts: the system would run them rather than show them.
bool isProgram(const QString &file);

// The desktop's opening of a file or folder; true when it was handed over.
// Tests replace these.
inline std::function<bool(const QString &path)> openWithSystem;
inline std::function<QString(const QString &file)> findDefaultApplication;

// openWithSystem, or the desktop's opener when it is not set.
bool open(const QString &path);
// findDefaultApplication, or defaultApplication when it is not set.
QString applicationFor(const QString &file);

} // namespace ItemOpener
