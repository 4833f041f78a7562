#pragma once

#include "platform/dbrowsource.h"
#include "platform/dbtypes.h"
#include "platform/sqltext.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The options of a table export, as the export dialog sets them.
struct TableExportOptions
{
    enum Format { Csv = 0, FixedWidth = 1, Html = 2, Insert = 3, PerLine = 4 };
    // How the one-value-per-line format writes memo and binary values.
    enum MemoMode { MemoAsText = 0, MemoAsLines = 1, MemoTextFile = 2, MemoBinaryFile = 3 };

    Format format = Csv;
    bool header = false;    // field names first
    bool fieldDefs = false; // field types and widths first
    bool boolAsNumber = false;
    // Date and time pattern in the class library's notation ("yyyy.mm.dd
    // hh:nn"); empty writes the value's own text.
    QString dateFormat;
    QString textPad = QStringLiteral(" ");
    QString numberPad = QStringLiteral("0");
    bool numbersRight = false;
    QString tableName;        // INSERT: the table the statements name
    bool listColumns = false; // INSERT: a column list in every statement
    // INSERT: text after each statement, "|" standing for a line break.
    QString lineEnd;
    bool breakPerColumn = false; // INSERT: a line break after every value
    bool oem = false;            // INSERT: values in the OEM code page
    bool deleteFirst = false;    // INSERT: a delete statement first
    MemoMode memoMode = MemoAsText;
    // HTML title: the database and the table or page name.
    QString databaseName;
    QString title;
};

class DbCellSource;

// Writes the rows of one query into a text file in the formats of the table
// export. The rows are read forward-only from a statement of their own, so
// memory stays flat whatever the row count; only plain queries are run, so
// exporting never repeats a statement that changes data. Where the server
// allows, the rows come the fastest way it offers (DbFastCells).
//
// Each format is a writer of its own (exportwriter.h) over shared value rules
// (exportvalues.h); the file, its code page and the side files are
// ExportFile's.
class TableExporter : public QObject
{
    Q_OBJECT

public:
    explicit TableExporter(QObject *parent = nullptr);

    void setOptions(const TableExportOptions &options) { m_options = options; }
    const TableExportOptions &options() const { return m_options; }
    // The result columns to write, in result order; empty writes all.
    void setColumns(const QList<int> &columns) { m_columns = columns; }
    // Milliseconds between progress signals.
    void setProgressInterval(int ms) { m_progressMs = ms; }

    // Runs sql with params bound to its "?" placeholders and writes every row
    // into fileName. False with errorString() when the statement or the file
    // fails or the export was cancelled; the old file is then left as it was.
    // A result read again runs read-only (DbCursor::setReadOnly) with
    // setReadOnly(): a query the user ran is not run a second time where it
    // could change anything.
    bool exportQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                     const QString &fileName);
    void setReadOnly(bool on) { m_readOnly = on; }
    // The last exportQuery() wrote nothing because its statement would have
    // had to run where it can write.
    bool refusedAsWriting() const { return m_refusedAsWriting; }
    // Writes the rows a reader hands out: the result a window already holds
    // of a statement that must not run again. dialect quotes the INSERT
    // statements' names.
    bool exportRows(DbRowSource &rows, SqlDialect dialect, const QString &fileName);
    // Stops a running export at the next row (from a slot run by progress()).
    void cancel() { m_cancelled = true; }
    bool isRunning() const { return m_running; }

    qint64 rowsWritten() const { return m_rows; }
    // Whether the file had to be written in UTF-8.
    bool wroteUtf8() const { return m_utf8; }
    // Side files written (MEMO1.txt ...), in order.
    QStringList sideFiles() const { return m_sideFiles; }
    QString errorString() const { return m_error; }

    // The field's width in fixed-width files: its record data size less one.
    static int fieldWidth(const DbField &field);
    // A date and time written with a pattern in the class library's notation.
    static QString formatDateTime(const QDateTime &value, const QString &pattern);

Q_SIGNALS:
    // Rows written so far, at most once per progress interval.
    void progress(qint64 rows);

private:
    // Writes every row of cells; the format's writer decides the lines.
    bool exportCells(DbCellSource &cells, SqlDialect dialect, const QString &fileName);

    TableExportOptions m_options;
    QList<int> m_columns;
    int m_progressMs = 100;
    qint64 m_rows = 0;
    bool m_utf8 = false;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_readOnly = false;
    bool m_refusedAsWriting = false;
    QStringList m_sideFiles;
    QString m_error;
};
