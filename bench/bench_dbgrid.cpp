// Database grid: a 1,000,000-row, 6-column table opened in the grid
// (offscreen) on SQLite and on a throwaway PostgreSQL cluster: the time to
// the first painted rows, the time to the last row after Ctrl+End, and the
// peak memory, against the sqlite3 and psql clients reading the same rows;
// and the peak memory of a 10,000,000-row SQLite table.

// The throwaway cluster of the tests, compiled in directly.
#include "../tests/common/pgserver.cpp"

#include "benchcommon.h"

#include "dbbrowser/dbgrid.h"
#include "dbbrowser/gridwindowmodel.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/dbsession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The fills number ids from 1 to the row count, so the last row must show this number as its id.
constexpr int tableRows = 1000000;
constexpr int hugeRows = 10000000;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_dbgrid: %s\n", qPrintable(message));
    std::exit(1);
}

// Counts the paints of the grid's cells.
class PaintWatch : public QObject
{
public:
    int paints = 0;

protected:
    // Only counts and passes the event on: the base class returns false, so the viewport still
    // gets it and paints. The count goes up just before the painting, but processEvents returns
    // after it, so a clock read after the waiting loops includes the painting.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The two times do not overlap: lastRow starts from a clock restarted after the first paint.
struct GridRun
{
    double firstPaint = 0;
    double lastRow = 0;
    double peakMb = 0;
};

// Plays a user opening the table and pressing Ctrl+End, driving the event loop by hand until each
// result has been painted. The rows argument is the expected id of the last row as well as the row
// count.
GridRun openInGrid(DbDatabase *db, qint64 rows)
{
    GridRun run;
    DbGrid grid;
    grid.resize(1000, 700);
    // Showing the empty grid and handling its events first gets the window's own opening out of
    // the way before the watch and the clock start.
    grid.show();
    QApplication::processEvents();
    PaintWatch watch;
    grid.viewport()->installEventFilter(&watch);
    DbRowModel model;
    QElapsedTimer clock;
    clock.start();
    if (!model.setTable(db, QStringLiteral("big")))
        die(model.errorString());
    grid.showResult(&model);
    // Taken after showResult, so the loop ends only on a paint that follows it. Any earlier paint
    // is already in the count.
    const int before = watch.paints;
    while (watch.paints == before)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    run.firstPaint = clock.nsecsElapsed() / 1e9;

    clock.restart();
    grid.setFocus();
    // Puts the cursor on the first row, so the key press starts from a known place and reaching
    // the last row is a real move.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    // Ctrl+End before the count arrives goes to the last row when it does.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // sendEvent delivers the key directly and does not take ownership, so the event can live on
    // the stack.
    QApplication::sendEvent(&grid, &press);
    // The grid's row numbers are not the table's, so toSource translates the current one before
    // comparing. For 1,000,000 rows the loop waits for source row 999,999, and for the count to be
    // known as well.
    while (!model.isCountKnown() || grid.window()->toSource(grid.currentIndex().row()) != rows - 1)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const int painted = watch.paints;
    const QVariant lastId = grid.currentIndex().siblingAtColumn(0).data();
    if (lastId.toLongLong() != rows)
        die(QStringLiteral("the last row shows %1").arg(lastId.toString()));
    // The last rows may have been painted before the count was taken, in which case no further
    // paint would come and the loop would not end. The update requests one more, so lastRow
    // includes a paint with the cursor on the last row.
    grid.viewport()->update();
    while (watch.paints == painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    run.lastRow = clock.nsecsElapsed() / 1e9;
    // The process holds nothing but this grid.
    run.peakMb = peakMiB();
    // The model was declared after the grid and is destroyed before it, so the grid has to let go
    // of it first.
    grid.showResult(nullptr);
    return run;
}

// Returns the client's time and stores its peak memory through the pointer. The output goes to the
// null device, so only reading and formatting the rows is measured.
double timeClient(const QString &program, const QStringList &args, double *peak,
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    const double seconds = timeProcess(process, program, args, peak);
    if (seconds < 0 || process.exitCode() != 0)
        die(program + QStringLiteral(" failed: ") +
            QString::fromLocal8Bit(process.readAllStandardError()));
    return seconds;
}

// The last two columns repeat in cycles: row 1003 gets kind 2 and the note "note 3". The percent
// signs of the SQL are followed by a space, so arg replaces only %1.
QString liteFill(int rows)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                          "x < %1) INSERT INTO big SELECT x, 'customer name number ' || x, "
                          "x * 1.25, datetime('2020-01-01', '+' || x || ' seconds'), x % 7, "
                          "'note ' || (x % 1000) FROM c")
        .arg(rows);
}

// Has no closing semicolon, because the PostgreSQL fill appends one together with its own INSERT,
// while SQLite runs it as a statement by itself.
const QString createBig = QStringLiteral(
    "CREATE TABLE big (id integer PRIMARY KEY, name varchar(50), amount numeric(12,2), "
    "stamp timestamp, kind integer, note varchar(30))");

// Fills an SQLite file with rows rows of the table.
void fillLite(const QString &file, int rows)
{
    DbSession session;
    DbDatabase *lite = session.createDatabase(QStringLiteral("fill"));
    lite->setDriverName(QStringLiteral("QSQLITE"));
    lite->setParams({QStringLiteral("DATABASE NAME=") + file});
    if (!lite->open())
        die(lite->errorString());
    QSqlQuery query(lite->connection());
    if (!query.exec(createBig) || !query.exec(liteFill(rows)))
        die(query.lastError().text());
    // Releases the statement before the connection is closed, since the query object outlives that
    // call.
    query.finish();
    lite->close();
}

// Each grid is opened in a process of its own started from here, so that
// its peak memory is the grid's and not that of filling the tables or of the
// grids before it: "--grid <driver> <rows> <parameter>..." prints its figures.
int gridChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Index 0 is the program and 1 is "--grid"; the driver is at 2, the row count at 3, and
    // everything from 4 on is a connection parameter, however many a driver needs.
    const QStringList args = QCoreApplication::arguments();
    DbSession session;
    DbDatabase *db = session.createDatabase(QStringLiteral("grid"));
    db->setDriverName(args.value(2));
    db->setParams(args.mid(4));
    if (!db->open())
        die(db->errorString());
    const GridRun run = openInGrid(db, args.value(3).toLongLong());
    // runGrid recognises these three names at the start of a line, so a name changed here must be
    // changed there too.
    print("first_paint", run.firstPaint);
    print("last_row", run.lastRow);
    print("peak", run.peakMb);
    db->close();
    return 0;
}

// Starts this same program again with --grid and turns its printed lines back into a GridRun.
GridRun runGrid(const QString &driver, qint64 rows, const QStringList &params)
{
    QProcess child;
    // The child's error messages go straight to this process's standard error, so they stay
    // visible and do not mix with the figures read from standard output.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--grid"), driver, QString::number(rows)} + params);
    // There is no time limit, as the largest table may take long. A crash is tested apart from the
    // exit code, which means nothing after one.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        die(QStringLiteral("the grid of %1 failed").arg(driver));
    GridRun run;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // For "last_row: 1.2345" this takes what follows the colon and trims it to "1.2345". Lines
        // with other names, and the empty piece after the last newline, match none of the tests
        // below.
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
        if (line.startsWith("first_paint:"))
            run.firstPaint = value.toDouble();
        else if (line.startsWith("last_row:"))
            run.lastRow = value.toDouble();
        else if (line.startsWith("peak:"))
            run.peakMb = value.toDouble();
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before an application object is created, since Qt picks its platform then. The
    // child processes inherit it and need no display either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Branches off before the temporary directory and the application are made: the child builds
    // its own QApplication, and a process may have just one.
    if (argc > 1 && qstrcmp(argv[1], "--grid") == 0)
        return gridChild(argc, argv);
    QTemporaryDir dir;
    useScratchHome(dir.path());
    QApplication app(argc, argv);

    // SQLite.
    const QString sqliteFile = dir.filePath(QStringLiteral("big.sqlite"));
    // fillLite closes its connection before returning, so the child opens a finished file that
    // nobody else is using.
    fillLite(sqliteFile, tableRows);
    const QStringList liteParams{QStringLiteral("DATABASE NAME=") + sqliteFile};
    const GridRun liteRun = runGrid(QStringLiteral("QSQLITE"), tableRows, liteParams);
    print("sqlite_first_paint_seconds", liteRun.firstPaint);
    print("sqlite_last_row_seconds", liteRun.lastRow);
    print("sqlite_peak_memory_mb", liteRun.peakMb);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!sqlite3.isEmpty()) {
        double peak = 0;
        const double client = timeClient(
            sqlite3,
            {QStringLiteral("-list"), sqliteFile, QStringLiteral("SELECT * FROM big ORDER BY id;")},
            &peak);
        print("sqlite3_all_rows_seconds", client);
        print("sqlite3_peak_memory_mb", peak);
        // The client's time covers its startup and the whole read, while the grid's starts after
        // its first paint. Below 1 the grid reached its last row sooner than the client read the
        // table.
        print("sqlite_last_row_ratio_vs_sqlite3", liteRun.lastRow / client);
    } else {
        std::fprintf(stderr, "bench_dbgrid: sqlite3 client not found, no SQLite ratio\n");
    }

    // PostgreSQL.
    const QString missing = PgTestServer::missingReason();
    // Without PostgreSQL only this block is skipped and the large SQLite table still runs. The
    // server is local to the block, so it is gone before that table is filled.
    if (missing.isEmpty()) {
        PgTestServer server;
        if (!server.start())
            die(server.errorString());
        const QString database = server.createDatabase(QStringLiteral("bench"));
        if (database.isEmpty())
            die(server.errorString());
        // VACUUM ANALYZE refreshes the planner's statistics before the grid opens the table. It
        // cannot run inside a transaction block, so the script must not be enclosed in one.
        if (!server.exec(database,
                         createBig +
                             QStringLiteral(";INSERT INTO big SELECT x, 'customer name number ' || "
                                            "x, x * 1.25, timestamp '2020-01-01' + x * interval '1 "
                                            "second', x % 7, 'note ' || (x % 1000) FROM "
                                            "generate_series(1, %1) AS x; VACUUM ANALYZE big;")
                                 .arg(tableRows)))
            die(server.errorString());
        const GridRun pgRun =
            runGrid(QStringLiteral("QPSQL"), tableRows, server.connectionParams(database));
        print("postgres_first_paint_seconds", pgRun.firstPaint);
        print("postgres_last_row_seconds", pgRun.lastRow);
        print("postgres_peak_memory_mb", pgRun.peakMb);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server.password());
        double peak = 0;
        // Reads in id order, as the sqlite3 client does above. -A avoids the aligned format, for
        // which psql would first have to hold the rows to find the column widths.
        const double psql = timeClient(
            server.psqlPath(),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-h"),
             server.host(), QStringLiteral("-p"), QString::number(server.port()),
             QStringLiteral("-U"), server.userName(), QStringLiteral("-d"), database,
             QStringLiteral("-c"), QStringLiteral("SELECT * FROM big ORDER BY id")},
            &peak, env);
        print("psql_all_rows_seconds", psql);
        print("psql_peak_memory_mb", peak);
        print("postgres_last_row_ratio_vs_psql", pgRun.lastRow / psql);
    } else {
        std::fprintf(stderr, "bench_dbgrid: %s\n", qPrintable(missing));
    }

    // Ten times the rows take no more memory.
    const QString hugeFile = dir.filePath(QStringLiteral("huge.sqlite"));
    fillLite(hugeFile, hugeRows);
    const GridRun hugeRun =
        runGrid(QStringLiteral("QSQLITE"), hugeRows, {QStringLiteral("DATABASE NAME=") + hugeFile});
    print("sqlite_10m_first_paint_seconds", hugeRun.firstPaint);
    print("sqlite_10m_last_row_seconds", hugeRun.lastRow);
    print("sqlite_10m_peak_memory_mb", hugeRun.peakMb);
    // Compares peaks of two separate processes, so neither includes the other's memory. Peaks of
    // 66 and 60 would give 1.1; a grid that kept all its rows would come out far higher.
    print("sqlite_10m_peak_memory_ratio_vs_1m", hugeRun.peakMb / liteRun.peakMb);
    return 0;
}
