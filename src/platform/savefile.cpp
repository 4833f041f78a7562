#include "savefile.h"

#include <QSaveFile>

bool CommitSaveFile(QSaveFile &file)
{
    return file.isOpen() && file.flush() && file.error() == QFileDevice::NoError && file.commit();
}
