#pragma once

#include "cataloguehits.h"
#include "cataloguesearch.h"
#include "cataloguetreemodel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What one searched catalogue adds to the catalogue window: the rows of its
// hits for the found-file list and, with the tree setting, its tree of hits
// under the catalogue's node and their folders. The catalogue is walked in
// steps: its root's files, then each folder record's files, then the files
// of each folder only files name. After each step the window may show what
// was found so far, or stop there.
struct CatalogueWalk
{
    struct Options
    {
        bool tree = true;   // the tree of hits is made
        bool sizes = false; // file nodes and rows show sizes and dates
        bool images = true; // the tree's nodes show pictures
    };

    std::shared_ptr<CatalogueHits> hits;
    std::optional<CatalogueTreeModel::Builder> tree; // with the tree setting
    std::vector<qint32> rows;                        // each hit's record, in walk order
    std::vector<qsizetype> rowsAfter;                // how many rows the steps up to each gave
    std::vector<qsizetype> recordsAfter;             // how many file records they held

    // Walks a searched catalogue; with lastStep, only up to that step, and
    // the folders open there stay in the tree (as a stopped search leaves
    // them), else folders without hits below them are left out.
    static CatalogueWalk walk(const CatalogueSearch::Searched &searched, const QString &fileName,
                              const Options &options, qsizetype lastStep = -1);

    qsizetype steps() const { return qsizetype(rowsAfter.size()); }

    // A catalogue's node: "description - date [file]".
    static QString caption(const QString &fileName, const QString &description,
                           const QString &date);
    // How a found-file row names the disc: by the description alone where
    // the catalogue's file is named after it.
    static QString discName(const QString &fileName, const QString &description,
                            const QString &date);
};

// Catalogue files searched and walked on worker threads, a few ahead of the
// one taken: the window takes them in order and shows each while the next
// ones are read. Work not started yet is dropped with this object; work
// running goes on with its own copies and is thrown away.
class SearchAhead
{
public:
    struct Catalogue
    {
        // Nullopt when the file cannot be read or is no catalogue.
        std::optional<CatalogueSearch::Searched> searched;
        std::optional<CatalogueWalk> walk;
    };

    SearchAhead(const QStringList &files, const CatalogueSearch::Criteria &criteria,
                const CatalogueWalk::Options &options);
    ~SearchAhead();
    SearchAhead(const SearchAhead &) = delete;
    SearchAhead &operator=(const SearchAhead &) = delete;

    // File i searched and walked; waits for it. Each file is taken once,
    // in order.
    Catalogue take(qsizetype i);

private:
    struct State;
    void startNext();

    std::shared_ptr<State> m_state;
};
