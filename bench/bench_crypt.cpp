// File encryption against `openssl enc -rc2-cbc`: time and peak memory of
// encrypting and decrypting one file (1 GiB unless a size in MiB is given).
// Then the hex window: time from opening a 10 GiB sparse file to its first
// painted rows.

#include "benchcommon.h"

#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/appdirs.h"
#include "platform/secret.h"
#include "utilities/mdihex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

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

// Seconds the command took, -1 when it failed; its peak memory into *peak.
double runOpenSsl(const QString &openssl, const QStringList &args, double *peak)
{
    QProcess p;
    const double seconds = timeProcess(p, openssl, args, peak);
    if (seconds < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return seconds;
}

// Tells when the rows of a hex window have finished handling a paint event.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool watching = false;
    bool painted = false;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = watching && event->type() == QEvent::Paint && isHexRows(receiver);
        const bool result = QApplication::notify(receiver, event);
        if (paint)
            painted = true;
        return result;
    }

private:
    static bool isHexRows(QObject *object)
    {
        if (object->objectName() != QLatin1String("pb"))
            return false;
        for (QObject *up = object->parent(); up; up = up->parent()) {
            if (qobject_cast<TmdiHEX *>(up))
                return true;
        }
        return false;
    }
};

// Milliseconds from opening a sparse file of 10 GiB in the hex window of a
// main window until its rows have been painted once; -1 when it failed.
double hexFirstPaint(BenchApplication &app, const QString &path)
{
    {
        QFile sparse(path);
        if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(10) << 30))
            return -1;
    }
    AppDirs::seedDataDir(); // as a first start does, so no box asks for missing files
    TQuibMain main;
    TOptions options(&main);
    main.resize(1100, 800);
    main.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The rows widget is made by the open itself, which may already paint
    // it: any paint of a hex window's rows counts from the start.
    app.watching = true;
    app.painted = false;
    QElapsedTimer timer;
    timer.start();
    TmdiHEX *hex = TmdiHEX::OpenHEXFile(path);
    if (!hex) {
        app.watching = false;
        return -1;
    }
    while (!app.painted && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    app.watching = false;
    const bool painted = app.painted && hex->Document().Size() == (qint64(10) << 30);
    return painted ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The hex window runs inside a main window; its settings go to a
    // folder of their own, not the user's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    BenchApplication app(argc, argv);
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

    const QString sparse = dir.filePath(QStringLiteral("sparse10g.bin"));
    const double firstPaint = hexFirstPaint(app, sparse);
    QFile::remove(sparse);
    if (firstPaint < 0)
        std::printf("hex_first_paint: failed\n");
    else
        print("hex_first_paint_ms", firstPaint);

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
