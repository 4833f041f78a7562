#pragma once

#include "catalogfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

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
// joined by backslashes ("X:\A\B" gives "A\B", a drive root nothing), so
// that paths written a little differently still meet.
QByteArray folderKey(QByteArrayView path);

// One catalogue file searched.
class Searched
{
public:
    // Nullopt when one of the two markers is missing.
    static std::optional<Searched> search(const QByteArray &bytes, const Criteria &criteria);

    QString description() const { return line(1); }
    QString date() const { return line(2); }

    qsizetype folderCount() const { return m_folderCount; }
    // Folder record k's name and the path of the folder holding it, as the
    // catalogue's bytes write them; decode() makes texts of them.
    QByteArrayView folderName(qsizetype k) const { return lineBytes(m_dirs + 1 + 2 * k); }
    QByteArrayView folderParent(qsizetype k) const { return lineBytes(m_dirs + 2 + 2 * k); }
    QString decode(QByteArrayView bytes) const;
    CatalogueFile::File file(qsizetype j) const;

    // The files in a drive root.
    const Group &rootFiles() const { return m_root; }
    // The files of folder record k (its path is its parent and its name).
    const Group &filesOf(qsizetype k) const;
    // Folders named by files but by no folder record, in file order.
    const QList<UnlistedFolder> &unlistedFolders() const { return m_unlisted; }
    qsizetype hitCount() const { return m_hitCount; }

private:
    QString line(qsizetype index) const;
    QByteArrayView lineBytes(qsizetype index) const;
    void splitLines();
    // The file records whose name holds the fragment, in file order.
    std::vector<qsizetype> namesWith(const QString &fragment) const;

    QByteArray m_bytes;
    bool m_utf8 = false;
    qsizetype m_textStart = 0;
    // Where each line starts; one more entry past the last line's end.
    std::vector<qsizetype> m_starts;
    qsizetype m_dirs = -1;
    qsizetype m_files = -1;
    qsizetype m_folderCount = 0;
    qsizetype m_fileCount = 0;
    Group m_root;
    // The groups of the folders files name, and which of them each folder
    // record's path names (-1: none).
    std::vector<Group> m_groups;
    std::vector<int> m_folderGroups;
    QList<UnlistedFolder> m_unlisted;
    qsizetype m_hitCount = 0;
};

} // namespace CatalogueSearch
