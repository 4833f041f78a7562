#include "cryptjob.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kCrypted = QStringLiteral("(Crypted)");
const QString kDecrypted = QStringLiteral("(Decrypted)");

// Folder part (with its slash) and file name of path.
QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Renames from over to, replacing to in one step: there is never a moment
// with neither file.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Clears the passwords on every way out.
struct PasswordGuard
{
    TSecret &secret;
    ~PasswordGuard() { secret.SetPassword({}); }
};

} // namespace

CryptJobResult RunEncryptJob(TSecret &secret, const QString &fileName, const QString &password,
                             const QString &passwordAgain, bool keepOriginal,
                             const TSecret::Progress &progress)
{
    PasswordGuard guard{secret};
    CryptJobResult result;
    if (password != passwordAgain) {
        result.message = 101;
        return result;
    }
    secret.SetPassword(password);
    const QString dest = TSecret::OutputFileName(fileName, kCrypted);
    if (!secret.EncryptFile(fileName, dest, progress)) {
        result.message = 100;
        result.error = secret.ErrorString();
        return result;
    }
    result.fileName = dest;
    if (!keepOriginal) {
        // The plain file goes away for good (not to the trash): the encrypted
        // one replaces it.
        QString reason;
        if (!replaceFile(dest, fileName, &reason)) {
            result.message = 100;
            result.error = TSecret::CryptErrorText(
                QStringLiteral("Nem lehet a célállományt átnevezni: ") + dest, reason);
            return result;
        }
        result.fileName = fileName;
    }
    result.message = 99;
    return result;
}

CryptJobResult RunDecryptJob(TSecret &secret, const QString &fileName, const QString &password,
                             bool keepOriginal, const TSecret::Progress &progress)
{
    PasswordGuard guard{secret};
    CryptJobResult result;
    secret.SetPassword(password);
    const QString dest = TSecret::OutputFileName(fileName, kDecrypted);
    if (!secret.DecryptFile(fileName, dest, progress)) {
        result.message = 103;
        result.error = secret.ErrorString();
        return result;
    }
    result.message = 102;
    result.fileName = dest;
    if (keepOriginal) {
        QString name = nameOf(dest);
        if (nameOf(fileName).contains(kCrypted))
            name.remove(kCrypted + kDecrypted);
        else
            name.remove(kDecrypted);
        const QString plainName = folderOf(dest) + name;
        // Never over an existing file, which may be the kept original itself;
        // the output then keeps its "(Decrypted)" name.
        if (plainName != dest && !QFile::exists(plainName) && QFile::rename(dest, plainName))
            result.fileName = plainName;
        return result;
    }
    // The encrypted file is not deleted but moved to the trash, so that a
    // wrong password that passed the padding check loses nothing. Where there
    // is no trash both files stay.
    if (QFile::moveToTrash(fileName) && QFile::rename(dest, fileName))
        result.fileName = fileName;
    return result;
}
