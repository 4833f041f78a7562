// Packs and unpacks a generated tree of mixed text and binary files with the
// archive library and with Info-ZIP's zip and unzip, and lists a large archive
// beside "unzip -l".
//
// bench_archive [tree size in MiB, default 1024] [entries to list, default 100000]

#include "benchcommon.h"

#include "platform/olkarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>

namespace {

// Flushes after each line, so results already measured show up at once even when the output goes
// to a pipe and the next phase takes minutes.
void reportText(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, qPrintable(value));
    std::fflush(stdout);
}

// Looks the program up in PATH without starting it.
bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Seconds the program took, or a negative value when it failed.
double runTool(const QString &program, const QStringList &arguments, const QString &workDir = {})
{
    QProcess process;
    // Sent to the null device, the program's output needs no reading by this process, which would
    // otherwise add to the measured time.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    QElapsedTimer timer;
    // Started before the process is, so the time includes loading the program. The wait has no
    // limit, and it also fails when the program could not be started.
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// A pool of text that deflate packs about as well as prose and source code.
QByteArray textPool()
{
    static const char *const words[] = {
        "archive", "window", "entry",  "folder",   "the",       "and",    "of",     "int",
        "return",  "if",     "else",   "while",    "struct",    "class",  "public", "void",
        "alma",    "körte",  "szilva", "állomány", "tömörítés", "mérete", "dátum",  "név",
        "{",       "}",      "(",      ")",        ";",         "=",      "+",      "0"};
    // The fixed seed gives the same pool in each run, so results of different runs can be
    // compared.
    QRandomGenerator random(7);
    QByteArray pool;
    pool.reserve(4 << 20);
    // The last word may carry the pool slightly past 4 MiB; generateTree needs it larger than 4096
    // bytes, not of an exact size.
    while (pool.size() < (4 << 20)) {
        pool += words[random.bounded(int(std::size(words)))];
        // One separator in nine is a line break on average, which gives lines of about nine words.
        pool += random.bounded(9) == 0 ? '\n' : ' ';
    }
    return pool;
}

// Writes sizeMiB of files below root: half the bytes text, a quarter random
// (incompressible), a quarter structured binary (records with counters).
qint64 generateTree(const QString &root, qint64 sizeMiB)
{
    // Returns the bytes written, or -1 when a file cannot be written. The kind is drawn per file,
    // so the shares of text, random and structured data hold on average, not exactly.
    const QByteArray pool = textPool();
    QRandomGenerator random(42);
    const qint64 target = sizeMiB << 20;
    qint64 written = 0;
    int index = 0;
    QByteArray data;
    while (written < target) {
        // Mostly small files, a few large ones.
        const int roll = int(random.bounded(100));
        // Of 100 rolls, 70 give 1 KiB to just under 61 KiB, 25 give 64 KiB to just under 1 MiB,
        // and 5 give 1 MiB to just under 16 MiB. The few large files still hold roughly three
        // quarters of the bytes.
        qint64 size = roll < 70   ? 1024 + random.bounded(60 * 1024)
                      : roll < 95 ? 64 * 1024 + random.bounded(960 * 1024)
                                  : (1 << 20) + random.bounded(15 << 20);
        // Cuts the last file so that the total meets the target exactly. The loop condition leaves
        // at least one byte, so no file is empty.
        size = qMin(size, target - written);
        const int kind = int(random.bounded(4));
        // The buffer is reused and keeps old bytes, so each branch below has to overwrite all of
        // it.
        data.resize(size);
        if (kind <= 1) {
            qint64 at = 0;
            while (at < size) {
                // Stopping 4096 bytes short of the pool's end lets a full piece be copied from any
                // start. Pieces may begin or end in the middle of a word.
                const qint64 from = random.bounded(pool.size() - 4096);
                const qint64 n = qMin<qint64>(qMin<qint64>(4096, size - at), pool.size() - from);
                std::memcpy(data.data() + at, pool.constData() + from, size_t(n));
                at += n;
            }
        } else if (kind == 2) {
            // fillRange counts 32-bit words, so up to three bytes are left for the loop. With a
            // size of 1027 it fills 256 words, and the loop sets bytes 1024 to 1026.
            random.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
            for (qint64 i = size & ~qint64(3); i < size; ++i)
                data[i] = char(random.generate());
        } else {
            for (qint64 i = 0; i < size; ++i) {
                const qint64 record = i / 32;
                // Each 32-byte record holds its number in 8 bytes, lowest byte first, then 4
                // random bytes and 20 zeros. Record 300 starts at byte 9600 with 44 and 1, as 300
                // = 1 * 256 + 44.
                data[i] = char((i % 32) < 8    ? (record >> ((i % 8) * 8)) & 0xff
                               : (i % 32) < 12 ? random.bounded(256)
                                               : 0);
            }
        }
        // Spreads the files over 64 folders, 16 with 4 below each. Index 37 goes to d05/s2, since
        // 37 % 16 = 5 and 37 / 16 = 2.
        const QString folder = QStringLiteral("%1/d%2/s%3")
                                   .arg(root)
                                   .arg(index % 16, 2, 10, QLatin1Char('0'))
                                   .arg((index / 16) % 4);
        QDir().mkpath(folder);
        const QString name = QStringLiteral("%1/f%2.%3")
                                 .arg(folder)
                                 .arg(index, 6, 10, QLatin1Char('0'))
                                 .arg(kind <= 1 ? QStringLiteral("txt") : QStringLiteral("bin"));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return -1;
        }
        written += size;
        ++index;
    }
    return written;
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // The iterator promises no order; sorting makes the order of the entries the same from run to
    // run.
    files.sort();
    return files;
}

// Adds up file sizes without reading contents, so equal totals show that no bytes are missing, not
// that the bytes are the same.
qint64 bytesBelow(const QString &root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool makeListingArchive(const QString &path, int entries)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    // libzip reads a buffer source when the archive is closed, so the text must live until
    // zip_close; static storage ensures that. The last argument, 0, keeps libzip from freeing it,
    // and sizeof - 1 leaves out the terminating null, giving 14 bytes.
    static const char content[] = "listing entry\n";
    for (int i = 0; i < entries; ++i) {
        // Puts 1000 entries in a folder: entry 12345 becomes folder012/entry012345.txt.
        const QByteArray name = QStringLiteral("folder%1/entry%2.txt")
                                    .arg(i / 1000, 3, 10, QLatin1Char('0'))
                                    .arg(i, 6, 10, QLatin1Char('0'))
                                    .toUtf8();
        zip_source_t *source = zip_source_buffer(za, content, sizeof(content) - 1, 0);
        const zip_int64_t index = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failed one it still belongs
            // to the caller.
            zip_source_free(source);
            zip_discard(za);
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The file is written here, so this result decides whether the archive exists.
    return zip_close(za) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 sizeMiB = args.size() > 1 ? args.at(1).toLongLong() : 1024;
    const int entries = args.size() > 2 ? args.at(2).toInt() : 100000;
    // Text that is not a number converts to 0 and so ends here too.
    if (sizeMiB <= 0 || entries <= 0) {
        std::fprintf(stderr, "usage: bench_archive [tree size in MiB] [entries to list]\n");
        return 2;
    }
    const bool peers = haveTool("zip") && haveTool("unzip");
    if (!peers)
        reportText("peers", QStringLiteral("zip or unzip not installed, no ratios"));

    // Everything is made below this folder, which is deleted with its contents when main returns,
    // on the error paths as well.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString tree = work.filePath(QStringLiteral("tree"));
    const qint64 treeBytes = generateTree(tree, sizeMiB);
    if (treeBytes < 0)
        return 1;
    const QStringList files = filesBelow(tree);
    print("tree_mib", treeBytes / 1048576.0);
    print("tree_files", files.size());

    // Pack.
    const QString ours = work.filePath(QStringLiteral("ours.qbz"));
    OlkArchive archive;
    QElapsedTimer timer;
    timer.start();
    OlkStatus status = archive.Olk_JoinFiles(files, ours, QString(), OlkArchive::Normal, tree);
    // commit belongs to the measured time, and runs only if joining succeeded. The file list was
    // collected before the timer started, while zip walks the tree within its own time.
    if (status)
        status = archive.commit();
    const double packOurs = timer.nsecsElapsed() / 1e9;
    if (!status) {
        std::fprintf(stderr, "packing failed: %s\n", qPrintable(status.message));
        return 1;
    }
    print("pack_quib_s", packOurs);
    print("pack_quib_mib", QFileInfo(ours).size() / 1048576.0);
    if (peers) {
        const QString theirs = work.filePath(QStringLiteral("zip.zip"));
        // Running inside the tree with "." gives zip names relative to it; the archive lies
        // outside the tree, so zip does not meet its own output.
        const double packZip = runTool(QStringLiteral("zip"),
                                       {QStringLiteral("-r"), QStringLiteral("-6"),
                                        QStringLiteral("-q"), theirs, QStringLiteral(".")},
                                       tree);
        print("pack_zip_s", packZip);
        print("pack_zip_mib", QFileInfo(theirs).size() / 1048576.0);
        // Below 1 means the library was faster: 5 s against 10 s prints 0.5.
        print("pack ratio (quib / zip -r -6)", packOurs / packZip);
        QFile::remove(theirs);
    }

    // Unpack the same archive both ways.
    const QString outOurs = work.filePath(QStringLiteral("out-quib"));
    timer.restart();
    const OlkResult<int> count = archive.Olk_CountJoinedFiles(ours, false);
    if (!count) {
        std::fprintf(stderr, "listing failed: %s\n", qPrintable(count.message));
        return 1;
    }
    // Entries are numbered from 1, so the count itself is the last valid number. Counting them is
    // part of the unpacking time.
    for (int number = 1; number <= count.value; ++number) {
        status = archive.Olk_GetJoinedFile(ours, number, outOurs, true);
        if (!status) {
            std::fprintf(stderr, "extraction failed: %s\n", qPrintable(status.message));
            return 1;
        }
    }
    archive.discard();
    const double unpackOurs = timer.nsecsElapsed() / 1e9;
    print("unpack_quib_s", unpackOurs);
    // Checked after the time is taken. A mismatch is printed but does not end the run.
    reportText("unpack_quib_check", bytesBelow(outOurs) == treeBytes ? QStringLiteral("ok")
                                                                     : QStringLiteral("MISMATCH"));
    QDir(outOurs).removeRecursively();
    if (peers) {
        const QString outUnzip = work.filePath(QStringLiteral("out-unzip"));
        // unzip reads the library's own archive, so both sides unpack the same data; -o keeps it
        // from stopping to ask about existing files.
        const double unpackUnzip =
            runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), ours,
                                              QStringLiteral("-d"), outUnzip});
        print("unpack_unzip_s", unpackUnzip);
        print("unpack ratio (quib / unzip)", unpackOurs / unpackUnzip);
        QDir(outUnzip).removeRecursively();
    }
    // Makes room on the disk before the listing archive is written.
    QDir(tree).removeRecursively();
    QFile::remove(ours);

    // List a large archive.
    const QString big = work.filePath(QStringLiteral("listing.zip"));
    if (!makeListingArchive(big, entries)) {
        std::fprintf(stderr, "cannot make the listing archive\n");
        return 1;
    }
    qint64 seen = 0;
    OlkArchive lister;
    // The callback holds a reference to seen, which is declared before lister and therefore
    // outlives it.
    lister.Olk_SetArchivFile([&seen](const OlkEntry &entry) { seen += entry.size; });
    timer.restart();
    const OlkResult<int> listed = lister.Olk_CountJoinedFiles(big, true);
    const double listOurs = timer.nsecsElapsed() / 1e9;
    // A listing that succeeds with a different number of entries counts as a failure, since its
    // time would not be comparable.
    if (!listed || listed.value != entries) {
        std::fprintf(stderr, "listing failed: %s\n", qPrintable(listed.message));
        return 1;
    }
    print("list_entries", listed.value);
    print("list_quib_s", listOurs);
    if (peers) {
        const double listUnzip = runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), big});
        print("list_unzip_s", listUnzip);
        print("list ratio (quib / unzip -l)", listOurs / listUnzip);
    }
    return 0;
}
