#include "browserdownloads.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace BrowserDownloads {

namespace {

constexpr int DownloadFailed = 105;
constexpr int SaveFailed = 135;

// Removes the part file and whatever the engine made of it (it keeps an
// interrupted download's bytes under a name of its own beside it).
void removePart(const QString &part)
{
    const QFileInfo info(part);
    QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList({info.fileName() + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
}

QString askTarget(const QString &proposedPath)
{
    const QFileInfo proposed(proposedPath);
    return FileDialogs::saveFileName(
        QuibMain, DocumentDispatcher::dialogTitle(QStringLiteral("sd")),
        proposed.absoluteFilePath(), QStringLiteral("Minden állomány (*)"));
}

void handle(QWebEngineDownloadRequest *download)
{
    if (download->isSavePageDownload() ||
        download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const QString proposed =
        QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString target = chooseTarget ? chooseTarget(proposed) : QString();
    if (target.isEmpty()) {
        download->cancel();
        return;
    }
    // The bytes go to a part file beside the target, which takes the
    // target's place only once the download is complete: a download that
    // fails on the way (a full disk, a lost connection) leaves an old file of
    // that name as it was.
    const QFileInfo info(target);
    const QString partName =
        QStringLiteral(".%1.%2.part")
            .arg(info.fileName())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString part = QDir(info.absolutePath()).filePath(partName);
    download->setDownloadDirectory(info.absolutePath());
    download->setDownloadFileName(partName);
    // An interrupted download is not finished (it could be resumed); the
    // program does not resume downloads, so an interruption ends it.
    QObject::connect(
        download, &QWebEngineDownloadRequest::stateChanged, download,
        [download, target, part](QWebEngineDownloadRequest::DownloadState state) {
            const QString written =
                QDir(download->downloadDirectory()).filePath(download->downloadFileName());
            if (state == QWebEngineDownloadRequest::DownloadCompleted) {
                if (std::rename(QFile::encodeName(written).constData(),
                                QFile::encodeName(target).constData()) == 0) {
                    if (QuibMain)
                        QuibMain->setStatusText(QDir::toNativeSeparators(target));
                    return;
                }
                const QString reason = QString::fromLocal8Bit(std::strerror(errno));
                removePart(part);
                ShowMessageDialog(Message(SaveFailed, {QString(QDir::toNativeSeparators(target) +
                                                               QStringLiteral(": ") + reason)}),
                                  MsgDlgType::Error, mbOK);
                return;
            }
            if (state != QWebEngineDownloadRequest::DownloadInterrupted &&
                state != QWebEngineDownloadRequest::DownloadCancelled)
                return;
            removePart(part);
            if (state == QWebEngineDownloadRequest::DownloadCancelled)
                return;
            const bool diskFailed =
                download->interruptReason() < QWebEngineDownloadRequest::NetworkFailed;
            const QString reason = download->interruptReasonString();
            download->cancel();
            // A failure of the disk is told as a failed save, with its reason.
            if (diskFailed)
                ShowMessageDialog(Message(SaveFailed, {QString(QDir::toNativeSeparators(target) +
                                                               QStringLiteral(": ") + reason)}),
                                  MsgDlgType::Error, mbOK);
            else
                ShowMessageDialog(MessageTable::instance().text(DownloadFailed), MsgDlgType::Error,
                                  mbOK);
        });
    download->accept();
}

} // namespace

std::function<QString(const QString &proposedPath)> chooseTarget = askTarget;

void watch(QWebEngineProfile *profile)
{
    static const char *const Watched = "quibDownloadsWatched";
    if (!profile || profile->property(Watched).toBool())
        return;
    profile->setProperty(Watched, true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &handle);
}

} // namespace BrowserDownloads
