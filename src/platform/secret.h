#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Password-based encryption of whole files, byte-compatible with the files that
// the classic Windows cryptography provider wrote: the RC2 key is the MD5 hash
// of the key-derivation text with the password put in (windows-1250 bytes), all
// 16 hash bytes go into the key schedule (the provider turned the 11 bytes it
// did not use as key into salt) with 40 effective key bits; CBC with an IV of
// eight zero bytes and PKCS#5 padding. Later providers used 128 effective bits
// on the same key, so decryption accepts those files too.
//
// An encrypted file is the 12 marker bytes followed by the ciphertext of the
// whole plain file. Files are streamed in blocks and written through a
// temporary file that replaces the target only when everything went well.
//
// RC2 comes from OpenSSL's legacy provider, loaded into a library context of
// this class's own so the rest of the program keeps OpenSSL's default one.
// Safe to use from a worker thread (one object per thread).
class TSecret
{
public:
    // Called after every block with the bytes processed so far and the total.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static constexpr int MinPasswordLength = 5;
    static constexpr int ClassicKeyBits = 40;
    static constexpr int LaterKeyBits = 128;

    // "Quib by Zelo", no terminator.
    static QByteArray EncryptedFileMarker();
    // The key-derivation text, with one "%s" for the password.
    static QString DefaultKeyFormat();

    TSecret();
    ~TSecret();
    TSecret(const TSecret &) = delete;
    TSecret &operator=(const TSecret &) = delete;

    // False when the cipher could not be loaded; every operation then fails
    // with the reason.
    bool IsAvailable() const;
    // What stands in for the cryptography provider: the OpenSSL provider that
    // supplies RC2, and its version as "major.minor".
    QString ProviderName() const;
    QString Version() const;

    QString Password() const { return m_password; }
    void SetPassword(const QString &password);
    // Files decrypt only with the format they were encrypted with.
    QString KeyFormat() const { return m_keyFormat; }
    void SetKeyFormat(const QString &format) { m_keyFormat = format; }

    // Checks the password and turns it into the key. False with ErrorString()
    // when the password is too short or cannot be written in windows-1250.
    bool DerivePasswordKey();

    // Encrypts source into dest (replaced when it exists). Refuses an empty
    // source and one that already starts with the marker. On failure nothing
    // is written and an existing dest is left as it was. The output gets the
    // source's permissions.
    bool EncryptFile(const QString &source, const QString &dest, const Progress &progress = {});
    // Decrypts source into dest, with 40 effective key bits or, when the
    // padding does not check with those, 128. A wrong password writes nothing.
    bool DecryptFile(const QString &source, const QString &dest, const Progress &progress = {});

    // The reason of the last failure, as it is shown to the user.
    QString ErrorString() const { return m_error; }
    // Effective key bits of the last successful decryption.
    int LastKeyBits() const { return m_lastKeyBits; }

    // The name of the output: tag ("(Crypted)", "(Decrypted)") goes right
    // before the extension of the file name, or at the end when it has none.
    // The folder part is never touched.
    static QString OutputFileName(const QString &path, const QString &tag);
    // True when the file starts with the marker (a file shorter than the
    // marker never counts as encrypted).
    static bool IsEncryptedFile(const QString &path);

    // The 16 key bytes for password under format: MD5 of the windows-1250
    // bytes of the text with the password in place of "%s".
    static QByteArray PasswordKey(const QString &password, const QString &format);
    // RC2-CBC over one buffer with the given key (1..128 bytes) and effective
    // key bits; padding adds or checks PKCS#5 padding. Empty when it fails.
    static std::optional<QByteArray> Rc2Cbc(const QByteArray &key, int effectiveBits,
                                            const QByteArray &iv, const QByteArray &data,
                                            bool encrypt, bool padding = true);
    // "Kriptográfiai hiba: msg." or, with a reason, "Kriptográfiai hiba: msg (reason).".
    static QString CryptErrorText(const QString &msg, const QString &reason = {});

private:
    bool fail(const QString &msg, const QString &reason = {});

    QString m_password;
    QString m_keyFormat;
    QByteArray m_key;
    QString m_error;
    int m_lastKeyBits = 0;
};
