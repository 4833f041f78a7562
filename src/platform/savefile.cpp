/*
 * Finishes QSaveFile saves and words their failures, turning to errno when Qt's own message would
 * hide the system's reason.
 */
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool CommitSaveFile(QSaveFile &file)
{
    return file.isOpen() && file.flush() && file.error() == QFileDevice::NoError && file.commit();
}

QString SaveFileError(const QSaveFile &file)
{
    // access() comes last, so errno is its own when strerror() reads it.
    if (!file.isOpen() && file.error() != QFileDevice::NoError &&
        QFileInfo::exists(file.fileName()) &&
        ::access(QFile::encodeName(file.fileName()).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    return file.errorString();
}
