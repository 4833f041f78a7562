/*
 * Converts pixel heights to point sizes, reads and writes margins by number, and spells out a
 * font's style for display.
 */
#include "gridprinttypes.h"

#include "frame/translate.h"

QFont GridFont::fontOfHeight(const QString &family, int pixels, bool bold, bool italic)
{
    QFont font(family);
    // Pixels at 96 per inch become points at 72 per inch: 16 pixels give 12 points.
    font.setPointSizeF(pixels * 72.0 / 96.0);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont GridFont::defaultFont()
{
    // The class library's default: MS Sans Serif, 8 points.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8);
    return font;
}

void TMargins::setMargin(int index, int value)
{
    switch (index) {
    case 0:
        Left = value;
        break;
    case 1:
        Right = value;
        break;
    case 2:
        Top = value;
        break;
    case 3:
        Bottom = value;
        break;
    // Any other index changes nothing, and margin answers 0 for it.
    default:
        break;
    }
}

int TMargins::margin(int index) const
{
    switch (index) {
    case 0:
        return Left;
    case 1:
        return Right;
    case 2:
        return Top;
    case 3:
        return Bottom;
    default:
        return 0;
    }
}

QString FontStyleText(const QFont &font)
{
    auto text = [](const char *key, const char *builtIn) {
        return TranslateText(QStringLiteral("OlkGridPrintDlg.") + QLatin1String(key),
                             QString::fromUtf8(builtIn));
    };
    QString style;
    if (font.bold())
        style += text("FontStyleBold", "Félkövér,");
    if (font.italic())
        style += text("FontStyleItalic", "Dőlt,");
    if (font.underline())
        style += text("FontStyleUnderline", "Aláhúzott,");
    if (font.strikeOut())
        style += text("FontStyleStrikeout", "Áthúzott,");
    if (style.isEmpty())
        return text("FontStyleNone", "Alapbeállítás");
    // Each style text brings its own trailing comma and exactly one character is cut, so bold and
    // italic give "Félkövér,Dőlt". A translated text must end in a single separator character too.
    style.chop(1);
    return style;
}
