#pragma once

#include "structuremodel.h"

#include <QByteArray>
#include <QString>

// The structure file (".qst"): one value per line, windows-1250, lines ended
// by CR LF. Three counts, then the table, column and reference records in
// list order, each record followed by an empty line. Files of the older
// layout (shorter records, list positions where ids stand now) are read too.
namespace StructureFile {

// The file that holds model. A value that holds a line break has it turned
// into a blank, and an empty first field of a record (a description) is
// written as one blank: the reader skips empty lines before a record.
QByteArray write(const StructureModel &model);

// What a merge adds to the ids and positions of the records it reads.
struct Shifts
{
    qint32 tableId = 0;  // 1 + the largest table Id (1 with no table)
    qint32 columnId = 0; // 1 + the largest column Id (1 with no column)
    qint32 x = 0;        // the largest X + W of the columns (0 with none)
    qint32 y = 0;        // the largest Y + H of the columns (0 with none)
};
// The shifts of a merge into model, whose column rows must be laid out.
Shifts mergeShifts(const StructureModel &model);

// Reads bytes into *loaded (emptied first). Without merge the records keep
// their ids and positions; with merge they are shifted clear of what into
// holds (mergeShifts). Ids of the older layout are turned into ids: a table
// gets one above the reserved shadow table id, a column the next free column
// id, and links that named list positions name the records read there.
// Types are upper-cased; a Default, Min or Max of exactly "#" reads as empty.
// False with *error naming the line when the bytes are not a structure file.
bool read(const QByteArray &bytes, const StructureModel &into, bool merge, StructureModel *loaded,
          QString *error);

} // namespace StructureFile
