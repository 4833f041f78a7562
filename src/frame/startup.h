#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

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

// What a second start hands to the running instance over the local socket:
// each argument, made absolute against workingDir unless it is a switch, in a
// length-prefixed list (a QDataStream of a QStringList), so that a name may
// hold any character, "%" included. An empty list asks the running instance
// to come to the front.
QByteArray instanceMessage(const QStringList &arguments, const QString &workingDir);
// The names of such a message; nothing when the bytes are not one.
std::optional<QStringList> instanceMessageNames(const QByteArray &message);

// True when the splash is shown for these arguments.
bool showsSplash(const QStringList &arguments);
