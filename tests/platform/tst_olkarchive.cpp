/*
 * Tests an archive class that packs files into ZIP archives, joins files byte by byte, lists,
 * extracts and copies, and turns short texts into a storable form. initTestCase writes five input
 * files once, and later tests pick them from m_inputs by index. Ordinary archives come from the
 * class itself, unusual ones from craft through libzip, and malformed ones from the RawZip
 * helpers. Additions to an archive wait in the object until commit, or another call that needs the
 * archive, writes them, so the order of calls matters throughout. Results are checked against the
 * bytes on disk, the class's own listing, unzip where it is installed and the kernel's count of
 * file openings.
 */
#include "platform/codepage.h"
#include "platform/olkarchive.h"
#include "quibtest.h"
#include "rawzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using QuibTest::readFile;
using namespace RawZip;

namespace {

// Creates the folders on the way, replaces the file and returns its path. An empty string means
// failure, which is why callers test the result with isEmpty.
QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Text that deflate packs well.
QByteArray textData(int size, quint32 seed)
{
    static const char *const words[] = {"alma", "körte", "szilva", "the",    "archive", "window",
                                        "list", "ratio", "entry",  "folder", "file",    "name"};
    // The generator is seeded, so the same size and seed give the same bytes in every run and a
    // failure can be repeated.
    QRandomGenerator random(seed);
    QByteArray out;
    // The loop stops at the first word that reaches the size. It overshoots by at most 7 bytes,
    // since the longest word has 7 bytes plus its separator, so the reserve covers it without
    // another allocation.
    out.reserve(size + 16);
    while (out.size() < size) {
        out += words[random.bounded(int(std::size(words)))];
        out += random.bounded(12) == 0 ? '\n' : ' ';
    }
    out.truncate(size);
    return out;
}

// Bytes that deflate cannot shrink. They keep an archive about as large as its input, which the
// tests with size limits need, and they serve as content that is no archive.
QByteArray randomData(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(random.generate() & 0xff);
    return out;
}

// An archive made directly with libzip, to hold what our packing never writes.
struct Craft
{
    // Raw bytes, not a QString, so that a test can store a name in any encoding and with any
    // separator.
    QByteArray name;
    QByteArray data;
    // 0 leaves the attributes as libzip sets them; another value gives the file type and
    // permission bits.
    quint32 unixMode = 0;
    zip_flags_t flags = ZIP_FL_ENC_GUESS;
    bool directory = false;
};

// Writes the entries in the given order and replaces whatever was at path. False means that libzip
// refused a step, and the archive must not be used then.
bool craft(const QString &path, const QList<Craft> &entries)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const Craft &entry : entries) {
        zip_int64_t index = -1;
        if (entry.directory) {
            index = zip_dir_add(za, entry.name.constData(), entry.flags);
        } else {
            // The source refers to entry.data without copying or freeing it, and libzip reads it
            // only in zip_close. The list of entries must therefore stay alive and unchanged until
            // the end of the function.
            zip_source_t *source =
                zip_source_buffer(za, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            index = zip_file_add(za, entry.name.constData(), source, entry.flags);
        }
        if (index < 0)
            return false;
        // Stored, so that tests can find and damage the data.
        if (!entry.directory &&
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            return false;
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: S_IFLNK | 0777
        // is 0xA1FF and is stored as 0xA1FF0000. The host system must be given as Unix, or a
        // reader would not look there.
        if (entry.unixMode != 0 &&
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16) != 0)
            return false;
    }
    // Nothing is on disk before this call, so its result decides whether the archive exists.
    return zip_close(za) == 0;
}

// Files left in dir, hidden ones too.
QStringList leftIn(const QString &dir)
{
    // Hidden entries count as well, as a temporary file of an extraction that broke off may be
    // one, and QDir::System also shows links that lead nowhere.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// Gathers what the class reports through its listing callback while it counts. Errors do not fail
// a test here: the list comes back empty or short, and callers who care pass a status. Additions
// still waiting in the object are written first, as with any call that reads the archive.
QList<OlkEntry> listing(OlkArchive &archive, const QString &path, OlkStatus *status = nullptr)
{
    QList<OlkEntry> entries;
    archive.Olk_SetArchivFile([&entries](const OlkEntry &entry) { entries.append(entry); });
    const OlkResult<int> count = archive.Olk_CountJoinedFiles(path, true);
    // The callback refers to the local list, so it has to be removed before the function returns;
    // a later count would otherwise write into a dead object.
    archive.Olk_SetArchivFile({});
    if (status)
        *status = count;
    if (count.ok() && count.value != entries.size())
        qWarning("count %d but %d entries listed", count.value, int(entries.size()));
    return entries;
}

// Every file below dir, relative paths with their contents; symbolic links as "-> target".
QMap<QString, QByteArray> tree(const QString &dir)
{
    QMap<QString, QByteArray> out;
    // Without the FollowSymlinks flag the iterator does not enter linked folders, so the result
    // describes this tree alone and cannot run in circles.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = QDir(dir).relativeFilePath(path);
        // Links are asked for first, because isDir follows a link and would report a linked folder
        // as a real one. Real folders get a trailing "/" and no content, so an empty folder shows
        // up in a comparison too.
        if (info.isSymLink())
            out.insert(rel, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            out.insert(rel + QLatin1Char('/'), QByteArray());
        else
            out.insert(rel, readFile(path));
    }
    return out;
}

struct ToolRun
{
    // Stays -1 when the program did not start, ran longer than a minute or crashed, so a check for
    // 0 covers all of these.
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    QProcess process;
    // Error output is merged in, so that a failing check can show the tool's own complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// One entry as "unzip -Z -v" describes it.
struct ZipInfoEntry
{
    QString name;
    QString method;
    QString subType;
    QString security;
    QString extra;
};

// Reads the verbose listing of unzip, so callers check haveTool first; without the tool the list
// is empty. Values are recognized by the labels at the start of a line.
QList<ZipInfoEntry> zipInfo(const QString &archive)
{
    QList<ZipInfoEntry> entries;
    const ToolRun run =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-Z"), QStringLiteral("-v"), archive});
    const QStringList blocks = run.output.split(QStringLiteral("Central directory entry #"));
    // Block 0 is the text before the first entry heading, a summary of the archive, and is
    // skipped.
    for (qsizetype b = 1; b < blocks.size(); ++b) {
        ZipInfoEntry entry;
        const QStringList lines = blocks.at(b).split(QLatin1Char('\n'));
        // "N:", dashes, empty line, the name
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            // An empty line leaves the name empty, so the first line with text after the dashes
            // becomes the name, and only the lines after it are searched for labels.
            if (entry.name.isEmpty()) {
                entry.name = line;
                continue;
            }
            auto valueOf = [&line](const char *label) {
                return line.mid(int(std::strlen(label))).trimmed();
            };
            if (line.startsWith(QLatin1String("compression method:")))
                entry.method = valueOf("compression method:");
            else if (line.startsWith(QLatin1String("compression sub-type (deflation):")))
                entry.subType = valueOf("compression sub-type (deflation):");
            else if (line.startsWith(QLatin1String("file security status:")))
                entry.security = valueOf("file security status:");
        }
        // The whole text of the entry and not just its extra field; the encryption test searches
        // it for the bytes it expects.
        entry.extra = blocks.at(b);
        entries.append(entry);
    }
    return entries;
}

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// The descriptors of this process that point at path.
QList<int> descriptorsOf(const QString &path)
{
    QList<int> fds;
    // The links in /proc/self/fd show resolved paths, so the wanted path must be resolved too
    // before the two can be equal. A file that does not exist has an empty canonical path.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(dir.filePath(name)).symLinkTarget() == target)
            fds.append(name.toInt());
    }
    return fds;
}

// Counts the times a file is opened, as the kernel sees them.
class OpenCounter
{
public:
    // Counting begins here: openings before the construction are not seen. The non-blocking flag
    // lets opens() return once the queue is empty instead of waiting for the next event.
    explicit OpenCounter(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCounter()
    {
        // Closing the inotify descriptor removes the watch with it.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // Opens seen so far; read after every step, since the kernel merges
    // repeats of an event that nobody has read yet.
    int opens()
    {
        // The bytes are read as inotify_event structures, so the buffer needs their alignment.
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
            if (n <= 0)
                return m_opens;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++m_opens;
                // Records vary in length: a fixed header and event->len bytes of name behind it.
                // Stepping by the header alone would read a name as the next event.
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    // Adds up over the life of the object and is not reset by opens(), so a test may call it after
    // every step and look at the last result.
    int m_opens = 0;
};

// Characters no stored form may contain.
bool forbiddenInStoredForm(char16_t c)
{
    // These are the 32 controls below the space, the 33 from 0x7f to 0x9f, and the line and
    // paragraph separators. Text with any of them could break a line-based file.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

// Judges whole characters: a valid surrogate pair is joined before it is tested, and half a pair
// counts as unprintable.
bool allPrintable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c))
            return false;
        if (!QChar::isPrint(c))
            return false;
    }
    return true;
}

// Counts the code units that take two places in the stored form, which gives its exact length.
// "a\tb" has one of them, so its 3 units are stored as 4.
int escapedCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A valid pair is stored without an escape, so both halves are passed over together.
        // Looked at one by one they would count as two lone surrogates.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // The escape character 0x241B costs two as well: if it were stored bare, decoding would
        // take it for the start of an escape.
        if (forbiddenInStoredForm(c) || QChar::isSurrogate(c) || c == 0x241B)
            ++count;
    }
    return count;
}

// Checks everything a stored form promises; returns an empty string when it holds.
QString storedFormProblem(const QString &text, const QString &stored)
{
    // Length comes first because it is promised exactly: one unit for each ordinary unit, two for
    // each escaped one. Callers have already sorted out texts for which this exceeds 255.
    if (stored.size() != text.size() + escapedCount(text))
        return QStringLiteral("length %1 for a text of %2").arg(stored.size()).arg(text.size());
    if (stored.size() > 255)
        return QStringLiteral("longer than 255: %1").arg(stored.size());
    for (QChar c : stored) {
        if (forbiddenInStoredForm(c.unicode()))
            return QStringLiteral("control character U+%1").arg(c.unicode(), 4, 16);
    }
    if (!QStringView(stored).isValidUtf16())
        return QStringLiteral("broken surrogate pair");
    // Applies in one direction only: a text that was unprintable to begin with may give an
    // unprintable stored form.
    if (allPrintable(text) && !allPrintable(stored))
        return QStringLiteral("printable text gave an unprintable stored form");
    // The decisive check: whatever the stored form looks like, decoding must give back the same
    // text unit for unit.
    const OlkResult<QString> back = OlkArchive::Olk_DeCode(stored);
    if (!back.ok() || back.value != text)
        return QStringLiteral("does not decode back: %1").arg(back.message);
    return QString();
}

} // namespace

class TestOlkArchive : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root; // a small tree of inputs
    // By index: 0 packs well, 1 hardly packs, 2 is empty, 3 lies two folders deep and 4 has
    // letters outside ASCII in its name. Tests rely on this order, so new inputs belong at the
    // end, and the counts of five in the tests must follow.
    QStringList m_inputs;

private Q_SLOTS:
    void initTestCase();

    void methods_data();
    void methods();
    void binaryJoinConcatenates();
    void passwordEncryptsWithAes256();
    void hostileArchiveStaysInTarget_data();
    void hostileArchiveStaysInTarget();
    void ibm852NamesWithoutUtf8Flag();
    void countAgreesWithListing();
    void brokenArchivesAreErrors_data();
    void brokenArchivesAreErrors();
    void damagedEntryLeavesNoFile();
    void damagedDeflateSaysWhatFailed();
    void entryWritesExactlyItsSize_data();
    void entryWritesExactlyItsSize();
    void overlappingEntriesAreRefused_data();
    void overlappingEntriesAreRefused();
    void roomIsCheckedBeforeExtracting();
    void utf8NamesWithoutFlag();
    void archiveStaysOpenAcrossCalls();
    void inputErrorsAddNothing();
    void writeFailuresKeepTheOldArchive();
    void stopEndsTheRunningCallOnly();
    void copyFile();
    void objectsKeepTheirOwnState();
    void storedNamesAndReplacement();
    void longPathsAreNotCut();

    void code_data();
    void code();
    void codeEveryCharacterAtFullLength();
    void codeRandomAdversarialTexts();
    void decodeRefusesForeignText_data();
    void decodeRefusesForeignText();
};

// Builds the inputs that all the other tests share. If this fails, Qt Test skips the rest, so the
// tests do not check again that the files exist.
void TestOlkArchive::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("inputs"));
    m_inputs = {
        writeFile(m_root + QStringLiteral("/text.txt"), textData(200000, 1)),
        writeFile(m_root + QStringLiteral("/random.bin"), randomData(50000, 2)),
        writeFile(m_root + QStringLiteral("/empty.dat"), QByteArray()),
        writeFile(m_root + QStringLiteral("/sub/deeper/notes.txt"), textData(3000, 3)),
        writeFile(m_root + QStringLiteral("/sub/árvíztűrő tükörfúrógép.txt"), textData(500, 4)),
    };
    for (const QString &input : std::as_const(m_inputs))
        QVERIFY(!input.isEmpty());
    // A known modification time, to see it come back on extraction.
    QFile text(m_inputs.first());
    QVERIFY(text.open(QIODevice::ReadWrite));
    // The seconds are even because a ZIP archive stores DOS time in steps of two seconds; an odd
    // value could not come back unchanged.
    QVERIFY(text.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
                             QFileDevice::FileModificationTime));
}

// Each row pairs a packing method with the words unzip uses for it. A stored entry has no deflate
// sub-type line, so its expected text is empty.
void TestOlkArchive::methods_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("zipMethod");
    QTest::addColumn<QString>("subType");
    QTest::newRow("0 Csak összefüzés") << 0 << "none (stored)"
                                       << "";
    QTest::newRow("1 Leggyorsabb") << 1 << "deflated"
                                   << "fast";
    QTest::newRow("2 Normál") << 2 << "deflated"
                              << "normal";
    QTest::newRow("3 Maximális") << 3 << "deflated"
                                 << "maximum";
}

void TestOlkArchive::methods()
{
    QFETCH(int, method);
    QFETCH(QString, zipMethod);
    QFETCH(QString, subType);

    const QString archivePath = m_dir.filePath(QStringLiteral("method%1.qbz").arg(method));
    // Olk_JoinFiles adds to an archive that exists, so a file left at this path would bring its
    // entries along.
    QFile::remove(archivePath);
    OlkArchive archive;
    QStringList announced;
    archive.setFileProc([&announced](const QString &file) { announced.append(file); });
    QVERIFY2(archive.Olk_JoinFiles(m_inputs, archivePath, QString(), method, m_root).ok(),
             "packing failed");
    // Olk_JoinFiles has only noted the files so far. Reading and packing begin in commit, which is
    // also when the file callback runs.
    QVERIFY(announced.isEmpty());
    const OlkStatus committed = archive.commit();
    QVERIFY2(committed.ok(), qPrintable(committed.message));
    // Each file is announced as its data is packed.
    QCOMPARE(announced, m_inputs);

    // Our own listing: every input, in the given order, with sizes.
    OlkStatus status;
    const QList<OlkEntry> entries = listing(archive, archivePath, &status);
    QVERIFY2(status.ok(), qPrintable(status.message));
    QCOMPARE(entries.size(), m_inputs.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const OlkEntry &entry = entries.at(i);
        QCOMPARE(entry.number, int(i + 1));
        // Path and name are reported apart, the path with its closing "/", so joining them to the
        // base folder must give back the input path.
        QCOMPARE(m_root + QLatin1Char('/') + entry.path + entry.name, m_inputs.at(i));
        QCOMPARE(entry.size, QFileInfo(m_inputs.at(i)).size());
        QVERIFY(!entry.encrypted);
        QVERIFY(entry.attributes & 0x20);
    }
    QCOMPARE(entries.at(3).path, QStringLiteral("sub/deeper/"));
    // Stored data keeps its size, while the repeated words of input 0 must shrink to less than
    // half with any deflate method.
    if (method == 0)
        QCOMPARE(entries.at(0).packedSize, entries.at(0).size);
    else
        QVERIFY(entries.at(0).packedSize < entries.at(0).size / 2);
    QCOMPARE(OlkArchive::dosDate(entries.at(0).dosDateTime), QDate(2001, 2, 3));
    QCOMPARE(OlkArchive::dosTime(entries.at(0).dosDateTime), QTime(4, 5, 6));
    // The DOS format packs the date into the upper half and the time into the lower: years since
    // 1980, so 2001 gives 21, then month and day, then hour, minute and half the seconds, so 6
    // gives 3.
    QCOMPARE(entries.at(0).dosDateTime,
             quint32((21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u));

    // What other tools see.
    if (!haveTool("unzip"))
        QSKIP("unzip is not installed");
    const QList<ZipInfoEntry> info = zipInfo(archivePath);
    QCOMPARE(info.size(), m_inputs.size());
    for (qsizetype i = 0; i < info.size(); ++i) {
        QCOMPARE(info.at(i).method, zipMethod);
        QCOMPARE(info.at(i).subType, subType);
        QCOMPARE(info.at(i).security, QStringLiteral("not encrypted"));
    }
    QCOMPARE(info.at(0).name, QStringLiteral("text.txt"));
    QCOMPARE(info.at(3).name, QStringLiteral("sub/deeper/notes.txt"));
    // unzip -t unpacks every entry in memory and compares its checksum, an opinion independent of
    // our own reader.
    const ToolRun test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archivePath});
    QVERIFY2(test.exitCode == 0, qPrintable(test.output));
    QVERIFY(test.output.contains(QStringLiteral("No errors detected")));

    // unzip extracts the same bytes we packed.
    QTemporaryDir unzipped;
    const ToolRun extract =
        runTool(QStringLiteral("unzip"),
                {QStringLiteral("-qq"), archivePath, QStringLiteral("-d"), unzipped.path()});
    QVERIFY2(extract.exitCode == 0, qPrintable(extract.output));
    QCOMPARE(readFile(unzipped.filePath(QStringLiteral("text.txt"))), readFile(m_inputs.at(0)));
    QCOMPARE(readFile(unzipped.filePath(QStringLiteral("random.bin"))), readFile(m_inputs.at(1)));
}

void TestOlkArchive::binaryJoinConcatenates()
{
    const QString joined = m_dir.filePath(QStringLiteral("joined.bin"));
    QFile::remove(joined);
    // The order differs from m_inputs and an empty file stands in the middle, so a join that
    // sorted its parts or stopped at the empty one would be noticed.
    const QStringList parts = {m_inputs.at(1), m_inputs.at(0), m_inputs.at(2), m_inputs.at(3)};
    QByteArray expected;
    for (const QString &part : parts)
        expected += readFile(part);

    OlkArchive archive;
    int listed = 0;
    archive.Olk_SetArchivFile([&listed](const OlkEntry &) { ++listed; });
    // A binary join writes at once: the file is read in the next line with no commit in between.
    // This is unlike the packing methods, which wait.
    QVERIFY(archive.Olk_JoinFiles(parts, joined, QString(), OlkArchive::BinaryJoin).ok());
    QCOMPARE(readFile(joined), expected);
    if (haveTool("cat")) {
        QProcess cat;
        cat.start(QStringLiteral("cat"), parts);
        QVERIFY(cat.waitForFinished());
        QCOMPARE(readFile(joined), cat.readAllStandardOutput());
    }

    // Further calls append, one file at a time, in the order given.
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(4)}, joined, QString(), 4).ok());
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(1)}, joined, QString(), 4).ok());
    expected += readFile(m_inputs.at(4)) + readFile(m_inputs.at(1));
    QCOMPARE(readFile(joined), expected);

    // Neither a password nor the file itself can be joined; the file stays as it was.
    QCOMPARE(archive.Olk_JoinFiles({m_inputs.at(0)}, joined, QStringLiteral("titok"), 4).error,
             OlkError::InvalidArgument);
    // Joining a file to itself would read the bytes it is just adding, so it is refused before
    // anything is written.
    QCOMPARE(archive.Olk_JoinFiles({joined}, joined, QString(), 4).error,
             OlkError::InvalidArgument);
    QCOMPARE(readFile(joined), expected);
    // discard drops waiting additions, but a binary join is already on disk and is not taken back.
    archive.discard();
    QCOMPARE(readFile(joined), expected);

    // It is no archive: nothing is ever listed from it.
    QCOMPARE(archive.Olk_CountJoinedFiles(joined, true).error, OlkError::NotZip);
    QCOMPARE(listed, 0);
}

void TestOlkArchive::passwordEncryptsWithAes256()
{
    const QString archivePath = m_dir.filePath(QStringLiteral("secret.qbz"));
    QFile::remove(archivePath);
    // The password has a letter outside Latin-1, so it shows that packing and extracting turn the
    // text into the same bytes.
    const QString password = QStringLiteral("Jó titok ő");
    OlkArchive archive;
    QVERIFY(archive
                .Olk_JoinFiles({m_inputs.at(0), m_inputs.at(3)}, archivePath, password,
                               OlkArchive::Normal, m_root)
                .ok());
    QVERIFY(archive.commit().ok());

    // The text is not in the archive in clear.
    const QByteArray bytes = readFile(archivePath);
    QVERIFY(!bytes.contains(readFile(m_inputs.at(0)).left(64)));
    QVERIFY(!bytes.contains(readFile(m_inputs.at(3)).left(64)));

    // No password is given here: names, sizes and the encrypted mark of such an archive can be
    // read without one.
    const QList<OlkEntry> entries = listing(archive, archivePath);
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.at(0).encrypted && entries.at(1).encrypted);

    QTemporaryDir target;
    // No password and a wrong password are different errors, so that a caller knows whether to ask
    // for the first time or again. Both attempts must leave the target folder empty.
    QCOMPARE(archive.Olk_GetJoinedFile(archivePath, 1, target.path(), false).error,
             OlkError::PasswordNeeded);
    QCOMPARE(
        archive.Olk_GetJoinedFile(archivePath, 1, target.path(), false, QStringLiteral("rossz"))
            .error,
        OlkError::WrongPassword);
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    const OlkStatus right =
        archive.Olk_GetJoinedFile(archivePath, 1, target.path(), false, password);
    QVERIFY2(right.ok(), qPrintable(right.message));
    QCOMPARE(readFile(target.filePath(QStringLiteral("text.txt"))), readFile(m_inputs.at(0)));

    if (!haveTool("unzip"))
        QSKIP("unzip is not installed");
    // WinZip AES: method 99 with the 0x9901 field "AE", strength 3 (256 bits), deflate inside.
    const QList<ZipInfoEntry> info = zipInfo(archivePath);
    QCOMPARE(info.size(), 2);
    for (const ZipInfoEntry &entry : info) {
        QCOMPARE(entry.method, QStringLiteral("unknown (99)"));
        QCOMPARE(entry.security, QStringLiteral("encrypted"));
        QVERIFY2(entry.extra.contains(QStringLiteral("0x9901")), qPrintable(entry.extra));
        // In order these are the letters "AE" (41 45), the strength 3, and the real method as two
        // bytes, low one first: 08 00 is 8, deflate.
        QVERIFY2(entry.extra.contains(QStringLiteral("41 45 03 08 00")), qPrintable(entry.extra));
    }
}

// Both ways of extracting are tried, as dropping the folders from a name removes some dangers but
// must not turn off the other checks.
void TestOlkArchive::hostileArchiveStaysInTarget_data()
{
    QTest::addColumn<bool>("withPaths");
    QTest::newRow("with paths") << true;
    QTest::newRow("names only") << false;
}

void TestOlkArchive::hostileArchiveStaysInTarget()
{
    QFETCH(bool, withPaths);
    // The target lies two levels down, with "outside" as its neighbour. A name that climbs one or
    // two levels still lands within the sandbox, where the folder listings at the end would show
    // it.
    QTemporaryDir sandbox;
    const QString parent = sandbox.filePath(QStringLiteral("parent"));
    const QString target = parent + QStringLiteral("/target");
    const QString outside = parent + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(target));
    QVERIFY(!writeFile(outside + QStringLiteral("/victim.txt"), "untouched").isEmpty());
    // Links someone left in the target folder.
    QVERIFY(QFile::link(outside, target + QStringLiteral("/viaLink")));
    // Opening this name for writing would follow the link and overwrite victim.txt, so extraction
    // has to put a new file in the place of the link.
    QVERIFY(
        QFile::link(outside + QStringLiteral("/victim.txt"), target + QStringLiteral("/replaced")));

    const QString archivePath = sandbox.filePath(QStringLiteral("hostile.zip"));
    // The backslash names test that both separators are treated alike. The link entry stands
    // before link/escape.txt on purpose of order: if the link were created, the next entry would
    // be written through it into "outside".
    QVERIFY(craft(archivePath, {
                                   {"../evil", "evil"},
                                   {"/abs", "abs"},
                                   {"C:\\x", "drive"},
                                   {"a/../../evil2", "evil"},
                                   {"sub\\..\\..\\evil3", "evil"},
                                   {"./dot", "dot"},
                                   {"link", "../outside", S_IFLNK | 0777},
                                   {"link/escape.txt", "inside"},
                                   {"viaLink/escape.txt", "evil"},
                                   {"replaced", "new"},
                                   {"good/ok.txt", "ok"},
                               }));
    const QMap<QString, QByteArray> outsideBefore = tree(outside);

    OlkArchive archive;
    const QList<OlkEntry> entries = listing(archive, archivePath);
    QCOMPARE(entries.size(), 11);
    QVERIFY(entries.at(6).symLink);

    QMap<QString, OlkError> results;
    // Entries are extracted in archive order and the errors are kept under the listed name.
    // Listing shows backslashes as "/", which is why "C:\\x" is looked up as "C:/x" below.
    for (const OlkEntry &entry : entries) {
        const OlkStatus status =
            archive.Olk_GetJoinedFile(archivePath, entry.number, target, withPaths);
        results.insert(entry.path + entry.name, status.error);
        if (status.error == OlkError::Refused)
            QVERIFY(status.message.contains(entry.path + entry.name));
    }

    // Names that climb out, or pass through links, are refused and reported.
    for (const char *refused : {"../evil", "a/../../evil2", "sub/../../evil3", "./dot", "link"})
        QCOMPARE(results.value(QString::fromLatin1(refused)), OlkError::Refused);
    // Without paths only "escape.txt" is left of this name. It goes straight into the target and
    // does not touch the link, so there is nothing to refuse.
    QCOMPARE(results.value(QStringLiteral("viaLink/escape.txt")),
             withPaths ? OlkError::Refused : OlkError::None);
    for (const char *fine : {"/abs", "C:/x", "link/escape.txt", "replaced", "good/ok.txt"})
        QCOMPARE(results.value(QString::fromLatin1(fine)), OlkError::None);

    // Nothing outside the target changed; the leading "/" and the drive were dropped.
    QCOMPARE(tree(outside), outsideBefore);
    // Names such as "../evil" would appear as new neighbours of the target, and deeper climbs one
    // level higher, so both folders are compared with their complete expected content.
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("outside"), QStringLiteral("target")}));
    QCOMPARE(QDir(sandbox.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("hostile.zip"), QStringLiteral("parent")}));
    QCOMPARE(readFile(target + QStringLiteral("/abs")), QByteArray("abs"));
    QCOMPARE(readFile(target + QStringLiteral("/x")), QByteArray("drive"));
    QVERIFY(!QFileInfo(target + QStringLiteral("/replaced")).isSymLink());
    QCOMPARE(readFile(target + QStringLiteral("/replaced")), QByteArray("new"));
    const QString ok = withPaths ? QStringLiteral("/good/ok.txt") : QStringLiteral("/ok.txt");
    QCOMPARE(readFile(target + ok), QByteArray("ok"));
    // The refused link entry leaves the name "link" free, so with paths a real folder of that name
    // is made for the file.
    const QString escape =
        withPaths ? QStringLiteral("/link/escape.txt") : QStringLiteral("/escape.txt");
    QVERIFY(QFileInfo(target + escape).isFile());
    QVERIFY(!QFileInfo(target + escape).isSymLink());
    for (const QString &name : tree(target).keys())
        QVERIFY2(!name.contains(QStringLiteral("evil")) && !name.contains(QStringLiteral(".qbz-")),
                 qPrintable(name));
}

void TestOlkArchive::ibm852NamesWithoutUtf8Flag()
{
    const QString hungarian = QStringLiteral("ÁRVÍZTŰRŐ tükörfúrógép.txt");
    const QString folder = QStringLiteral("könyvtár");
    const QByteArray rawName = CodePage::toIbm852(hungarian);
    // DOS programs may store "\\" as the separator. The listing must split the name there and
    // report the folder with "/".
    const QByteArray rawPath = CodePage::toIbm852(folder + QStringLiteral("\\ő.txt"));
    QVERIFY(!rawName.isEmpty() && !rawName.contains('?'));
    const QString archivePath = m_dir.filePath(QStringLiteral("dos.zip"));
    // The first two entries are stored as raw bytes without the UTF-8 flag, the third has the
    // flag. One archive thus mixes both, and the encoding must be decided for each entry, not once
    // for the archive.
    QVERIFY(craft(archivePath,
                  {
                      {rawName, "one", 0, ZIP_FL_ENC_CP437},
                      {rawPath, "two", 0, ZIP_FL_ENC_CP437},
                      {QStringLiteral("ű-utf8.txt").toUtf8(), "three", 0, ZIP_FL_ENC_UTF_8},
                  }));
    // The raw IBM852 bytes, not UTF-8, are what the archive holds.
    QVERIFY(readFile(archivePath).contains(rawName));

    OlkArchive archive;
    const QList<OlkEntry> entries = listing(archive, archivePath);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).name, hungarian);
    QCOMPARE(entries.at(0).path, QString());
    QCOMPARE(entries.at(1).path, folder + QLatin1Char('/'));
    QCOMPARE(entries.at(1).name, QStringLiteral("ő.txt"));
    QCOMPARE(entries.at(2).name, QStringLiteral("ű-utf8.txt"));

    QTemporaryDir target;
    for (int number = 1; number <= 3; ++number)
        QVERIFY(archive.Olk_GetJoinedFile(archivePath, number, target.path(), true).ok());
    QCOMPARE(readFile(target.filePath(hungarian)), QByteArray("one"));
    QCOMPARE(readFile(target.filePath(folder + QStringLiteral("/ő.txt"))), QByteArray("two"));
    QCOMPARE(readFile(target.filePath(QStringLiteral("ű-utf8.txt"))), QByteArray("three"));
}

void TestOlkArchive::countAgreesWithListing()
{
    const QString archivePath = m_dir.filePath(QStringLiteral("mixed.zip"));
    // Folders come in three forms: added as such with a trailing "/", marked by a trailing
    // backslash, and told only by the Unix mode. Of the eight entries four are files, and each
    // file holds its own name, so extracted content shows which entry was taken.
    QList<Craft> crafted = {
        {"top.txt", "top.txt"},         {"d/", QByteArray(), 0, ZIP_FL_ENC_GUESS, true},
        {"d/one.txt", "d/one.txt"},     {"d/e/", QByteArray(), 0, ZIP_FL_ENC_GUESS, true},
        {"winfolder\\", QByteArray()},  {"unixfolder", QByteArray(), S_IFDIR | 0755},
        {"d/e/two.txt", "d/e/two.txt"}, {"last.txt", "last.txt"},
    };
    QVERIFY(craft(archivePath, crafted));
    const QStringList files = {"top.txt", "d/one.txt", "d/e/two.txt", "last.txt"};

    OlkArchive archive;
    // With false the files are counted without being reported. The number must be the same as the
    // listing gives.
    const OlkResult<int> count = archive.Olk_CountJoinedFiles(archivePath, false);
    QVERIFY(count.ok());
    QCOMPARE(count.value, int(files.size()));
    const QList<OlkEntry> entries = listing(archive, archivePath);
    QCOMPARE(entries.size(), files.size());

    // Entry n of the listing is what number n extracts.
    QTemporaryDir target;
    for (const OlkEntry &entry : entries) {
        // Numbers count files only and start at 1: d/one.txt is the third entry of the archive but
        // has number 2. A number taken from the listing must therefore pick the same file on
        // extraction.
        QCOMPARE(entry.path + entry.name, files.at(entry.number - 1));
        QVERIFY(archive.Olk_GetJoinedFile(archivePath, entry.number, target.path(), false).ok());
        QCOMPARE(readFile(target.filePath(entry.name)), (entry.path + entry.name).toUtf8());
    }
    // The first number below and the first above the valid range 1 to 4.
    QCOMPARE(archive.Olk_GetJoinedFile(archivePath, 0, target.path(), false).error,
             OlkError::BadNumber);
    QCOMPARE(
        archive.Olk_GetJoinedFile(archivePath, int(files.size()) + 1, target.path(), false).error,
        OlkError::BadNumber);
}

void TestOlkArchive::brokenArchivesAreErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");

    // A real archive is made here, while the data rows are built, so that the last two rows can be
    // cut from its bytes.
    OlkArchive maker;
    const QString good = m_dir.filePath(QStringLiteral("good-for-truncation.qbz"));
    QFile::remove(good);
    QVERIFY(maker.Olk_JoinFiles(m_inputs, good, QString(), 2, m_root).ok());
    QVERIFY(maker.commit().ok());
    const QByteArray bytes = readFile(good);

    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("text") << QByteArray("This is not an archive.\n") << true;
    QTest::newRow("random") << randomData(4096, 9) << true;
    // A ZIP file has its directory at the end, so the first half has entries but no list of them.
    QTest::newRow("first half") << bytes.left(bytes.size() / 2) << true;
    // The end record takes at least 22 bytes, so without the last 10 it cannot be complete.
    QTest::newRow("cut before the end record") << bytes.left(bytes.size() - 10) << true;
}

void TestOlkArchive::brokenArchivesAreErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString path = m_dir.filePath(QStringLiteral("broken.qbz"));
    // Every row uses the same path, so the file of the row before must go, above all for the row
    // where nothing may exist.
    QFile::remove(path);
    if (exists)
        QVERIFY(!writeFile(path, content).isEmpty());

    OlkArchive archive;
    int listed = 0;
    archive.Olk_SetArchivFile([&listed](const OlkEntry &) { ++listed; });
    const OlkResult<int> count = archive.Olk_CountJoinedFiles(path, true);
    QVERIFY(!count.ok());
    // A file that is not there and a file that is no archive are told apart; even a file of 0
    // bytes counts as the latter.
    QCOMPARE(count.error, exists ? OlkError::NotZip : OlkError::NotFound);
    QVERIFY(count.message.contains(path));
    QCOMPARE(listed, 0);
    QTemporaryDir target;
    QVERIFY(!archive.Olk_GetJoinedFile(path, 1, target.path(), true).ok());

    // Adding to a file that is not an archive refuses, and leaves it alone.
    if (exists && !content.isEmpty()) {
        QCOMPARE(archive.Olk_JoinFiles({m_inputs.at(0)}, path, QString(), 2).error,
                 OlkError::NotZip);
        // The refused call has queued nothing, so commit has nothing to write, succeeds and leaves
        // the bytes as they are.
        QVERIFY(archive.commit().ok());
        QCOMPARE(readFile(path), content);
    }
}

void TestOlkArchive::damagedEntryLeavesNoFile()
{
    const QString path = m_dir.filePath(QStringLiteral("damaged.zip"));
    const QByteArray payload = textData(5000, 11);
    QVERIFY(craft(path, {{"victim.txt", payload}}));
    QByteArray bytes = readFile(path);
    // craft stores data unpacked, so the payload can be found in the archive by its first 40
    // bytes.
    const qsizetype at = bytes.indexOf(payload.left(40));
    QVERIFY(at > 0);
    // Changes one byte of the data and nothing in the headers. Only the checksum over the unpacked
    // content can show the damage, which means after all the data has been read.
    bytes[at + 100] = char(bytes[at + 100] ^ 0x55);
    QVERIFY(!writeFile(path, bytes).isEmpty());

    QTemporaryDir target;
    // A file of the same name is already there. As the error shows up only at the end, the new
    // content must be kept apart from it until the checksum has been confirmed.
    QVERIFY(!writeFile(target.filePath(QStringLiteral("victim.txt")), "old").isEmpty());
    OlkArchive archive;
    const OlkStatus status = archive.Olk_GetJoinedFile(path, 1, target.path(), true);
    QCOMPARE(status.error, OlkError::Damaged);
    // The old file is kept, and no half-written one is left behind.
    QCOMPARE(readFile(target.filePath(QStringLiteral("victim.txt"))), QByteArray("old"));
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("victim.txt")});
}

void TestOlkArchive::damagedDeflateSaysWhatFailed()
{
    // Block type 3 does not exist: zlib stops at the first byte.
    const QByteArray content = "some text";
    const QString path = m_dir.filePath(QStringLiteral("badblock.zip"));
    // 0x07 is 111 in binary: the lowest bit marks the last block, and the next two give the block
    // type, here 3. The declared checksum and size are correct for the content, so the deflate
    // stream alone is at fault.
    QVERIFY(!writeFile(path, rawZip({{"bad.txt", QByteArray("\x07\x00\x00\x00", 4), 8,
                                      crc32Of(content), quint32(content.size())}}))
                 .isEmpty());
    OlkArchive archive;
    QCOMPARE(listing(archive, path).size(), 1);
    QTemporaryDir target;
    const OlkStatus status = archive.Olk_GetJoinedFile(path, 1, target.path(), true);
    QCOMPARE(status.error, OlkError::Damaged);
    // The message has to end with the reason zlib gives, beyond saying that the entry is damaged.
    QVERIFY2(status.message.endsWith(QStringLiteral("Zlib error: a tömörített adatok sérültek")),
             qPrintable(status.message));
    QVERIFY(leftIn(target.path()).isEmpty());
}

// Each row declares a size and holds data that is longer, equal or shorter. Too much data is
// Oversized and too little is Damaged; the rows with 101 and 99 bytes against 100 check that the
// limit is exact.
void TestOlkArchive::entryWritesExactlyItsSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint16>("method");
    QTest::addColumn<quint32>("declared");
    QTest::addColumn<OlkError>("error");
    // Four million equal letters pack into very few bytes, so the packed size gives no hint of
    // what comes out.
    const QByteArray bomb(4 * 1024 * 1024, 'a');
    QTest::newRow("deflate, 4 MB declared as 100 bytes")
        << bomb << quint16(8) << 100u << OlkError::Oversized;
    QTest::newRow("deflate, one byte more")
        << bomb.left(101) << quint16(8) << 100u << OlkError::Oversized;
    QTest::newRow("stored, 1000 bytes declared as 100")
        << QByteArray(1000, 'b') << quint16(0) << 100u << OlkError::Oversized;
    QTest::newRow("deflate, as declared") << bomb.left(100) << quint16(8) << 100u << OlkError::None;
    QTest::newRow("empty, as declared") << QByteArray() << quint16(0) << 0u << OlkError::None;
    // Data that ends early leaves no short file that looks whole.
    QTest::newRow("deflate, 100 bytes declared as 1000")
        << bomb.left(100) << quint16(8) << 1000u << OlkError::Damaged;
    QTest::newRow("deflate, one byte less")
        << bomb.left(99) << quint16(8) << 100u << OlkError::Damaged;
}

void TestOlkArchive::entryWritesExactlyItsSize()
{
    QFETCH(QByteArray, data);
    QFETCH(quint16, method);
    QFETCH(quint32, declared);
    QFETCH(OlkError, error);
    const QString path = m_dir.filePath(QStringLiteral("liar.zip"));
    const QByteArray packed = method == 8 ? rawDeflate(data) : data;
    // The checksum is that of the real data, so a failure can only come from the declared size.
    QVERIFY(!writeFile(path, rawZip({{"liar.txt", packed, method, crc32Of(data), declared}}))
                 .isEmpty());

    OlkArchive archive;
    const QList<OlkEntry> entries = listing(archive, path);
    QCOMPARE(entries.size(), 1);
    // The listing repeats what the archive declares without unpacking, so the size can be wrong
    // here and has to be enforced while extracting.
    QCOMPARE(entries.first().size, qint64(declared));
    QTemporaryDir target;
    const OlkStatus status = archive.Olk_GetJoinedFile(path, 1, target.path(), true);
    if (error == OlkError::None) {
        QVERIFY2(status.ok(), qPrintable(status.message));
        QCOMPARE(readFile(target.filePath(QStringLiteral("liar.txt"))), data);
        return;
    }
    QCOMPARE(status.error, error);
    QVERIFY2(status.message.contains(QStringLiteral("liar.txt")), qPrintable(status.message));
    // Not even the declared part stays behind.
    QVERIFY(leftIn(target.path()).isEmpty());
}

void TestOlkArchive::overlappingEntriesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray data(1024 * 1024, 'z');
    const QByteArray packed = rawDeflate(data);
    const RawEntry first{"first.txt", packed, 8, crc32Of(data), quint32(data.size())};
    // Every listed entry unpacks the same stream: a small file that lists huge.
    QList<RawEntry> shared{first};
    for (int i = 0; i < 50; ++i) {
        RawEntry again = first;
        again.name = "again" + QByteArray::number(i) + ".txt";
        // Points to the header of entry 0 rather than having one of its own. Together with the
        // first entry, 51 entries of 1 MB each are listed over a single packed stream.
        again.sharesHeaderOf = 0;
        shared.append(again);
    }
    QTest::newRow("entries share one header") << rawZip(shared);
    RawEntry runsOn = first;
    // The entry claims 40 packed bytes more than it has. Its range then reaches into whatever
    // follows: the header of the second entry in one row, the archive's directory in the other.
    runsOn.extraPacked = 40;
    QTest::newRow("data runs into the next entry")
        << rawZip({runsOn, {"second.txt", rawDeflate("x"), 8, crc32Of("x"), 1}});
    QTest::newRow("data runs into the directory") << rawZip({runsOn});
}

void TestOlkArchive::overlappingEntriesAreRefused()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("overlap.zip"));
    QVERIFY(!writeFile(path, content).isEmpty());

    OlkArchive archive;
    OlkStatus status;
    // The whole archive is turned down before a single entry is reported, so a caller never sees
    // numbers it could try to extract.
    QVERIFY(listing(archive, path, &status).isEmpty());
    QCOMPARE(status.error, OlkError::Overlapping);
    QVERIFY2(status.message.contains(QStringLiteral("first.txt")), qPrintable(status.message));
    QTemporaryDir target;
    QCOMPARE(archive.Olk_GetJoinedFile(path, 1, target.path(), true).error, OlkError::Overlapping);
    QVERIFY(leftIn(target.path()).isEmpty());
    // Adding to it would copy the shared bytes once per entry.
    QCOMPARE(archive.Olk_JoinFiles({m_inputs.at(0)}, path, QString(), 2, m_root).error,
             OlkError::Overlapping);
    // Commit succeeds because the refused addition was never queued, and the file must be
    // unchanged byte for byte.
    QVERIFY(archive.commit().ok());
    QCOMPARE(readFile(path), content);
}

void TestOlkArchive::roomIsCheckedBeforeExtracting()
{
    QTemporaryDir target;
    struct statvfs fs;
    QCOMPARE(::statvfs(QFile::encodeName(target.path()).constData(), &fs), 0);
    // f_bavail is the number of blocks open to ordinary users, without those reserved for the
    // administrator, and is counted in units of f_frsize.
    const quint64 free = quint64(fs.f_bavail) * fs.f_frsize;
    // Entries of nearly 4 GB each, together more than the disk holds.
    const quint32 declared = 0xfffffff0u;
    // The division rounds down, so one more entry already exceeds the free space and the second
    // gives a margin. With 10 GB free, 2 + 2 = 4 entries declare about 17 GB, in an archive that
    // holds one packed byte for each.
    const int count = int(free / declared) + 2;
    QList<RawEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({"big" + QByteArray::number(i), rawDeflate("x"), 8, 0, declared});
    const QString path = m_dir.filePath(QStringLiteral("huge.zip"));
    QVERIFY(!writeFile(path, rawZip(entries)).isEmpty());
    QList<int> all;
    for (int i = 1; i <= count; ++i)
        all.append(i);

    OlkArchive archive;
    QCOMPARE(listing(archive, path).size(), count);
    // The folder does not exist yet, so the check must judge the disk it would be created on, and
    // it must not create it just to find out.
    const QString below = target.filePath(QStringLiteral("not/made/yet"));
    const OlkStatus status = archive.checkRoom(path, all, below);
    QCOMPARE(status.error, OlkError::NoRoom);
    QVERIFY2(status.message.startsWith(below), qPrintable(status.message));
    QVERIFY(!QFileInfo::exists(below));
    // One of them fits where there is room for it.
    if (free > declared)
        QVERIFY(archive.checkRoom(path, {1}, below).ok());

    // An honest archive fits where it is extracted.
    const QString small = m_dir.filePath(QStringLiteral("small.qbz"));
    QFile::remove(small);
    QVERIFY(archive.Olk_JoinFiles(m_inputs, small, QString(), 2, m_root).ok());
    QVERIFY(archive.commit().ok());
    // The five numbers stand for the five inputs, which together are far smaller than what a
    // working test disk has free.
    QVERIFY(archive.checkRoom(small, {1, 2, 3, 4, 5}, target.path()).ok());
}

void TestOlkArchive::utf8NamesWithoutFlag()
{
    // Written by Info-ZIP's zip 3.0 on Linux: UTF-8 names, no UTF-8 flag.
    const QString fixture = QStringLiteral(QUIB_TEST_DATA "/zip/linux-zip30.zip");
    OlkArchive archive;
    OlkStatus status;
    const QList<OlkEntry> entries = listing(archive, fixture, &status);
    QVERIFY2(status.ok(), qPrintable(status.message));
    QCOMPARE(entries.size(), 2);
    // Nothing in the archive says that these bytes are UTF-8. The other test with unflagged names
    // expects IBM852, so the reader has to tell the two apart by the bytes of the name.
    QCOMPARE(entries.at(0).name, QStringLiteral("árvíztűrő.txt"));
    QCOMPARE(entries.at(0).path, QString());
    QCOMPARE(entries.at(1).path, QStringLiteral("könyvtár/"));
    QCOMPARE(entries.at(1).name, QStringLiteral("ő.txt"));

    QTemporaryDir target;
    for (const OlkEntry &entry : entries)
        QVERIFY(archive.Olk_GetJoinedFile(fixture, entry.number, target.path(), true).ok());
    QCOMPARE(readFile(target.filePath(QStringLiteral("árvíztűrő.txt"))),
             QByteArray("árvíztűrő tükörfúrógép\n"));
    QCOMPARE(readFile(target.filePath(QStringLiteral("könyvtár/ő.txt"))), QByteArray("ő\n"));
}

void TestOlkArchive::archiveStaysOpenAcrossCalls()
{
    const QString path = m_dir.filePath(QStringLiteral("open.qbz"));
    QFile::remove(path);
    OlkArchive archive;

    // Adding file by file writes nothing until the operation ends.
    for (const QString &input : std::as_const(m_inputs)) {
        QVERIFY(archive.Olk_JoinFiles({input}, path, QString(), 1, m_root).ok());
        QVERIFY(!QFileInfo::exists(path));
    }
    // One waiting addition for each file, although every one came in a call of its own.
    QCOMPARE(archive.pendingAdditions(), int(m_inputs.size()));
    // A listing that follows shows the added files.
    QCOMPARE(listing(archive, path).size(), m_inputs.size());
    QCOMPARE(archive.pendingAdditions(), 0);

    // Extracting entry after entry reads from one open archive.
    const QList<int> fds = descriptorsOf(path);
    QCOMPARE(fds.size(), 1);
    // The counter starts after the archive has been opened, so any opening it sees is one too many
    // and the expected total is 0.
    OpenCounter extractOpens(path);
    QVERIFY(extractOpens.isValid());
    QTemporaryDir target;
    for (int number = 1; number <= int(m_inputs.size()); ++number) {
        QVERIFY(archive.Olk_GetJoinedFile(path, number, target.path(), true).ok());
        QCOMPARE(descriptorsOf(path), fds);
        // Called for its side effect: it empties the kernel's queue, where equal events that wait
        // unread are merged into one.
        extractOpens.opens();
    }
    QCOMPARE(extractOpens.opens(), 0);
    QCOMPARE(readFile(target.filePath(QStringLiteral("sub/deeper/notes.txt"))),
             readFile(m_inputs.at(3)));
    QCOMPARE(QFileInfo(target.filePath(QStringLiteral("text.txt"))).lastModified(),
             QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // discard also closes the held archive, after which no descriptor of this process may point at
    // it.
    archive.discard();
    QCOMPARE(descriptorsOf(path), QList<int>());

    // Adding file by file to an existing archive opens it once and writes it once.
    const QByteArray before = readFile(path);
    OpenCounter addOpens(path);
    QVERIFY(addOpens.isValid());
    for (const QString &input : std::as_const(m_inputs)) {
        // No base folder this time, so the names are made from the absolute paths and differ from
        // the relative ones in the archive. The files are added as new entries instead of
        // replacing the old, which gives 2 * 5 = 10.
        QVERIFY(archive.Olk_JoinFiles({input}, path, QString(), 3).ok());
        addOpens.opens();
    }
    QCOMPARE(addOpens.opens(), 1);
    QCOMPARE(readFile(path), before);
    QVERIFY(archive.commit().ok());
    QCOMPARE(listing(archive, path).size(), 2 * m_inputs.size());

    // An archive replaced on disk is read afresh.
    QVERIFY(craft(path, {{"only.txt", "x"}}));
    QCOMPARE(listing(archive, path).size(), 1);
}

void TestOlkArchive::inputErrorsAddNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("inputs.qbz"));
    QFile::remove(path);
    OlkArchive archive;
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(0)}, path, QString(), 2, m_root).ok());
    QVERIFY(archive.commit().ok());
    const QByteArray before = readFile(path);

    // Checked at once: a missing file or a folder adds nothing of the call.
    const OlkStatus missing = archive.Olk_JoinFiles(
        {m_inputs.at(1), m_dir.filePath(QStringLiteral("nope.txt"))}, path, QString(), 2);
    QCOMPARE(missing.error, OlkError::NotFound);
    QVERIFY(missing.message.contains(QStringLiteral("nope.txt")));
    QCOMPARE(archive.Olk_JoinFiles({m_root}, path, QString(), 2).error, OlkError::InvalidArgument);
    QCOMPARE(archive.Olk_JoinFiles({m_inputs.at(1)}, path, QString(), 5).error,
             OlkError::InvalidArgument);
    QCOMPARE(archive.pendingAdditions(), 0);
    QVERIFY(archive.commit().ok());
    QCOMPARE(readFile(path), before);

    // A file that goes away before the archive is written fails the write, by name.
    const QString fleeting = writeFile(m_dir.filePath(QStringLiteral("fleeting.txt")), "soon gone");
    // Both files exist now, so the call succeeds, but only their paths are kept. The contents are
    // read in commit, when the second file is gone.
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(1), fleeting}, path, QString(), 2).ok());
    QVERIFY(QFile::remove(fleeting));
    const OlkStatus written = archive.commit();
    QCOMPARE(written.error, OlkError::NotFound);
    QVERIFY(written.message.contains(QStringLiteral("fleeting.txt")));
    QCOMPARE(readFile(path), before);
    // Listing would first write anything that still waits. That it succeeds with one entry shows
    // that the failed additions were dropped and are not tried again.
    QCOMPARE(listing(archive, path).size(), 1);
}

void TestOlkArchive::writeFailuresKeepTheOldArchive()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("limited.qbz"));
    // 1 MiB of random bytes, which stays far above the 256 KiB limit below, whether it is packed,
    // extracted or joined.
    const QString big =
        writeFile(m_dir.filePath(QStringLiteral("big.bin")), randomData(1 << 20, 5));
    OlkArchive archive;
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(3), big}, path, QString(), 0, m_dir.path()).ok());
    QVERIFY(archive.commit().ok());
    const QByteArray before = readFile(path);
    const QString joinedPath = folder.filePath(QStringLiteral("joined.bin"));
    // Gives the joined file 200000 bytes to start with, below the limit of 262144, so the later
    // join begins well and breaks off part way.
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(0)}, joinedPath, QString(), 4).ok());
    archive.discard();

    // Files may not grow past 256 KiB for a while: every write beyond fails.
    struct rlimit old;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, which is what the class has to handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // Only the soft limit is lowered. An ordinary process may raise it again up to the hard limit,
    // but could not raise a lowered hard limit.
    limit.rlim_cur = 256 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(0)}, path, QString(), 2, m_root).ok());
    // The text to be added is small, but the new archive must also hold the old 1 MiB entry, so
    // writing it crosses the limit.
    const OlkStatus written = archive.commit();
    QTemporaryDir target;
    const OlkStatus extracted = archive.Olk_GetJoinedFile(path, 2, target.path(), false);
    const OlkStatus joined =
        archive.Olk_JoinFiles({m_inputs.at(3), big}, joinedPath, QString(), OlkArchive::BinaryJoin);
    archive.discard();
    // Limit and signal handler are restored before the first check of the results. A failed check
    // leaves the function at once, and the later tests would then run under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(written.error, OlkError::WriteFailed);
    QVERIFY(written.message.contains(path));
    QCOMPARE(readFile(path), before);
    // Exactly the two files from before: no half-written temporary archive may stay beside them.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("joined.bin"), QStringLiteral("limited.qbz")}));
    // A join that fails part way is cut back to what the file held before.
    QCOMPARE(joined.error, OlkError::WriteFailed);
    QCOMPARE(readFile(joinedPath), readFile(m_inputs.at(0)));
    QCOMPARE(extracted.error, OlkError::WriteFailed);
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestOlkArchive::stopEndsTheRunningCallOnly()
{
    const QString path = m_dir.filePath(QStringLiteral("stopped.qbz"));
    QFile::remove(path);
    OlkArchive archive;

    // A stop given while idle is forgotten.
    archive.requestStop();
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(0)}, path, QString(), 2, m_root).ok());
    QVERIFY(archive.commit().ok());
    const QByteArray before = readFile(path);

    // A stop during the write leaves the archive as it was.
    QList<quint16> values;
    // Asks for a stop at every progress report, so the first one already ends the call. The
    // request comes from inside the running call, unlike the idle one above.
    archive.Olk_SetProgress([&archive, &values](quint16 value) {
        values.append(value);
        archive.requestStop();
    });
    // Queuing succeeds since nothing runs yet; it is the commit that reports progress and gets
    // stopped.
    QVERIFY(archive.Olk_JoinFiles(m_inputs, path, QString(), 2, m_dir.path()).ok());
    QCOMPARE(archive.commit().error, OlkError::Cancelled);
    QVERIFY(!values.isEmpty());
    QCOMPARE(readFile(path), before);

    // A stop during extraction leaves no file.
    QTemporaryDir target;
    // The stopping callback is still set, so extraction ends at its first report too, and the
    // partly written file must be removed.
    QCOMPARE(archive.Olk_GetJoinedFile(path, 1, target.path(), false).error, OlkError::Cancelled);
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // Without stops, progress runs from 0 to 100.
    values.clear();
    // Replaces the callback that asked for stops. The call after this one works, which also shows
    // that earlier stops do not linger.
    archive.Olk_SetProgress([&values](quint16 value) { values.append(value); });
    QVERIFY(archive.Olk_GetJoinedFile(path, 1, target.path(), false).ok());
    QVERIFY(values.size() >= 2);
    QCOMPARE(values.first(), quint16(0));
    QCOMPARE(values.last(), quint16(100));
    // Progress may repeat a value but must not go back, or a progress bar would jump.
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
}

void TestOlkArchive::copyFile()
{
    const QString source = m_dir.filePath(QStringLiteral("tocopy.qbz"));
    const QString copy = m_dir.filePath(QStringLiteral("copies/the copy.qbz"));
    QFile::remove(source);
    // The folder of the copy has to exist: Olk_CopyFile does not create it, as the WriteFailed
    // case below shows.
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    OlkArchive archive;
    QVERIFY(archive.Olk_JoinFiles(m_inputs, source, QString(), 1, m_root).ok());
    // Additions not yet written are written before the copy is taken.
    QVERIFY(archive.Olk_CopyFile(source, copy).ok());
    QCOMPARE(readFile(copy), readFile(source));
    QCOMPARE(listing(archive, copy).size(), m_inputs.size());

    QCOMPARE(archive.Olk_CopyFile(m_dir.filePath(QStringLiteral("nope.qbz")), copy).error,
             OlkError::NotFound);
    QCOMPARE(
        archive.Olk_CopyFile(source, m_dir.filePath(QStringLiteral("no/such/dir/x.qbz"))).error,
        OlkError::WriteFailed);
    // Copying a file onto itself succeeds and changes nothing. If the target were emptied first,
    // the source would be lost; the earlier copy serves as the reference for its content.
    QVERIFY(archive.Olk_CopyFile(source, source).ok());
    QCOMPARE(readFile(copy), readFile(source));
}

void TestOlkArchive::objectsKeepTheirOwnState()
{
    const QString first = m_dir.filePath(QStringLiteral("first.zip"));
    const QString second = m_dir.filePath(QStringLiteral("second.zip"));
    QVERIFY(craft(first, {{"a1", "1"}, {"a2", "2"}}));
    QVERIFY(craft(second, {{"b1", "1"}, {"b2", "2"}, {"b3", "3"}}));

    // Calls to the two objects alternate, so a callback or an open archive shared between them
    // would mix the names or change the counts.
    OlkArchive one;
    OlkArchive two;
    QStringList seenByOne;
    QStringList seenByTwo;
    one.Olk_SetArchivFile([&seenByOne](const OlkEntry &entry) { seenByOne.append(entry.name); });
    two.Olk_SetArchivFile([&seenByTwo](const OlkEntry &entry) { seenByTwo.append(entry.name); });
    QCOMPARE(one.Olk_CountJoinedFiles(first, true).value, 2);
    QCOMPARE(two.Olk_CountJoinedFiles(second, true).value, 3);
    QCOMPARE(one.Olk_CountJoinedFiles(first, true).value, 2);
    QCOMPARE(seenByOne, QStringList({"a1", "a2", "a1", "a2"}));
    QCOMPARE(seenByTwo, QStringList({"b1", "b2", "b3"}));
    QCOMPARE(one.heldArchive(), QFileInfo(first).absoluteFilePath());
    QCOMPARE(two.heldArchive(), QFileInfo(second).absoluteFilePath());

    // A pending add in one object is not written by the other's calls.
    const QString third = m_dir.filePath(QStringLiteral("third.qbz"));
    QFile::remove(third);
    // The addition waits inside the first object only, so for the second one the file does not
    // exist. discard then drops it, and it is never written.
    QVERIFY(one.Olk_JoinFiles({m_inputs.at(0)}, third, QString(), 2).ok());
    QCOMPARE(two.Olk_CountJoinedFiles(third, false).error, OlkError::NotFound);
    one.discard();
    QVERIFY(!QFileInfo::exists(third));
}

void TestOlkArchive::storedNamesAndReplacement()
{
    const QString path = m_dir.filePath(QStringLiteral("names.qbz"));
    QFile::remove(path);
    const QString changing = writeFile(m_root + QStringLiteral("/sub/changing.txt"), "first");
    OlkArchive archive;
    QVERIFY(archive.Olk_JoinFiles({changing}, path, QString(), 2, m_root + QStringLiteral("/sub"))
                .ok());
    QVERIFY(archive.Olk_JoinFiles({m_inputs.at(2)}, path, QString(), 2).ok());
    QVERIFY(archive.commit().ok());
    QVERIFY(!writeFile(changing, "second, longer").isEmpty());
    // The base folder now ends in "/" and must give the same stored name as without it. The entry
    // is thus replaced and keeps its place as number 1, and the archive has two entries rather
    // than three.
    QVERIFY(archive.Olk_JoinFiles({changing}, path, QString(), 0, m_root + QStringLiteral("/sub/"))
                .ok());
    QVERIFY(archive.commit().ok());

    const QList<OlkEntry> entries = listing(archive, path);
    QCOMPARE(entries.size(), 2);
    // Inside the base folder: relative; elsewhere: the absolute path without its "/".
    QCOMPARE(entries.at(0).path + entries.at(0).name, QStringLiteral("changing.txt"));
    QCOMPARE(QLatin1Char('/') + entries.at(1).path + entries.at(1).name, m_inputs.at(2));
    QTemporaryDir target;
    QVERIFY(archive.Olk_GetJoinedFile(path, 1, target.path(), true).ok());
    QCOMPARE(readFile(target.filePath(QStringLiteral("changing.txt"))),
             QByteArray("second, longer"));
}

void TestOlkArchive::longPathsAreNotCut()
{
    // Four folders of 120 two-byte letters and a long file name: far past 255
    // characters in all, each part within what the file system allows.
    QString name;
    // In UTF-8 each folder name takes 120 * 2 + 1 = 241 bytes, below the usual limit of 255 for
    // one part. The whole path has 4 * 122 + 204 = 692 characters.
    for (int i = 0; i < 4; ++i)
        name += QString(120, QChar(0x0151)) + QString::number(i) + QLatin1Char('/');
    name += QString(200, QLatin1Char('f')) + QStringLiteral(".txt");
    QVERIFY(name.size() > 600);
    const QString path = m_dir.filePath(QStringLiteral("long.zip"));
    QVERIFY(craft(path, {{name.toUtf8(), "long", 0, ZIP_FL_ENC_UTF_8}}));

    OlkArchive archive;
    const QList<OlkEntry> entries = listing(archive, path);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).path + entries.at(0).name, name);
    QTemporaryDir target;
    const OlkStatus status = archive.Olk_GetJoinedFile(path, 1, target.path(), true);
    QVERIFY2(status.ok(), qPrintable(status.message));
    QCOMPARE(readFile(target.path() + QLatin1Char('/') + name), QByteArray("long"));
}

void TestOlkArchive::code_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encodable");

    auto repeat = [](const QString &piece, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // The rows sit at the limit of 255 stored units or hold characters that need care. Where
    // "encodable" is false the text must be refused, not shortened.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("ascii") << QStringLiteral("Titok123!") << true;
    QTest::newRow("hungarian") << QStringLiteral("árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ") << true;
    QTest::newRow("255 ascii") << QString(255, QLatin1Char('~')) << true;
    QTest::newRow("255 ő") << QString(255, QChar(0x0151)) << true;
    QTest::newRow("255 euro") << QString(255, QChar(0x20AC)) << true;
    QTest::newRow("255 cjk") << QString(255, QChar(0x9FA5)) << true;
    QTest::newRow("255 hangul") << QString(255, QChar(0xD7A3)) << true;
    QTest::newRow("255 nbsp") << QString(255, QChar(0x00A0)) << true;
    QTest::newRow("255 private use") << QString(255, QChar(0xE000)) << true;
    QTest::newRow("255 U+FFFF") << QString(255, QChar(0xFFFF)) << true;
    QTest::newRow("255 escape-follower") << QString(255, QChar(0x4E00)) << true;
    // An emoji is a surrogate pair of two units, so 127 of them and the "x" make 127 * 2 + 1 =
    // 255.
    QTest::newRow("emoji pairs") << repeat(QStringLiteral("😀"), 127) + QLatin1Char('x') << true;
    // One piece has 11 units, since the emoji counts as two: 23 * 11 + 2 = 255.
    QTest::newRow("mixed scripts")
        << repeat(QStringLiteral("aő€中한😀Ω\u00A0Я\u200D"), 23) + QStringLiteral("ab") << true;
    QTest::newRow("a tab") << QStringLiteral("a\tb") << true;
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\u2028c\u2029\u0085") << true;
    QTest::newRow("lone surrogates")
        << QStringLiteral("x") + QChar(0xD800) + QChar(0xDC00) + QChar(0xDBFF) << true;
    // Both escape characters cost two and the third character costs one, so 3 units are stored as
    // 5.
    QTest::newRow("escape char") << QStringLiteral("\u241B\u241B\u4E00") << true;
    // Tabs take two places each: 127 give 254 and fit, while 128 in the next row give 256 and do
    // not. The row after that reaches 256 as well, with 254 + 2.
    QTest::newRow("127 tabs") << QString(127, QLatin1Char('\t')) << true;
    QTest::newRow("128 tabs") << QString(128, QLatin1Char('\t')) << false;
    QTest::newRow("254 and a tab") << QString(254, QLatin1Char('a')) + QLatin1Char('\t') << false;
    QTest::newRow("256 ascii") << QString(256, QLatin1Char('a')) << false;
}

void TestOlkArchive::code()
{
    QFETCH(QString, text);
    QFETCH(bool, encodable);
    const OlkResult<QString> stored = OlkArchive::Olk_Code(text);
    if (!encodable) {
        QCOMPARE(stored.error, OlkError::NotEncodable);
        QVERIFY(!stored.message.isEmpty());
        return;
    }
    QVERIFY2(stored.ok(), qPrintable(stored.message));
    const QString problem = storedFormProblem(text, stored.value);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // A longer text that starts with an ASCII character and needs no escapes must still look
    // different once stored; handing the input back unchanged would pass all the checks above.
    if (text.size() > 3 && escapedCount(text) == 0 && text.at(0).unicode() < 0x80)
        QVERIFY(stored.value != text);
}

// Every code unit, 255 times over: the stored form has 255 characters, or the
// text is refused because the unit is one of the few that cost two.
void TestOlkArchive::codeEveryCharacterAtFullLength()
{
    int refused = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QString text(255, QChar(char16_t(u)));
        const OlkResult<QString> stored = OlkArchive::Olk_Code(text);
        // Repeated 255 times, such a unit would need 510 places, so the long text must be refused.
        // Alone it needs two, and that form must still decode back.
        if (escapedCount(QString(QChar(char16_t(u)))) > 0) {
            QVERIFY2(stored.error == OlkError::NotEncodable, qPrintable(QString::number(u, 16)));
            ++refused;
            const QString single{QChar(char16_t(u))};
            const OlkResult<QString> one = OlkArchive::Olk_Code(single);
            QVERIFY(one.ok());
            const QString problem = storedFormProblem(single, one.value);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(QString::number(u, 16) + QLatin1Char(' ') + problem));
            continue;
        }
        QVERIFY2(stored.ok(), qPrintable(QString::number(u, 16)));
        const QString problem = storedFormProblem(text, stored.value);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QString::number(u, 16) + QLatin1Char(' ') + problem));
    }
    // Controls (65), the two line separators, the surrogate halves and the escape.
    QCOMPARE(refused, 65 + 2 + 2048 + 1);
}

void TestOlkArchive::codeRandomAdversarialTexts()
{
    // The fixed seed makes all 20000 rounds repeat exactly, so a failing text can be found again.
    QRandomGenerator random(20240607);
    for (int round = 0; round < 20000; ++round) {
        // bounded(256) gives 0 to 255, so empty texts and texts of full length both occur.
        const int length = int(random.bounded(256));
        QString text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i) {
            // Mostly any unit at all, sometimes the troublesome ones on purpose.
            switch (random.bounded(6)) {
            // One unit in six is a control character and one in six a surrogate half. Halves may
            // meet and form a valid pair, which escapedCount takes into account.
            case 0:
                text[i] = QChar(char16_t(random.bounded(0x20)));
                break;
            case 1:
                text[i] = QChar(char16_t(0xD800 + random.bounded(0x800)));
                break;
            default:
                text[i] = QChar(char16_t(random.bounded(0x10000)));
                break;
            }
        }
        const OlkResult<QString> stored = OlkArchive::Olk_Code(text);
        // With about a third of the units costing two, texts beyond roughly 190 units tend to pass
        // the limit, so both outcomes come up often.
        if (length + escapedCount(text) > 255) {
            QCOMPARE(stored.error, OlkError::NotEncodable);
            continue;
        }
        QVERIFY2(stored.ok(), qPrintable(stored.message));
        const QString problem = storedFormProblem(text, stored.value);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestOlkArchive::decodeRefusesForeignText_data()
{
    QTest::addColumn<QString>("text");
    // The escape must be followed by another character, and here the text ends. In the next row
    // one follows, but "x" is none of those the encoder puts there.
    QTest::newRow("escape at the end") << QStringLiteral("ab\u241B");
    QTest::newRow("escape and a letter") << QStringLiteral("\u241Bx");
    // Followers count up from 0x4E00, one for each of the 65 + 2 + 2048 + 1 = 2116 escaped units.
    // The last valid one is 0x4E00 + 2115, and this is the first beyond it.
    QTest::newRow("escape out of range")
        << QStringLiteral("\u241B") + QChar(char16_t(0x4E00 + 2116));
    // Line breaks and lone surrogates are escaped when a text is stored, so finding one bare means
    // the text did not come from Olk_Code.
    QTest::newRow("line break") << QStringLiteral("a\nb");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

void TestOlkArchive::decodeRefusesForeignText()
{
    QFETCH(QString, text);
    // Decoding reports the same error as encoding does for a text that cannot be stored, so
    // callers have one case to handle.
    QCOMPARE(OlkArchive::Olk_DeCode(text).error, OlkError::NotEncodable);
}

QUIB_TEST_MAIN(TestOlkArchive)
#include "tst_olkarchive.moc"
