#pragma once

#include "structuremodel.h"

#include <QSet>
#include <QStringList>

// The SQL script of chosen tables of a structure: DROP statements, CREATE
// TABLE statements with their primary keys, foreign keys and comments, each
// statement followed by a line "/". It is only text: nothing is run.
namespace StructureScript {

struct Options
{
    bool drops = true;        // "DROP TABLE elhelyezése"
    bool dropsCascade = true; // " CASCADE CONSTRAINTS" after each DROP
    bool comments = true;     // COMMENT ON TABLE / COLUMN
};

// The script's lines for the tables at the chosen list indexes. The tables
// go in the order of their names (character codes); a name chosen once
// brings every table of that name.
QStringList Lines(const StructureModel &model, const QSet<int> &chosen, const Options &options);

// A table or column name as the script writes it: as it is when it is a
// plain word, else quoted.
QString Name(const QString &name);
// Whether a column's size is written after its type: not empty and no whole
// number of 0 or less (the database browser gives -1 where there is none).
bool HasSize(const QString &size);

} // namespace StructureScript
