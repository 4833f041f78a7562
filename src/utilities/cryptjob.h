#pragma once

#include "platform/secret.h"

#include <QString>

// What the encryption dialog's two buttons do, without the dialog: encrypt or
// decrypt the chosen file, give the output its final name and tell which
// message the dialog shows. Runs on a worker thread as well.
struct CryptJobResult
{
    // 99 encrypted, 100 encryption failed, 101 passwords differ,
    // 102 decrypted, 103 decryption failed.
    int message = 0;
    // The resulting file (messages 99 and 102).
    QString fileName;
    // The reason of the failure (messages 100 and 103).
    QString error;
    bool ok() const { return message == 99 || message == 102; }
};

// Encrypts fileName into "(Crypted)" beside it. Without keepOriginal the
// encrypted file takes the plain file's place. The passwords must match;
// secret's password is cleared in every case.
CryptJobResult RunEncryptJob(TSecret &secret, const QString &fileName, const QString &password,
                             const QString &passwordAgain, bool keepOriginal,
                             const TSecret::Progress &progress = {});

// Decrypts fileName into "(Decrypted)" beside it. With keepOriginal the output
// loses its markers where no file of that name exists; without it the
// encrypted file goes to the trash (a wrong password can pass the padding
// check by chance) and the output takes its name. secret's password is
// cleared in every case.
CryptJobResult RunDecryptJob(TSecret &secret, const QString &fileName, const QString &password,
                             bool keepOriginal, const TSecret::Progress &progress = {});
