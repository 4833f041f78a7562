#pragma once

#include "sessionfile.h"

#include <QList>
#include <QSet>
#include <QString>

class DbGrid;
class DbRowModel;
class TmdiDAVidar;
class TmdiDetail;

// The detail and detached table windows of a database window: making them,
// what happens to them when their master closes, and the grid's cell button
// that offers values for a cell (from a detail table, the column's distinct
// values, or a date and time).
namespace DetailWindows {

// The detail windows that belong to window, at any depth, in window order.
QList<TmdiDetail *> of(const TmdiDAVidar *window);
// Those of window whose master is grid.
QList<TmdiDetail *> linkedTo(const TmdiDAVidar *window, const DbGrid *grid);

// A detail of the window's table or query (parent nullptr), or of a detail
// window's table: the link dialog, then the new window. nullptr when
// nothing was made (no master, cancelled, or failed: message 75 or 126).
TmdiDetail *createMasterDetail(TmdiDAVidar *window, TmdiDetail *parent);
// The window's table (fromCombo false) or the table chosen in its table
// list, alone in a window of its own; nullptr on failure (77 or 76).
TmdiDetail *detachTableEditor(TmdiDAVidar *window, bool fromCombo);
// The master grid of window is about to show something else: its detail
// windows are told (message 78) and become detached table windows.
void masterClosing(TmdiDAVidar *window, DbGrid *grid);
// The detail windows a session file lists for window, made again: each opens
// its table and, when it had a master, links to the window's grid (or to the
// window made for its parent block). One whose master cannot be linked any
// more (the window shows another table, or nothing) opens detached; one whose
// table cannot be opened is reported (75 or 76) and its own details open
// detached.
void restore(TmdiDAVidar *window, const QList<SessionFile::Detail> &blocks);
// The columns of a table whose cells carry the button (with the setting
// cbDateLOV on): text, date and time columns of a table that can be edited.
QSet<int> buttonColumns(const DbRowModel *rows);
// The cell button of grid (the window's or one of its detail windows'):
// a value chosen for the current cell.
void editButton(TmdiDAVidar *window, DbGrid *grid);

} // namespace DetailWindows
