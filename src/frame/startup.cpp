/*
 * Handles what is settled before the first window: a few registry values, the message to a running
 * instance and whether the splash appears. The message writer and reader share one stream version
 * and must change together.
 */
#include "startup.h"

#include "platform/registry.h"

#include <QDataStream>
#include <QDir>

StartupValues readStartupValues()
{
    StartupValues values;
    Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Quib\\Common"), false))
        return values;
    // A missing value compares unequal to "0", so single-instance mode is switched off by an exact
    // "0" and nothing else.
    values.oneInstance = reg.readString(QStringLiteral("OneInstance")) != QStringLiteral("0");
    const QString language = reg.readString(QStringLiteral("Language")).value_or(QString());
    if (!language.isEmpty())
        values.language = language;
    values.languageFolder = reg.readString(QStringLiteral("HTMLTagsDir")).value_or(QString());
    return values;
}

namespace {
constexpr QDataStream::Version kInstanceStreamVersion = QDataStream::Qt_6_0;
}

QByteArray instanceMessage(const QStringList &arguments, const QString &workingDir)
{
    QStringList names;
    const QDir dir(workingDir);
    for (const QString &arg : arguments) {
        // An absolute path may also begin with a slash, so an existing file wins over a switch.
        // "/zip" passes unchanged if no such file exists, while "b.txt" in "/home/a" becomes
        // "/home/a/b.txt".
        const bool isSwitch = arg.startsWith(QLatin1Char('/')) && !QFileInfo::exists(arg);
        names.append(isSwitch ? arg : QDir::cleanPath(dir.absoluteFilePath(arg)));
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(kInstanceStreamVersion);
    out << names;
    return message;
}

std::optional<QStringList> instanceMessageNames(const QByteArray &message)
{
    QDataStream in(message);
    in.setVersion(kInstanceStreamVersion);
    quint32 count = 0;
    in >> count;
    // Read name by name: the count alone reserves nothing, however large it claims to be.
    if (in.status() != QDataStream::Ok || count > quint32(message.size() / 4))
        return std::nullopt;
    QStringList names;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        in >> name;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        names.append(name);
    }
    // Leftover bytes mean this is not one of our messages.
    if (!in.atEnd())
        return std::nullopt;
    return names;
}

bool showsSplash(const QStringList &arguments)
{
    // "/hide" counts in any letter case, but "/zip" and "/unzip" must match exactly and be
    // followed by another argument.
    if (!arguments.isEmpty() &&
        arguments.first().compare(QLatin1String("/hide"), Qt::CaseInsensitive) == 0)
        return false;
    return !(arguments.size() >= 2 && (arguments.first() == QLatin1String("/zip") ||
                                       arguments.first() == QLatin1String("/unzip")));
}
