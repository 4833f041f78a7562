/*
 * Converts between a project file's bytes and its list of names, choosing the encoding line by
 * line, so one file may mix both.
 */
#include "projectfile.h"

#include "platform/codepage.h"

QStringList ProjectFileNames(const QByteArray &contents)
{
    QStringList names;
    for (QByteArray &line : contents.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // UTF-8 must be tested first, since windows-1250 text gives no comparable check; plain
        // ASCII reads the same either way.
        names.append(CodePage::isValidUtf8(line) ? QString::fromUtf8(line)
                                                 : CodePage::fromWin1250(line));
    }
    return names;
}

QByteArray ProjectFileContents(const QStringList &names)
{
    QByteArray content;
    for (const QString &name : names) {
        // Project files are 8-bit; a name the code page cannot hold stays UTF-8.
        content += CodePage::fitsWin1250(name) ? CodePage::toWin1250(name) : name.toUtf8();
        content += "\r\n";
    }
    return content;
}
