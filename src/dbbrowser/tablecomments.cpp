/*
 * Adds server-side comments to the grid's caption and column titles. Both display functions ask
 * wanted() first, so a closed or null database, the switched-off option or another dialect costs
 * no metadata query. When there is nothing to add, the caption comes back unchanged and the titles
 * are not touched.
 */
#include "tablecomments.h"

#include "davidarcommon.h"
#include "dbgrid.h"

#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbrowmodel.h"

#include <QHash>

namespace TableComments {

bool wanted(const DbDatabase *db)
{
    if (!db || !db->isOpen() || !DAVidar::option(&TOptions::cbCOMMENT, true))
        return false;
    const SqlDialect dialect = db->dialect();
    return dialect == SqlDialect::PostgreSQL || dialect == SqlDialect::Oracle;
}

QString withTableComment(const DbDatabase *db, const QString &table, const QString &caption)
{
    if (!wanted(db) || table.isEmpty())
        return caption;
    const QString comment = db->metadata().tableComment(table);
    if (comment.isEmpty())
        return caption;
    // The caption is one line.
    return caption + QStringLiteral(" - ") + comment.simplified();
}

void showColumnComments(const DbDatabase *db, DbGrid *grid)
{
    const DbRowModel *rows = grid ? grid->rowModel() : nullptr;
    if (!rows || !wanted(db))
        return;
    const QList<QPair<QString, QString>> comments =
        db->metadata().columnComments(rows->tableName());
    if (comments.isEmpty())
        return;
    const QList<DbField> fields = rows->fields();
    // Keyed by field position, since the server names columns while the grid numbers them. Letter
    // case is ignored in the match, and a comment whose column is not among the fields is dropped.
    QHash<int, QString> titles;
    for (const auto &[column, comment] : comments) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name.compare(column, Qt::CaseInsensitive) == 0) {
                titles.insert(i, fields.at(i).name + QStringLiteral(" - ") + comment.simplified());
                break;
            }
        }
    }
    grid->setColumnTitles(titles);
}

} // namespace TableComments
