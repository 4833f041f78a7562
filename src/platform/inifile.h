#pragma once

#include <QList>
#include <QString>

#include <optional>

// A Windows-style INI file (sections of name=value lines), read whole when
// made and written back by flush(). Section and value names compare without
// regard to letter case, as the system's profile functions do; lines the
// file already holds (other sections, comments) are kept as they were.
//
// Text is windows-1250 when every character fits, so files stay readable by
// other installations; otherwise UTF-8, so no name is ever mangled. Reading
// takes valid UTF-8 as UTF-8 and anything else as windows-1250.
class IniFile
{
public:
    explicit IniFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    std::optional<QString> readString(const QString &section, const QString &name) const;
    // Line breaks inside value cannot be held by a line; they become blanks.
    void writeString(const QString &section, const QString &name, const QString &value);

    // Writes the file atomically when something changed; false with
    // errorString() when that failed (the old file is then untouched).
    bool flush();
    QString errorString() const { return m_error; }

private:
    struct Line
    {
        QString text;    // the line as it stands in the file
        QString section; // the section it belongs to (for a header: its own)
        QString name;    // for a value line: its name; empty otherwise
        bool header = false;
    };

    qsizetype findValue(const QString &section, const QString &name) const;
    qsizetype sectionEnd(const QString &section) const;

    QString m_fileName;
    QList<Line> m_lines;
    QString m_error;
    bool m_dirty = false;
};
