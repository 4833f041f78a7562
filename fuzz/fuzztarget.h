#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// One fuzz target per parser of outside bytes. A target is written once as
//
//   QUIB_FUZZ_TARGET(name, data, size) { ...; return 0; }
//
// and built twice: as a libFuzzer program of its own (QUIB_FUZZ_STANDALONE,
// where it is LLVMFuzzerTestOneInput) and into the replay test, where every
// target links beside the others under its own name and the stored inputs of
// fuzz/corpus/<name>/ and fuzz/regressions/<name>/ are fed to it.
namespace QuibFuzz {

using TargetFunction = int (*)(const uint8_t *data, size_t size);

// The targets linked into this program, by name.
std::map<std::string, TargetFunction> &targets();
bool registerTarget(const char *name, TargetFunction function);

// What every target needs before its first input: a QApplication on the
// offscreen platform, configuration and data folders of its own (never the
// user's), and Qt's warnings silenced (damaged input is expected to warn).
void initialize();

// A folder of this process for files a target writes; it lives until the
// process ends. Targets empty what they put into it.
QString scratchDir();

// Writes bytes to path, replacing what it held; failing to is a fault.
void writeFile(const QString &path, const QByteArray &bytes);

// The program's seeded files (resources/seed) and the tag list it ships.
QByteArray seedFile(const QString &name);

// Fails like a crash, so that libFuzzer keeps the input as a reproducer and the
// replay test fails on it (naming the input it replays, set here).
[[noreturn]] void fail(const char *what, const char *file, int line);
void setCurrentInput(const QString &name);

// Runs sql read-only, as a query that opening a file runs (DbCursor::
// setReadOnly), on a small SQLite database of the process, and reads some of
// its rows; false when the run changed what the database holds. Runs that
// would take long are stopped.
bool readOnlyRunChangesNothing(const QString &sql);

// Splits a fuzz input into pieces at the byte sequence "\n\x01\n"; targets
// that take several texts (a filter and an address, a format and its
// arguments) read them this way, so that seeds stay readable.
QList<QByteArray> pieces(const QByteArray &data, qsizetype max);

} // namespace QuibFuzz

#define QUIB_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            QuibFuzz::fail(#condition, __FILE__, __LINE__);                                        \
    } while (false)

#ifdef QUIB_FUZZ_STANDALONE
#define QUIB_FUZZ_TARGET(name, data, size)                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
#else
#define QUIB_FUZZ_TARGET(name, data, size)                                                         \
    static int quibFuzz_##name(const uint8_t *data, size_t size);                                  \
    [[maybe_unused]] static const bool quibFuzzRegistered_##name =                                 \
        QuibFuzz::registerTarget(#name, &quibFuzz_##name);                                         \
    static int quibFuzz_##name(const uint8_t *data, size_t size)
#endif
