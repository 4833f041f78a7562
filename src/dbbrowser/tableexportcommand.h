#pragma once

#include "platform/dbtypes.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

class LazyQueryModel;
class QWidget;

// What a database window hands to the export command: the statement its grid
// shows (with its bound values, so a filter or an order stays as it is) and
// the dataset's fields.
struct TableExportSource
{
    QSqlDatabase connection;
    QString sql;
    QVariantList params;
    QList<DbField> fields;
    // The open table; empty when the rows come from a query.
    QString tableName;
    // The window's database (alias) name, and for a query the caption of the
    // selected SQL page: the HTML page's title and the proposed file name.
    QString databaseName;
    QString pageCaption;
    // The rows the window already holds. When the statement is not a plain
    // query (INSERT ... RETURNING), they are written from here instead: such
    // a statement never runs a second time.
    LazyQueryModel *heldRows = nullptr;
};

// "Tábla exportálása" for one dataset: the export dialog, the save dialog
// with the format's name and filter, the rows written with their count in
// the status bar while the window waits, then message 22 (table) or 23
// (query). window is disabled meanwhile and may close: the export then stops
// and the old file stays. Returns the rows written, -1 when nothing was
// written (cancelled or failed; a failure was reported).
qint64 RunTableExport(QWidget *window, const TableExportSource &source);

// The save dialog the command uses: the chosen name, empty when cancelled.
// Tests replace it; by default it is the main window's.
extern std::function<QString(const QString &proposed, int filterIndex)> TableExportFileDialog;
