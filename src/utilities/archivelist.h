#pragma once

#include <QString>
#include <QStringList>

struct OlkEntry;

// How the archive window shows and orders the entries of an archive: the
// texts of each column and the comparison behind a click on a column header.
namespace ArchiveList {

enum Column {
    ColName = 0,   // "Állománynév"
    ColPath = 1,   // "Elérési útvonal"
    ColSize = 2,   // "Méret"
    ColRatio = 3,  // "Tömörítés mértéke"
    ColPacked = 4, // "Tömörített méret"
    ColDate = 5,   // "Dátum"
    ColAttr = 6,   // "Attribútum"
    ColumnCount = 7,
};

// "70 %" for 100 bytes packed into 30; "0 %" for an empty file. A packed
// form larger than the file gives a negative ratio.
QString ratioText(qint64 size, qint64 packedSize);
// "YYYY.MM.DD. hh:nn:ss"
QString dateText(quint32 dosDateTime);
// "R", "H", "S", "A" for the bits set, in this order.
QString attributeText(quint32 attributes);
// The seven column texts of an entry, in column order.
QStringList rowTexts(const OlkEntry &entry);

// Orders two texts of a column: names, paths, dates and attributes as text
// ignoring case, sizes as whole numbers, ratios as whole numbers without their
// " %". -1, 0 or 1.
int compareColumn(int column, const QString &left, const QString &right);

} // namespace ArchiveList
