#pragma once

#include <QByteArray>
#include <QList>

// ZIP archives written byte by byte, to hold what no honest packer writes:
// sizes that lie and entries that share their bytes.
namespace RawZip {

quint32 crc32Of(const QByteArray &data);
// Deflate data without zlib's header and check sum.
QByteArray rawDeflate(const QByteArray &data);

struct RawEntry
{
    QByteArray name;
    QByteArray packed;
    quint16 method = 8; // deflate; 0 stored
    quint32 crc = 0;
    quint32 size = 0;        // as declared
    int sharesHeaderOf = -1; // lists the local header of an earlier entry again
    quint32 extraPacked = 0; // declared beyond the packed bytes written
};

QByteArray rawZip(const QList<RawEntry> &entries);

} // namespace RawZip
