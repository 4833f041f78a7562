// Table export: 1,000,000 rows of six columns written as CSV, HTML and INSERT
// statements from SQLite and from a throwaway PostgreSQL cluster, beside
// sqlite3 -csv (and -html, the nearer peer of the HTML page), sqlite3's
// insert mode and psql's \copy to CSV. "bench_dbexport ROWS" runs a smaller
// table, for profiling.

// The throwaway cluster of the tests, compiled in directly.
#include "../tests/common/pgserver.cpp"

#include "benchcommon.h"

#include "dbbrowser/tableexport.h"
#include "platform/dbdatabase.h"
#include "platform/dbsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_dbexport: %s\n", qPrintable(message));
    std::exit(1);
}

void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        die(sql + QLatin1Char('\n') + q.lastError().text());
}

struct Run
{
    double seconds = 0;
    double peakMb = 0; // growth of the peak over the size before the export
};

// Each figure is the best of this many runs, ours and the peers' alike, so
// that other work on a shared machine skews the ratios less.
constexpr int repeats = 3;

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

Run exportOnce(const QSqlDatabase &db, TableExportOptions::Format format, const QString &file)
{
    malloc_trim(0);
    const double before = memoryMb("VmRSS:");
    resetPeak();
    TableExportOptions options;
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
    if (exporter.rowsWritten() != tableRows)
        die(QStringLiteral("%1 rows exported").arg(exporter.rowsWritten()));
    QFile::remove(file);
    return run;
}

Run client(const QString &program, const QStringList &args, const QString &output,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return best([&] {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        Run run;
        run.seconds = timeProcess(process, program, args, &run.peakMb);
        if (run.seconds < 0 || process.exitCode() != 0)
            die(program + QStringLiteral(" failed: ") +
                QString::fromLocal8Bit(process.readAllStandardError()));
        return run;
    });
}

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
    if (argc > 1)
        tableRows = qMax(1, QByteArray(argv[1]).toInt());
    QTemporaryDir dir;
    useScratchHome(dir.path());
    DbSession session;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString fill =
        QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                       "%1) INSERT INTO big SELECT x, 'customer name number ' || x, x * 1.25, "
                       "%2, (x % 2) = 0, 'note \"' || x || '\", with comma' FROM c")
            .arg(tableRows);
    const QString create = QStringLiteral(
        "CREATE TABLE big (id integer PRIMARY KEY, name varchar(50), amount double precision, "
        "stamp timestamp, flag boolean, note varchar(60))");

    // SQLite.
    const QString sqliteFile = dir.filePath(QStringLiteral("big.sqlite"));
    DbDatabase *lite = session.createDatabase(QStringLiteral("lite"));
    lite->setDriverName(QStringLiteral("QSQLITE"));
    lite->setParams({QStringLiteral("DATABASE NAME=") + sqliteFile});
    if (!lite->open())
        die(lite->errorString());
    exec(lite->connection(), create);
    exec(lite->connection(),
         fill.arg(QStringLiteral("datetime('2020-01-01', '+' || x || ' seconds')")));

    const Run liteCsv =
        best([&] { return exportOnce(lite->connection(), TableExportOptions::Csv, out); });
    const Run liteHtml =
        best([&] { return exportOnce(lite->connection(), TableExportOptions::Html, out); });
    const Run liteInsert =
        best([&] { return exportOnce(lite->connection(), TableExportOptions::Insert, out); });
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        die(QStringLiteral("the sqlite3 client is missing"));
    const Run sqliteCsv = client(
        sqlite3, {QStringLiteral("-csv"), sqliteFile, QStringLiteral("SELECT * FROM big;")}, out);
    const Run sqliteInsert = client(sqlite3,
                                    {QStringLiteral("-cmd"), QStringLiteral(".mode insert big"),
                                     sqliteFile, QStringLiteral("SELECT * FROM big;")},
                                    out);
    const Run sqliteHtml = client(
        sqlite3, {QStringLiteral("-html"), sqliteFile, QStringLiteral("SELECT * FROM big;")}, out);
    print("sqlite3_csv_seconds", sqliteCsv.seconds);
    print("sqlite3_csv_peak_memory_mb", sqliteCsv.peakMb);
    print("sqlite3_insert_seconds", sqliteInsert.seconds);
    report("sqlite_csv", liteCsv, sqliteCsv, "sqlite3_csv");
    print("sqlite3_html_seconds", sqliteHtml.seconds);
    report("sqlite_html", liteHtml, sqliteCsv, "sqlite3_csv");
    print("sqlite_html_ratio_vs_sqlite3_html", liteHtml.seconds / sqliteHtml.seconds);
    report("sqlite_insert", liteInsert, sqliteInsert, "sqlite3_insert");
    lite->close();

    // PostgreSQL.
    const QString missing = PgTestServer::missingReason();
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
    exec(pg->connection(),
         fill.arg(QStringLiteral("timestamp '2020-01-01' + x * interval '1 second'")));
    const Run pgCsv =
        best([&] { return exportOnce(pg->connection(), TableExportOptions::Csv, out); });
    const Run pgHtml =
        best([&] { return exportOnce(pg->connection(), TableExportOptions::Html, out); });
    const Run pgInsert =
        best([&] { return exportOnce(pg->connection(), TableExportOptions::Insert, out); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), server.password());
    const Run psql =
        client(server.psqlPath(),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), server.host(),
                QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-U"),
                server.userName(), QStringLiteral("-d"), database, QStringLiteral("-c"),
                QStringLiteral("\\copy (SELECT * FROM big) TO '%1' csv").arg(out)},
               QString(), env);
    print("psql_copy_csv_seconds", psql.seconds);
    print("psql_copy_csv_peak_memory_mb", psql.peakMb);
    report("postgres_csv", pgCsv, psql, "psql_copy");
    report("postgres_html", pgHtml, psql, "psql_copy");
    report("postgres_insert", pgInsert, psql, "psql_copy");
    pg->close();
    return 0;
}
