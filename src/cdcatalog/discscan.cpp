/*
 * Walks a drive's folder tree with a stack of open folders and collects its folders, files, total
 * size and the names it had to leave out. countDirectories() and scan() share walk(); the flag
 * decides whether it appends to the lists. Each subfolder is opened relative to its parent's
 * descriptor, read in full by readEntries() and then worked through entry by entry, with the
 * caller's callbacks run in between.
 */
#include "discscan.h"

#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

struct Entry
{
    QByteArray bytes;
    struct stat info;
};

// One open folder of the walk.
struct Frame
{
    int fd = -1;
    QString path; // as written in the catalogue
    std::vector<Entry> entries;
    size_t next = 0;
};

bool isAsciiBytes(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// The name as text; null when its bytes are not UTF-8.
QString decodeName(const QByteArray &bytes)
{
    if (isAsciiBytes(bytes))
        return QString::fromLatin1(bytes);
    // Stateless makes a sequence cut off at the end of the name an error too, instead of being
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder(bytes);
    return decoder.hasError() ? QString() : name;
}

// A name as a report can show it: line breaks and undecodable bytes as "?".
QString shownName(const QByteArray &bytes)
{
    QString name = QString::fromUtf8(bytes);
    for (QChar &c : name) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ReplacementCharacter)
            c = QLatin1Char('?');
    }
    return name;
}

// Reads every entry of the open folder fd (which stays open) with its
// status; hidden entries are left out.
bool readEntries(int fd, std::vector<Entry> &entries)
{
    // closedir() closes the descriptor it was given, so the listing uses a copy and fd stays
    // usable for fstatat() and openat(). The copy shares its read position with fd, hence the
    // rewind before reading.
    const int listing = ::dup(fd);
    if (listing < 0)
        return false;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // ".", ".." and hidden entries
        Entry item;
        item.bytes = QByteArray(entry->d_name);
        // The status is that of a symbolic link itself, not of its target, so walk() sees neither
        // a folder nor a file and passes over it.
        if (::fstatat(fd, entry->d_name, &item.info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return true;
}

int openFolder(int parent, const char *name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

DiscScanner::DiscScanner(const QString &mountRoot, QChar letter)
    : m_mountRoot(mountRoot), m_letter(letter.toUpper())
{}

QString DiscScanner::rootPath() const
{
    return QString(m_letter) + QStringLiteral(":\\");
}

int DiscScanner::countDirectories()
{
    // Leaves the lists of an earlier scan as they are; only foldersEntered and stopped change.
    return walk(false) ? foldersEntered : 0;
}

bool DiscScanner::scan()
{
    // walk() only appends, so a second scan would otherwise add to the results of the first.
    folders.clear();
    files.clear();
    totalBytes = 0;
    unreadableFolders.clear();
    skippedNames.clear();
    return walk(true);
}

// Returns false only when stopRequested ended it; an unreadable root still returns true and is
// reported through unreadableFolders. Each Frame on the stack owns its descriptor, which is closed
// when the frame is popped or by closeAll().
bool DiscScanner::walk(bool listing)
{
    foldersEntered = 0;
    stopped = false;
    const QString root = rootPath();
    const int rootFd =
        ::open(QFile::encodeName(m_mountRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat rootInfo;
    if (rootFd < 0 || ::fstat(rootFd, &rootInfo) != 0) {
        if (rootFd >= 0)
            ::close(rootFd);
        if (listing)
            unreadableFolders.append(root);
        return true;
    }

    std::vector<Frame> stack;
    stack.push_back(Frame{rootFd, root, {}, 0});
    if (!readEntries(rootFd, stack.back().entries) && listing)
        unreadableFolders.append(root);

    auto closeAll = [&stack] {
        for (Frame &frame : stack)
            ::close(frame.fd);
        stack.clear();
    };

    while (!stack.empty()) {
        // Always the deepest open folder: after A is pushed, its entries are finished before the
        // walk returns to A's siblings, and next remembers where to go on.
        Frame &frame = stack.back();
        if (frame.next >= frame.entries.size()) {
            ::close(frame.fd);
            stack.pop_back();
            continue;
        }
        const Entry &entry = frame.entries[frame.next++];
        const bool isFolder = S_ISDIR(entry.info.st_mode);
        const bool isFile = S_ISREG(entry.info.st_mode);
        // Another file system mounted inside is another drive.
        if ((isFolder || isFile) && entry.info.st_dev == rootInfo.st_dev) {
            const QString name = decodeName(entry.bytes);
            const bool writable = !name.isNull() && !name.contains(QLatin1Char('\\')) &&
                                  !name.contains(QLatin1Char('\r')) &&
                                  !name.contains(QLatin1Char('\n'));
            // A folder with such a name is not opened, so everything below it is left out as well,
            // while only the folder itself is reported.
            if (!writable) {
                if (listing)
                    skippedNames.append(
                        CatalogueFile::childPath(frame.path, shownName(entry.bytes)));
            } else if (isFolder) {
                const int fd = openFolder(frame.fd, entry.bytes.constData());
                std::vector<Entry> entries;
                // No Frame owns fd yet, so it is closed here. The folder is neither counted nor
                // listed in folders.
                if (fd < 0 || !readEntries(fd, entries)) {
                    if (fd >= 0)
                        ::close(fd);
                    if (listing)
                        unreadableFolders.append(CatalogueFile::childPath(frame.path, name));
                } else {
                    ++foldersEntered;
                    QString path = CatalogueFile::childPath(frame.path, name);
                    if (listing)
                        folders.append({name, frame.path});
                    // frame is not used below: the push may move it.
                    stack.push_back(Frame{fd, std::move(path), std::move(entries), 0});
                }
            } else if (listing) {
                const qint64 size = qint64(entry.info.st_size);
                files.append({name, frame.path, QString::number(size),
                              CatalogueFile::timeText(entry.info.st_mtime)});
                totalBytes += size;
            }
        }
        // Reached for skipped entries too, so a long run of them still lets the caller react.
        if (afterEntry)
            afterEntry();
        if (stopRequested && stopRequested()) {
            stopped = true;
            closeAll();
            return false;
        }
    }
    return true;
}
