#pragma once

#include "cataloguetreemodel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <vector>

// What a search keeps of one catalogue: the lines of its hits and the names
// of the folders shown for them, copied out of the catalogue's bytes one
// after the other, and made texts of only when they are shown. The rest of
// the catalogue's bytes can go once it is searched.
class CatalogueHits : public CatalogueNodeTexts
{
public:
    // disc: how the found-file list names the catalogue's disc.
    CatalogueHits(bool utf8, const QString &disc) : m_utf8(utf8), m_disc(disc) {}

    // Keeps a file record's four lines; its reference.
    qint32 addRecord(const std::array<QByteArrayView, 4> &lines);
    // Keeps a folder's name; its reference.
    qint32 addName(QByteArrayView name);

    const QString &disc() const { return m_disc; }
    // A kept record's lines: its name, folder, size and time.
    QString name(qint32 record) const { return line(record); }
    QString folder(qint32 record) const { return line(record + 1); }
    QString size(qint32 record) const override { return line(record + 2); }
    QString time(qint32 record) const override { return line(record + 3); }
    QString caption(int kind, qint32 ref) const override;

private:
    qint32 add(QByteArrayView bytes);
    QString line(qint32 ref) const;

    bool m_utf8 = false;
    QString m_disc;
    QByteArray m_bytes;
    std::vector<qint32> m_ends; // where each kept line ends in m_bytes
};
