/*
 * Packs files into zip archives, lists and extracts their entries through libzip, appends files to
 * one another, copies files, and turns a text into a stored form and back. An object holds at most
 * one open archive, for reading, writing or joining; changing archive or mode goes through
 * release(), which first writes the additions still queued. Queued files are read only during that
 * write, through SourceState. Dropping the object or calling discard() loses additions not yet
 * written. Failures come back as an OlkStatus, which tests as true on success.
 */
#include "olkarchive.h"

#include "codepage.h"
#include "savefile.h"
#include "ziplayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>

#include <zip.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Block size for unpacking, joining and copying. Stop requests are looked at between blocks, so it
// also bounds how much work follows one.
constexpr qint64 kBufferSize = 256 * 1024;

OlkStatus failure(OlkError error, const QString &message)
{
    return OlkStatus{error, message};
}

// A used-up disk quota is reported like a full disk.
bool isDiskFull(int err)
{
    return err == ENOSPC || err == EDQUOT;
}

// Any code but ENOENT, 0 included, means the file is there but cannot be read.
OlkError readError(int err)
{
    return err == ENOENT ? OlkError::NotFound : OlkError::Unreadable;
}

OlkError writeError(int err)
{
    return isDiskFull(err) ? OlkError::DiskFull : OlkError::WriteFailed;
}

// Takes the error number as an argument, so a caller that must clean up first can save errno and
// pass the saved value.
OlkStatus systemFailure(OlkError error, const QString &what, int err)
{
    return failure(error, QStringLiteral("%1: %2").arg(what, qt_error_string(err)));
}

// libzip's error in our terms; what names the archive or the entry.
// What zlib's return code means for the data being unpacked.
QString zlibProblem(int code)
{
    switch (code) {
    case 2: // Z_NEED_DICT
        return QStringLiteral("a tömörített adatokhoz előre megadott szótár kell");
    case -2: // Z_STREAM_ERROR
        return QStringLiteral("a tömörített adatfolyam ellentmondásos");
    case -3: // Z_DATA_ERROR
        return QStringLiteral("a tömörített adatok sérültek");
    case -4: // Z_MEM_ERROR
        return QStringLiteral("kicsomagolás közben elfogyott a memória");
    case -5: // Z_BUF_ERROR
        return QStringLiteral("a tömörített adatok idő előtt véget érnek");
    case -6: // Z_VERSION_ERROR
        return QStringLiteral("nem megfelelő zlib változat");
    default:
        return QStringLiteral("zlib hibakód: %1").arg(code);
    }
}

// Builds the message and picks the error class. The zip code decides the class; the system code
// refines it for open, read and write failures. The caller keeps ownership of ze, which is only
// read.
OlkStatus zipFailure(const zip_error_t *ze, const QString &what)
{
    // The copy carries the zip code without the system code, so its text holds just the library's
    // own part; the detail is added below in the wording of Qt or zlibProblem().
    zip_error_t copy;
    zip_error_init_with_code(&copy, zip_error_code_zip(ze));
    const int code = zip_error_code_zip(ze);
    const int sys = zip_error_code_system(ze);
    QString text = QString::fromUtf8(zip_error_strerror(&copy));
    zip_error_fini(&copy);
    // The library's text ends in ": " when only the code below says what failed.
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    if (zip_error_system_type(ze) == ZIP_ET_SYS && sys != 0)
        text += QStringLiteral(": ") + qt_error_string(sys);
    else if (zip_error_system_type(ze) == ZIP_ET_ZLIB)
        text += QStringLiteral(": ") + zlibProblem(sys);

    // Codes without a case below, such as checksum or decompression errors, keep this class.
    OlkError error = OlkError::Damaged;
    switch (code) {
    case ZIP_ER_NOENT:
        error = OlkError::NotFound;
        break;
    case ZIP_ER_NOZIP:
        error = OlkError::NotZip;
        break;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        // The system code separates a missing file from an unreadable one.
        error = readError(sys);
        break;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE:
    case ZIP_ER_MEMORY:
        // A full disk is told from other write failures by the system code. Without one, as may
        // happen for lack of memory, the class is WriteFailed.
        error = writeError(sys);
        break;
    case ZIP_ER_NOPASSWD:
        error = OlkError::PasswordNeeded;
        break;
    case ZIP_ER_WRONGPASSWD:
        error = OlkError::WrongPassword;
        break;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_OPNOTSUPP:
        error = OlkError::Unsupported;
        break;
    case ZIP_ER_CANCELLED:
        error = OlkError::Cancelled;
        break;
    default:
        break;
    }
    return failure(error, QStringLiteral("%1: %2").arg(what, text));
}

// Must be called directly after the failed zip_open(), before another call can change errno.
OlkStatus zipOpenFailure(int code, const QString &what)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    // zip_open reports system errors through errno.
    if (zip_error_system_type(&ze) == ZIP_ET_SYS)
        zip_error_set(&ze, code, errno);
    OlkStatus status = zipFailure(&ze, what);
    zip_error_fini(&ze);
    return status;
}

// Gives paths one spelling, so the open functions can compare them with m_archive as text:
// "/tmp/a/../b" becomes "/tmp/b". Symbolic links are not resolved.
QString absolutePath(const QString &fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// The permission bits this process gives new files, read without changing them
// (umask() would change them for every thread for a moment).
mode_t creationMask()
{
    // Worked out once, on the first call; a later change of the process's mask is not noticed.
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    // The value is written in octal: "0022" gives 022, which turns 0666 into 0644
                    // where extract() applies it.
                    const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return mode_t(value & 0777);
                }
            }
        }
        // Used when the status file cannot be opened or has no readable "Umask:" line.
        return mode_t(022);
    }();
    return mask;
}

// Packs local time into the 32-bit DOS form: years since 1980 from bit 25, month from 21, day from
// 16, hour from 11, minute from 5, and seconds halved. The year 2024 is stored as 44, and 45
// seconds as 22. Times before 1980 cannot be expressed and become its first day.
quint32 dosDateTimeOf(time_t t)
{
    struct tm local;
    if (!localtime_r(&t, &local) || local.tm_year < 80)
        return (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
    return (quint32(local.tm_year - 80) << 25) | (quint32(local.tm_mon + 1) << 21) |
           (quint32(local.tm_mday) << 16) | (quint32(local.tm_hour) << 11) |
           (quint32(local.tm_min) << 5) | quint32(local.tm_sec / 2);
}

// The parts of a stored name below the target folder, or nothing when the
// name must not be extracted. "\" counts as "/"; a drive letter and leading
// slashes are dropped; "." and ".." parts are refused outright, not resolved.
std::optional<QStringList> safeParts(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only an ASCII letter before the colon makes a drive: "C:\docs\a.txt" ends up as "docs" and
    // "a.txt".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() &&
        name.at(0).unicode() < 0x80)
        name.remove(0, 2);
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Names that consist of nothing but slashes or a drive have no part to write to.
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return parts;
}

// write() may take fewer bytes than offered, so the loop goes on from where it stopped, and
// repeats a call broken off by a signal. err is set only on failure, when part of the data may
// already be written.
bool writeAll(int fd, const char *data, qint64 size, int *err)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Owns one file descriptor and closes it when leaving scope, which covers the many early returns
// of extract(). A value of -1 means it holds none. Copying is ruled out because two owners would
// close the same number twice.
class FdCloser
{
public:
    explicit FdCloser(int fd = -1) : m_fd(fd) {}
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor to the caller, who must close it; extract() uses this to see the result
    // of close().
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// An input file checked before it is queued or joined.
struct InputFile
{
    QString path;
    // From stat(), so a symbolic link is described by its target. Mode and time go into the
    // archive; device and inode show a file that would be joined to itself.
    struct stat info;
};

// Checks that the file exists, is a regular file and opens for reading, and fills input with its
// absolute path and its stat data. Nothing stays open afterwards.
OlkStatus checkInput(const QString &fileName, InputFile *input)
{
    if (fileName.isEmpty())
        return failure(OlkError::InvalidArgument, QStringLiteral("üres állománynév"));
    input->path = absolutePath(fileName);
    const QByteArray encoded = QFile::encodeName(input->path);
    if (::stat(encoded.constData(), &input->info) != 0)
        return systemFailure(readError(errno), input->path, errno);
    if (S_ISDIR(input->info.st_mode))
        return failure(OlkError::InvalidArgument,
                       QStringLiteral("%1: könyvtár, nem állomány").arg(input->path));
    if (!S_ISREG(input->info.st_mode))
        return failure(OlkError::Unreadable,
                       QStringLiteral("%1: nem közönséges állomány").arg(input->path));
    // Opened only as a trial, so missing permission shows up now and not later, in the middle of
    // writing the archive.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemFailure(readError(errno), input->path, errno);
    ::close(fd);
    return {};
}

} // namespace

// Marks one public call: clears a stop given while idle and restarts progress.
class OlkArchive::CallScope
{
public:
    explicit CallScope(OlkArchive *archive)
    {
        archive->m_stop.store(false);
        // No percentage equals -1, so the first report of the call gets through even if it is 0.
        archive->m_lastPercent = -1;
    }
};

// The state behind one queued file: libzip reads it only while it writes the
// archive, so the file is opened then, not when it is queued.
struct OlkArchive::SourceState
{
    // Not owned; the callback uses its stop flag, its file callback and m_failedInput, so the
    // archive object must outlive the queued source.
    OlkArchive *owner = nullptr;
    QString path;
    QByteArray encodedPath;
    int fd = -1;
    // Set at the first open, so a file is announced once even if libzip opens it again.
    bool announced = false;
    zip_error_t error;

    // Answers libzip's requests for one queued file. Failures are put into error, which libzip
    // fetches with ZIP_SOURCE_ERROR, and -1 is returned. The state lives until ZIP_SOURCE_FREE,
    // which deletes it.
    static zip_int64_t callback(void *userData, void *data, zip_uint64_t length,
                                zip_source_cmd_t command)
    {
        auto *state = static_cast<SourceState *>(userData);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // A stop is noticed here before the next input is even opened.
            if (state->owner->stopRequested()) {
                zip_error_set(&state->error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            if (!state->announced) {
                state->announced = true;
                if (state->owner->m_fileProc)
                    state->owner->m_fileProc(state->path);
            }
            state->fd = ::open(state->encodedPath.constData(), O_RDONLY | O_CLOEXEC);
            if (state->fd < 0) {
                zip_error_set(&state->error, ZIP_ER_OPEN, errno);
                // Remembered so that writePending() names the input that failed and not the
                // archive.
                state->owner->m_failedInput = state->path;
                return -1;
            }
            ::posix_fadvise(state->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            return 0;
        case ZIP_SOURCE_READ:
            for (;;) {
                const ssize_t n = ::read(state->fd, data, size_t(length));
                // A result of 0 tells libzip that the file has ended; a short read is passed on as
                // it is.
                if (n >= 0)
                    return n;
                if (errno != EINTR) {
                    zip_error_set(&state->error, ZIP_ER_READ, errno);
                    state->owner->m_failedInput = state->path;
                    return -1;
                }
            }
        case ZIP_SOURCE_CLOSE:
            if (state->fd >= 0)
                ::close(state->fd);
            // Reset so that ZIP_SOURCE_FREE does not close the same number again.
            state->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            struct stat info;
            // Asks for the size at this moment, not when the file was queued. If the file has
            // gone, no field is marked valid; the open that follows reports the reason.
            if (::stat(state->encodedPath.constData(), &info) == 0) {
                st->size = zip_uint64_t(info.st_size);
                st->mtime = info.st_mtime;
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            }
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&state->error, data, length);
        case ZIP_SOURCE_FREE:
            if (state->fd >= 0)
                ::close(state->fd);
            zip_error_fini(&state->error);
            delete state;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list of commands must end with -1.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

OlkArchive::OlkArchive() = default;

// Closes without writing: additions not yet passed through commit() or release() are lost.
OlkArchive::~OlkArchive()
{
    closeHandles();
}

void OlkArchive::Olk_SetArchivFile(EntryProc proc)
{
    m_entryProc = std::move(proc);
}

void OlkArchive::Olk_SetProgress(ProgressProc proc)
{
    m_progressProc = std::move(proc);
}

void OlkArchive::setFileProc(FileProc proc)
{
    m_fileProc = std::move(proc);
}

void OlkArchive::requestStop()
{
    m_stop.store(true);
}

// Reports whole percentages, and a value only when it differs from the last one: 300 of 1200 bytes
// gives 25. An empty total counts as finished and gives 100.
void OlkArchive::progress(qint64 done, qint64 total)
{
    if (!m_progressProc)
        return;
    const int percent = total > 0 ? int(qBound(qint64(0), done * 100 / total, qint64(100))) : 100;
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    m_progressProc(quint16(percent));
}

// Identifies the state of a file: device and inode change when another file takes its name, size
// and time when it is rewritten in place. A file that cannot be examined gets the default stamp.
OlkArchive::FileStamp OlkArchive::stampOf(const QString &fileName)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(fileName).constData(), &info) == 0) {
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

void OlkArchive::closeHandles()
{
    // zip_discard() frees the archive without writing. After a successful zip_close() the pointer
    // is already null, so nothing is freed twice.
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    if (m_joinFd >= 0)
        ::close(m_joinFd);
    m_joinFd = -1;
    m_files.clear();
    m_files.shrink_to_fit();
    m_mode = Mode::Closed;
    m_archive.clear();
    m_stamp = FileStamp();
    m_pending = 0;
}

void OlkArchive::discard()
{
    closeHandles();
}

// Writes queued additions, then closes in either case, so the object is back in the closed state
// even after a failed write. Opening something else relies on this, and passes a write failure on
// to its own caller.
OlkStatus OlkArchive::release()
{
    OlkStatus status;
    // An archive opened for writing without additions is just discarded, so no file is rewritten
    // or created for it.
    if (m_mode == Mode::Write && m_pending > 0)
        status = writePending();
    closeHandles();
    return status;
}

OlkStatus OlkArchive::commit()
{
    // release() also runs inside other public calls, so the stop flag and the progress are reset
    // here and not there.
    CallScope call(this);
    return release();
}

// Has libzip write the archive with the queued additions, which is when the input files are read.
// Expects write mode with an open m_zip; after a failure m_zip stays set and release() discards
// it.
OlkStatus OlkArchive::writePending()
{
    const QString archive = m_archive;
    m_failedInput.clear();
    zip_register_progress_callback_with_state(
        m_zip, 0.001,
        [](zip_t *, double fraction, void *self) {
            // The fraction is turned into thousandths: 0.25 becomes 250 of 1000, which progress()
            // reports as 25.
            static_cast<OlkArchive *>(self)->progress(qint64(fraction * 1000), 1000);
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        m_zip,
        [](zip_t *, void *self) {
            // A result other than 0 makes libzip give up with ZIP_ER_CANCELLED.
            return static_cast<OlkArchive *>(self)->stopRequested() ? 1 : 0;
        },
        nullptr, this);
    progress(0, 1);
    if (zip_close(m_zip) == 0) {
        // On success zip_close() has freed the handle, so it must not be used or discarded any
        // more.
        m_zip = nullptr;
        progress(1, 1);
        return {};
    }
    // A failed or stopped write leaves the old archive in place; the additions
    // are dropped with it, since writing them again would fail the same way.
    OlkStatus status = m_failedInput.isEmpty() ? zipFailure(zip_get_error(m_zip), archive)
                                               : zipFailure(zip_get_error(m_zip), m_failedInput);
    if (status.error == OlkError::Cancelled)
        status.message =
            QStringLiteral("%1: leállítva, az archív állomány nem változott").arg(archive);
    return status;
}

// Makes path the open archive for reading. An archive already open is kept only while its stamp
// still matches the file. Any other open archive is released first, so additions queued for this
// same path are on disk before it is read.
OlkStatus OlkArchive::openForRead(const QString &path)
{
    if (m_mode == Mode::Read && m_archive == path && stampOf(path) == m_stamp)
        return {};
    if (OlkStatus status = release(); !status)
        return status;
    // Taken before opening: if the file changes in between, the stored stamp is the older one and
    // the next call opens the archive again.
    const FileStamp stamp = stampOf(path);
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return zipOpenFailure(code, path);
    m_zip = za;
    m_mode = Mode::Read;
    m_archive = path;
    m_stamp = stamp;
    indexFiles();
    // An archive that fails the check is closed at once, so no later call can find it open and
    // skip the check.
    if (OlkStatus status = checkLayout(path); !status) {
        closeHandles();
        return status;
    }
    return {};
}

// Compares the file's own directory, parsed by ZipLayout, with what libzip sees, then refuses
// archives in which two parts share bytes. m_zip must be open on the same path with nothing queued
// yet, as entries are matched by position and count.
OlkStatus OlkArchive::checkLayout(const QString &path)
{
    QFile file(path);
    // Unbuffered: a local header is a few dozen bytes, read once per entry.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failure(OlkError::Unreadable,
                       QStringLiteral("%1: %2").arg(path, file.errorString()));
    const ZipLayout::Reader read = [&file](quint64 offset, qint64 length) {
        // A failed seek yields an empty array, the same as finding no data there.
        return file.seek(qint64(offset)) ? file.read(length) : QByteArray();
    };
    const quint64 size = quint64(file.size());
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    // The directory the library reads is the one whose entries it agrees with.
    for (const quint64 end : ZipLayout::endRecordCandidates(read, size)) {
        const std::optional<ZipLayout::Directory> directory =
            ZipLayout::readDirectory(read, size, end);
        // A candidate that cannot be parsed or has another number of entries is not the directory
        // libzip uses; the next one is tried.
        if (!directory || zip_int64_t(directory->entries.size()) != count)
            continue;
        bool same = true;
        for (zip_int64_t i = 0; i < count && same; ++i) {
            zip_stat_t st;
            const ZipLayout::Entry &entry = directory->entries[size_t(i)];
            // Entry i must have both its packed and its unpacked size in common with libzip's
            // entry i; the loop stops at the first difference.
            same = zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) == 0 &&
                   (st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_SIZE) &&
                   st.comp_size == entry.packedSize && st.size == entry.size;
        }
        if (!same)
            continue;
        if (const auto overlap = ZipLayout::firstOverlap(*directory)) {
            auto nameOf = [&directory](size_t at) {
                // An index past the last entry stands for the central directory itself.
                return at < directory->entries.size()
                           ? QString::fromUtf8(directory->entries[at].name)
                           : QStringLiteral("a központi könyvtár");
            };
            return failure(OlkError::Overlapping,
                           QStringLiteral("%1: \"%2\" és \"%3\" ugyanazokat a bájtokat használja")
                               .arg(path, nameOf(overlap->first), nameOf(overlap->second)));
        }
        return {};
    }
    return failure(OlkError::Damaged,
                   QStringLiteral("%1: a központi könyvtár nem ellenőrizhető").arg(path));
}

// Opens path for adding, keeping the entries it has; a missing file is created when the additions
// are written. Further calls for the same path reuse the handle, so files from several calls are
// written in one go.
OlkStatus OlkArchive::openForWrite(const QString &path)
{
    if (m_mode == Mode::Write && m_archive == path)
        return {};
    if (OlkStatus status = release(); !status)
        return status;
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &code);
    if (!za)
        return zipOpenFailure(code, path);
    m_zip = za;
    m_mode = Mode::Write;
    m_archive = path;
    // Rewriting an archive copies its entries' bytes, once per entry.
    if (zip_get_num_entries(m_zip, 0) > 0) {
        if (OlkStatus status = checkLayout(path); !status) {
            closeHandles();
            return status;
        }
    }
    return {};
}

// Opens path for appending, creating it when missing. O_APPEND puts each write at the current end,
// so joinFiles() need not seek, not even after it has cut the file back.
OlkStatus OlkArchive::openForJoin(const QString &path)
{
    if (m_mode == Mode::Join && m_archive == path)
        return {};
    if (OlkStatus status = release(); !status)
        return status;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemFailure(writeError(errno), path, errno);
    m_joinFd = fd;
    m_mode = Mode::Join;
    m_archive = path;
    return {};
}

// Collects the archive positions of the entries that are files. The numbers callers use count from
// 1 in this list: for "a/", "a/x" and "b" it holds 1 and 2, so number 1 means "a/x".
void OlkArchive::indexFiles()
{
    m_files.clear();
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    m_files.reserve(size_t(qMax<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name)
            continue;
        const size_t length = std::strlen(name);
        // Folders are usually marked by a trailing slash; the backslash covers archives written
        // with DOS separators.
        if (length > 0 && (name[length - 1] == '/' || name[length - 1] == '\\'))
            continue;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &system, &attributes) ==
                0 &&
            system == ZIP_OPSYS_UNIX && S_ISDIR(attributes >> 16))
            continue;
        m_files.push_back(quint64(i));
    }
}

// Gathers what the archive records about one entry. index is the position in the archive, number
// the one shown to callers; mtime is set only when a time is recorded, so the caller must give it
// a starting value.
OlkEntry OlkArchive::entryAt(quint64 index, int number, qint64 *mtime) const
{
    OlkEntry entry;
    entry.number = number;

    // Linux's zip writes UTF-8 names without the UTF-8 flag, and Hungarian DOS
    // and Windows systems IBM852 ones; bytes that are valid UTF-8 are hardly
    // ever meant as IBM852, so they decide, whatever the flag says.
    const char *raw = zip_get_name(m_zip, index, ZIP_FL_ENC_RAW);
    QString fullName;
    if (raw) {
        const QByteArray bytes(raw);
        fullName =
            CodePage::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::fromIbm852(bytes);
    }
    fullName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = fullName.lastIndexOf(QLatin1Char('/'));
    // The path keeps its final slash: "a/b/c.txt" splits into "a/b/" and "c.txt". Without a slash
    // lastIndexOf() gives -1, so the path is empty and the name is whole.
    entry.path = fullName.left(slash + 1);
    entry.name = fullName.mid(slash + 1);

    zip_stat_t st;
    if (zip_stat_index(m_zip, index, 0, &st) == 0) {
        if (st.valid & ZIP_STAT_SIZE)
            entry.size = qint64(st.size);
        if (st.valid & ZIP_STAT_COMP_SIZE)
            entry.packedSize = qint64(st.comp_size);
        if (st.valid & ZIP_STAT_MTIME) {
            entry.dosDateTime = dosDateTimeOf(st.mtime);
            if (mtime)
                *mtime = st.mtime;
        }
        if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
            entry.encrypted = st.encryption_method != ZIP_EM_NONE;
    }

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_zip, index, 0, &system, &attributes) == 0) {
        // Keeps the DOS bits 0x01, 0x02, 0x04 and 0x20; the directory and volume bits are left
        // out.
        entry.attributes = attributes & 0x27;
        if (system == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attributes >> 16);
            entry.symLink = S_ISLNK(mode);
            // A Unix file its owner may not write is shown as read-only. A mode without permission
            // bits says nothing and is passed over.
            if ((mode & 0777) != 0 && !(mode & S_IWUSR))
                entry.attributes |= 0x01;
        }
    }
    return entry;
}

// Returns the number of file entries and, when list is set and a callback is registered, first
// hands each one to it. The numbers given there are those Olk_GetJoinedFile() and checkRoom()
// take.
OlkResult<int> OlkArchive::Olk_CountJoinedFiles(const QString &archive, bool list)
{
    CallScope call(this);
    OlkResult<int> result;
    if (archive.isEmpty()) {
        result.error = OlkError::InvalidArgument;
        result.message = QStringLiteral("nincs megadva archív állomány");
        return result;
    }
    if (OlkStatus status = openForRead(absolutePath(archive)); !status) {
        // Copies the error and message into the status part of the result.
        static_cast<OlkStatus &>(result) = status;
        return result;
    }
    if (list && m_entryProc) {
        for (size_t i = 0; i < m_files.size(); ++i) {
            if (stopRequested()) {
                result.error = OlkError::Cancelled;
                result.message = QStringLiteral("%1: a listázás leállítva").arg(m_archive);
                return result;
            }
            m_entryProc(entryAt(m_files[i], int(i + 1)));
        }
    }
    result.value = int(m_files.size());
    return result;
}

OlkStatus OlkArchive::Olk_GetJoinedFile(const QString &archive, int number, const QString &destDir,
                                        bool withPaths, const QString &password)
{
    CallScope call(this);
    if (archive.isEmpty() || destDir.isEmpty())
        return failure(OlkError::InvalidArgument,
                       QStringLiteral("nincs megadva archív állomány vagy célkönyvtár"));
    if (OlkStatus status = openForRead(absolutePath(archive)); !status)
        return status;
    // Tested before the subtraction below, as numbers start at 1 and the list at 0.
    if (number < 1 || size_t(number) > m_files.size())
        return failure(
            OlkError::BadNumber,
            QStringLiteral("%1: nincs %2. sorszámú állomány-bejegyzés").arg(m_archive).arg(number));
    const quint64 index = m_files[size_t(number - 1)];
    // Stays -1 when the entry records no time; extract() then leaves the file with the time of
    // writing.
    qint64 mtime = -1;
    const OlkEntry entry = entryAt(index, number, &mtime);
    return extract(index, entry, mtime, destDir, withPaths, password);
}

// Adds up the unpacked sizes of the chosen entries and compares them with the free space of the
// target. It only looks and reserves nothing. Numbers out of range and entries without a known
// size are not counted.
OlkStatus OlkArchive::checkRoom(const QString &archive, const QList<int> &numbers,
                                const QString &destDir)
{
    CallScope call(this);
    if (archive.isEmpty() || destDir.isEmpty())
        return failure(OlkError::InvalidArgument,
                       QStringLiteral("nincs megadva archív állomány vagy célkönyvtár"));
    if (OlkStatus status = openForRead(absolutePath(archive)); !status)
        return status;
    quint64 needed = 0;
    for (const int number : numbers) {
        if (number < 1 || size_t(number) > m_files.size())
            continue;
        zip_stat_t st;
        if (zip_stat_index(m_zip, m_files[size_t(number - 1)], 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE))
            continue;
        // The sum stops at the largest value instead of wrapping round to a small one, which would
        // pass the test below.
        needed = st.size > std::numeric_limits<quint64>::max() - needed
                     ? std::numeric_limits<quint64>::max()
                     : needed + st.size;
    }
    // The target may not exist yet: its nearest existing folder tells.
    QString existing = absolutePath(destDir);
    // For "/data/new/sub" with only "/data" present, the loop ends at "/data". The root ends it at
    // the latest.
    while (!QFileInfo(existing).isDir() && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return {}; // nothing known: the writes themselves will tell
    // f_bavail counts the blocks open to ordinary users, without those kept for the administrator,
    // in units of f_frsize.
    const quint64 free = quint64(fs.f_bavail) * quint64(fs.f_frsize);
    if (needed <= free)
        return {};
    const QLocale c = QLocale::c();
    return failure(OlkError::NoRoom,
                   QStringLiteral("%1: %2 needed, %3 free")
                       .arg(QDir::toNativeSeparators(destDir),
                            c.formattedDataSize(qint64(qMin<quint64>(needed, quint64(LLONG_MAX)))),
                            c.formattedDataSize(qint64(free))));
}

// Writes one entry below destDir: it checks the stored name, opens the folders one by one, unpacks
// into a temporary file and renames that over the target. Expects m_zip open for reading and entry
// filled by entryAt() for the same index. Before the rename, failures leave an existing target as
// it was.
OlkStatus OlkArchive::extract(quint64 index, const OlkEntry &entry, qint64 mtime,
                              const QString &destDir, bool withPaths, const QString &password)
{
    const QString stored = entry.path + entry.name;
    if (entry.symLink)
        return failure(OlkError::Refused,
                       QStringLiteral("%1: szimbolikus link, nincs kitömörítve").arg(stored));
    std::optional<QStringList> parts = safeParts(stored);
    if (!parts)
        return failure(OlkError::Refused,
                       QStringLiteral("%1: az útvonal kivezet a célkönyvtárból").arg(stored));
    // Only the last part is kept, but the whole name has passed the check first, so a name with
    // ".." is refused here too.
    if (!withPaths)
        parts = QStringList{parts->constLast()};

    if (!QDir().mkpath(destDir))
        return failure(OlkError::WriteFailed, QStringLiteral("%1: nem hozható létre").arg(destDir));
    // From here on files are reached relative to this descriptor, so renaming or replacing a
    // folder on the way does not lead the write elsewhere.
    FdCloser dir(
        ::open(QFile::encodeName(destDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return systemFailure(OlkError::WriteFailed, destDir, errno);

    // Walk down folder by folder, never through a symbolic link, so nothing an
    // earlier entry or someone else put in the target can redirect the write.
    QString below = destDir;
    // The last part is the file name, so the loop stops before it.
    for (qsizetype i = 0; i + 1 < parts->size(); ++i) {
        const QByteArray part = QFile::encodeName(parts->at(i));
        below += QLatin1Char('/') + parts->at(i);
        struct stat info;
        if (::fstatat(dir.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return systemFailure(OlkError::WriteFailed, below, errno);
            // EEXIST is accepted because another process may have created the folder since the
            // look above; the open below still has to succeed.
            if (::mkdirat(dir.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                return systemFailure(writeError(errno), below, errno);
        } else if (S_ISLNK(info.st_mode)) {
            return failure(OlkError::Refused,
                           QStringLiteral("%1: az útvonal a(z) %2 szimbolikus linken át vezet")
                               .arg(stored, below));
        } else if (!S_ISDIR(info.st_mode)) {
            return failure(OlkError::WriteFailed, QStringLiteral("%1: nem könyvtár").arg(below));
        }
        const int next =
            ::openat(dir.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            if (errno == ELOOP)
                return failure(OlkError::Refused,
                               QStringLiteral("%1: az útvonal a(z) %2 szimbolikus linken át vezet")
                                   .arg(stored, below));
            return systemFailure(OlkError::WriteFailed, below, errno);
        }
        // Closes the folder above and goes on from the one just opened.
        dir.reset(next);
    }
    const QByteArray fileName = QFile::encodeName(parts->constLast());
    const QString target = below + QLatin1Char('/') + parts->constLast();
    struct stat existing;
    // Checked before unpacking, since the rename at the end could not replace a folder and the
    // work would be wasted.
    if (::fstatat(dir.get(), fileName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode))
        return failure(OlkError::WriteFailed,
                       QStringLiteral("%1: már létezik ilyen nevű könyvtár").arg(target));

    const QByteArray secret = password.toUtf8();
    zip_file_t *zf = zip_fopen_index_encrypted(m_zip, index, 0,
                                               password.isEmpty() ? nullptr : secret.constData());
    if (!zf) {
        OlkStatus status = zipFailure(zip_get_error(m_zip), stored);
        // The handle stays open for later calls, so the error must not linger in it.
        zip_error_clear(m_zip);
        return status;
    }

    // The data goes to a temporary file beside the target and replaces it only
    // when complete, so a failure never leaves half a file or destroys the old one.
    QByteArray tempName;
    FdCloser out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        tempName = ".qbz-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL takes only a name that does not exist yet; a taken one leads to another try,
        // other errors end the loop. Mode 0600 keeps the file to its owner until the final mode is
        // set.
        out.reset(::openat(dir.get(), tempName.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0 && errno != EEXIST)
            break;
    }
    if (out.get() < 0) {
        // Saved first, as zip_fclose() may change errno.
        const int err = errno;
        zip_fclose(zf);
        return systemFailure(writeError(err), target, err);
    }

    OlkStatus status;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    qint64 done = 0;
    progress(0, entry.size);
    for (;;) {
        if (stopRequested()) {
            status = failure(OlkError::Cancelled, QStringLiteral("%1: stopped").arg(stored));
            break;
        }
        // One byte beyond the declared size is enough to tell that the data
        // goes on; none of it is written.
        const qint64 wanted = qMin<qint64>(kBufferSize, qMax<qint64>(entry.size - done, 0) + 1);
        const zip_int64_t n = zip_fread(zf, buffer.get(), zip_uint64_t(wanted));
        if (n < 0) {
            status = zipFailure(zip_file_get_error(zf), stored);
            break;
        }
        // Reached when the data ends, at or before the declared size; the comparison after the
        // loop tells which.
        if (n == 0)
            break;
        if (n > entry.size - done) {
            status = failure(OlkError::Oversized,
                             QStringLiteral("%1: több adatot tartalmaz a megadott %2 bájtnál")
                                 .arg(stored)
                                 .arg(entry.size));
            break;
        }
        int err = 0;
        if (!writeAll(out.get(), buffer.get(), n, &err)) {
            status = systemFailure(writeError(err), target, err);
            break;
        }
        done += n;
        progress(done, entry.size);
    }
    // Data that ends before the declared size is as damaged as data that goes
    // on past it.
    if (status && done != entry.size)
        status = failure(OlkError::Damaged,
                         QStringLiteral("%1: a megadott %3 bájtból csak %2 bájtot tartalmaz")
                             .arg(stored)
                             .arg(done)
                             .arg(entry.size));
    const int closeCode = zip_fclose(zf);
    // Closing can report an error of its own, but the first failure is the one kept.
    if (status && closeCode != 0) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, closeCode);
        status = zipFailure(&ze, stored);
        zip_error_fini(&ze);
    }

    if (status) {
        const mode_t mask = creationMask();
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Permissions come from the entry's Unix mode when it has one, limited to the nine
        // ordinary bits; otherwise the read-only attribute decides between 0444 and 0666. fchmod()
        // ignores the process's mask, hence it is applied by hand.
        mode_t mode = 0666;
        if (zip_file_get_external_attributes(m_zip, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0777) != 0)
            mode = (attributes >> 16) & 0777;
        else if (entry.attributes & 0x01)
            mode = 0444;
        ::fchmod(out.get(), mode & ~mask);
        // Set after the last write, since writing would move the modification time again. Access
        // time gets the same value.
        if (mtime >= 0) {
            struct timespec times[2];
            times[0].tv_sec = times[1].tv_sec = time_t(mtime);
            times[0].tv_nsec = times[1].tv_nsec = 0;
            ::futimens(out.get(), times);
        }
        // Some file systems report a failed write only at close, so the result is checked before
        // the file may replace the target.
        if (::close(out.release()) != 0)
            status = systemFailure(writeError(errno), target, errno);
    }
    // Both names are in the same folder, so the rename replaces an existing file in one step. If
    // the target is a symbolic link, the link itself is replaced, not the file it leads to.
    if (status && ::renameat(dir.get(), tempName.constData(), dir.get(), fileName.constData()) != 0)
        status = systemFailure(writeError(errno), target, errno);
    if (!status) {
        // Closes the descriptor if it is still open; after out.release() it holds -1 and this does
        // nothing.
        out.reset(-1);
        ::unlinkat(dir.get(), tempName.constData(), 0);
    }
    return status;
}

// Adds files to an archive, or appends their bytes to it when method is BinaryJoin. Zip additions
// are only queued here and written by a later release() or commit(), so errors in writing them
// appear there; joined bytes are written before the call returns.
OlkStatus OlkArchive::Olk_JoinFiles(const QStringList &files, const QString &archive,
                                    const QString &password, int method, const QString &baseDir)
{
    CallScope call(this);
    if (archive.isEmpty())
        return failure(OlkError::InvalidArgument, QStringLiteral("nincs megadva archív állomány"));
    if (method < Store || method > BinaryJoin)
        return failure(OlkError::InvalidArgument,
                       QStringLiteral("ismeretlen tömörítési eljárás: %1").arg(method));
    const QString path = absolutePath(archive);
    if (method == BinaryJoin) {
        // Joined bytes have no place for encryption; packing them in clear
        // after a password was given would betray the user.
        if (!password.isEmpty())
            return failure(OlkError::InvalidArgument,
                           QStringLiteral("az egymás után fűzött állományok nem titkosíthatók"));
        if (OlkStatus status = openForJoin(path); !status)
            return status;
        return joinFiles(files);
    }
    // This may first write an earlier archive, whose failure then ends the call before anything is
    // queued.
    if (OlkStatus status = openForWrite(path); !status)
        return status;
    return addZipFiles(files, password, method, baseDir);
}

OlkStatus OlkArchive::addZipFiles(const QStringList &files, const QString &password, int method,
                                  const QString &baseDir)
{
    // Every input is checked before any is queued, so a call adds all or nothing.
    std::vector<InputFile> inputs(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (OlkStatus status = checkInput(files.at(i), &inputs[size_t(i)]); !status)
            return status;
    }
    QString base = baseDir.isEmpty() ? QString() : absolutePath(baseDir);
    // The final slash makes the comparison stop at folder borders: base "/home/u/" does not match
    // "/home/u2/a".
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');

    const QByteArray secret = password.toUtf8();
    // Deflate levels: 1 for Fastest, 6 for Normal, 9 for other methods. Store passes by it.
    const int level = method == Fastest ? 1 : method == Normal ? 6 : 9;
    for (const InputFile &input : inputs) {
        QString name;
        if (!base.isEmpty() && input.path.startsWith(base) && input.path.size() > base.size())
            name = input.path.mid(base.size());
        else
            name = input.path.mid(1);

        // Owned by hand until zip_source_function() succeeds; after that the source owns it and
        // deletes it through ZIP_SOURCE_FREE.
        auto *state = new SourceState;
        state->owner = this;
        state->path = input.path;
        state->encodedPath = QFile::encodeName(input.path);
        zip_error_init(&state->error);
        zip_source_t *source = zip_source_function(m_zip, &SourceState::callback, state);
        if (!source) {
            zip_error_fini(&state->error);
            delete state;
            return zipFailure(zip_get_error(m_zip), input.path);
        }
        const QByteArray storedName = name.toUtf8();
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of refusing the file. On
        // success the archive takes over the source; on failure it is still ours and must be
        // freed.
        const zip_int64_t index = zip_file_add(m_zip, storedName.constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return zipFailure(zip_get_error(m_zip), input.path);
        }
        // A count above 0 is what makes release() write the archive at all.
        ++m_pending;
        const auto entry = zip_uint64_t(index);
        const bool set = (method == Store ? zip_set_file_compression(m_zip, entry, ZIP_CM_STORE, 0)
                                          : zip_set_file_compression(m_zip, entry, ZIP_CM_DEFLATE,
                                                                     zip_uint32_t(level))) == 0 &&
                         zip_file_set_mtime(m_zip, entry, input.info.st_mtime, 0) == 0 &&
                         zip_file_set_external_attributes(
                             m_zip, entry, 0, ZIP_OPSYS_UNIX,
                             (zip_uint32_t(input.info.st_mode & 0xffff) << 16) | 0x20 |
                                 ((input.info.st_mode & S_IWUSR) ? 0 : 0x01)) == 0 &&
                         (secret.isEmpty() || zip_file_set_encryption(m_zip, entry, ZIP_EM_AES_256,
                                                                      secret.constData()) == 0);
        if (!set)
            return zipFailure(zip_get_error(m_zip), input.path);
    }
    return {};
}

// Appends the files one after another to the open joined file. Each input is checked before the
// first byte is written; on a failure or a stop the file is cut back to its length before the
// call.
OlkStatus OlkArchive::joinFiles(const QStringList &files)
{
    std::vector<InputFile> inputs(size_t(files.size()));
    struct stat self;
    const bool haveSelf = ::fstat(m_joinFd, &self) == 0;
    qint64 total = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        InputFile &input = inputs[size_t(i)];
        if (OlkStatus status = checkInput(files.at(i), &input); !status)
            return status;
        // Device and inode are compared, not names, so a link to the joined file is caught too.
        // Reading and appending the same file would never reach its end.
        if (haveSelf && input.info.st_dev == self.st_dev && input.info.st_ino == self.st_ino)
            return failure(OlkError::InvalidArgument,
                           QStringLiteral("%1: önmagához nem fűzhető").arg(input.path));
        total += input.info.st_size;
    }

    // What this call appended is cut off again when it fails, so the joined
    // file holds whole inputs only.
    const off_t start = haveSelf ? self.st_size : ::lseek(m_joinFd, 0, SEEK_END);
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    qint64 done = 0;
    OlkStatus status;
    progress(0, total);
    for (const InputFile &input : inputs) {
        if (m_fileProc)
            m_fileProc(input.path);
        FdCloser in(::open(QFile::encodeName(input.path).constData(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0) {
            status = systemFailure(readError(errno), input.path, errno);
            break;
        }
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        for (;;) {
            if (stopRequested()) {
                status = failure(
                    OlkError::Cancelled,
                    QStringLiteral("%1: leállítva, semmi sem lett hozzáfűzve").arg(m_archive));
                // Leaves only the reading loop; the test of status after it ends the outer one.
                break;
            }
            const ssize_t n = ::read(in.get(), buffer.get(), size_t(kBufferSize));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                status = systemFailure(OlkError::Unreadable, input.path, errno);
                break;
            }
            if (n == 0)
                break;
            int err = 0;
            if (!writeAll(m_joinFd, buffer.get(), n, &err)) {
                status = systemFailure(writeError(err), m_archive, err);
                break;
            }
            done += n;
            progress(done, total);
        }
        if (!status)
            break;
    }
    // If cutting back fails as well, this is added to the message, while the error class of the
    // first failure stays.
    if (!status && ::ftruncate(m_joinFd, start) != 0)
        status.message += QStringLiteral("; a(z) %1 nem állítható vissza az eredeti hosszára: %2")
                              .arg(m_archive, qt_error_string(errno));
    return status;
}

// Copies a file through QSaveFile, so dest is replaced only once the copy is complete. A stop or a
// failure leaves it as it was.
OlkStatus OlkArchive::Olk_CopyFile(const QString &source, const QString &dest)
{
    CallScope call(this);
    if (source.isEmpty() || dest.isEmpty())
        return failure(OlkError::InvalidArgument, QStringLiteral("nincs megadva forrás vagy cél"));
    // Writes queued additions first, so copying an archive just added to includes them.
    if (OlkStatus status = release(); !status)
        return status;
    const QString from = absolutePath(source);
    const QString to = absolutePath(dest);
    const QFileInfo fromInfo(from);
    if (!fromInfo.exists())
        return failure(OlkError::NotFound, QStringLiteral("%1: nincs ilyen állomány").arg(from));
    // Source and target are the same file, perhaps through a link: there is nothing to copy, and
    // this counts as success.
    if (QFileInfo::exists(to) && fromInfo.canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return {};

    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return failure(OlkError::Unreadable, QStringLiteral("%1: %2").arg(from, in.errorString()));
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return failure(OlkError::WriteFailed, QStringLiteral("%1: %2").arg(to, out.errorString()));
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    progress(0, total);
    for (;;) {
        if (stopRequested()) {
            out.cancelWriting();
            return failure(OlkError::Cancelled, QStringLiteral("%1: stopped").arg(to));
        }
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            out.cancelWriting();
            return failure(OlkError::Unreadable,
                           QStringLiteral("%1: %2").arg(from, in.errorString()));
        }
        if (n == 0)
            break;
        // A short write leaves the loop, and the error kept in out leads to the failure report
        // below.
        if (out.write(buffer.constData(), n) != n)
            break;
        done += n;
        progress(done, total);
    }
    if (out.error() == QFileDevice::NoError && CommitSaveFile(out))
        return {};
    // Read before cancelWriting(), which may change the error state.
    const QString reason = out.errorString();
    out.cancelWriting();
    // The cause is recognised by its text, so both sides must come from the same Qt error wording.
    const bool full = reason == qt_error_string(ENOSPC) || reason == qt_error_string(EDQUOT);
    return failure(full ? OlkError::DiskFull : OlkError::WriteFailed,
                   QStringLiteral("%1: %2").arg(to, reason));
}

// Reverses the date half of dosDateTimeOf(): a year field of 44 gives 2024. A month or day of 0
// gives an invalid QDate.
QDate OlkArchive::dosDate(quint32 dosDateTime)
{
    return QDate(int(1980 + (dosDateTime >> 25)), int((dosDateTime >> 21) & 0x0f),
                 int((dosDateTime >> 16) & 0x1f));
}

// Seconds are held in steps of two, so 45 seconds, stored as 22, come back as 44.
QTime OlkArchive::dosTime(quint32 dosDateTime)
{
    return QTime(int((dosDateTime >> 11) & 0x1f), int((dosDateTime >> 5) & 0x3f),
                 int((dosDateTime & 0x1f) * 2));
}

// The stored form of a text ---------------------------------------------------

namespace {

// The escape character, and the base of the characters that follow it.
constexpr char16_t kEscape = 0x241B; // SYMBOL FOR ESCAPE
// Values 0 to 2115 give U+4E00 to U+5643, which are neither control characters nor surrogates, so
// an escaped pair needs no further escaping.
constexpr char16_t kEscapeBase = 0x4E00;
// After the escape: 0 the escape itself, 1-67 a control character or line
// break, 68-2115 a surrogate half that is not part of a pair.
constexpr int kEscapedControls = 67;
// One for the escape character, 67 for controls and line breaks, 2048 for surrogate halves: 2116
// in all.
constexpr int kEscapeValues = 1 + kEscapedControls + 0x800;

// Blocks whose characters have been printable since the first Unicode
// versions; a character in one is shifted within it, anything else stays.
struct Block
{
    // Both ends belong to the block, so its length is last - first + 1.
    char16_t first;
    char16_t last;
};
// Olk_Code() and Olk_DeCode() must use the same table: a changed block alters the length used for
// the shift, and texts stored earlier would no longer decode. No block contains a character that
// escapeValue() escapes. A space is in none, so it stays as it is.
constexpr Block kBlocks[] = {
    {0x0021, 0x007E}, {0x00A1, 0x00AC}, {0x00AE, 0x00FF}, {0x0100, 0x017F}, {0x0391, 0x03A1},
    {0x03A3, 0x03A9}, {0x03B1, 0x03C9}, {0x0410, 0x044F}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
};

// The blocks do not overlap, so the order of the table has no effect on the result.
const Block *blockOf(char16_t c)
{
    for (const Block &block : kBlocks) {
        if (c >= block.first && c <= block.last)
            return &block;
    }
    return nullptr;
}

// The shift at a position depends on the position and the character before.
quint32 shiftAt(qsizetype position, char16_t previous)
{
    // The arithmetic wraps at 32 bits, which unsigned types define, so the same input gives the
    // same shift on every machine. A change to any constant here makes texts already stored
    // unreadable.
    quint32 x = quint32(position) * 0x9E3779B1u ^ quint32(previous) * 0x85EBCA6Bu ^ 0x5A17C0DEu;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

// 0..kEscapeValues-1 for a character that is written escaped, else -1.
int escapeValue(char16_t c)
{
    if (c == kEscape)
        return 0;
    if (c < 0x20)
        return 1 + c; // 1..32
    if (c >= 0x7F && c <= 0x9F)
        return 33 + (c - 0x7F); // 33..65
    if (c == 0x2028 || c == 0x2029)
        return 66 + (c - 0x2028); // 66..67
    if (QChar::isSurrogate(c))
        return 1 + kEscapedControls + (c - 0xD800);
    return -1;
}

// The reverse of escapeValue() for 0 to kEscapeValues - 1; the caller must check the range. The
// tests run upwards, each relying on the smaller values being gone: 10 gives a tab, 2115 gives
// U+DFFF.
char16_t escapedChar(int value)
{
    if (value == 0)
        return kEscape;
    if (value <= 32)
        return char16_t(value - 1);
    if (value <= 65)
        return char16_t(0x7F + value - 33);
    if (value <= 67)
        return char16_t(0x2028 + value - 66);
    return char16_t(0xD800 + value - 1 - kEscapedControls);
}

OlkResult<QString> notEncodable(const QString &message)
{
    OlkResult<QString> result;
    result.error = OlkError::NotEncodable;
    result.message = message;
    return result;
}

// Counted in UTF-16 units, so a character outside the basic plane takes two.
constexpr qsizetype kMaxText = 255;

} // namespace

// Turns a text into its stored form: controls, line breaks, lone surrogates and the escape
// character become two characters, those in a block are shifted within it, the rest stays. The
// shift uses the position and the character before, both taken from the plain text, which
// Olk_DeCode() recovers as it goes.
OlkResult<QString> OlkArchive::Olk_Code(const QString &text)
{
    // No conversion can keep every text within its length and leave out control
    // characters: there are fewer characters without them than with them. So
    // only those few, which nobody types into a password, cost an extra one.
    if (text.size() > kMaxText)
        return notEncodable(QStringLiteral("a szöveg hosszabb 255 karakternél"));
    QString out;
    out.reserve(text.size());
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A complete surrogate pair is copied unchanged; only a lone half is escaped. The lower
        // half then counts as the previous character, as it does in Olk_DeCode().
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(text.at(i));
            out.append(text.at(i + 1));
            ++i;
            previous = text.at(i).unicode();
            continue;
        }
        if (const int value = escapeValue(c); value >= 0) {
            out.append(QChar(kEscape));
            out.append(QChar(char16_t(kEscapeBase + value)));
        } else if (const Block *block = blockOf(c)) {
            const quint32 length = quint32(block->last - block->first + 1);
            const quint32 shift = shiftAt(i, previous) % length;
            // Wraps round inside the block: in the first one, 94 long, "A" is at 32, and a shift
            // of 30 gives 62, "_"; "z" at 89 gives 119 - 94 = 25, ":".
            out.append(QChar(char16_t(block->first + (c - block->first + shift) % length)));
        } else {
            out.append(QChar(c));
        }
        previous = c;
    }
    // Each escape adds a character, so 255 letters fit while 254 letters and a tab make 256 and
    // are refused.
    if (out.size() > kMaxText)
        return notEncodable(QStringLiteral("a vezérlőkarakterek miatt a tárolt alak hosszabb "
                                           "255 karakternél"));
    OlkResult<QString> result;
    result.value = out;
    return result;
}

// Restores the text made by Olk_Code(). Input that cannot be a stored form, with a broken escape
// or a bare character that should have been escaped, is refused. A text made of other characters
// is decoded without complaint, even if it was never encoded.
OlkResult<QString> OlkArchive::Olk_DeCode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    char16_t previous = 0;
    for (qsizetype j = 0; j < text.size(); ++j) {
        const char16_t c = text.at(j).unicode();
        if (QChar::isHighSurrogate(c) && j + 1 < text.size() && text.at(j + 1).isLowSurrogate()) {
            out.append(text.at(j));
            out.append(text.at(j + 1));
            ++j;
            previous = text.at(j).unicode();
            continue;
        }
        char16_t plain = c;
        if (c == kEscape) {
            // An escape at the very end has no value after it and gives -1, which the next test
            // refuses.
            const int value = j + 1 < text.size() ? text.at(j + 1).unicode() - kEscapeBase : -1;
            if (value < 0 || value >= kEscapeValues)
                return notEncodable(
                    QStringLiteral("nem tárolt szöveg: hibás escape-jel a(z) %1. helyen").arg(j));
            plain = escapedChar(value);
            ++j;
        } else if (escapeValue(c) >= 0) {
            return notEncodable(
                QStringLiteral("nem tárolt szöveg: vezérlőkarakter a(z) %1. helyen").arg(j));
        } else if (const Block *block = blockOf(c)) {
            const quint32 length = quint32(block->last - block->first + 1);
            // The position is that of the plain text, so out.size() is used and not j, which runs
            // ahead by one for each escape. After an escaped tab, the next character is at j = 2
            // but has position 1.
            const quint32 shift = shiftAt(out.size(), previous) % length;
            // Adding the length before subtracting keeps the unsigned value from going below zero:
            // "_" at 62 with shift 30 gives (62 + 94 - 30) % 94 = 32, "A" again.
            plain = char16_t(block->first + (c - block->first + length - shift) % length);
        }
        out.append(QChar(plain));
        // The decoded character, not the stored one, since Olk_Code() shifted by the plain text.
        previous = plain;
    }
    OlkResult<QString> result;
    result.value = out;
    return result;
}
