/*
 * Turns an archive entry into its column texts and compares such texts for sorting. The comparison
 * sees only the text, so each format and its parsing must change together: ratioValue relies on
 * the two-character ending that ratioText writes, and dateText puts the zero-padded year first so
 * that text order is also time order.
 */
#include "archivelist.h"

#include "platform/olkarchive.h"

namespace ArchiveList {

namespace {

int sign(qint64 value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

qint64 ratioValue(const QString &text)
{
    // "70 %" loses two characters and gives 70; a text too short to cut gives 0.
    return text.left(qMax(qsizetype(0), text.size() - 2)).trimmed().toLongLong();
}

} // namespace

QString ratioText(qint64 size, qint64 packedSize)
{
    // Also keeps the division below from dividing by zero.
    if (size <= 0)
        return QStringLiteral("0 %");
    // Whole percent, cut towards zero as the packed share is.
    const qint64 packedShare = qint64((long double)packedSize * 100.0L / (long double)size);
    // 333 of 1000 bytes is a share of 33, giving "67 %"; 150 of 100 gives "-50 %".
    return QString::number(100 - packedShare) + QStringLiteral(" %");
}

QString dateText(quint32 dosDateTime)
{
    const QDate date = OlkArchive::dosDate(dosDateTime);
    const QTime time = OlkArchive::dosTime(dosDateTime);
    return QString::asprintf("%04d.%02d.%02d. %02d:%02d:%02d", date.year(), date.month(),
                             date.day(), time.hour(), time.minute(), time.second());
}

QString attributeText(quint32 attributes)
{
    QString text;
    if (attributes & 0x01)
        text += QLatin1Char('R');
    if (attributes & 0x02)
        text += QLatin1Char('H');
    if (attributes & 0x04)
        text += QLatin1Char('S');
    if (attributes & 0x20)
        text += QLatin1Char('A');
    // Other bits leave no letter: 0x31 gives "RA".
    return text;
}

QStringList rowTexts(const OlkEntry &entry)
{
    // The order must follow the Column enum.
    return {entry.name,
            entry.path,
            QString::number(entry.size),
            ratioText(entry.size, entry.packedSize),
            QString::number(entry.packedSize),
            dateText(entry.dosDateTime),
            attributeText(entry.attributes)};
}

int compareColumn(int column, const QString &left, const QString &right)
{
    switch (column) {
    case ColSize:
    case ColPacked:
        // The 64-bit difference is reduced to its sign before it becomes an int.
        return sign(left.toLongLong() - right.toLongLong());
    case ColRatio:
        return sign(ratioValue(left) - ratioValue(right));
    default:
        return sign(left.compare(right, Qt::CaseInsensitive));
    }
}

} // namespace ArchiveList
