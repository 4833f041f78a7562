// File encryption against `openssl enc -rc2-cbc`: time and peak memory of
// encrypting and decrypting one file (1 GiB unless a size in MiB is given).

#include "platform/secret.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

bool makeInput(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator gen(1);
    for (qint64 done = 0; done < size; done += block.size()) {
        gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

// Peak resident memory of a running process, from the kernel's high-water mark.
double peakMiBOf(qint64 pid)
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

// Seconds the command took, -1 when it failed; its peak memory into *peak.
// (The child's rusage would count the memory of this process it was forked
// from, so the peak is read while it runs.)
double runOpenSsl(const QString &openssl, const QStringList &args, double *peak)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(openssl, args);
    if (!p.waitForStarted())
        return -1;
    const qint64 pid = p.processId();
    while (!p.waitForFinished(20))
        *peak = qMax(*peak, peakMiBOf(pid));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

void print(const char *name, double value)
{
    std::printf("%s: %.3f\n", name, value);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = qMax<qint64>(1, mib) << 20;

    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    const QString enc = dir.filePath(QStringLiteral("plain(Crypted).bin"));
    const QString dec = dir.filePath(QStringLiteral("plain(Decrypted).bin"));
    if (!makeInput(plain, size)) {
        std::fprintf(stderr, "cannot write the input\n");
        return 1;
    }
    print("size_mib", double(mib));

    const QString password = QStringLiteral("benchmark password");
    TSecret secret;
    secret.SetPassword(password);
    QElapsedTimer timer;
    timer.start();
    if (!secret.EncryptFile(plain, enc)) {
        std::fprintf(stderr, "%s\n", qPrintable(secret.ErrorString()));
        return 1;
    }
    const double encSeconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    if (!secret.DecryptFile(enc, dec)) {
        std::fprintf(stderr, "%s\n", qPrintable(secret.ErrorString()));
        return 1;
    }
    const double decSeconds = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(dec);
    print("encrypt_seconds", encSeconds);
    print("decrypt_seconds", decSeconds);
    print("encrypt_mib_per_second", double(mib) / encSeconds);
    const double ourPeak = peakMiB();
    print("peak_memory_mib", ourPeak);

    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        std::printf("openssl: not found, no ratios\n");
        return 0;
    }
    // The same key with 128 effective bits: RC2 runs equally fast with any.
    const QString key =
        QString::fromLatin1(TSecret::PasswordKey(password, TSecret::DefaultKeyFormat()).toHex());
    const QStringList common = {QStringLiteral("enc"),       QStringLiteral("-rc2-cbc"),
                                QStringLiteral("-provider"), QStringLiteral("legacy"),
                                QStringLiteral("-provider"), QStringLiteral("default"),
                                QStringLiteral("-K"),        key,
                                QStringLiteral("-iv"),       QStringLiteral("0000000000000000")};
    const QString theirEnc = dir.filePath(QStringLiteral("openssl.enc"));
    const QString theirDec = dir.filePath(QStringLiteral("openssl.dec"));
    double osslPeak = 0;
    const double osslEnc = runOpenSsl(
        openssl,
        common + QStringList{QStringLiteral("-in"), plain, QStringLiteral("-out"), theirEnc},
        &osslPeak);
    const double osslDec =
        runOpenSsl(openssl,
                   common + QStringList{QStringLiteral("-d"), QStringLiteral("-in"), theirEnc,
                                        QStringLiteral("-out"), theirDec},
                   &osslPeak);
    if (osslEnc <= 0 || osslDec <= 0) {
        std::printf("openssl: failed, no ratios\n");
        return 0;
    }
    print("openssl_encrypt_seconds", osslEnc);
    print("openssl_decrypt_seconds", osslDec);
    print("openssl_peak_memory_mib", osslPeak);
    print("encrypt_time_ratio_vs_openssl", encSeconds / osslEnc);
    print("decrypt_time_ratio_vs_openssl", decSeconds / osslDec);
    if (osslPeak > 0)
        print("peak_memory_ratio_vs_openssl", ourPeak / osslPeak);
    return 0;
}
