#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// How the memo panel shows a binary value: as a picture when its bytes are
// an image of a common kind, otherwise as a hex dump that says its size.
namespace BinaryValue {

// The picture kinds shown as pictures.
struct Picture
{
    // "PNG", "JPEG", "GIF" or "BMP"; empty when the bytes are none of them.
    QString format;
    QImage image;
};

// The bytes read as a PNG, JPEG, GIF or BMP picture; an empty format when
// they are not one of those or cannot be read.
Picture picture(const QByteArray &bytes);

// "1 234 bájt": a byte count with its digits grouped.
QString sizeText(qint64 size);

// A read-only view of the bytes: a line with their size, then 16 bytes a
// line as offset, hex values and their printable characters. Bytes past
// limit are left out, and a last line says so.
QString hexDump(const QByteArray &bytes, qsizetype limit = 64 * 1024);

} // namespace BinaryValue
