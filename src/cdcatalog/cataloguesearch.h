#pragma once

#include "catalogfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// Finding files in catalogue files by a fragment of their name, optionally
// filtered by size or date. A catalogue is searched on its bytes: only the
// records that match and the folder records are turned into texts, so a
// search over many large catalogues costs little more than reading them.
namespace CatalogueSearch {

// The filter kinds of the search dialog's group, by item.
enum Filter { FragmentOnly = 0, BySize = 1, ByDate = 2 };
// The comparisons of the two drop-down lists, by item.
enum SizeComparison { SizeEqual = 0, SizeAtLeast = 1, SizeAtMost = 2 };
enum DateComparison { DateEqual = 0, DateBefore = 1, DateAfter = 2 };

struct Criteria
{
    QString fragment;
    int filter = FragmentOnly;
    int sizeComparison = -1; // -1: no item chosen, no restriction
    qint64 size = 0;
    int dateComparison = -1; // -1: no item chosen, no restriction
    QString date;            // "YYYY.MM.DD.", as catalogues write dates
};

// A date as catalogues write it ("2001.03.05.").
QString dateText(const QDate &date);

// Whether one file record matches: its name holds the fragment in any
// letter case (an empty fragment matches nothing), and the chosen filter
// lets it through. A size that is not a whole number matches no size filter.
bool matches(const Criteria &criteria, const QString &name, const QString &size,
             const QString &time);

// The file records of one folder: how many there are and which matched.
struct Group
{
    qsizetype records = 0;
    QList<qsizetype> hits; // record indices, in file order
};

// A folder that only its files name (no folder record of its own).
struct UnlistedFolder
{
    QByteArray path; // as the catalogue's bytes write it
    Group files;
};

// A folder's place below its drive, as bytes of the catalogue: its folders
// joined by backslashes ("X:\\A\\B" gives "A\\B", a drive root nothing), so
// that paths written a little differently still meet. Mostly a part of
// path; where the path has to be written anew, it is written to *storage.
QByteArrayView folderKey(QByteArrayView path, QByteArray *storage);

// One catalogue file searched. The file is read in one pass: its lines
// are found where they are needed, and only the folder records and the
// records that match become texts.
class Searched
{
public:
    // Nullopt when one of the two markers is missing.
    static std::optional<Searched> search(const QByteArray &bytes, const Criteria &criteria);

    QString description() const { return decode(m_description); }
    QString date() const { return decode(m_date); }

    qsizetype folderCount() const { return qsizetype(m_folderLines.size() / 2); }
    // Folder record k's name and the path of the folder holding it, as the
    // catalogue's bytes write them; decode() makes texts of them.
    QByteArrayView folderName(qsizetype k) const { return m_folderLines[size_t(2 * k)]; }
    QByteArrayView folderParent(qsizetype k) const { return m_folderLines[size_t(2 * k + 1)]; }
    QString decode(QByteArrayView bytes) const;
    qsizetype fileCount() const;
    CatalogueFile::File file(qsizetype j) const;
    // The four lines of file record j, as the catalogue's bytes write them.
    std::array<QByteArrayView, 4> recordLines(qsizetype j) const;
    // Whether the bytes are UTF-8 (else windows-1250).
    bool isUtf8() const { return m_utf8; }

    // The files in a drive root.
    const Group &rootFiles() const { return m_root; }
    // The files of folder record k (its path is its parent and its name).
    const Group &filesOf(qsizetype k) const;
    // Folders named by files but by no folder record, in file order.
    const QList<UnlistedFolder> &unlistedFolders() const { return m_unlisted; }
    qsizetype hitCount() const { return m_hitCount; }

    // The storage of a search, used again by the searches after it: fresh
    // memory for every catalogue costs more than searching it.
    struct Buffers;

private:
    // Where the markers' lines start and the lines after them start.
    struct Markers
    {
        qsizetype dirs = -1;
        qsizetype afterDirs = -1;
        qsizetype files = -1;
        qsizetype afterFiles = -1;
    };
    static std::shared_ptr<Buffers> borrowBuffers();
    friend std::optional<Searched> searchFile(const QString &fileName, const Criteria &criteria);
    // Searches the bytes the buffers hold.
    static std::optional<Searched> search(const std::shared_ptr<Buffers> &buffers,
                                          const Criteria &criteria);
    explicit Searched(const std::shared_ptr<Buffers> &buffers);
    // The first files marker and the last folders marker before it, found
    // line by line from the top: how a catalogue is written.
    bool firstMarkers(Markers *markers) const;
    // The last line of each marker, wherever they are.
    bool lastMarkers(Markers *markers) const;
    // Reads the folder and file records and searches the files. With
    // untilMarker, false when a marker line comes among the file records
    // (then the first markers were not the last ones).
    bool read(const Markers &markers, const Criteria &criteria, bool untilMarker);
    // The file records whose name holds the fragment, in file order.
    std::vector<qsizetype> namesWith(const QString &fragment) const;

    std::shared_ptr<Buffers> m_buffers; // the bytes, the records, and room to work
    QByteArray m_bytes;
    bool m_utf8 = false;
    qsizetype m_textStart = 0;
    QByteArrayView m_description;
    QByteArrayView m_date;
    std::vector<QByteArrayView> m_folderLines; // name, parent, name, parent ...
    Group m_root;
    // The groups of the folders files name, and which of them each folder
    // record's path names (-1: none).
    std::vector<Group> m_groups;
    std::vector<int> m_folderGroups;
    QList<UnlistedFolder> m_unlisted;
    qsizetype m_hitCount = 0;
};

// Reads and searches a catalogue file; nullopt when it cannot be read or
// one of the markers is missing.
std::optional<Searched> searchFile(const QString &fileName, const Criteria &criteria);

} // namespace CatalogueSearch
