/*
 * Paints the small SQL page icons in code, one per kind and kept after first use, and picks the
 * connect tree's icons from the program's shared images.
 */
#include "dbimages.h"

#include "sqlpage.h"

#include "frame/fullimage.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace DbImages {

namespace {

constexpr int kSize = 12;

// A sheet with a folded corner, and the kind's letter on a coloured tab.
QPixmap paintSql(int index)
{
    struct Look
    {
        char letter;
        QRgb colour;
    };
    // Indexed by the SqlPage image number, so the order must follow that enumeration. A letter of
    // 0 means no tab.
    static const Look looks[SqlPage::ImageCount] = {
        {0, 0},          {'S', 0x1f5fbf}, {'C', 0x2e8b2e}, {'A', 0xc07a00}, {'D', 0xb02020},
        {'X', 0x7f1f1f}, {'E', 0x7b3fa0}, {'I', 0x14847c}, {0, 0x404040},
    };
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const Look look = looks[qBound(0, index, SqlPage::ImageCount - 1)];
    if (index == SqlPage::ImgScript) {
        // A stack of lines: several statements.
        painter.setPen(QColor(0x808080));
        painter.setBrush(Qt::white);
        painter.drawRect(2, 0, 9, 11);
        painter.setPen(QColor(look.colour));
        // Gives four lines, at y = 2, 4, 6 and 8.
        for (int y = 2; y <= 9; y += 2)
            painter.drawLine(4, y, 9, y);
        return pixmap;
    }
    painter.setPen(QColor(0x808080));
    painter.setBrush(Qt::white);
    const QPoint sheet[] = {{1, 0}, {8, 0}, {10, 2}, {10, 11}, {1, 11}};
    painter.drawPolygon(sheet, 5);
    painter.drawLine(8, 0, 8, 2);
    painter.drawLine(8, 2, 10, 2);
    if (!look.letter)
        return pixmap;
    // Covers x 3 to 11 and y 4 to 11, so the tab overlaps the sheet's right and bottom edges and
    // ends at the pixmap's border.
    painter.fillRect(3, 4, 9, 8, QColor(look.colour));
    QFont font;
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(3, 4, 9, 8), Qt::AlignCenter, QString(QLatin1Char(look.letter)));
    return pixmap;
}

} // namespace

QIcon sqlImage(int index)
{
    // Filled on demand, because a QPixmap can only be made once the GUI application exists.
    static QIcon cache[SqlPage::ImageCount];
    // Index -1 gives the plain page, and one too large gives the last image.
    const int i = qBound(0, index, SqlPage::ImageCount - 1);
    if (cache[i].isNull())
        cache[i] = QIcon(paintSql(i));
    return cache[i];
}

QIcon connectImage(int index)
{
    switch (index) {
    case 0:
        return fullimage(ImgLink);
    case 1:
        return fullimage(ImgTerminal);
    case 2:
        return fullimage(ImgComputer);
    case 3:
        return fullimage(ImgDAVidar);
    default:
        return fullimage(ImgProperties);
    }
}

} // namespace DbImages
