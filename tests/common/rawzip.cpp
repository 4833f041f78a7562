/*
 * Builds a ZIP archive in memory, taking declared sizes and checksums from the caller without
 * comparing them with the packed bytes. One pass writes local headers with their data and notes
 * the offsets; a second writes the central directory that points back to them, then the end
 * record. Callers can prepare an entry's bytes and checksum with the deflate and CRC helpers.
 */
#include "rawzip.h"

namespace RawZip {

quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= uchar(c);
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray rawDeflate(const QByteArray &data)
{
    const QByteArray z = qCompress(data, 9);
    // qCompress puts four length bytes before the zlib stream, which has a two-byte header and a
    // four-byte check sum: 6 go in front, 10 in total.
    return z.mid(6, z.size() - 10);
}

QByteArray rawZip(const QList<RawEntry> &entries)
{
    auto le16 = [](QByteArray &out, quint16 v) {
        out += char(v & 0xff);
        out += char(v >> 8);
    };
    auto le32 = [&le16](QByteArray &out, quint32 v) {
        le16(out, quint16(v & 0xffff));
        le16(out, quint16(v >> 16));
    };
    QByteArray file;
    QList<quint32> offsets;
    for (const RawEntry &entry : entries) {
        if (entry.sharesHeaderOf >= 0) {
            // The index must be that of an earlier entry. Appending here too keeps offsets
            // parallel to entries for the second pass.
            offsets.append(offsets.at(entry.sharesHeaderOf));
            continue;
        }
        offsets.append(quint32(file.size()));
        le32(file, 0x04034b50);
        le16(file, 20);
        le16(file, 0);
        le16(file, entry.method);
        le16(file, 0);
        le16(file, 0x21);
        le32(file, entry.crc);
        le32(file, quint32(entry.packed.size()) + entry.extraPacked);
        le32(file, entry.size);
        le16(file, quint16(entry.name.size()));
        le16(file, 0);
        file += entry.name + entry.packed;
    }
    const quint32 directory = quint32(file.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const RawEntry &entry = entries.at(i);
        // A sharing entry keeps its own name and declared size; method, checksum and packed size
        // come from the entry whose bytes it lists again.
        const RawEntry &data = entry.sharesHeaderOf >= 0 ? entries.at(entry.sharesHeaderOf) : entry;
        le32(file, 0x02014b50);
        le16(file, 0x031e);
        le16(file, 20);
        le16(file, 0);
        le16(file, data.method);
        le16(file, 0);
        le16(file, 0x21);
        le32(file, data.crc);
        le32(file, quint32(data.packed.size()) + data.extraPacked);
        le32(file, entry.size);
        le16(file, quint16(entry.name.size()));
        le16(file, 0);
        le16(file, 0);
        le16(file, 0);
        le16(file, 0);
        le32(file, 0100644u << 16);
        le32(file, offsets.at(i));
        file += entry.name;
    }
    const quint32 directorySize = quint32(file.size()) - directory;
    le32(file, 0x06054b50);
    le16(file, 0);
    le16(file, 0);
    le16(file, quint16(entries.size()));
    le16(file, quint16(entries.size()));
    le32(file, directorySize);
    le32(file, directory);
    le16(file, 0);
    return file;
}

} // namespace RawZip
