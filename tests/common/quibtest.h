#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include "messageanswers.h"

// Helpers every test executable shares.
namespace QuibTest {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder
// that lives until the process ends, so no test touches the user's files.
void isolate();
// The temporary folder made by isolate().
QString sandbox();
// What resetSandbox() leaves in the data folder.
enum class DataFolder {
    Seeded, // the files that ship with the program, as after a first start
    Empty,
};
// Empties the config and data folders of the sandbox and forgets cached
// hives; the data folder then holds what data says.
void resetSandbox(DataFolder data = DataFolder::Seeded);

// Processor time this thread has used since the timer started, for checks of
// how work grows with its input: unlike the wall clock it does not grow while
// other processes have the machine.
class ThreadCpuTimer
{
public:
    ThreadCpuTimer() : m_start(now()) {}
    qint64 nsecsElapsed() const { return now() - m_start; }
    qint64 elapsed() const { return nsecsElapsed() / 1000000; }

private:
    static qint64 now();
    qint64 m_start;
};

// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes data to path; a write that fails fails the running test.
void writeFile(const QString &path, const QByteArray &data);

// Every text a user can read on a window and what it holds: titles, labels,
// button, menu and action texts, hints, tab and column captions, list items,
// each prefixed with the object's name ("lbName: Név:").
QStringList shownTexts(const QWidget *window);
// The texts that still have the old letters "ô" or "û" where Hungarian has
// "ő" and "ű".
QStringList withOldLetters(const QStringList &texts);

} // namespace QuibTest

// Every test file of a folder is linked into one executable per folder (a link
// per test file cost more than compiling them). Each file registers its test
// class under its own file name; the executable's first argument picks the one
// to run, so every CTest test still runs in a process of its own.
namespace QuibTest {
using TestRunner = int (*)(int argc, char **argv);
struct TestRegistration
{
    TestRegistration(const char *sourceFile, TestRunner run);
};
} // namespace QuibTest

// Like QTEST_MAIN: the shared main (testmain.cpp) isolates the process from the
// user's folders before anything runs, then runs the named test's class.
// Helpers of a test file belong in an anonymous namespace: the files of a
// folder share one executable.
#define QUIB_TEST_MAIN(TestObject)                                                                 \
    namespace {                                                                                    \
    const QuibTest::TestRegistration quibTestRegistration##TestObject(__FILE__, [](int argc,       \
                                                                                   char **argv) {  \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    });                                                                                            \
    }
