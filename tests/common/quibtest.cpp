#include "quibtest.h"

#include "platform/registry.h"

#include <QDir>
#include <QTemporaryDir>

namespace QuibTest {

namespace {
QTemporaryDir *sandboxDir = nullptr;
}

void isolate()
{
    if (sandboxDir)
        return;
    sandboxDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quibtest-XXXXXX"));
    const QString root = sandboxDir->path();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("data"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root));
    std::atexit([] {
        delete sandboxDir;
        sandboxDir = nullptr;
    });
}

QString sandbox()
{
    return sandboxDir ? sandboxDir->path() : QString();
}

void resetSandbox()
{
    const QString root = sandbox();
    for (const char *sub : {"config", "data"}) {
        QDir dir(root + QLatin1Char('/') + QLatin1String(sub));
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
    Registry::resetForTests();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

} // namespace QuibTest
