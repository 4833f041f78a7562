/*
 * Reads a file of name=value lines grouped under [section] headers into a list of lines, answers
 * and changes values in that list, and writes the whole list back. Each line keeps its original
 * text beside the section and name parsed from it, so lookups use the parsed parts while flush()
 * writes the text. A change stays in memory until flush() succeeds. Lines before the first header
 * belong to a section with an empty name.
 */
#include "inifile.h"

#include "codepage.h"
#include "savefile.h"

#include <QFile>
#include <QSaveFile>

namespace {
// Section and value names are both compared here, so the rule on letter case is the same for
// lookup and for insertion.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return; // a new file
    const QByteArray bytes = file.readAll();
    const QString text =
        CodePage::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::fromWin1250(bytes);
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the file's final line break
        Line entry;
        entry.text = line;
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            entry.header = true;
        } else if (!trimmed.startsWith(QLatin1Char(';'))) {
            // The sign must stand after at least one character: "=5" gets no name, so findValue()
            // passes over it, yet its text is still written back.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                entry.name = line.left(eq).trimmed();
        }
        entry.section = section;
        m_lines.append(entry);
    }
}

// Returns the first match in file order. When a name occurs twice in a section, or the section has
// two blocks, the earlier line is the one read and changed.
qsizetype IniFile::findValue(const QString &section, const QString &name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (!line.header && !line.name.isEmpty() && sameName(line.section, section) &&
            sameName(line.name, name))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(const QString &section) const
{
    // After the last value line of the section's first block; -1 when the
    // file has no such section.
    qsizetype end = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.header && sameName(line.section, section)) {
            end = i + 1;
            for (qsizetype j = i + 1; j < m_lines.size() && !m_lines[j].header; ++j) {
                // Blank lines do not move the end, so a new value lands before the gap that
                // precedes the next header. For "[A]", "x=1", "", "[B]" the result for A is 2.
                if (!m_lines[j].text.trimmed().isEmpty())
                    end = j + 1;
            }
            return end;
        }
    }
    return end;
}

std::optional<QString> IniFile::readString(const QString &section, const QString &name) const
{
    const qsizetype i = findValue(section, name);
    if (i < 0)
        return std::nullopt;
    const QString &text = m_lines[i].text;
    // Only the first "=" separates, so "a=b=c" reads as "b=c" for a.
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void IniFile::writeString(const QString &section, const QString &name, const QString &value)
{
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Line entry;
    entry.text = name + QLatin1Char('=') + flat;
    entry.section = section;
    entry.name = name;
    m_dirty = true;

    const qsizetype existing = findValue(section, name);
    if (existing >= 0) {
        // The spelling of the name already in the file wins over the caller's; only the value part
        // of the line is replaced.
        entry.name = m_lines[existing].name;
        entry.section = m_lines[existing].section;
        entry.text = entry.name + QLatin1Char('=') + flat;
        m_lines[existing] = entry;
        return;
    }
    const qsizetype end = sectionEnd(section);
    if (end >= 0) {
        // An end of 0 or more is at least 1, since it counts the header itself, so the line before
        // it exists.
        entry.section = m_lines[end - 1].section;
        m_lines.insert(end, entry);
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
        m_lines.append(Line{QString(), m_lines.last().section, QString(), false});
    m_lines.append(Line{QLatin1Char('[') + section + QLatin1Char(']'), section, QString(), true});
    m_lines.append(entry);
}

bool IniFile::flush()
{
    if (!m_dirty)
        return true;
    QString text;
    // Every line gets a CR LF end, whatever the file had before.
    for (const Line &line : std::as_const(m_lines))
        text += line.text + QStringLiteral("\r\n");
    const QByteArray bytes =
        CodePage::fitsWin1250(text) ? CodePage::toWin1250(text) : text.toUtf8();

    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        // The change mark stays set here, so the next flush() tries again.
        m_error = file.errorString();
        return false;
    }
    m_error.clear();
    m_dirty = false;
    return true;
}
