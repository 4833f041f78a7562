/*
 * Gives the catalogue's forms their translated texts, the locale for dates and their named labels.
 */
#include "durazedui.h"

#include "frame/translate.h"

#include <QLabel>

namespace DURazedUi {

QString text(const char *form, const char *key, const char *builtIn)
{
    return TranslateText(QLatin1String(form) + QLatin1Char('.') + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

QLocale dateLocale()
{
    const QLocale system;
    return system.language() == QLocale::C ? QLocale(QLocale::Hungarian, QLocale::Hungary) : system;
}

QLabel *namedLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    // QLabel's default would render a caption that looks like HTML as rich text; plain text shows
    // its characters as they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace DURazedUi
