// Database engine layer: a 1,000,000-row table read through the lazy model
// and shown through the grid's row model (first rows, a jump to the last row,
// a scroll through every row) on SQLite and on a throwaway PostgreSQL
// cluster, against the sqlite3 and psql command-line clients; and the table
// list of a PostgreSQL database with 10,000 tables.

// The throwaway cluster of the tests, compiled in directly.
#include "../tests/common/pgserver.cpp"

#include "benchcommon.h"

#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbrowmodel.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <malloc.h>

namespace {

// The fills number their ids from 1 to this value, so it is both the expected row count and the id
// that showThroughRowModel expects in the last row.
constexpr int tableRows = 1000000;
constexpr int manyTables = 10000;

// Writes one figure as "name: value" with four decimals. The flush makes it appear at once even
// when stdout is a pipe or a file, where stdio would otherwise hold it back.
void print(const char *name, double value)
{
    std::printf("%s: %.4f\n", name, value);
    std::fflush(stdout);
}

// Used for failures that would make later figures meaningless. It ends the process with status 1
// and never returns, so code after a failed check can rely on what was checked.
[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_dbengine: %s\n", qPrintable(message));
    std::exit(1);
}

// Reports a failure with the statement and the driver's text but leaves the decision to the
// caller, which lets main chain the CREATE and the INSERT with || and stop at the first that
// fails.
bool exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

struct ModelRun
{
    // Both times count from the same clock start, so lastRow includes firstRows. The two peaks
    // likewise share one memory baseline.
    double firstRows = 0;
    double lastRow = 0;
    double firstPeakMb = 0;
    double lastPeakMb = 0;
};

// Times a forward read in two stages on one model: the first 100 rows, then the rest. Each clock
// and memory figure is taken before the row count of its stage is checked, except that the final
// count is part of the condition that ends the read.
ModelRun readThroughModel(const QSqlDatabase &db)
{
    ModelRun run;
    // Memory freed by an earlier run goes back to the system, so it cannot hide this run's growth.
    malloc_trim(0);
    // The baseline must come after the trim and before the model exists. The peaks are reported as
    // VmHWM minus this value, so they show growth and not the size of the process.
    const double before = memoryMb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    {
        // The model lives in its own block and is still alive when both peaks are read. Its
        // destruction comes after the last clock reading and is not timed.
        LazyQueryModel model;
        if (!model.setQuery(db, QStringLiteral("SELECT * FROM big")) || !model.fetchUntil(100))
            die(model.errorString());
        run.firstRows = clock.nsecsElapsed() / 1e9;
        run.firstPeakMb = memoryMb("VmHWM:") - before;
        // A successful fetchUntil is not taken as proof that 100 rows arrived, so the count is
        // tested separately.
        if (model.rowCount() < 100)
            die(QStringLiteral("fewer than 100 rows"));
        if (!model.fetchAll() || model.rowCount() != tableRows)
            die(QStringLiteral("reading to the end failed: %1").arg(model.errorString()));
        run.lastRow = clock.nsecsElapsed() / 1e9;
        run.lastPeakMb = memoryMb("VmHWM:") - before;
    }
    return run;
}

// firstRows and lastRow share one clock, so lastRow contains firstRows. scrollAll has a timer of
// its own, and reopenFirstRows is measured from a restart after the first model is gone.
struct RowModelRun
{
    double firstRows = 0;
    double reopenFirstRows = 0;
    double lastRow = 0;
    double scrollAll = 0;
    double peakMb = 0;
};

// Opens the table and reads the first 100 rows as a grid paints them.
void showFirstRows(DbRowModel &model, DbDatabase *db)
{
    if (!model.setTable(db, QStringLiteral("big")))
        die(model.errorString());
    // Column 0 is the integer primary key and cannot be NULL, so an invalid value there means the
    // row itself did not arrive. The other columns are read without a test, which brings the work
    // to 100 rows of 4 columns, or 400 cells.
    for (int row = 0; row < 100; ++row) {
        if (!model.data(model.index(row, 0)).isValid())
            die(QStringLiteral("row %1 is missing").arg(row));
        for (int c = 1; c < model.columnCount(); ++c)
            model.data(model.index(row, c));
    }
}

// The grid's way: the first screen of rows, then a jump to the last row once
// the count is in, then every row from the top as a scroll would read them.
// The clock starts when the table is opened from the table list, which the
// browser has read before. The first opening after connecting also waits for
// the server to read its catalog; the table opened again shows what later
// openings take.
RowModelRun showThroughRowModel(DbDatabase *db)
{
    RowModelRun run;
    // Reading the list here keeps its cost out of firstRows and also confirms that the fill made
    // the table. It precedes the memory baseline too, so memory still held by the list counts as
    // the starting size and not as growth.
    if (!db->metadata()
             .tableNames(QStringLiteral("*"), false)
             .contains(QStringLiteral("big"), Qt::CaseInsensitive))
        die(QStringLiteral("the table list lacks the table"));
    malloc_trim(0);
    const double before = memoryMb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    {
        DbRowModel model;
        showFirstRows(model, db);
        // Taken once and reused by the loops below, so that the scroll does not ask for the column
        // count a million times.
        const int columns = model.columnCount();
        run.firstRows = clock.nsecsElapsed() / 1e9;
        // The loop is entered only while the count is still open, because a signal emitted before
        // the connection would not wake it. If the count is already known, the jump follows at
        // once.
        if (!model.isCountKnown()) {
            QEventLoop loop;
            QObject::connect(&model, &DbRowModel::rowCountKnown, &loop, &QEventLoop::quit);
            // The timer gives up after 600,000 ms, which is ten minutes, so a count that never
            // comes cannot hang the run. Either way the loop ends, and the row count test below
            // decides whether the run goes on.
            QTimer::singleShot(600000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (model.rowCount() != tableRows)
            die(QStringLiteral("the row model counted %1 rows").arg(model.rowCount()));
        for (int c = 0; c < columns; ++c)
            model.data(model.index(tableRows - 1, c));
        // Rows are numbered from 0 and ids from 1, so row 999,999 must show id 1,000,000. This
        // also catches a model that returns rows in another order than by id.
        if (model.data(model.index(tableRows - 1, 0)).toInt() != tableRows)
            die(QStringLiteral("the last row is wrong"));
        // Covers the opening, the first rows, the wait for the count and the jump, since the clock
        // has not been restarted.
        run.lastRow = clock.nsecsElapsed() / 1e9;
        QElapsedTimer scroll;
        scroll.start();
        // Reads 1,000,000 rows of 4 columns, or 4,000,000 cells, from the top down. The values are
        // dropped; the cost measured is that of the model fetching and handing them out.
        for (int row = 0; row < tableRows; ++row)
            for (int c = 0; c < columns; ++c)
                model.data(model.index(row, c));
        run.scrollAll = scroll.nsecsElapsed() / 1e9;
        // Read after the scroll, so the peak covers the first rows, the jump and the full pass
        // together.
        run.peakMb = memoryMb("VmHWM:") - before;
    }
    // The first model has been destroyed by now, so neither its teardown nor its cached rows help
    // or burden the second opening. What the connection itself keeps is still in place.
    clock.restart();
    {
        DbRowModel again;
        showFirstRows(again, db);
        run.reopenFirstRows = clock.nsecsElapsed() / 1e9;
    }
    return run;
}

void printRowModel(const char *server, const RowModelRun &run)
{
    // Builds names such as "rowmodel_sqlite_last_row_seconds" from the server and the figure, so
    // both servers report the same set. The byte array is a named local because print receives a
    // pointer into it.
    auto line = [server](const char *figure, double value) {
        const QByteArray name = QByteArray("rowmodel_") + server + '_' + figure;
        print(name.constData(), value);
    };
    line("first_100_rows_seconds", run.firstRows);
    line("first_100_rows_reopened_seconds", run.reopenFirstRows);
    line("last_row_seconds", run.lastRow);
    line("scroll_all_rows_seconds", run.scrollAll);
    line("peak_memory_mb", run.peakMb);
}

// Returns the wall time of a client from its start to its exit, so process startup and connecting
// are included. Any failure ends the benchmark, since its time could not serve as a divisor.
double timeClient(const QString &program, const QStringList &args,
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    // The client still formats its rows, but they go to the null device, so neither disk writes
    // nor reading a pipe in this process enters the time. Standard error stays captured for the
    // failure message.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    // The -1 removes the default 30-second limit of waitForFinished, which a slow full read could
    // exceed.
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitCode() != 0)
        die(program + QStringLiteral(" failed: ") +
            QString::fromLocal8Bit(process.readAllStandardError()));
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object has to exist before the event loop in showThroughRowModel and the
    // client processes are used.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DbSession session;

    // SQLite.
    const QString sqliteFile = dir.filePath(QStringLiteral("big.sqlite"));
    // The driver and the parameters must be set before open. The PostgreSQL connections below
    // follow the same order.
    DbDatabase *lite = session.createDatabase(QStringLiteral("lite"));
    lite->setDriverName(QStringLiteral("QSQLITE"));
    lite->setParams({QStringLiteral("DATABASE NAME=") + sqliteFile});
    if (!lite->open())
        die(lite->errorString());
    // The recursive query counts x from 1 and stops adding once x reaches the limit, so a limit of
    // 3 would give 1, 2 and 3. Row 1 gets the amount 1.25 and the stamp 2020-01-01 00:00:01. The
    // INSERT is tried only if the CREATE succeeded.
    if (!exec(lite->connection(),
              QStringLiteral("CREATE TABLE big (id integer PRIMARY KEY, name varchar(50), "
                             "amount numeric(12,2), stamp timestamp)")) ||
        !exec(lite->connection(),
              QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                             "WHERE x < %1) INSERT INTO big SELECT x, 'customer name number ' || "
                             "x, x * 1.25, datetime('2020-01-01', '+' || x || ' seconds') FROM c")
                  .arg(tableRows)))
        die(QStringLiteral("cannot fill the SQLite table"));

    const ModelRun liteRun = readThroughModel(lite->connection());
    print("sqlite_first_100_rows_seconds", liteRun.firstRows);
    print("sqlite_first_100_rows_peak_memory_mb", liteRun.firstPeakMb);
    print("sqlite_last_row_seconds", liteRun.lastRow);
    print("sqlite_last_row_peak_memory_mb", liteRun.lastPeakMb);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Zero means that the client was not timed. The row model's ratio further down tests for this,
    // as it would otherwise divide by zero.
    double client = 0;
    if (!sqlite3.isEmpty()) {
        client = timeClient(sqlite3, {sqliteFile, QStringLiteral("SELECT * FROM big;")});
        print("sqlite3_client_all_rows_seconds", client);
        // The divisor is the client's time for the whole table, not for 100 rows. In both ratios a
        // value below 1 means the model was quicker.
        print("sqlite_first_100_rows_ratio_vs_sqlite3", liteRun.firstRows / client);
        print("sqlite_last_row_ratio_vs_sqlite3", liteRun.lastRow / client);
    } else {
        std::fprintf(stderr, "bench_dbengine: sqlite3 client not found, no SQLite ratio\n");
    }
    const RowModelRun liteRows = showThroughRowModel(lite);
    printRowModel("sqlite", liteRows);
    if (client > 0)
        print("rowmodel_sqlite_last_row_ratio_vs_sqlite3", liteRows.lastRow / client);
    lite->close();

    // PostgreSQL.
    const QString missing = PgTestServer::missingReason();
    // Without a usable PostgreSQL the run still counts as a success: the SQLite figures are
    // already printed, and the reason goes to standard error.
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "bench_dbengine: %s\n", qPrintable(missing));
        return 0;
    }
    PgTestServer server;
    if (!server.start())
        die(server.errorString());
    const QString database = server.createDatabase(QStringLiteral("bench"));
    if (database.isEmpty())
        die(server.errorString());
    // VACUUM ANALYZE gives the planner current statistics before anything is timed. PostgreSQL
    // refuses VACUUM inside a transaction block, so this script must not be wrapped in one.
    if (!server.exec(database,
                     QStringLiteral("CREATE TABLE big (id integer PRIMARY KEY, name varchar(50), "
                                    "amount numeric(12,2), stamp timestamp);"
                                    "INSERT INTO big SELECT x, 'customer name number ' || x, "
                                    "x * 1.25, timestamp '2020-01-01' + x * interval '1 second' "
                                    "FROM generate_series(1, %1) AS x; VACUUM ANALYZE big;")
                         .arg(tableRows)))
        die(server.errorString());
    DbDatabase *pg = session.createDatabase(QStringLiteral("pg"));
    pg->setDriverName(QStringLiteral("QPSQL"));
    pg->setParams(server.connectionParams(database));
    if (!pg->open())
        die(pg->errorString());

    const ModelRun pgRun = readThroughModel(pg->connection());
    print("postgres_first_100_rows_seconds", pgRun.firstRows);
    print("postgres_first_100_rows_peak_memory_mb", pgRun.firstPeakMb);
    print("postgres_last_row_seconds", pgRun.lastRow);
    print("postgres_last_row_peak_memory_mb", pgRun.lastPeakMb);
    // psql prints unaligned (-A) for every comparison: aligned output first
    // holds every row to measure the column widths, which the model never does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq takes the password from this variable, so psql does not stop to ask for it. A prompt
    // would hold up the wait in timeClient, which has no time limit.
    env.insert(QStringLiteral("PGPASSWORD"), server.password());
    // With -X psql skips its startup file, so a user's own settings cannot change the output or
    // the time, and -q drops the informational messages.
    const double psql = timeClient(
        server.psqlPath(),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-h"),
         server.host(), QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-U"),
         server.userName(), QStringLiteral("-d"), database, QStringLiteral("-c"),
         QStringLiteral("SELECT * FROM big")},
        env);
    print("psql_unaligned_all_rows_seconds", psql);
    print("postgres_first_100_rows_ratio_vs_psql", pgRun.firstRows / psql);
    print("postgres_last_row_ratio_vs_psql", pgRun.lastRow / psql);

    const RowModelRun pgRows = showThroughRowModel(pg);
    printRowModel("postgres", pgRows);
    print("rowmodel_postgres_last_row_ratio_vs_psql", pgRows.lastRow / psql);
    // The target is written in seconds, so 0.008 s gives 0.8 and any value up to 1 meets it.
    print("rowmodel_postgres_first_100_rows_ratio_vs_10ms_target", pgRows.firstRows / 0.010);
    print("rowmodel_postgres_first_100_rows_reopened_ratio_vs_10ms_target",
          pgRows.reopenFirstRows / 0.010);
    pg->close();

    // 10,000 tables, made in batches so that no one transaction holds too many locks.
    const QString wide = server.createDatabase(QStringLiteral("wide"));
    if (wide.isEmpty())
        die(server.errorString());
    QString script;
    // from takes the values 1, 501 and so on up to 9501, which gives 20 blocks of 500 tables. The
    // qMin keeps the last block within manyTables if that is not a multiple of 500. The %s belongs
    // to the server's format function; arg replaces only numbered markers.
    for (int from = 1; from <= manyTables; from += 500)
        script += QStringLiteral("DO $$ BEGIN FOR i IN %1..%2 LOOP EXECUTE format("
                                 "'CREATE TABLE t%s (id integer PRIMARY KEY, name varchar(30), "
                                 "born date)', i); END LOOP; END $$;\n")
                      .arg(from)
                      .arg(qMin(from + 499, manyTables));
    if (!server.exec(wide, script))
        die(server.errorString());
    DbDatabase *many = session.createDatabase(QStringLiteral("wide"));
    many->setDriverName(QStringLiteral("QPSQL"));
    many->setParams(server.connectionParams(wide));
    QElapsedTimer clock;
    // The clock starts before open, so connecting is part of both figures. Filling the database
    // lies outside them.
    clock.start();
    if (!many->open())
        die(many->errorString());
    const DbMetadata meta = many->metadata();
    const QStringList tables = meta.tableNames(QStringLiteral("*"), false);
    const double listed = clock.nsecsElapsed() / 1e9;
    // The match must be exact, so a list that also held system tables would fail here just like an
    // incomplete one.
    if (tables.size() != manyTables)
        die(QStringLiteral("listed %1 tables").arg(tables.size()));
    // Describes one table from the middle of the list, at index 5000. The size test above
    // guarantees that the index exists.
    const QList<DbField> fields = meta.fields(tables.value(manyTables / 2));
    const QList<DbIndex> indexes = meta.indexes(tables.value(manyTables / 2));
    // Read from the same clock as listed, so it contains connecting and listing as well as the two
    // descriptions.
    const double described = clock.nsecsElapsed() / 1e9;
    // Each table was made with three columns, id, name and born, and its primary key brings the
    // single index.
    if (fields.size() != 3 || indexes.size() != 1)
        die(QStringLiteral("unexpected table description"));
    print("postgres_10000_tables_connect_and_list_seconds", listed);
    print("postgres_10000_tables_list_and_describe_one_seconds", described);
    print("postgres_10000_tables_metadata_ratio_vs_1s_target", described / 1.0);
    return 0;
}
