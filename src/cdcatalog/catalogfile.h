#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ctime>
#include <optional>

// The catalogue file (".cdq"): the folders and files of one disc as plain
// lines, so that the disc can be browsed and searched without it.
//
//   --- Adat ---
//   description
//   date
//   --- Dirs ---
//   folder name, path of the folder holding it      (2 lines per folder)
//   --- Files ---
//   name, folder path, size in bytes, time          (4 lines per file)
//
// Lines end in CR LF; the text is windows-1250, or UTF-8 after a byte order
// mark when a name does not fit windows-1250. Paths are written as the disc
// was seen under its drive letter: "X:\" for the root, "X:\A\B" below it.
// Readers take the last of each marker and as many whole records as follow.
namespace CatalogueFile {

inline const QString DataMarker = QStringLiteral("--- Adat ---");
inline const QString DirsMarker = QStringLiteral("--- Dirs ---");
inline const QString FilesMarker = QStringLiteral("--- Files ---");

struct Folder
{
    QString name;
    QString parent; // the path of the folder that holds it
};

struct File
{
    QString name;
    QString folder; // the path of its folder
    QString size;   // bytes, in decimal
    QString time;   // "YYYY.MM.DD. hh:nn:ss"
};

struct Catalogue
{
    QString description;
    QString date;
    QList<Folder> folders;
    QList<File> files;
};

// The lines of a catalogue file: UTF-8 after a byte order mark, else
// windows-1250; CR LF, LF and a lone CR each end a line, and a line break at
// the very end does not start another line.
QStringList splitLines(const QByteArray &bytes);

// The catalogue the lines hold; nullopt when one of the two markers is missing.
std::optional<Catalogue> parse(const QStringList &lines);
std::optional<Catalogue> read(const QByteArray &bytes);

// The file's bytes: windows-1250 while every text fits it, else UTF-8 with a
// byte order mark.
QByteArray write(const Catalogue &catalogue);

// The modification time as catalogues write it, in local time
// ("2001.03.05. 14:07:09").
QString timeText(std::time_t time);

// True when path is a drive root: its first backslash is its last character.
bool isDriveRoot(const QString &path);
// The tree level of a path: 1 for a drive root, else 1 + its backslashes.
int PathDepth(const QString &path);
// The path of the folder name inside parent ("X:\" + "A", "X:\A" + "\" + "B").
QString childPath(const QString &parent, const QString &name);
// The folders of a path below its drive ("X:\A\B" gives A, B); empty parts
// are left out.
QStringList pathComponents(const QString &path);

} // namespace CatalogueFile
