/*
 * Formats system figures as text and gathers them for the system information window. The
 * SysInfoText functions turn single values and process, module and thread entries into captions
 * and columns. SystemInfoSampler::tick() takes one round of readings, returns their texts and
 * rebuilds the plain-text summary alongside. Drives are listed by initDriveLabels(), while their
 * free space is read only on every tenth tick, so the drive list has to be set up before it can
 * show anything.
 */
#include "systeminfo.h"

#include <QRegularExpression>

#include <limits>

namespace SysInfoText {

// Pads but does not cut: a longer text stays whole and pushes what follows to the right.
QString padRight36(const QString &text)
{
    return text.leftJustified(36, QLatin1Char(' '));
}

QString padLeft16(const QString &text)
{
    return text.rightJustified(16, QLatin1Char(' '));
}

QString summaryLine(const QString &label, const QString &value)
{
    return padRight36(label) + padLeft16(value) + emptyLine();
}

// Serves as the line end in summaryLine(); added once more after a line, it leaves a blank one.
QString emptyLine()
{
    return QStringLiteral("\n\r");
}

QString percentText(int percent)
{
    return QString::number(percent) + QStringLiteral(" %");
}

QString megabytesText(qint64 bytes)
{
    // The shift divides by 1048576 and rounds down, so 1572864 bytes show as "1 Mb".
    return QString::number(bytes >> 20) + QStringLiteral(" Mb");
}

QString freeSpaceText(const std::optional<SystemDrives::Space> &space)
{
    if (!space || space->total <= 0)
        return QStringLiteral("-");
    // Keeps the percentage within 0 to 100 whatever the file system reports. 100 Mb free of 400 Mb
    // gives "100 Mb = 25 %".
    const qint64 available = std::clamp<qint64>(space->available, 0, space->total);
    // Multiplying by 100 first keeps whole-number accuracy; where that would overflow 64 bits, the
    // share is worked out in floating point.
    const qint64 percent = available <= std::numeric_limits<qint64>::max() / 100
                               ? available * 100 / space->total
                               : qint64(double(available) / double(space->total) * 100.0);
    return QString::number(available >> 20) + QStringLiteral(" Mb = ") + QString::number(percent) +
           QStringLiteral(" %");
}

// Eight digits is the least width, not a limit: 255 gives "000000FF", while a value beyond 32 bits
// gets longer.
QString hex8(quint64 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

namespace {

// Priorities and nice values are 32-bit signed; shown in hexadecimal they
// keep the 32-bit pattern, as negative numbers always were.
QString hex8Signed(qint64 value)
{
    // Cutting to 32 bits first turns -5 into "FFFFFFFB"; widened directly to 64 bits it would take
    // sixteen digits.
    return hex8(quint32(qint32(value)));
}

} // namespace

QStringList processColumns(const ProcInfo::ProcessEntry &process)
{
    return {
        QStringLiteral("0"), // reference count: not kept by this system
        hex8(quint64(process.pid)),
        hex8(process.heapStart),
        hex8(0), // module id: not kept by this system
        QString::number(process.threadCount),
        hex8(quint64(process.parentPid)),
        hex8Signed(process.priority),
        hex8(process.flags & 0xffffffffu),
    };
}

QStringList moduleColumns(const ProcInfo::ModuleEntry &module)
{
    return {
        module.path,
        hex8(module.inode),
        hex8(quint64(module.pid)),
        QString::number(module.mappingCount),
        QString::number(module.mappingCount),
        hex8(module.baseAddress),
        QString::number(module.size),
    };
}

// The first match wins, so the order of the tests matters: an executable whose name looks like a
// shared library gets 2, not 0. -1 means that nothing matched.
int moduleImageIndex(const ProcInfo::ModuleEntry &module)
{
    // Matches ".so" at the end or before a further dot, as in "libc.so.6", but not inside a longer
    // suffix such as ".sorted".
    static const QRegularExpression sharedObject(QStringLiteral("\\.so(\\.|$)"));
    const QString name = module.name.toLower();
    if (name.contains(QLatin1String(".drv")))
        return 1;
    if (name.contains(QLatin1String(".dll")) || name.contains(QLatin1String(".bpl")) ||
        name.contains(sharedObject))
        return 2;
    if (name.contains(QLatin1String(".exe")) || module.isExecutable)
        return 0;
    return -1;
}

QString threadCaption(const ProcInfo::ThreadEntry &thread)
{
    return hex8(quint64(thread.tid));
}

// Priority, nice value and flags are decimal here, unlike the hexadecimal priority and flags of
// processColumns().
QStringList threadColumns(const ProcInfo::ThreadEntry &thread)
{
    return {
        QStringLiteral("0"), // reference count: not kept by this system
        hex8(quint64(thread.ownerPid)),
        QString::number(thread.priority),
        QString::number(thread.nice),
        QString::number(thread.flags),
    };
}

} // namespace SysInfoText

SystemInfoSampler::SystemInfoSampler(const QString &procRoot, const QString &sysRoot)
    : m_procRoot(procRoot), m_sysRoot(sysRoot), m_cpu(procRoot),
      m_spaceReader(std::make_unique<SystemDrives::SpaceReader>())
{}

SystemInfoSampler::~SystemInfoSampler() = default;

// A null reader is ignored, so tick() can rely on having one.
void SystemInfoSampler::setSpaceReader(std::unique_ptr<SystemDrives::SpaceReader> reader)
{
    if (reader)
        m_spaceReader = std::move(reader);
}

// Captions are built from m_texts as it stands now, so the texts must be set first and a later
// change needs another call. The rows are made anew; their values come with the next tick() that
// reads the drives.
void SystemInfoSampler::initDriveLabels()
{
    m_drives.clear();
    for (const SystemDrives::Drive &drive :
         SystemDrives::listDrives(m_procRoot, m_sysRoot, DriveRows)) {
        DriveRow row;
        row.drive = drive;
        QString kind;
        switch (drive.kind) {
        case SystemDrives::DriveKind::Fixed:
            kind = m_texts.fixedDrive;
            break;
        case SystemDrives::DriveKind::Remote:
            kind = m_texts.remoteDrive;
            break;
        case SystemDrives::DriveKind::RamDisk:
            kind = m_texts.ramDrive;
            break;
        }
        row.caption = drive.mountRoot + kind + m_texts.driveFree;
        m_drives.append(row);
    }
}

SystemInfoSampler::Tick SystemInfoSampler::tick()
{
    using namespace SysInfoText;
    Tick result;
    m_summary.clear();

    m_cpu.sampleProcessorLoad();
    // Processors beyond ProcessorRows get no text.
    const int processors = std::min(m_cpu.processorCount(), ProcessorRows);
    for (int i = 0; i < processors; ++i)
        result.processorTexts.append(percentText(m_cpu.processorLoadPercent(i)));

    if (const auto memory = ProcInfo::readMemoryStatus(m_procRoot)) {
        // The order must match m_texts.memoryLabels, as the loop below pairs them by index. The
        // first entry is the free share: a load of 30 gives "70 %".
        result.memoryTexts = {
            percentText(100 - memory->memoryLoad), megabytesText(memory->totalPhys),
            megabytesText(memory->availPhys),      megabytesText(memory->totalPageFile),
            megabytesText(memory->availPageFile),  megabytesText(memory->totalVirtual),
            megabytesText(memory->availVirtual),
        };
    } else {
        // One dash per row keeps the list long enough for the at(i) below when memory cannot be
        // read.
        for (int i = 0; i < MemoryRows; ++i)
            result.memoryTexts.append(QStringLiteral("-"));
    }
    for (int i = 0; i < MemoryRows; ++i)
        m_summary += summaryLine(m_texts.memoryLabels.value(i), result.memoryTexts.at(i));
    m_summary += emptyLine();

    result.processCount = ProcInfo::countProcesses(m_procRoot);
    m_summary += summaryLine(m_texts.processLabel, QString::number(result.processCount));
    m_summary += emptyLine();

    // Restarting the counter at 0 makes the refresh come on every tenth call. Drive lines join the
    // summary on these ticks only.
    if (m_tickCounter % 10 == 0) {
        m_tickCounter = 0;
        QStringList roots;
        for (const DriveRow &row : std::as_const(m_drives))
            roots.append(row.drive.mountRoot);
        // May hold up the tick until the reader's timeout when a mount does not answer.
        const QList<std::optional<SystemDrives::Space>> spaces = m_spaceReader->read(roots);
        for (qsizetype i = 0; i < m_drives.size(); ++i) {
            DriveRow &row = m_drives[i];
            // A root without an answer yields nullopt here and is shown as "-".
            row.value = freeSpaceText(spaces.value(i));
            m_summary += summaryLine(row.caption, row.value);
        }
        result.drivesRefreshed = true;
    }
    ++m_tickCounter;
    return result;
}
