// Table export: 1,000,000 rows of six columns written as CSV, HTML and INSERT
// statements from SQLite and from a throwaway PostgreSQL cluster, each beside
// the peer tool writing the same format: sqlite3 -csv, -html and its insert
// mode; psql's \copy to CSV, psql -H, and pg_dump --data-only --inserts.
// Then the synchronisation copies 100,000 rows SQLite -> SQLite beside
// sqlite3's INSERT ... SELECT from the attached file, and SQLite ->
// PostgreSQL beside a sqlite3 -csv | psql \copy pipeline that reads SQLite
// inside its clock. "bench_dbexport ROWS" runs a smaller export table, for
// profiling or a busy machine.

// The throwaway cluster of the tests, compiled in directly.
#include "../tests/common/pgserver.cpp"

#include "benchcommon.h"

#include "dbbrowser/tableexport.h"
#include "dbbrowser/tablesync.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <malloc.h>

namespace {

// Rows of the table; a smaller count can be given for profiling.
int tableRows = 1000000;

// Ends the whole benchmark with status 1, so no ratio is printed from a run that failed or
// produced the wrong number of rows.
[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_dbexport: %s\n", qPrintable(message));
    std::exit(1);
}

// Returns only on success, so callers can run setup statements in sequence without testing each
// one. The message carries the statement as well as the driver's error.
void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        die(sql + QLatin1Char('\n') + q.lastError().text());
}

// One measurement of either side, ours or a peer's. Using the same type for both lets best and
// report treat them alike.
struct Run
{
    double seconds = 0;
    double peakMb = 0; // growth of the peak over the size before the export
};

// Each figure is the best of this many runs, ours and the peers' alike, so
// that other work on a shared machine skews the ratios less.
constexpr int repeats = 3;

// Keeps the shortest time and the largest peak, each on its own, so they may come from different
// runs. Runs of 2.0 s with 50, 1.8 s with 60 and 1.9 s with 55 give 1.8 s and 60. The callable
// runs three times and must therefore leave or restore a state from which it can run again.
Run best(const std::function<Run()> &once)
{
    Run out = once();
    for (int i = 1; i < repeats; ++i) {
        const Run next = once();
        out.seconds = qMin(out.seconds, next.seconds);
        out.peakMb = qMax(out.peakMb, next.peakMb);
    }
    return out;
}

// Measures one export of the whole table to a file. Setting up the exporter stays outside the
// clock, and the row count is checked only after the figures have been taken.
Run exportOnce(const QSqlDatabase &db, TableExportOptions::Format format, const QString &file)
{
    // Returns freed heap memory to the system first. Otherwise the baseline would include
    // leftovers of the previous export, and reusing them would hide this one's growth.
    malloc_trim(0);
    const double before = memoryMb("VmRSS:");
    resetPeak();
    TableExportOptions options;
    // The format is the one option that differs between callers; the rest are shared by the CSV,
    // HTML and INSERT exports.
    options.format = format;
    options.header = true;
    options.tableName = QStringLiteral("big");
    options.listColumns = true;
    options.lineEnd = QStringLiteral(";");
    options.databaseName = QStringLiteral("bench");
    options.title = QStringLiteral("big");
    TableExporter exporter;
    exporter.setOptions(options);
    QElapsedTimer clock;
    clock.start();
    if (!exporter.exportQuery(db, QStringLiteral("SELECT * FROM big"), {}, file))
        die(exporter.errorString());
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakMb = memoryMb("VmHWM:") - before;
    // An export that reports success with a different row count would make the time worthless, so
    // it ends the run.
    if (exporter.rowsWritten() != tableRows)
        die(QStringLiteral("%1 rows exported").arg(exporter.rowsWritten()));
    // Removed after the clock has been read, so each repeat creates the file anew and the deletion
    // costs no measured time.
    QFile::remove(file);
    return run;
}

// Rows the synchronisation copies (no more than the table has).
int syncRows = 100000;

// Copies every row of the source table into the destination table through
// the synchronisation, all fields paired by name, after emptying it.
Run syncOnce(DbDatabase *source, DbDatabase *destination, const QString &table)
{
    // The destination keeps the primary key of the source, so without this the second repeat would
    // fail on duplicate ids. It runs before the memory baseline and the clock, so neither figure
    // includes it.
    exec(destination->connection(), QStringLiteral("DELETE FROM ") + table);
    malloc_trim(0);
    const double before = memoryMb("VmRSS:");
    resetPeak();
    // The source is always the table small, whose rows are the first syncRows of big. Both field
    // lists are read from the metadata here, ahead of the clock.
    const TableSyncSide from{source, QStringLiteral("small"),
                             source->metadata().fields(QStringLiteral("small"))};
    const TableSyncSide to{destination, table, destination->metadata().fields(table)};
    TableSyncPairs pairs;
    // The number of destination fields is set before autoPair fills in the pairs. The callback
    // returns true for whatever it is asked, so it turns no pair down.
    pairs.setDestinationCount(int(to.fields.size()));
    pairs.autoPair(from.fields, to.fields, [](const QString &) { return true; });
    TableSync sync;
    sync.setSource(from);
    sync.setDestination(to);
    sync.setPairs(pairs);
    QElapsedTimer clock;
    clock.start();
    // The clock spans this call alone, as reading the fields and pairing them are already done.
    const TableSyncResult result = sync.copyRows();
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakMb = memoryMb("VmHWM:") - before;
    // Two kinds of failure are told apart: an error of the whole copy, and single rows that were
    // refused. The second check also catches a copy that ended early without an error, because the
    // copied count must equal syncRows.
    if (!result.error.isEmpty())
        die(result.error);
    if (result.copied != syncRows || result.failed != 0)
        die(QStringLiteral("%1 rows copied, %2 failed: %3")
                .arg(result.copied)
                .arg(result.failed)
                .arg(result.lastRowError));
    return run;
}

// An SQLite file opened through the engine layer.
DbDatabase *openSqlite(DbSession &session, const QString &name, const QString &file)
{
    // The driver and the file must be set before open. Callers close the returned database when
    // done with it but do not delete it. SQLite creates a file that does not exist yet, which is
    // how copy.sqlite comes about.
    DbDatabase *db = session.createDatabase(name);
    db->setDriverName(QStringLiteral("QSQLITE"));
    db->setParams({QStringLiteral("DATABASE NAME=") + file});
    if (!db->open())
        die(db->errorString());
    return db;
}

// psql on the throwaway cluster running the given commands (-c each).
QStringList psqlArgs(const PgTestServer &server, const QString &database,
                     const QStringList &commands)
{
    QStringList args = {QStringLiteral("-X"), QStringLiteral("-q"),
                        QStringLiteral("-h"), server.host(),
                        QStringLiteral("-p"), QString::number(server.port()),
                        QStringLiteral("-U"), server.userName(),
                        QStringLiteral("-d"), database};
    // Every command gets its own -c because psql does not accept SQL and a backslash command mixed
    // in one. They run in the given order, so "TRUNCATE copy" followed by a \copy empties the
    // table before loading it.
    for (const QString &command : commands)
        args << QStringLiteral("-c") << command;
    return args;
}

// Runs a peer program through best, so it is repeated as often as our own exports. An empty output
// name sends standard output to the null device, for commands that write a file themselves or
// print nothing of interest.
Run client(const QString &program, const QStringList &args, const QString &output,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return best([&] {
        // A new process object for each repeat, so no exit code or captured error text carries
        // over from the run before. The output file is truncated at each start and does not grow.
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        Run run;
        run.seconds = timeProcess(process, program, args, &run.peakMb);
        // timeProcess signals a failure with a negative time, which is tested before the exit
        // code. The error text can still be read because only standard output is redirected.
        if (run.seconds < 0 || process.exitCode() != 0)
            die(program + QStringLiteral(" failed: ") +
                QString::fromLocal8Bit(process.readAllStandardError()));
        return run;
    });
}

// A peer tool's own figures.
void peer(const QByteArray &name, const Run &run)
{
    print(name + "_seconds", run.seconds);
    print(name + "_peak_memory_mb", run.peakMb);
}

// Prints our two figures and the ratio of the times, under names such as
// "sqlite_csv_ratio_vs_sqlite3_csv". With 2.0 s for ours and 4.0 s for theirs the ratio is 0.5, so
// below 1 ours is faster. The last parameter is the peer's name and hides the function peer in
// here.
void report(const QByteArray &name, const Run &ours, const Run &theirs, const QByteArray &peer)
{
    print(name + "_seconds", ours.seconds);
    print(name + "_peak_memory_mb", ours.peakMb);
    print(name + "_ratio_vs_" + peer, ours.seconds / theirs.seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0, which qMax raises to 1, so the table has at least
    // one row.
    if (argc > 1)
        tableRows = qMax(1, QByteArray(argv[1]).toInt());
    // The table small cannot hold more rows than big, and syncOnce insists on exactly syncRows
    // copied rows. With an argument of 5000 both are 5000; with none, syncRows stays at 100,000.
    syncRows = qMin(syncRows, tableRows);
    QTemporaryDir dir;
    useScratchHome(dir.path());
    DbSession session;
    // One output path serves our exports and the clients alike, so both write to the same file
    // system. The runs follow one another, so they never share it at the same time.
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // Filled in two steps. This arg replaces %1 with the row count and leaves %2, which each
    // server later fills with its own expression for the stamp. The "% 2" in the flag is not a
    // marker because of its space. The note of row 1 is note "1", with comma, so the CSV writers
    // have to quote it and double the quotes inside.
    const QString fill =
        QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                       "%1) INSERT INTO big SELECT x, 'customer name number ' || x, x * 1.25, "
                       "%2, (x % 2) = 0, 'note \"' || x || '\", with comma' FROM c")
            .arg(tableRows);
    // The column types are accepted by both servers, so they get the same table. The text "TABLE
    // big" appears once, and the statements for small and copy are made by replacing it.
    const QString create = QStringLiteral(
        "CREATE TABLE big (id integer PRIMARY KEY, name varchar(50), amount double precision, "
        "stamp timestamp, flag boolean, note varchar(60))");

    // SQLite.
    const QString sqliteFile = dir.filePath(QStringLiteral("big.sqlite"));
    DbDatabase *lite = openSqlite(session, QStringLiteral("lite"), sqliteFile);
    exec(lite->connection(), create);
    exec(lite->connection(),
         fill.arg(QStringLiteral("datetime('2020-01-01', '+' || x || ' seconds')")));

    // The three exports of our own run one after the other on the open connection, each repeated
    // by best before the next format starts.
    const Run liteCsv =
        best([&] { return exportOnce(lite->connection(), TableExportOptions::Csv, out); });
    const Run liteHtml =
        best([&] { return exportOnce(lite->connection(), TableExportOptions::Html, out); });
    const Run liteInsert =
        best([&] { return exportOnce(lite->connection(), TableExportOptions::Insert, out); });
    // The sqlite3 client is required here, because the figures that follow, up to the pipeline at
    // the end, are reported against it or depend on it.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        die(QStringLiteral("the sqlite3 client is missing"));
    const Run sqliteCsv = client(
        sqlite3, {QStringLiteral("-csv"), sqliteFile, QStringLiteral("SELECT * FROM big;")}, out);
    // The -cmd argument is carried out before the query, so the mode is already set when the rows
    // come. The name after insert is the table written into the statements, which would otherwise
    // not be big.
    const Run sqliteInsert = client(sqlite3,
                                    {QStringLiteral("-cmd"), QStringLiteral(".mode insert big"),
                                     sqliteFile, QStringLiteral("SELECT * FROM big;")},
                                    out);
    const Run sqliteHtml = client(
        sqlite3, {QStringLiteral("-html"), sqliteFile, QStringLiteral("SELECT * FROM big;")}, out);
    peer("sqlite3_csv", sqliteCsv);
    peer("sqlite3_html", sqliteHtml);
    peer("sqlite3_insert", sqliteInsert);
    report("sqlite_csv", liteCsv, sqliteCsv, "sqlite3_csv");
    report("sqlite_html", liteHtml, sqliteHtml, "sqlite3_html");
    report("sqlite_insert", liteInsert, sqliteInsert, "sqlite3_insert");

    // Synchronisation, SQLite to SQLite: 100,000 rows into another file,
    // beside sqlite3 running INSERT ... SELECT from the attached source.
    exec(lite->connection(),
         QString(create).replace(QStringLiteral("TABLE big"), QStringLiteral("TABLE small")));
    // Since ids start at 1 without gaps, the condition selects exactly syncRows rows. SELECT *
    // fits because both tables have the same columns in the same order.
    exec(lite->connection(),
         QStringLiteral("INSERT INTO small SELECT * FROM big WHERE id <= %1").arg(syncRows));
    const QString copyFile = dir.filePath(QStringLiteral("copy.sqlite"));
    DbDatabase *liteCopy = openSqlite(session, QStringLiteral("litecopy"), copyFile);
    const QString createCopy =
        QString(create).replace(QStringLiteral("TABLE big"), QStringLiteral("TABLE copy"));
    exec(liteCopy->connection(), createCopy);
    const Run liteSync = best([&] { return syncOnce(lite, liteCopy, QStringLiteral("copy")); });
    // Closed before the sqlite3 client writes to the same file, so that two connections do not
    // compete for its lock.
    liteCopy->close();
    // The client repeats its work too, so its script starts by emptying the table; otherwise the
    // primary keys would collide. The source file is attached as s and only read, which is why
    // lite can stay open.
    const Run insertSelect =
        client(sqlite3,
               {copyFile, QStringLiteral("DELETE FROM copy; ATTACH '%1' AS s; "
                                         "INSERT INTO copy SELECT * FROM s.small;")
                              .arg(sqliteFile)},
               QString());
    peer("sqlite3_insert_select", insertSelect);
    report("sync_sqlite_to_sqlite", liteSync, insertSelect, "sqlite3_insert_select");

    // PostgreSQL.
    const QString missing = PgTestServer::missingReason();
    // A missing PostgreSQL ends this benchmark with an error, although the SQLite figures have
    // been printed by then.
    if (!missing.isEmpty())
        die(missing);
    PgTestServer server;
    if (!server.start())
        die(server.errorString());
    const QString database = server.createDatabase(QStringLiteral("bench"));
    DbDatabase *pg = session.createDatabase(QStringLiteral("pg"));
    pg->setDriverName(QStringLiteral("QPSQL"));
    pg->setParams(server.connectionParams(database));
    if (!pg->open())
        die(pg->errorString());
    exec(pg->connection(), create);
    // Uses the same fill text with PostgreSQL's own date arithmetic. Row 1 again gets 2020-01-01
    // 00:00:01, so both servers hold the same stamps.
    exec(pg->connection(),
         fill.arg(QStringLiteral("timestamp '2020-01-01' + x * interval '1 second'")));
    const Run pgCsv =
        best([&] { return exportOnce(pg->connection(), TableExportOptions::Csv, out); });
    const Run pgHtml =
        best([&] { return exportOnce(pg->connection(), TableExportOptions::Html, out); });
    const Run pgInsert =
        best([&] { return exportOnce(pg->connection(), TableExportOptions::Insert, out); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets psql and pg_dump connect without asking for a password, which would stop an unattended
    // run.
    env.insert(QStringLiteral("PGPASSWORD"), server.password());
    // \copy writes the file from within psql, on the client side, so the output path is part of
    // the command and standard output goes to the null device.
    const Run psqlCopy =
        client(server.psqlPath(),
               psqlArgs(server, database,
                        {QStringLiteral("\\copy (SELECT * FROM big) TO '%1' csv").arg(out)}),
               QString(), env);
    // -H switches psql to HTML output and is put in front of the shared arguments. Here the rows
    // do come over standard output, so they are redirected to the file.
    const Run psqlHtml =
        client(server.psqlPath(),
               QStringList{QStringLiteral("-H")} +
                   psqlArgs(server, database, {QStringLiteral("SELECT * FROM big")}),
               out, env);
    // pg_dump is taken from the directory of the cluster's own programs, because it refuses to
    // dump a server of a newer major version than itself. -t limits the dump to the one table, and
    // --column-inserts writes the column names into each statement.
    const Run pgDump =
        client(QDir(PgTestServer::binDir()).filePath(QStringLiteral("pg_dump")),
               {QStringLiteral("--data-only"), QStringLiteral("--inserts"),
                QStringLiteral("--column-inserts"), QStringLiteral("-t"), QStringLiteral("big"),
                QStringLiteral("-h"), server.host(), QStringLiteral("-p"),
                QString::number(server.port()), QStringLiteral("-U"), server.userName(), database},
               out, env);
    peer("psql_copy", psqlCopy);
    peer("psql_html", psqlHtml);
    peer("pg_dump", pgDump);
    report("postgres_csv", pgCsv, psqlCopy, "psql_copy");
    report("postgres_html", pgHtml, psqlHtml, "psql_html");
    report("postgres_insert", pgInsert, pgDump, "pg_dump");

    // Synchronisation, SQLite to PostgreSQL, beside sqlite3 -csv piped into
    // psql's \copy from standard input, both inside the clock.
    exec(pg->connection(), createCopy);
    // The source is still the SQLite table small; only the destination changes, so this compares
    // with the SQLite copy above.
    const Run pgSync = best([&] { return syncOnce(lite, pg, QStringLiteral("copy")); });
    // The pipeline goes through a shell, so each argument is wrapped in single quotes: -X becomes
    // '-X'. This keeps the spaces and the backslash of the \copy command intact and holds as long
    // as no argument contains a single quote. pstdin makes psql read from its own standard input,
    // the pipe, and TRUNCATE lets each repeat start empty.
    const QString psqlLine =
        psqlArgs(server, database,
                 {QStringLiteral("TRUNCATE copy"), QStringLiteral("\\copy copy FROM pstdin csv")})
            .replaceInStrings(QRegularExpression(QStringLiteral("^(.*)$")), QStringLiteral("'\\1'"))
            .join(QLatin1Char(' '));
    // The four texts are passed to one arg call, which replaces the markers in a single pass. A
    // percent sign in a path or in psqlLine is therefore not mistaken for a marker, as it could be
    // with chained calls.
    const QString pipeline = QStringLiteral("'%1' -csv '%2' 'SELECT * FROM small;' | '%3' %4")
                                 .arg(sqlite3, sqliteFile, server.psqlPath(), psqlLine);
    // The shell passes its environment on, so the password reaches psql at the end of the pipe.
    const Run piped =
        client(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pipeline}, QString(), env);
    peer("sqlite3_psql_copy", piped);
    report("sync_sqlite_to_postgres", pgSync, piped, "sqlite3_psql_copy");
    pg->close();
    lite->close();
    return 0;
}
