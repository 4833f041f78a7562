#include "failingdevice.h"
#include "quibtest.h"

#include "platform/appdirs.h"

#include <QFileInfo>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace QuibTest {
namespace {
std::map<std::string, TestRunner> &registeredTests()
{
    static std::map<std::string, TestRunner> tests;
    return tests;
}
} // namespace

TestRegistration::TestRegistration(const char *sourceFile, TestRunner run)
{
    registeredTests()[QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName().toStdString()] =
        run;
}
} // namespace QuibTest

// argv[1] names the test file to run (tst_registry); the rest goes to Qt Test.
int main(int argc, char **argv)
{
    const auto &tests = QuibTest::registeredTests();
    const auto test = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (test == tests.end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]\ntests:\n", argv[0]);
        for (const auto &entry : tests)
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    int testArgc = int(args.size());
    args.push_back(nullptr);

    // Only while the process has one thread: the saves that must fail get a
    // device of their own in a mount namespace of the process's own.
    if (qEnvironmentVariableIsSet("QUIB_TEST_PRIVATE_MOUNTS"))
        FailingDevice::enterPrivateNamespace();
    QuibTest::isolate();
    // Set before the application object, for the tests that show web views.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(testArgc, args.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The data folder as the program's start-up leaves it.
    AppDirs::seedDataDir();
    // A box no test expects fails the test (and is answered by its escape
    // button instead of hanging).
    MessageAnswers unexpectedBoxes;
    int result = test->second(testArgc, args.data());
    for (const QString &text : MessageAnswers::unexpectedOutsideTests()) {
        std::fprintf(stderr, "FAIL: message box nobody expected outside the test functions: %s\n",
                     qPrintable(text));
        result = result ? result : 1;
    }
    return result;
}
