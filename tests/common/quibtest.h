#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTest>

#include "messageanswers.h"

// Helpers every test executable shares.
namespace QuibTest {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder
// that lives until the process ends, so no test touches the user's files.
void isolate();
// The temporary folder made by isolate().
QString sandbox();
// Empties the config and data folders of the sandbox and forgets cached hives.
void resetSandbox();

// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes data to path; a write that fails fails the running test.
void writeFile(const QString &path, const QByteArray &data);

} // namespace QuibTest

// Like QTEST_MAIN, but isolated from the user's folders before anything runs.
#define QUIB_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QuibTest::isolate();                                                                       \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        /* A box no test expects is answered by its escape button instead of hanging. */           \
        MessageAnswers unexpectedBoxes;                                                            \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
