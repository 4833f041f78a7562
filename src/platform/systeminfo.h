#pragma once

#include "cpuload.h"
#include "procinfo.h"
#include "systemdrives.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Texts of the system information window: value texts, list columns and the
// fixed-width summary the tray icon shows.
namespace SysInfoText {

// S followed by blanks up to 36 characters; longer texts stay whole.
QString padRight36(const QString &text);
// Blanks before S up to 16 characters; longer texts stay whole.
QString padLeft16(const QString &text);
// One summary line: label and value padded, ended by LF CR.
QString summaryLine(const QString &label, const QString &value);
// The empty summary line.
QString emptyLine();

QString percentText(int percent);    // "37 %"
QString megabytesText(qint64 bytes); // whole megabytes, truncated: "1024 Mb"
// "N Mb = P %" of the available space, or "-" when it could not be read.
QString freeSpaceText(const std::optional<SystemDrives::Space> &space);
// Upper-case hexadecimal, at least 8 digits.
QString hex8(quint64 value);

// Sub-items of the process list after the executable name: usage, process
// id, default heap id, module id, threads, parent id, base priority, flags.
QStringList processColumns(const ProcInfo::ProcessEntry &process);
// Sub-items of the module list after the module name: path, module id,
// process id, global usage, process usage, module handle, base size.
QStringList moduleColumns(const ProcInfo::ModuleEntry &module);
// Image of a module: 0 program, 1 driver, 2 shared library, -1 none.
int moduleImageIndex(const ProcInfo::ModuleEntry &module);
// The caption (thread id) and the sub-items of the thread list: usage,
// owner process id, base priority, delta priority, flags.
QString threadCaption(const ProcInfo::ThreadEntry &thread);
QStringList threadColumns(const ProcInfo::ThreadEntry &thread);

} // namespace SysInfoText

// Captions the sampler puts into the summary and the drive rows. The window
// hands over its translated captions; the defaults are the built-in texts.
struct SystemInfoTexts
{
    QStringList memoryLabels = {
        QStringLiteral("Felhasználható memória:"),  QStringLiteral("Fizikai memória mérete:"),
        QStringLiteral("Szabad fizikai memória:"),  QStringLiteral("Page File mérete:"),
        QStringLiteral("Szabad Page File mérete:"), QStringLiteral("Virtuális memória:"),
        QStringLiteral("Szabad virtuális mérete:"),
    };
    QString processLabel = QStringLiteral("Futó processzek száma:");
    QString fixedDrive = QStringLiteral(": Merevlemez");
    QString remoteDrive = QStringLiteral(": Hálózati meghajtó");
    QString ramDrive = QStringLiteral(": RAM meghajtó");
    QString driveFree = QStringLiteral(" szabad");
};

// What one refresh tick of the system information window reads, without the
// window: processor loads, memory, the process count and, on the first tick
// and every tenth after it, the free space of the drives; and the summary
// text built from it.
class SystemInfoSampler
{
public:
    // At most this many processor rows show a load.
    static constexpr int ProcessorRows = 4;
    static constexpr int MemoryRows = 7;
    static constexpr int DriveRows = 26;

    struct DriveRow
    {
        SystemDrives::Drive drive;
        QString caption; // mount root + kind text + "free" text
        QString value;   // free space text of the last refresh
    };

    struct Tick
    {
        QStringList processorTexts; // rows 1..4, at most ProcessorRows
        QStringList memoryTexts;    // MemoryRows texts
        int processCount = 0;
        bool drivesRefreshed = false;
    };

    explicit SystemInfoSampler(const QString &procRoot = QStringLiteral("/proc"),
                               const QString &sysRoot = QStringLiteral("/sys"));
    ~SystemInfoSampler();

    void setTexts(const SystemInfoTexts &texts) { m_texts = texts; }
    const SystemInfoTexts &texts() const { return m_texts; }

    // Replaces how free space is read (tests stand in hung mounts).
    void setSpaceReader(std::unique_ptr<SystemDrives::SpaceReader> reader);

    // Reads the mounted drives into the drive rows (at most DriveRows).
    void initDriveLabels();
    const QList<DriveRow> &driveRows() const { return m_drives; }

    int tickCounter() const { return m_tickCounter; }
    void setTickCounter(int value) { m_tickCounter = value; }

    // One refresh; also rebuilds systemSummary().
    Tick tick();
    QString systemSummary() const { return m_summary; }

    CpuLoad &cpuLoad() { return m_cpu; }
    QString procRoot() const { return m_procRoot; }

private:
    QString m_procRoot;
    QString m_sysRoot;
    SystemInfoTexts m_texts;
    CpuLoad m_cpu;
    std::unique_ptr<SystemDrives::SpaceReader> m_spaceReader;
    QList<DriveRow> m_drives;
    int m_tickCounter = 0;
    QString m_summary;
};
