#pragma once

#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>

// The incremental search of the database grids: how a value matches the
// search text, where the next match is, and the seven record bookmarks.
namespace GridSearch {

// The items of the combos cbCase and cbPos, in their order.
enum CaseMode { IgnoreCase = 0, MatchCase = 1 };
enum Position { AtStart = 0, Anywhere = 1 };

// Whether value matches text; a combo without a chosen item (-1) matches
// nothing.
bool matches(const QString &value, const QString &text, int caseMode, int position);

// The row of the next match, searching rows 0 .. rows-1 in order. When the
// current row matches (and is not the last) the search starts after it and
// wraps round to the first row, so it ends at the current row at the latest;
// otherwise it starts at the first row and stops at the end. nullopt without
// a match. matchesAt tells whether a row matches; stop, when set, ends the
// search early (a window closed under it).
std::optional<qint64> findNext(qint64 rows, qint64 current,
                               const std::function<bool(qint64)> &matchesAt,
                               const std::function<bool()> &stop = {});

// findNext() for rows whose number is not known before they are read:
// hasRow(row) tells whether row exists (reading more rows as needed).
std::optional<qint64> findNextIn(qint64 current, const std::function<bool(qint64)> &hasRow,
                                 const std::function<bool(qint64)> &matchesAt,
                                 const std::function<bool()> &stop = {});

// The statement that finds the next match on the server, so the rows never
// come to the program: rows is a statement giving the rows as the grid shows
// them, numbered from 1 in their order in a column quib_n, with rowsParams to
// bind; column the searched column of it, written as SQL. Its one row holds
// the numbers of the first match at or after current (a position from 0),
// of the first after it, and of the first of all (NULL where there is none).
struct ServerFind
{
    QString sql;
    QVariantList params;
};
ServerFind serverFind(const QString &rows, const QVariantList &rowsParams, const QString &column,
                      const QString &text, int caseMode, int position, bool postgres,
                      qint64 current);
// The numbered rows of a query's result, its columns named quib_c1 ... in
// their order: the rows statement of serverFind() for a query.
QString numberedQueryRows(const QString &query, int columns);
QString queryColumn(int column);
// The next match from the three numbers serverFind() gives (a number < 1
// standing for none), as findNext() would find it.
std::optional<qint64> serverFindResult(qint64 current, qint64 atOrAfter, qint64 after,
                                       qint64 first);

// "hh:nn:ss" of an elapsed time.
QString elapsedText(qint64 milliseconds);

// The condition a server tests for the search filter, on one column (already
// written as SQL): the values to bind come back in *params. The text matches
// as matches() would, "%" and "_" in it standing for themselves.
QString filterCondition(const QString &column, const QString &text, int caseMode, int position,
                        bool postgres, QVariantList *params);

// Seven record bookmarks for the digits 3 to 9: a record kept by its
// identity (its key values), so a stale one is simply not found again.
class Bookmarks
{
public:
    static constexpr int First = 3;
    static constexpr int Last = 9;

    // Stores the record in digit's slot, replacing what was there; false for
    // a digit outside 3..9 or an empty identity.
    bool store(int digit, const QVariantList &identity);
    // The record stored for digit; nullopt while the slot is empty.
    std::optional<QVariantList> recall(int digit) const;
    void clear();

private:
    std::array<std::optional<QVariantList>, Last - First + 1> m_slots;
};

} // namespace GridSearch
