#pragma once

class TmdiDAVidar;
class TmdiStructure;

// The database window's open table into a structure window: the user picks
// the window (a new one is made when there is none) and the table arrives
// there with its columns. Nothing happens without an open table.
void doTable2Structure(TmdiDAVidar *source);

// Adds source's open table to target: the table named after itself, each
// field a column with its type name and size, primary key columns marked
// when the table was opened on its primary index.
void FillStructureWindow(TmdiDAVidar *source, TmdiStructure *target);
