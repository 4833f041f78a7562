// An archive of any bytes listed and every entry extracted into a folder of
// its own: nothing lands outside that folder, no link is made, and an entry
// that extracts holds exactly the bytes its entry declares.

#include "fuzztarget.h"

#include "platform/olkarchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QUIB_FUZZ_TARGET(olkarchive, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The folders are made once; every entry leaves the target empty again and
    // every input removes its archive.
    static const QString root = QuibFuzz::scratchDir() + QStringLiteral("/archive");
    static const QString target = [] {
        const QString path = root + QStringLiteral("/target");
        QUIB_FUZZ_CHECK(QDir().mkpath(path));
        return path;
    }();
    static const QString archiveName = root + QStringLiteral("/fuzz.qbz");
    QuibFuzz::writeFile(archiveName, bytes);

    QList<OlkEntry> entries;
    OlkArchive archive;
    archive.Olk_SetArchivFile([&entries](const OlkEntry &entry) { entries.append(entry); });
    const OlkResult<int> count = archive.Olk_CountJoinedFiles(archiveName, true);
    if (count.ok())
        QUIB_FUZZ_CHECK(count.value == entries.size());
    for (const OlkEntry &entry :
         std::as_const(entries).first(std::min<qsizetype>(entries.size(), 16))) {
        QUIB_FUZZ_CHECK(entry.size >= 0 && entry.packedSize >= 0);
        const bool withPaths = entry.number % 2 == 1;
        OlkStatus status = archive.Olk_GetJoinedFile(archiveName, entry.number, target, withPaths);
        if (status.error == OlkError::PasswordNeeded)
            status = archive.Olk_GetJoinedFile(archiveName, entry.number, target, withPaths,
                                               QStringLiteral("jelszó"));
        QList<QFileInfo> written;
        bool anything = false;
        QDirIterator it(target,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            anything = true;
            QUIB_FUZZ_CHECK(!info.isSymLink() && (info.isFile() || info.isDir()));
            if (info.isFile())
                written.append(info);
        }
        // One file, holding what the entry declares; a failed entry leaves none.
        QUIB_FUZZ_CHECK(written.size() == (status.ok() ? 1 : 0));
        if (status.ok())
            QUIB_FUZZ_CHECK(written.first().size() == entry.size);
        QUIB_FUZZ_CHECK(
            QDir(root)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .size() == 2);
        if (anything) {
            QDir(target).removeRecursively();
            QUIB_FUZZ_CHECK(QDir().mkpath(target));
        }
    }
    archive.discard();

    QFile::remove(archiveName);
    return 0;
}
