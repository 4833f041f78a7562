#include "startup.h"

#include "platform/registry.h"

#include <QDir>

StartupValues readStartupValues()
{
    StartupValues values;
    Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Quib\\Common"), false))
        return values;
    values.oneInstance = reg.readString(QStringLiteral("OneInstance")) != QStringLiteral("0");
    const QString language = reg.readString(QStringLiteral("Language")).value_or(QString());
    if (!language.isEmpty())
        values.language = language;
    values.languageFolder = reg.readString(QStringLiteral("HTMLTagsDir")).value_or(QString());
    return values;
}

QByteArray instanceMessage(const QStringList &arguments, const QString &workingDir)
{
    QByteArray message = "FILEOPEN:";
    const QDir dir(workingDir);
    for (const QString &arg : arguments) {
        const bool isSwitch = arg.startsWith(QLatin1Char('/')) && !QFileInfo::exists(arg);
        message += (isSwitch ? arg : QDir::cleanPath(dir.absoluteFilePath(arg))).toUtf8();
        message += '%';
    }
    return message;
}

bool showsSplash(const QStringList &arguments)
{
    if (!arguments.isEmpty() &&
        arguments.first().compare(QLatin1String("/hide"), Qt::CaseInsensitive) == 0)
        return false;
    return !(arguments.size() >= 2 && (arguments.first() == QLatin1String("/zip") ||
                                       arguments.first() == QLatin1String("/unzip")));
}
