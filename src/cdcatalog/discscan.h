#pragma once

#include "catalogfile.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Walks the folder tree of one drive for its catalogue, depth first: a
// folder comes right before everything inside it, and the entries of one
// folder keep the order in which the file system lists them. Paths are
// written under the drive's letter ("X:\A\B").
//
// The walk reads folders through descriptors of its own (it never changes
// the process's current folder), does not follow symbolic links, stays on
// the drive's file system, leaves hidden entries (names starting with ".")
// out and walks every folder whatever its permissions allow it to read.
// Folders it cannot read are skipped and named in unreadableFolders; names a
// catalogue line cannot hold (a backslash, a line break, bytes that are not
// UTF-8) are skipped and named in skippedNames.
class DiscScanner
{
public:
    DiscScanner(const QString &mountRoot, QChar letter);

    // Called after every entry, so the caller can let its window run and
    // show the counts.
    std::function<void()> afterEntry;
    // Asked after every entry; true ends the walk where it is.
    std::function<bool()> stopRequested;

    // The number of folders the scan would enter (the root not counted); 0
    // when stopped.
    int countDirectories();
    // Fills the lists below; false when it was stopped.
    bool scan();

    QList<CatalogueFile::Folder> folders;
    QList<CatalogueFile::File> files;
    qint64 totalBytes = 0;
    int foldersEntered = 0; // during countDirectories and scan
    QStringList unreadableFolders;
    QStringList skippedNames;
    bool stopped = false;

    // "X:\"
    QString rootPath() const;

private:
    bool walk(bool listing);

    QString m_mountRoot;
    QChar m_letter;
};
