#pragma once

#include <QString>

class QSaveFile;

// Ends a save through QSaveFile: the temporary file takes the target's place
// only when every byte reached it. QSaveFile::commit() of the Qt in use
// reports success when the bytes still in its buffer cannot be written (a
// full disk), and the target is then replaced by a file cut short; so the
// buffer is flushed and checked first. On failure the file's errorString()
// says why, the old file stays as it was, and the temporary file goes when
// the QSaveFile does.
bool CommitSaveFile(QSaveFile &file);

// Why a save through the file failed, for the user. Where the file was there
// and could not be opened, Qt says only that it is not writable; the system's
// reason (a read-only disk, no permission) is told instead.
QString SaveFileError(const QSaveFile &file);
