#pragma once

#include <QByteArray>
#include <QString>

// The program's own file formats are 8-bit texts in the Central European
// Windows code page; archives made on Hungarian systems use IBM852 names.
namespace CodePage {

QString fromWin1250(const QByteArray &bytes);
// Characters that windows-1250 cannot hold become '?'.
QByteArray toWin1250(const QString &text);
// True when every character of text has a windows-1250 byte.
bool fitsWin1250(const QString &text);

QString fromIbm852(const QByteArray &bytes);
QByteArray toIbm852(const QString &text);

// The one character whose windows-1250 byte is code (0..255).
QChar win1250Char(unsigned char code);

// True when bytes are valid UTF-8 (used to choose how to read a document).
bool isValidUtf8(const QByteArray &bytes);

} // namespace CodePage
