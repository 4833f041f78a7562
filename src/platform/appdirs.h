#pragma once

#include <QString>

// Where the program keeps its files. Both folders follow the XDG variables, so
// tests point them at temporary folders.
namespace AppDirs {

// $XDG_CONFIG_HOME/quib, else ~/.config/quib: registry files, engine configuration.
QString configDir();

// $XDG_DATA_HOME/quib, else ~/.local/share/quib: stands in for the program's
// own folder and the "current directory" defaults (language files, tag and
// conversion tables, catalogues).
QString dataDir();

// Creates the folder (and its parents) with owner-only access when missing.
bool ensureDir(const QString &path);

// Copies every file under the resource folder seedRoot (":/seed") into the
// data folder where no file of that name exists yet. Returns the number of
// files copied.
int seedDataDir(const QString &seedRoot = QStringLiteral(":/seed"));

} // namespace AppDirs
