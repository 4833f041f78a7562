#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What must be known before any window exists.
struct StartupValues
{
    bool oneInstance = true;
    QString language = QStringLiteral("MAGYAR");
    QString languageFolder; // empty: the data folder
};

// Reads "OneInstance", "Language" and "HTMLTagsDir" of "Software\Quib\Common"
// without creating anything; trouble leaves the defaults.
StartupValues readStartupValues();

// The text a second start hands to the running instance: "FILEOPEN:" and each
// argument, made absolute against workingDir unless it is a switch, followed
// by "%".
QByteArray instanceMessage(const QStringList &arguments, const QString &workingDir);

// True when the splash is shown for these arguments.
bool showsSplash(const QStringList &arguments);
