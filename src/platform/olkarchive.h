#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <atomic>
#include <functional>
#include <vector>

// What went wrong in an archive call. The window picks its own message by this
// code; OlkStatus::message carries the details (file names, system errors).
enum class OlkError {
    None,
    NotFound,        // the archive or an input file does not exist
    NotZip,          // the file is not a ZIP archive
    Damaged,         // the archive or an entry is inconsistent (CRC, truncated data)
    Unreadable,      // an input file or the archive could not be read
    WriteFailed,     // the archive or an extracted file could not be written
    DiskFull,        // a write failed because the disk is full
    PasswordNeeded,  // the entry is encrypted and no password was given
    WrongPassword,   // the password does not open the entry
    Unsupported,     // compression or encryption method not supported
    BadNumber,       // no file entry with that number
    Refused,         // an entry whose path or kind could escape the target folder
    Oversized,       // an entry whose data is longer than it declares: not extracted
    Overlapping,     // entries share their bytes (one packed stream listed many times)
    NoRoom,          // the target folder lacks the room the entries declare
    Cancelled,       // requestStop() ended the call
    NotEncodable,    // Olk_Code/Olk_DeCode: the text cannot be converted
    InvalidArgument, // unknown method, password with binary joining, empty names
};

struct OlkStatus
{
    OlkError error = OlkError::None;
    QString message;

    bool ok() const { return error == OlkError::None; }
    explicit operator bool() const { return ok(); }
};

template<typename T> struct OlkResult : OlkStatus
{
    T value{};
};

// One file entry as the entry procedure receives it.
struct OlkEntry
{
    int number = 0;  // 1-based position among the file entries: what Olk_GetJoinedFile takes
    QString name;    // the last part of the stored name
    QString path;    // the stored folders, "/"-separated (a "\" counts as "/"), empty at the top
    qint64 size = 0; // bytes
    qint64 packedSize = 0;
    quint32 attributes = 0;  // DOS bits: 1 read-only, 2 hidden, 4 system, 32 archive
    quint32 dosDateTime = 0; // DOS date in the high word, time in the low word, local time
    bool encrypted = false;
    bool symLink = false; // listed, but never extracted
};

struct zip;

// The archive library: packs files into ".qbz" archives (standard ZIP files,
// with WinZip AES for passwords, so other archivers open them), lists and
// extracts them, joins files end to end, and encodes short texts.
//
// State lives in the object, not in the process, so several archive windows
// can work at the same time: each registers its own procedures and keeps its
// own archive open. An archive stays open between the calls of one operation
// (listing then extracting entry after entry, or adding file after file), so
// such an operation reads the central directory once and writes the archive
// once. Additions with methods 0-3 are collected and written by commit(), or
// before any later call that reads the archive or names another one;
// discard() and the destructor drop additions not yet written.
//
// Calls run on the calling thread and call the procedures synchronously.
// requestStop() may be called from any thread or from inside a procedure; a
// procedure must not call the object's other operations nor destroy it.
class OlkArchive
{
public:
    // The packing methods, by the index the options dialog hands over.
    enum Method {
        Store = 0,      // "Csak összefüzés"
        Fastest = 1,    // "Leggyorsabb": deflate level 1
        Normal = 2,     // "Normál": deflate level 6
        Maximum = 3,    // "Maximális": deflate level 9
        BinaryJoin = 4, // "Bináris összefüzés": the files' bytes one after another, no archive
    };

    using EntryProc = std::function<void(const OlkEntry &entry)>;
    // value: percent (0-100) of the running call's work.
    using ProgressProc = std::function<void(quint16 value)>;
    // The file whose data is being packed now (while additions are written).
    using FileProc = std::function<void(const QString &file)>;

    OlkArchive();
    ~OlkArchive();
    OlkArchive(const OlkArchive &) = delete;
    OlkArchive &operator=(const OlkArchive &) = delete;

    void Olk_SetArchivFile(EntryProc proc);
    void Olk_SetProgress(ProgressProc proc);
    void setFileProc(FileProc proc);

    // The number of file entries (directory entries do not count). With list,
    // the entry procedure is called once per file entry in archive order first.
    // An archive whose entries share their bytes is refused
    // (OlkError::Overlapping) by this and every call that reads it. Names
    // are UTF-8 when their bytes are valid UTF-8, else IBM852.
    OlkResult<int> Olk_CountJoinedFiles(const QString &archive, bool list);

    // Extracts file entry number (1-based) into destDir, with its stored folders
    // when withPaths. Entry names are made safe: "\" counts as "/", a drive
    // letter and leading "/" are dropped; names with "." or ".." parts, symbolic
    // links and paths that would pass through a symbolic link are refused
    // (OlkError::Refused, nothing written). An entry is never written beyond
    // the size it declares: one whose data goes on is dropped
    // (OlkError::Oversized). An existing file is replaced only once the new one
    // is complete.
    OlkStatus Olk_GetJoinedFile(const QString &archive, int number, const QString &destDir,
                                bool withPaths, const QString &password = QString());

    // Whether destDir has room for the sizes that the file entries numbers
    // declare (OlkError::NoRoom when not); call it before extracting them.
    OlkStatus checkRoom(const QString &archive, const QList<int> &numbers, const QString &destDir);

    // Adds files to archive, creating it when missing. Methods 0-3 store the
    // files as ZIP entries (a non-empty password encrypts them with AES-256),
    // named by their path relative to baseDir when they lie inside it, else by
    // their absolute path without the leading "/"; an entry of the same name is
    // replaced. BinaryJoin appends the files' bytes to archive at once.
    OlkStatus Olk_JoinFiles(const QStringList &files, const QString &archive,
                            const QString &password, int method,
                            const QString &baseDir = QString());

    // Copies the archive to dest (written whole or not at all).
    OlkStatus Olk_CopyFile(const QString &source, const QString &dest);

    // A reversible conversion to a stored form of the same length that holds
    // no control characters and no line breaks, and whose characters are all
    // printable when the text's are. Control characters, line breaks, broken
    // surrogate halves and the escape character "␛" cost one more character
    // each; text longer than 255 characters, or whose stored form would be, is
    // refused (OlkError::NotEncodable).
    static OlkResult<QString> Olk_Code(const QString &text);
    static OlkResult<QString> Olk_DeCode(const QString &text);

    // The local date and time of an entry's dosDateTime. They are read from
    // the bits, with no time-zone look-up, so long listings stay quick.
    static QDate dosDate(quint32 dosDateTime);
    static QTime dosTime(quint32 dosDateTime);

    // Writes the collected additions and releases the archive.
    OlkStatus commit();
    // Drops the collected additions and releases the archive.
    void discard();
    // Ends the running call with OlkError::Cancelled; a write that is stopped
    // leaves the archive as it was before the write. A stop given while no call
    // runs is forgotten.
    void requestStop();

    // The archive the object holds open, empty when none.
    QString heldArchive() const { return m_archive; }
    // Additions collected and not yet written.
    int pendingAdditions() const { return m_pending; }

private:
    struct FileStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        bool operator==(const FileStamp &) const = default;
    };
    enum class Mode { Closed, Read, Write, Join };
    struct SourceState;
    class CallScope;

    OlkStatus openForRead(const QString &path);
    OlkStatus checkLayout(const QString &path);
    OlkStatus openForWrite(const QString &path);
    OlkStatus openForJoin(const QString &path);
    OlkStatus release();
    OlkStatus writePending();
    void closeHandles();
    void indexFiles();
    OlkEntry entryAt(quint64 index, int number, qint64 *mtime = nullptr) const;
    OlkStatus addZipFiles(const QStringList &files, const QString &password, int method,
                          const QString &baseDir);
    OlkStatus joinFiles(const QStringList &files);
    OlkStatus extract(quint64 index, const OlkEntry &entry, qint64 mtime, const QString &destDir,
                      bool withPaths, const QString &password);
    void progress(qint64 done, qint64 total);
    static FileStamp stampOf(const QString &fileName);
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    EntryProc m_entryProc;
    ProgressProc m_progressProc;
    FileProc m_fileProc;

    Mode m_mode = Mode::Closed;
    QString m_archive; // absolute path of the held archive
    FileStamp m_stamp; // of m_archive when it was opened for reading
    zip *m_zip = nullptr;
    std::vector<quint64> m_files; // zip index of each file entry, in archive order
    int m_joinFd = -1;
    int m_pending = 0;
    QString m_failedInput; // the input file that made a write fail
    int m_lastPercent = -1;
    std::atomic<bool> m_stop{false};
};
