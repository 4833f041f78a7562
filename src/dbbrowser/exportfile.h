#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>

class QFileDevice;
class QTemporaryFile;

// The file an export writes: built in a temporary file beside the target and
// renamed over it only when complete, so a reader never sees half an export
// and a failed one leaves the old file as it was.
//
// Lines come in UTF-8 and are written in windows-1250 as the program's other
// files; when a line needs a character that code page lacks, what was written
// so far is recoded and the file goes on in UTF-8 with a byte order mark. A
// file that names its own character set (an HTML page) tells it with
// charsetMark(), and the name follows the recoding.
//
// The side files of memo values (MEMO1.txt ...) go into the target's folder.
class ExportFile
{
public:
    ExportFile();
    ~ExportFile();
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    bool open(const QString &target);
    // Keeps the file 8-bit whatever comes (lines that carry OEM bytes).
    void lockEightBit() { m_lockedEightBit = true; }
    bool isUtf8() const { return m_utf8; }
    // The text the file writes for its own character set's name; the first
    // one in the file is renamed when the file turns to UTF-8.
    static QByteArray charsetMark() { return QByteArrayLiteral("charset=windows-1250"); }
    void nameCharsetInside() { m_namesCharset = true; }

    // line and a CR LF.
    bool writeLine(std::string_view line);
    // A line whose middle is bytes already in their final code page.
    bool writeLine(std::string_view head, const QByteArray &bytes, std::string_view tail);

    // A side file of its own: bytes as they are in MEMO<n><suffix> beside the
    // target; its name, or empty with errorString().
    QString writeSideFile(const QByteArray &bytes, const QString &suffix);
    QStringList sideFiles() const { return m_sideFiles; }
    // Text a side file holds: windows-1250 when it fits, else UTF-8 with a mark.
    static QByteArray encodedText(const QString &text);

    // Writes the rest and puts the file in the target's place.
    bool commit();
    QString errorString() const { return m_error; }

private:
    bool flush();
    void append(std::string_view text);
    void switchToUtf8();
    std::unique_ptr<QTemporaryFile> newTemporary();
    static bool writeAll(QFileDevice *file, const QByteArray &bytes);

    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_buffer;
    QString m_error;
    QStringList m_sideFiles;
    int m_sideCounter = 0;
    bool m_utf8 = false;
    bool m_lockedEightBit = false;
    bool m_namesCharset = false;
    bool m_failed = false;
};
