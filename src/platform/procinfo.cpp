/*
 * Reads memory, process, module and thread figures from a proc file system whose root folder the
 * caller passes in. Each call opens the files afresh and keeps nothing, so its lists are put
 * together while processes come and go; entries whose stat file can no longer be read are left
 * out. Process and thread listings take the same path: numeric folder names give the ids,
 * readFile() loads each stat file, and parseStat() splits it into fields that point into the
 * loaded text. Failure shows as an empty list, a zero count or no value.
 */
#include "procinfo.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace ProcInfo {

namespace {

// Files under /proc report size 0 and are read until the end; plain system
// calls keep a listing of thousands of processes cheap.
bool readFile(const QByteArray &path, QByteArray &out)
{
    // Cleared up front, so a failed open leaves no text of the previous file behind. A failed read
    // can leave the part read so far, so callers must look at the result first.
    out.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, n);
            continue;
        }
        // A signal can interrupt the read before any data came, and the read is then tried again.
        // Zero bytes mean the end of the file; any other error makes the call fail.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n == 0;
        break;
    }
    ::close(fd);
    return ok;
}

// Keeps out the other entries of /proc, such as "self" or "meminfo", and the "." and ".." of each
// folder.
bool isNumber(const char *name)
{
    if (!*name)
        return false;
    for (const char *p = name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// Numeric entries of a folder (process or thread ids), ascending.
QList<qint64> numericEntries(const QByteArray &folder)
{
    QList<qint64> ids;
    // A folder that cannot be opened gives the same empty list as one without numeric entries.
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return ids;
    while (const dirent *entry = ::readdir(dir)) {
        if (isNumber(entry->d_name))
            ids.append(QByteArray(entry->d_name).toLongLong());
    }
    ::closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray processFolder(const QByteArray &root, qint64 id)
{
    return root + '/' + QByteArray::number(id);
}

// A stat line split in place: the command name, which may hold blanks and
// parentheses and so reaches to the last ')', and the fields after it.
struct StatLine
{
    static constexpr int MaxFields = 64;
    // A copy, unlike the pointers below, which refer to the line given to parseStat() and hold
    // only while that text is unchanged.
    QByteArray comm;
    const char *begin[MaxFields] = {};
    const char *end[MaxFields] = {};
    int count = 0; // fields after the name; field 3 (state) is the first

    template<typename T> T field(int number) const
    {
        // The first two fields are not in the arrays, so field 20 sits at index 17. A field the
        // line lacks, or one that does not parse as T, gives 0; a field that can be negative needs
        // a signed T.
        const int i = number - 3;
        T value = 0;
        if (i >= 0 && i < count)
            std::from_chars(begin[i], end[i], value);
        return value;
    }
};

bool parseStat(const QByteArray &line, StatLine &stat)
{
    const qsizetype open = line.indexOf('(');
    // In "42 (a) b) S 1" the last ')' yields the name "a) b" and leaves "S" as the first field.
    const qsizetype close = line.lastIndexOf(')');
    if (open < 1 || close < open)
        return false;
    stat.comm = line.mid(open + 1, close - open - 1);
    stat.count = 0;
    const char *p = line.constData() + close + 1;
    const char *const last = line.constData() + line.size();
    while (p < last && stat.count < StatLine::MaxFields) {
        while (p < last && (*p == ' ' || *p == '\n'))
            ++p;
        if (p == last)
            break;
        stat.begin[stat.count] = p;
        while (p < last && *p != ' ' && *p != '\n')
            ++p;
        stat.end[stat.count++] = p;
    }
    // Fields 3 to 20 make 18. Later ones, such as 47, may be absent and then read as 0.
    return stat.count >= 18; // up to the thread count
}

// stat field numbers as the kernel documents them, counted from 1.
constexpr int StatPpid = 4;
constexpr int StatFlags = 9;
constexpr int StatPriority = 18;
constexpr int StatNice = 19;
constexpr int StatThreads = 20;
constexpr int StatStartBrk = 47;

QString baseName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return QFile::decodeName(slash < 0 ? path : path.mid(slash + 1));
}

} // namespace

std::optional<MemoryStatus> readMemoryStatus(const QString &procRoot)
{
    QByteArray text;
    if (!readFile(encoded(procRoot + QStringLiteral("/meminfo")), text))
        return std::nullopt;
    QHash<QByteArray, qint64> kb;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // "MemTotal:   16384 kB" gives the parts "16384" and "kB", and the number is kept under
        // "MemTotal".
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (ok)
            kb.insert(line.left(colon), value);
    }
    // A positive total is required because the load below is divided by it.
    if (!kb.contains("MemTotal") || kb.value("MemTotal") <= 0)
        return std::nullopt;
    MemoryStatus status;
    status.totalPhys = kb.value("MemTotal") * 1024;
    // Kernels before 3.14 have no MemAvailable; free memory plus caches is
    // their closest figure.
    const qint64 available = kb.contains("MemAvailable")
                                 ? kb.value("MemAvailable")
                                 : kb.value("MemFree") + kb.value("Buffers") + kb.value("Cached");
    // Held between 0 and the total, which keeps the load within 0 to 100.
    status.availPhys = std::clamp<qint64>(available * 1024, 0, status.totalPhys);
    status.totalPageFile = kb.value("SwapTotal") * 1024;
    status.availPageFile = std::clamp<qint64>(kb.value("SwapFree") * 1024, 0, status.totalPageFile);
    status.totalVirtual = status.totalPhys + status.totalPageFile;
    status.availVirtual = status.availPhys + status.availPageFile;
    // With 8000 kB in total and 2000 kB available this gives 75. Multiplying before dividing
    // matters, as the integer quotient alone would be 0.
    status.memoryLoad = int((status.totalPhys - status.availPhys) * 100 / status.totalPhys);
    return status;
}

int countProcesses(const QString &procRoot)
{
    // Counts folder names without opening any stat file, so the result can differ from the length
    // of listProcesses().
    return int(numericEntries(encoded(procRoot)).size());
}

QList<ProcessEntry> listProcesses(const QString &procRoot)
{
    const QByteArray root = encoded(procRoot);
    QList<ProcessEntry> processes;
    QByteArray text;
    StatLine stat;
    for (const qint64 pid : numericEntries(root)) {
        const QByteArray folder = processFolder(root, pid);
        if (!readFile(folder + "/stat", text) || !parseStat(text, stat))
            continue; // gone since the listing
        ProcessEntry process;
        process.pid = pid;
        // The fields must be read before the command line is loaded below, since they point into
        // the same text buffer.
        process.parentPid = stat.field<qint64>(StatPpid);
        process.flags = stat.field<quint64>(StatFlags);
        process.priority = stat.field<qint64>(StatPriority);
        process.nice = stat.field<qint64>(StatNice);
        process.threadCount = stat.field<int>(StatThreads);
        process.heapStart = stat.field<quint64>(StatStartBrk);
        const QByteArray &comm = stat.comm;

        // The kernel keeps only 15 characters of the name; when it was cut,
        // the program path gives the whole name if it starts with those
        // characters (a process may rewrite its arguments, so the first one
        // is not always a path).
        process.exeFile = QString::fromUtf8(comm);
        // Kernel threads have an empty command line; they keep the name from stat.
        if (readFile(folder + "/cmdline", text) && !text.isEmpty()) {
            if (text.endsWith('\0'))
                text.chop(1);
            const qsizetype end = text.indexOf('\0');
            const QByteArray argv0 = end < 0 ? text : text.left(end);
            const QString name = baseName(argv0);
            // The name "gnome-terminal-" (15 bytes) with the first argument
            // "/usr/libexec/gnome-terminal-server" becomes "gnome-terminal-server". A shorter name
            // was not cut and stays as it is.
            if (comm.size() == 15 && name.startsWith(process.exeFile))
                process.exeFile = name;
            // Zero bytes separate the arguments; the final one was chopped above, so it leaves no
            // blank at the end. This rewrites text, so the first argument has to be taken out
            // before.
            process.commandLine = QString::fromUtf8(text.replace('\0', ' '));
        }
        processes.append(process);
    }
    return processes;
}

QList<ModuleEntry> listModules(qint64 pid, const QString &procRoot)
{
    QList<ModuleEntry> modules;
    const QByteArray folder = processFolder(encoded(procRoot), pid);
    QByteArray text;
    if (!readFile(folder + "/maps", text))
        return modules;

    QByteArray exe;
    {
        char target[4096];
        // readlink() writes no terminating zero, so the returned length sets the end. When the
        // link cannot be read, exe stays empty and the first module listed counts as the
        // executable.
        const ssize_t n =
            ::readlink(QByteArray(folder + "/exe").constData(), target, sizeof target);
        if (n > 0)
            exe = QByteArray(target, n);
    }

    // Maps each path to its position in modules. Positions stay valid while the list grows,
    // whereas references could be left dangling.
    QHash<QByteArray, qsizetype> index;
    for (const QByteArray &line : text.split('\n')) {
        // address perms offset dev inode path; the path may hold blanks.
        int field = 0;
        qsizetype pos = 0;
        qsizetype starts[5] = {};
        qsizetype ends[5] = {};
        const qsizetype size = line.size();
        while (field < 5 && pos < size) {
            while (pos < size && line.at(pos) == ' ')
                ++pos;
            starts[field] = pos;
            while (pos < size && line.at(pos) != ' ')
                ++pos;
            ends[field] = pos;
            ++field;
        }
        // Also skips the empty piece after the last line break.
        if (field < 5)
            continue;
        while (pos < size && line.at(pos) == ' ')
            ++pos;
        const QByteArray path = line.mid(pos);
        const quint64 inode = line.mid(starts[4], ends[4] - starts[4]).toULongLong();
        if (inode == 0 || !path.startsWith('/'))
            continue; // anonymous memory, heap, stack, vdso
        const QByteArray range = line.mid(starts[0], ends[0] - starts[0]);
        const qsizetype dash = range.indexOf('-');
        bool okLow = false;
        bool okHigh = false;
        const quint64 low = range.left(dash).toULongLong(&okLow, 16);
        const quint64 high = range.mid(dash + 1).toULongLong(&okHigh, 16);
        if (dash < 0 || !okLow || !okHigh || high < low)
            continue;

        auto found = index.constFind(path);
        if (found == index.cend()) {
            ModuleEntry module;
            module.path = QFile::decodeName(path);
            module.name = baseName(path);
            module.pid = pid;
            module.inode = inode;
            module.baseAddress = low;
            module.size = high - low;
            module.mappingCount = 1;
            module.isExecutable = !exe.isEmpty() ? path == exe : modules.isEmpty();
            index.insert(path, modules.size());
            modules.append(module);
        } else {
            ModuleEntry &module = modules[*found];
            // The end is worked out before the base moves, as it depends on the old base. Mappings
            // 1000-3000 and 5000-6000 (hex) of one file give base 1000 and size 5000: the span
            // includes the gap between them.
            const quint64 end = std::max(module.baseAddress + module.size, high);
            module.baseAddress = std::min(module.baseAddress, low);
            module.size = end - module.baseAddress;
            ++module.mappingCount;
        }
    }
    return modules;
}

QList<ThreadEntry> listThreads(qint64 pid, const QString &procRoot)
{
    QList<ThreadEntry> threads;
    const QByteArray task = processFolder(encoded(procRoot), pid) + "/task";
    QByteArray text;
    StatLine stat;
    for (const qint64 tid : numericEntries(task)) {
        // A thread that ended after the folder was listed is passed over.
        if (!readFile(task + '/' + QByteArray::number(tid) + "/stat", text) ||
            !parseStat(text, stat))
            continue;
        ThreadEntry thread;
        thread.tid = tid;
        thread.ownerPid = pid;
        // A thread's stat file has the same layout as a process's, so the same field numbers
        // apply.
        thread.priority = stat.field<qint64>(StatPriority);
        thread.nice = stat.field<qint64>(StatNice);
        thread.flags = stat.field<quint64>(StatFlags);
        threads.append(thread);
    }
    return threads;
}

} // namespace ProcInfo
