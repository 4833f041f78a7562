/*
 * Packs byte strings end to end in one array and hands out their indices as references, decoding a
 * string only when it is asked for.
 */
#include "cataloguehits.h"

#include "platform/codepage.h"

qint32 CatalogueHits::add(QByteArrayView bytes)
{
    m_bytes.append(bytes.data(), bytes.size());
    m_ends.push_back(qint32(m_bytes.size()));
    return qint32(m_ends.size() - 1);
}

qint32 CatalogueHits::addRecord(const std::array<QByteArrayView, 4> &lines)
{
    // The four lines must get consecutive references: folder(), size() and time() add 1 to 3 to
    // this one.
    const qint32 first = add(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i)
        add(lines[i]);
    return first;
}

qint32 CatalogueHits::addName(QByteArrayView name)
{
    return add(name);
}

QString CatalogueHits::line(qint32 ref) const
{
    if (ref < 0 || size_t(ref) >= m_ends.size())
        return {};
    // A line starts where the previous one ends: with ends 3 and 7, reference 1 is bytes 3 to 6.
    const qint32 start = ref == 0 ? 0 : m_ends[size_t(ref - 1)];
    const QByteArrayView bytes(m_bytes.constData() + start, m_ends[size_t(ref)] - start);
    return m_utf8 ? QString::fromUtf8(bytes) : CodePage::fromWin1250(bytes.toByteArray());
}

QString CatalogueHits::caption(int, qint32 ref) const
{
    // A file's reference is its record's, whose first line is its name.
    return line(ref);
}
