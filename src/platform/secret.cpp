/*
 * Encrypts and decrypts whole files with RC2-CBC under a key hashed from the password. Both
 * directions run the same course: derive the key into m_key, check the head of the source, build a
 * cipher context, stream the blocks into a QSaveFile and commit it last, so an early return leaves
 * the target alone. Decryption first tries the last block with both key strengths and streams with
 * the one that fits. Cipher and digest calls share one library context per process, and a failed
 * file operation leaves its text through fail().
 */
#include "secret.h"

#include "codepage.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

namespace {

// 1 MiB per read: a multiple of the cipher block, and small enough for the int lengths that EVP
// takes.
constexpr qint64 kBlockSize = 1 << 20;
constexpr int kRc2BlockBytes = 8;
// Must equal the length of EncryptedFileMarker(); the head check, the offset of the ciphertext and
// the check of the marker's write all count on it.
constexpr int kMarkerSize = 12;

// The private library context with the legacy provider (RC2) and the default
// one (MD5), loaded once per process.
class LegacyCrypto
{
public:
    static LegacyCrypto &instance()
    {
        // C++ initialises a local static once even when several threads arrive together, so
        // workers may make the first call at the same time.
        static LegacyCrypto crypto;
        return crypto;
    }

    // The cipher is fetched only when both providers loaded, so this one pointer answers for all
    // three steps.
    bool ok() const { return m_rc2Cbc != nullptr; }
    // Can be set while ok() is false, which is why PasswordKey() tests the context itself.
    OSSL_LIB_CTX *context() const { return m_ctx; }
    const EVP_CIPHER *rc2Cbc() const { return m_rc2Cbc; }
    QString providerName() const { return m_providerName; }
    QString version() const { return m_version; }
    QString error() const { return m_error; }

private:
    LegacyCrypto()
    {
        m_ctx = OSSL_LIB_CTX_new();
        if (m_ctx) {
            // Once a provider is loaded by hand, OpenSSL no longer loads the default one into that
            // context by itself; without this line MD5 would be missing.
            m_default = OSSL_PROVIDER_load(m_ctx, "default");
            m_legacy = OSSL_PROVIDER_load(m_ctx, "legacy");
        }
        if (m_legacy && m_default)
            m_rc2Cbc = EVP_CIPHER_fetch(m_ctx, "RC2-CBC", nullptr);
        if (!m_rc2Cbc) {
            // Reads the oldest entry of the queue, the failure that came first, whereas
            // takeOpenSslError() reads the newest.
            const unsigned long e = ERR_get_error();
            m_error = e ? QString::fromLatin1(ERR_reason_error_string(e))
                        : QStringLiteral("az OpenSSL legacy szolgáltatója nem érhető el");
            ERR_clear_error();
            return;
        }
        // The provider only lends pointers to its own strings; they are copied into QStrings below
        // and must not be freed.
        const char *name = nullptr;
        const char *version = nullptr;
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_ptr(OSSL_PROV_PARAM_NAME, const_cast<char **>(&name), 0),
            OSSL_PARAM_construct_utf8_ptr(OSSL_PROV_PARAM_VERSION, const_cast<char **>(&version),
                                          0),
            OSSL_PARAM_construct_end()};
        if (OSSL_PROVIDER_get_params(m_legacy, params) == 1) {
            m_providerName = name ? QString::fromUtf8(name) : QString();
            // "%d.%d" of the provider's version, as the dialog shows it.
            const QStringList parts = QString::fromUtf8(version ? version : "").split(u'.');
            // "a.b.c" becomes "a.b". Without a dot m_version stays empty, and TSecret::Version()
            // answers "0.0".
            if (parts.size() >= 2)
                m_version = parts[0] + u'.' + parts[1];
        }
    }

    ~LegacyCrypto()
    {
        // The cipher goes before the providers it came from, and the context that holds them all
        // goes last.
        EVP_CIPHER_free(m_rc2Cbc);
        if (m_legacy)
            OSSL_PROVIDER_unload(m_legacy);
        if (m_default)
            OSSL_PROVIDER_unload(m_default);
        OSSL_LIB_CTX_free(m_ctx);
    }

    OSSL_LIB_CTX *m_ctx = nullptr;
    OSSL_PROVIDER *m_legacy = nullptr;
    OSSL_PROVIDER *m_default = nullptr;
    EVP_CIPHER *m_rc2Cbc = nullptr;
    QString m_providerName;
    QString m_version;
    QString m_error;
};

// OpenSSL's text for its last error, emptying its error queue.
QString takeOpenSslError()
{
    // Looks at the newest entry, then drops the whole queue so that no stale error turns up in a
    // later message. An empty result makes CryptErrorText() leave out the parentheses.
    const unsigned long e = ERR_peek_last_error();
    ERR_clear_error();
    if (!e)
        return {};
    const char *reason = ERR_reason_error_string(e);
    return reason ? QString::fromLatin1(reason) : QString();
}

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// An RC2-CBC context with key (any length RC2 takes) and effectiveBits.
CipherCtx makeRc2(const QByteArray &key, int effectiveBits, const QByteArray &iv, bool encrypt,
                  bool padding)
{
    const LegacyCrypto &crypto = LegacyCrypto::instance();
    // OpenSSL takes the IV as a bare pointer and reads eight bytes from it, so the size has to be
    // checked here. An empty context is the sign of failure for the callers.
    if (!crypto.ok() || iv.size() != kRc2BlockBytes || key.isEmpty())
        return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    const int enc = encrypt ? 1 : 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *i = reinterpret_cast<const unsigned char *>(iv.constData());
    // The key length and the effective bits must be in place before the key
    // schedule runs, so the key comes in a second step.
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), crypto.rc2Cbc(), nullptr, nullptr, enc, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), int(key.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, effectiveBits, nullptr) <= 0 ||
        EVP_CipherInit_ex2(ctx.get(), nullptr, k, i, enc, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1)
        return {};
    return ctx;
}

QByteArray zeroIv()
{
    // Serves the first block of a file in both directions; for a later block the ciphertext block
    // before it takes this role.
    return QByteArray(kRc2BlockBytes, '\0');
}

// True when block (the last plain block) ends in valid PKCS#5 padding.
bool paddingChecks(const QByteArray &block)
{
    if (block.size() != kRc2BlockBytes)
        return false;
    // The last byte tells how many bytes were added, 1 to 8. A plain text that already fills its
    // last block gets a whole block of eights, so 0 is never valid.
    const int n = uchar(block.back());
    if (n < 1 || n > kRc2BlockBytes)
        return false;
    // With n = 3 the bytes at 5, 6 and 7 must all be 3.
    for (int i = kRc2BlockBytes - n; i < kRc2BlockBytes; ++i) {
        if (uchar(block[i]) != n)
            return false;
    }
    return true;
}

// Where the streaming loops put their blocks; freed with the operation.
// Plain text never stays behind in freed memory.
struct Buffers
{
    QByteArray in = QByteArray(kBlockSize, Qt::Uninitialized);
    // An update can give out up to a block more than it was fed, because bytes held back from the
    // previous call come along; the spare 16 bytes cover that.
    QByteArray out = QByteArray(kBlockSize + 2 * kRc2BlockBytes, Qt::Uninitialized);
    ~Buffers()
    {
        // Neither array is shared with another, so data() gives the very memory the loops used and
        // not a detached copy. OPENSSL_cleanse() is not optimised away as a plain memset before a
        // free may be.
        OPENSSL_cleanse(in.data(), size_t(in.size()));
        OPENSSL_cleanse(out.data(), size_t(out.size()));
    }
};

unsigned char *bytes(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

} // namespace

QByteArray TSecret::EncryptedFileMarker()
{
    return QByteArrayLiteral("Quib by Zelo");
}

QString TSecret::DefaultKeyFormat()
{
    return QStringLiteral("Keep (%s) near my lamp");
}

TSecret::TSecret() : m_keyFormat(DefaultKeyFormat()) {}

TSecret::~TSecret()
{
    // Goes through SetPassword() so that the key bytes are overwritten before their memory is
    // freed.
    SetPassword({});
}

bool TSecret::IsAvailable() const
{
    return LegacyCrypto::instance().ok();
}

QString TSecret::ProviderName() const
{
    return LegacyCrypto::instance().providerName();
}

QString TSecret::Version() const
{
    const QString v = LegacyCrypto::instance().version();
    return v.isEmpty() ? QStringLiteral("0.0") : v;
}

void TSecret::SetPassword(const QString &password)
{
    m_password = password;
    // A key belongs to the password it was made from, so it goes with it. The next file operation
    // derives a new one by itself.
    if (!m_key.isEmpty()) {
        OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
        m_key.clear();
    }
}

QString TSecret::CryptErrorText(const QString &msg, const QString &reason)
{
    if (reason.isEmpty())
        return QStringLiteral("Kriptográfiai hiba: %1.").arg(msg);
    // The two-argument arg() fills both places in one pass, so a "%1" inside msg is not taken for
    // a place.
    return QStringLiteral("Kriptográfiai hiba: %1 (%2).").arg(msg, reason);
}

bool TSecret::fail(const QString &msg, const QString &reason)
{
    // The constant false lets callers report and leave in one statement.
    m_error = CryptErrorText(msg, reason);
    return false;
}

QByteArray TSecret::PasswordKey(const QString &password, const QString &format)
{
    QString text = format;
    // A plain text search, not printf: only the first "%s" is replaced and other percent signs
    // stay. With the default format the password "abcde" gives "Keep (abcde) near my lamp".
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, password);
    QByteArray data = CodePage::toWin1250(text);
    unsigned char md[EVP_MAX_MD_SIZE];
    size_t mdLen = 0;
    // The context is tested first because OpenSSL takes a null one as its default library context,
    // not as an error.
    const bool ok = LegacyCrypto::instance().context() &&
                    EVP_Q_digest(LegacyCrypto::instance().context(), "MD5", nullptr,
                                 data.constData(), size_t(data.size()), md, &mdLen) == 1;
    // These bytes contain the password, so they are wiped before either way out.
    OPENSSL_cleanse(data.data(), size_t(data.size()));
    if (!ok) {
        ERR_clear_error();
        return {};
    }
    QByteArray key(reinterpret_cast<const char *>(md), qsizetype(mdLen));
    OPENSSL_cleanse(md, sizeof md);
    return key;
}

std::optional<QByteArray> TSecret::Rc2Cbc(const QByteArray &key, int effectiveBits,
                                          const QByteArray &iv, const QByteArray &data,
                                          bool encrypt, bool padding)
{
    CipherCtx ctx = makeRc2(key, effectiveBits, iv, encrypt, padding);
    if (!ctx) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Room for the input and the padding block that encryption can add.
    QByteArray out(data.size() + 2 * kRc2BlockBytes, Qt::Uninitialized);
    int n = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), bytes(out), &n,
                         reinterpret_cast<const unsigned char *>(data.constData()),
                         int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), bytes(out) + n, &last) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Five bytes encrypted with padding give n = 0 and last = 8; eight bytes give 8 and 8, so 16
    // in all. Without padding the input must be whole blocks, or the final call fails.
    out.truncate(n + last);
    return out;
}

bool TSecret::DerivePasswordKey()
{
    if (m_password.size() < MinPasswordLength)
        return fail(QStringLiteral("A jelszónak legalább %1 karakterből kell állnia.")
                        .arg(MinPasswordLength));
    // A character without a windows-1250 byte would turn into '?', and any
    // other such character would then open the file.
    if (!CodePage::fitsWin1250(m_password))
        return fail(QStringLiteral("A jelszó csak a közép-európai (windows-1250) kódlap "
                                   "karaktereiből állhat."));
    // Without a place for the password every password would give one key.
    if (!m_keyFormat.contains(QLatin1String("%s")))
        return fail(QStringLiteral("Unable to hash password data"),
                    QStringLiteral("a kulcsképző szövegben nincs %s"));
    // Tested before hashing so that a missing cipher is reported with the reason the loading left,
    // not as a hash failure.
    if (!IsAvailable())
        return fail(QStringLiteral("Unable to aquire context"), LegacyCrypto::instance().error());
    QByteArray key = PasswordKey(m_password, m_keyFormat);
    // PasswordKey() answers with an empty array when it fails; an MD5 hash is 16 bytes.
    if (key.size() != 16)
        return fail(QStringLiteral("Unable to hash password data"), takeOpenSslError());
    // A second operation under the same password finds the earlier key still here; it is wiped
    // before the assignment lets its memory go.
    if (!m_key.isEmpty())
        OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    m_key = std::move(key);
    return true;
}

QString TSecret::OutputFileName(const QString &path, const QString &tag)
{
    // "/a.b/c" has its last dot before the last slash, so the tag goes to the end. "x.tar.gz"
    // becomes "x.tar(Crypted).gz". Without a slash the index is -1, and the test below still holds
    // for ".profile".
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot that starts the file name (".profile") opens no extension.
    if (dot > slash + 1)
        return path.left(dot) + tag + path.mid(dot);
    return path + tag;
}

bool TSecret::IsEncryptedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A shorter file yields fewer bytes and compares unequal. A file that cannot be opened also
    // answers false.
    return file.read(kMarkerSize) == EncryptedFileMarker();
}

bool TSecret::EncryptFile(const QString &source, const QString &dest, const Progress &progress)
{
    m_error.clear();
    if (!DerivePasswordKey())
        return false;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Nem lehet az titkosítandó állományt megnyitni!"),
                    in.errorString());
    // The size is fixed here and the loop reads exactly this much; bytes appended meanwhile are
    // left out.
    const qint64 total = in.size();
    if (total == 0)
        return fail(QStringLiteral("Az állomány üres, nincs mit titkosítani: ") + source);
    const QByteArray head = in.read(kMarkerSize);
    // A file of 5 bytes must yield 5; fewer means a read error and not a short file.
    if (head.size() != qMin<qint64>(total, kMarkerSize))
        return fail(QStringLiteral("Nem lehet a titkosítandó állományt olvasni!"),
                    in.errorString());
    if (head == EncryptedFileMarker())
        return fail(QStringLiteral("Az állomány már titkosított: ") + source);
    // The look at the head moved the position, and those bytes are part of the plain text.
    if (!in.seek(0))
        return fail(QStringLiteral("Nem lehet a titkosítandó állományt olvasni!"),
                    in.errorString());

    CipherCtx ctx = makeRc2(m_key, ClassicKeyBits, zeroIv(), true, true);
    if (!ctx)
        return fail(QStringLiteral("Unable to derive password hash key"), takeOpenSslError());

    // Data goes to a temporary file. Each return before the commit destroys this object, which
    // discards that file.
    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());
    out.setPermissions(QFileInfo(source).permissions());
    // The marker stays outside the cipher: the CBC chain starts with the first byte after it.
    if (out.write(EncryptedFileMarker()) != kMarkerSize)
        return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());

    Buffers buf;
    qint64 done = 0;
    while (done < total) {
        const qint64 got = in.read(buf.in.data(), qMin(kBlockSize, total - done));
        // Zero means that the file got shorter since its size was taken. It has to end the loop
        // like an error, or done would never reach total.
        if (got <= 0)
            return fail(QStringLiteral("Nem lehet a titkosítandó állományt olvasni!"),
                        in.errorString());
        // The cipher gives out whole blocks only: 10 bytes in give 8 out, and the other 2 wait in
        // the context. Hence n is written, while done counts got.
        int n = 0;
        if (EVP_EncryptUpdate(ctx.get(), bytes(buf.out), &n, bytes(buf.in), int(got)) != 1)
            return fail(QStringLiteral("Az adatbuffer titkosítása nem lehetséges"),
                        takeOpenSslError());
        if (out.write(buf.out.constData(), n) != n)
            return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());
        done += got;
        if (progress)
            progress(done, total);
    }
    // The final call gives the padded last block, so 10 plain bytes make a file of 12 + 16 = 28
    // bytes, and 16 make one of 12 + 24 = 36.
    int n = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(buf.out), &n) != 1)
        return fail(QStringLiteral("Az adatbuffer titkosítása nem lehetséges"), takeOpenSslError());
    if (out.write(buf.out.constData(), n) != n || !CommitSaveFile(out))
        return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());
    return true;
}

bool TSecret::DecryptFile(const QString &source, const QString &dest, const Progress &progress)
{
    m_error.clear();
    // Cleared at the start and set only after the commit, so a failed run does not show the
    // strength of an earlier one.
    m_lastKeyBits = 0;
    if (!DerivePasswordKey())
        return false;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Nem lehet a forrásállományt megnyitni."), in.errorString());
    if (in.read(kMarkerSize) != EncryptedFileMarker())
        return fail(QStringLiteral("Nem titkosított állomány: ") + source);
    const QString badBuffer =
        QStringLiteral("Dekódolhatatlan adatbuffer.\nValószínuleg rossz a jelszó.");
    const qint64 total = in.size() - kMarkerSize;
    // Padding adds at least one byte, so even the smallest ciphertext is one whole block. A file
    // of 28 bytes leaves 16 and passes; one of 30 leaves 18 and does not.
    if (total <= 0 || total % kRc2BlockBytes != 0)
        return fail(badBuffer);

    // The padding of the last block tells which key length wrote the file, so
    // the file is read through only once and a wrong password writes nothing.
    if (!in.seek(kMarkerSize + qMax<qint64>(0, total - 2 * kRc2BlockBytes)))
        return fail(QStringLiteral("Nem lehet a forrásállományt olvasni."), in.errorString());
    // With 24 bytes of ciphertext this reads bytes 8 to 23: the last block and the one before it.
    const QByteArray tail = in.read(qMin<qint64>(total, 2 * kRc2BlockBytes));
    if (tail.size() != qMin<qint64>(total, 2 * kRc2BlockBytes))
        return fail(QStringLiteral("Nem lehet a forrásállományt olvasni."), in.errorString());
    // In CBC a block needs only the ciphertext block before it as its IV, so the last one can be
    // decrypted alone. A single block is also the first and takes the zero IV.
    const QByteArray lastIv = tail.size() == kRc2BlockBytes ? zeroIv() : tail.left(kRc2BlockBytes);
    const QByteArray lastBlock = tail.right(kRc2BlockBytes);
    int bits = 0;
    // The classic strength comes first and the first match wins. Padding is off here so that the
    // raw block comes back for paddingChecks() to judge.
    for (int candidate : {ClassicKeyBits, LaterKeyBits}) {
        const auto plain = Rc2Cbc(m_key, candidate, lastIv, lastBlock, false, false);
        if (plain && paddingChecks(*plain)) {
            bits = candidate;
            break;
        }
    }
    if (!bits)
        return fail(badBuffer);
    // The trial left the position at the end; the stream has to start at the first ciphertext
    // block again.
    if (!in.seek(kMarkerSize))
        return fail(QStringLiteral("Nem lehet a forrásállományt olvasni."), in.errorString());

    CipherCtx ctx = makeRc2(m_key, bits, zeroIv(), false, true);
    if (!ctx)
        return fail(QStringLiteral("Unable to derive password hash key"), takeOpenSslError());

    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());
    out.setPermissions(QFileInfo(source).permissions());

    Buffers buf;
    qint64 done = 0;
    while (done < total) {
        const qint64 got = in.read(buf.in.data(), qMin(kBlockSize, total - done));
        if (got <= 0)
            return fail(QStringLiteral("Nem lehet a forrásállományt olvasni."), in.errorString());
        // With padding on, OpenSSL holds back the last whole block: 16 bytes in give 8 out when
        // they are all there is.
        int n = 0;
        if (EVP_DecryptUpdate(ctx.get(), bytes(buf.out), &n, bytes(buf.in), int(got)) != 1) {
            ERR_clear_error();
            return fail(badBuffer);
        }
        if (out.write(buf.out.constData(), n) != n)
            return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());
        done += got;
        if (progress)
            progress(done, total);
    }
    int n = 0;
    // Checks and strips the padding of the block held back, leaving 0 to 7 bytes to write.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(buf.out), &n) != 1) {
        ERR_clear_error();
        return fail(badBuffer);
    }
    if (out.write(buf.out.constData(), n) != n || !CommitSaveFile(out))
        return fail(QStringLiteral("Nem lehet a célállományt létrehozni."), out.errorString());
    m_lastKeyBits = bits;
    return true;
}
