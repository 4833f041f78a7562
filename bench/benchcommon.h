#pragma once

// What the benchmarks share: a home of their own, printing a figure, and the
// peak memory of this process and of the tools they compare against.

#include "platform/appdirs.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <sys/resource.h>

// Points HOME and the XDG folders into root, so that the windows read and
// write their settings there and not in the user's, and seeds the data folder
// as a first start does, so that no box asks for the tag or conversion
// tables. Programs started from here inherit it. Call it before the
// application object exists, or at least before any window reads a setting.
inline void useScratchHome(const QString &root)
{
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString home = root + QStringLiteral("/home/") + QLatin1String(name);
        QDir().mkpath(home);
        qputenv(name, QFile::encodeName(home));
    }
    AppDirs::seedDataDir();
}

inline void print(const QByteArray &name, double value)
{
    std::printf("%s: %.3f\n", name.constData(), value);
    std::fflush(stdout);
}

// Peak resident memory of this process so far.
inline double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// VmRSS or VmHWM of this process in megabytes.
inline double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts a new peak: the kernel sets the high-water mark back to the current size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Peak resident memory of a running process, from the kernel's high-water mark.
inline double peakMiBOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Runs program in process to its end; returns the seconds it took, -1 when
// it did not start, and its peak memory into *peak. (The child's rusage would
// count the memory of this process it was forked from, so the peak is read
// while it runs.) The caller judges the exit status.
inline double timeProcess(QProcess &process, const QString &program, const QStringList &arguments,
                          double *peak)
{
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    const qint64 pid = process.processId();
    while (!process.waitForFinished(5))
        *peak = qMax(*peak, peakMiBOf(pid));
    return double(timer.nsecsElapsed()) / 1e9;
}
