#include "browserdownloads.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace BrowserDownloads {

namespace {

constexpr int DownloadFailed = 105;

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
    const QFileInfo info(target);
    download->setDownloadDirectory(info.absolutePath());
    download->setDownloadFileName(info.fileName());
    QObject::connect(
        download, &QWebEngineDownloadRequest::isFinishedChanged, download, [download, target] {
            if (!download->isFinished())
                return;
            if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
                if (QuibMain)
                    QuibMain->setStatusText(QDir::toNativeSeparators(target));
            } else if (download->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
                ShowMessageDialog(MessageTable::instance().text(DownloadFailed), MsgDlgType::Error,
                                  mbOK);
            }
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
