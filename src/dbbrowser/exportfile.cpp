/*
 * Collects export lines in memory and writes them to a temporary file, which commit puts in the
 * target's place. Text arrives as UTF-8 and is stored as windows-1250 until a letter does not fit;
 * what was written is then recoded and the rest stays UTF-8, unless the eight-bit form is locked.
 * The order is open, then lines, then commit. A failed write is remembered in m_failed, so later
 * flushes and the commit fail too.
 */
#include "exportfile.h"

#include "platform/codepage.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The buffer goes to disk once it reaches this size; open reserves 64 KiB more, so the line that
// crosses the limit seldom makes it grow.
constexpr qsizetype flushSize = 256 * 1024;

// Whether every byte is below 0x80, eight at a time.
bool isAscii(std::string_view text)
{
    const char *p = text.data();
    size_t n = text.size();
    while (n >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // The mask picks the top bit of each of the eight bytes, so byte order does not matter. A
        // text of 11 bytes takes one such test and three single ones.
        if (word & 0x8080808080808080ULL)
            return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (uchar(*p) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

ExportFile::ExportFile() = default;
ExportFile::~ExportFile() = default;

bool ExportFile::open(const QString &target)
{
    m_target = target;
    m_buffer.reserve(flushSize + 64 * 1024);
    m_file = newTemporary();
    return m_file != nullptr;
}

std::unique_ptr<QTemporaryFile> ExportFile::newTemporary()
{
    const QFileInfo info(m_target);
    // The temporary lies in the target's own directory because rename() cannot move a file to
    // another file system. For list.csv its name starts with .list.csv.
    auto file = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") +
                                                 info.fileName() + QStringLiteral(".XXXXXX"));
    if (!file->open()) {
        m_error = QStringLiteral("A(z) %1 nem hozható létre: %2")
                      .arg(QDir::toNativeSeparators(m_target), file->errorString());
        return nullptr;
    }
    return file;
}

// A disk that fills up takes part of a write without a word; only writing
// the rest brings the system's reason (a full disk), which the file then
// tells instead of "unknown error".
bool ExportFile::writeAll(QFileDevice *file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file->write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

void ExportFile::append(std::string_view text)
{
    // Nearly every line is plain ASCII: its bytes go straight into the
    // buffer, and only a line with another letter takes the code page's way.
    if (m_utf8 || isAscii(text)) {
        m_buffer.append(text.data(), qsizetype(text.size()));
        return;
    }
    const QString unicode = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // With the eight-bit form locked, the text is converted even if a letter does not fit.
    if (m_lockedEightBit || CodePage::fitsWin1250(unicode)) {
        m_buffer += CodePage::toWin1250(unicode);
        return;
    }
    switchToUtf8();
    m_buffer.append(text.data(), qsizetype(text.size()));
}

bool ExportFile::writeLine(std::string_view line)
{
    append(line);
    m_buffer += "\r\n";
    // True can mean that the line is only buffered; a write error may come to light at a later
    // flush, at the latest in commit.
    return m_buffer.size() < flushSize || flush();
}

bool ExportFile::writeLine(std::string_view head, const QByteArray &bytes, std::string_view tail)
{
    append(head);
    m_buffer += bytes;
    append(tail);
    m_buffer += "\r\n";
    return m_buffer.size() < flushSize || flush();
}

bool ExportFile::flush()
{
    if (m_failed)
        return false;
    if (!m_buffer.isEmpty() && !writeAll(m_file.get(), m_buffer)) {
        m_failed = true;
        m_error = m_file->errorString();
    }
    // Keeps the buffer's room for the next lines.
    m_buffer.resize(0);
    return !m_failed;
}

// Recodes what was written so far; every byte of it was windows-1250.
void ExportFile::switchToUtf8()
{
    m_utf8 = true;
    // The buffer still holds windows-1250 bytes, perhaps the start of the current line; they must
    // be in the file before it is read back.
    if (!flush())
        return;
    std::unique_ptr<QTemporaryFile> recoded = newTemporary();
    if (!recoded) {
        m_failed = true;
        return;
    }
    recoded->write("\xEF\xBB\xBF");
    m_file->seek(0);
    bool first = true;
    while (!m_file->atEnd()) {
        // Windows-1250 has one byte per letter, so a chunk can end anywhere without cutting a
        // letter in two.
        const QByteArray chunk = m_file->read(1 << 20);
        if (chunk.isEmpty())
            break;
        QByteArray text = CodePage::fromWin1250(chunk).toUtf8();
        // The charset name is looked for in the first chunk only and changed to match the new
        // encoding.
        if (first && m_namesCharset) {
            const qsizetype at = text.indexOf(charsetMark());
            if (at >= 0)
                text.replace(at, charsetMark().size(), QByteArrayLiteral("charset=utf-8"));
        }
        first = false;
        if (!writeAll(recoded.get(), text)) {
            m_failed = true;
            m_error = recoded->errorString();
            return;
        }
    }
    // The old temporary is deleted with its object, and later lines follow the recoded text.
    m_file = std::move(recoded);
}

// Chooses the encoding for this text alone, whatever the main file uses; the leading mark tells a
// reader that it is UTF-8.
QByteArray ExportFile::encodedText(const QString &text)
{
    if (CodePage::fitsWin1250(text))
        return CodePage::toWin1250(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString ExportFile::writeSideFile(const QByteArray &bytes, const QString &suffix)
{
    // Counts up even when the write fails, so a number is not used twice. The caller gets an empty
    // name on failure, and m_sideFiles lists only files that were written.
    ++m_sideCounter;
    const QString name = QStringLiteral("MEMO") + QString::number(m_sideCounter) + suffix;
    QSaveFile file(QFileInfo(m_target).absoluteDir().filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        m_error = QStringLiteral("A(z) %1 nem írható: %2")
                      .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return {};
    }
    m_sideFiles << name;
    return name;
}

bool ExportFile::commit()
{
    if (!flush() || !m_file->flush()) {
        if (m_error.isEmpty())
            m_error = m_file->errorString();
        return false;
    }
    const QString temporary = m_file->fileName();
    // A temporary file is open to its owner only. A new target is made readable for others, and an
    // existing one passes on its own permissions.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                     QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    if (QFileInfo::exists(m_target))
        permissions = QFile::permissions(m_target);
    m_file->close();
    QFile::setPermissions(temporary, permissions);
    // rename() replaces the old file in one step, so a reader never sees
    // half an export.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        m_error = QStringLiteral("A(z) %1 nem írható felül: %2")
                      .arg(QDir::toNativeSeparators(m_target),
                           QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Only now is the file kept; after an earlier return the temporary is removed with its object
    // and the old target stays.
    m_file->setAutoRemove(false);
    return true;
}
