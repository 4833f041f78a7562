#pragma once

#include <QByteArray>
#include <QStringList>

// A project file (".qprj") lists documents, one file name a line in the
// file's order, each line windows-1250 where the code page holds the name and
// UTF-8 otherwise.

// The names a project file lists: a line is UTF-8 when its bytes are valid
// UTF-8, else windows-1250; line ends (LF, CR LF) and empty lines are dropped.
QStringList ProjectFileNames(const QByteArray &contents);

// The project file listing names, each line ended by CR LF.
QByteArray ProjectFileContents(const QStringList &names);
