#include "fuzztarget.h"

#include "platform/dbcursor.h"
#include "platform/dbhandles.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace QuibFuzz {

namespace {

QtMessageHandler previousHandler = nullptr;

// Damaged input makes the parsers warn on every run; only what would end the
// program is worth printing.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

QTemporaryDir *scratch = nullptr;
QString currentInput;

// A box would wait for a user who is not there.
class CancelEveryBox : public MessageDialogHook
{
public:
    int answer(QDialog &) override { return mrCancel; }
};

} // namespace

namespace {

// What the scratch database holds, in one text.
QString scratchContent(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT (SELECT group_concat(id || ':' || name, ',') FROM x) || "
                               "'|' || (SELECT group_concat(name || ':' || sql, ',') FROM "
                               "sqlite_master)")) ||
        !q.next())
        return QStringLiteral("<unreadable>");
    return q.value(0).toString();
}

int scratchSteps = 0;

} // namespace

bool readOnlyRunChangesNothing(const QString &sql)
{
    const QString name = QStringLiteral("quibfuzz-readonly");
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(scratchDir() + QStringLiteral("/readonly.sqlite"));
        if (!db.open())
            fail("the scratch database does not open", __FILE__, __LINE__);
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE x (id integer PRIMARY KEY, name text)"));
        q.exec(QStringLiteral("INSERT INTO x VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
        sqlite3 *handle = DbHandles::sqlite(db);
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, 1 << 20);
        // A runaway recursive query is stopped, as the user's Cancel would.
        sqlite3_progress_handler(
            handle, 1000, [](void *) { return ++scratchSteps > 20000 ? 1 : 0; }, nullptr);
    }
    QSqlDatabase db = QSqlDatabase::database(name);
    sqlite3 *handle = DbHandles::sqlite(db);
    const QString before = scratchContent(db);
    const int changes = sqlite3_total_changes(handle);
    scratchSteps = 0;
    {
        DbCursor cursor(db);
        cursor.setReadOnly(true);
        if (cursor.exec(sql)) {
            std::vector<QVariant> cells;
            cursor.fetch(64, cells);
        }
    }
    scratchSteps = 0;
    return sqlite3_total_changes(handle) == changes && scratchContent(db) == before &&
           sqlite3_get_autocommit(handle) != 0;
}

std::map<std::string, TargetFunction> &targets()
{
    static std::map<std::string, TargetFunction> all;
    return all;
}

bool registerTarget(const char *name, TargetFunction function)
{
    targets()[name] = function;
    return true;
}

QString scratchDir()
{
    if (!scratch) {
        // In memory where the system has such a folder: targets write and sync
        // files through the program's own save path on every input, and a disk
        // would make that sync, not the code under test, take most of the time.
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        const QString parent =
            memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
        scratch = new QTemporaryDir(parent + QStringLiteral("/quibfuzz-XXXXXX"));
        if (!scratch->isValid()) {
            delete scratch;
            scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quibfuzz-XXXXXX"));
        }
        std::atexit([] {
            delete scratch;
            scratch = nullptr;
        });
    }
    return scratch->path();
}

void initialize()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!QCoreApplication::instance()) {
        // A fuzzer of its own: nothing has set up Qt or the folders yet.
        const QString root = scratchDir();
        for (const char *sub : {"home", "config", "data"})
            QDir(root).mkpath(QLatin1String(sub));
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quibfuzz";
        static char *argv[] = {name, nullptr};
        // Lives as long as the process; libFuzzer never returns to a point
        // where it could be destroyed in order.
        new QApplication(argc, argv);
        SetMessageDialogHook(new CancelEveryBox);
    }
    previousHandler = qInstallMessageHandler(quietHandler);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QUIB_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QUIB_FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray seedFile(const QString &name)
{
    QFile file(QStringLiteral(QUIB_SEED_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setCurrentInput(const QString &name)
{
    currentInput = name;
}

void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    if (!currentInput.isEmpty())
        std::fprintf(stderr, "input: %s\n", qPrintable(currentInput));
    std::fflush(stderr);
    std::abort();
}

QList<QByteArray> pieces(const QByteArray &data, qsizetype max)
{
    static const QByteArray separator("\n\x01\n", 3);
    QList<QByteArray> out;
    qsizetype start = 0;
    while (out.size() + 1 < max) {
        const qsizetype at = data.indexOf(separator, start);
        if (at < 0)
            break;
        out.append(data.mid(start, at - start));
        start = at + separator.size();
    }
    out.append(data.mid(start));
    return out;
}

} // namespace QuibFuzz

#ifdef QUIB_FUZZ_STANDALONE
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QuibFuzz::initialize();
    return 0;
}
#endif
