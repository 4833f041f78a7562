#pragma once

#include <QList>
#include <QString>

#include <optional>

// Process, thread, module and memory data read from the kernel's /proc files.
// procRoot is the folder that stands for /proc, so tests read fixture trees.
// A process that vanished or whose files may not be read (another user's
// process) yields empty data, never an error.
namespace ProcInfo {

// Memory figures in bytes, shaped as the system information window shows
// them: physical memory, swap standing for the page file, and physical plus
// swap as virtual memory.
struct MemoryStatus
{
    int memoryLoad = 0; // percent of physical memory in use, truncated
    qint64 totalPhys = 0;
    qint64 availPhys = 0;
    qint64 totalPageFile = 0;
    qint64 availPageFile = 0;
    qint64 totalVirtual = 0;
    qint64 availVirtual = 0;
};

// From <procRoot>/meminfo; nullopt when it cannot be read or lacks MemTotal.
std::optional<MemoryStatus> readMemoryStatus(const QString &procRoot = QStringLiteral("/proc"));

struct ProcessEntry
{
    qint64 pid = 0;
    QString exeFile;     // executable name without folder
    QString commandLine; // arguments joined by blanks; empty for kernel threads
    qint64 parentPid = 0;
    int threadCount = 0;
    qint64 priority = 0;
    qint64 nice = 0;
    quint64 flags = 0;
    quint64 heapStart = 0; // start of the heap; 0 when the kernel hides it
};

// Every process, in the order of the folder listing.
QList<ProcessEntry> listProcesses(const QString &procRoot = QStringLiteral("/proc"));
// Number of process folders.
int countProcesses(const QString &procRoot = QStringLiteral("/proc"));

// One file mapped into a process (its executable, shared libraries, other
// mapped files), built from every mapping of that file.
struct ModuleEntry
{
    QString name; // file name without folder
    QString path;
    qint64 pid = 0;
    quint64 inode = 0;
    quint64 baseAddress = 0; // lowest mapped address
    quint64 size = 0;        // from the lowest to the highest mapped address
    int mappingCount = 0;
    bool isExecutable = false; // the process's own program file
};

// The files mapped into process pid, in the order of their first mapping.
QList<ModuleEntry> listModules(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

struct ThreadEntry
{
    qint64 tid = 0;
    qint64 ownerPid = 0;
    qint64 priority = 0;
    qint64 nice = 0;
    quint64 flags = 0;
};

// The threads of process pid, ordered by thread id.
QList<ThreadEntry> listThreads(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

} // namespace ProcInfo
