#pragma once

#include <QString>

class DbDatabase;
class DbGrid;

// The comments a server keeps on tables and columns, shown where the table
// is: the table's after the grid's caption, a column's after its title.
// PostgreSQL's (COMMENT ON) and Oracle's are read; SQLite keeps none. They
// are read only while the setting "Oszlopmegjegyzések" (cbCOMMENT) is on.
namespace TableComments {

// Whether comments are read for tables of db.
bool wanted(const DbDatabase *db);

// doTableComment: caption followed by " - " and the table's comment; the
// caption unchanged when the table has none or it cannot be read.
QString withTableComment(const DbDatabase *db, const QString &table, const QString &caption);

// doColumnComments: every column of the grid's table that has a comment is
// titled "name - comment"; titles stay as they are when the comments cannot
// be read.
void showColumnComments(const DbDatabase *db, DbGrid *grid);

} // namespace TableComments
