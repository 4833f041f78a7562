/*
 * Starts the main window with one path repeated in its argument list and checks the editors that
 * result. The file is written to a sandbox folder first, and the answer "All" is queued before the
 * window shows. The test then waits for ParamsHandled, since the files open only after show(), and
 * inspects each child window.
 */
#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QDir>
#include <QFile>
#include <QTextEdit>

// Files named on the command line open in the real editor once the main
// window shows.
class TestCommandLineFiles : public QObject
{
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    void init()
    {
        QuibTest::resetSandbox();
        dir = QuibTest::sandbox() + QStringLiteral("/docs");
        // Leftovers of an earlier row are removed, so each row starts with an empty folder.
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
    }

    void sameFileGivenAgainOpensOneWindowEach_data()
    {
        QTest::addColumn<int>("copies");
        QTest::newRow("twice") << 2;
        // "All" answers for the rest of the list, not only the next file
        QTest::newRow("three times") << 3;
    }

    void sameFileGivenAgainOpensOneWindowEach()
    {
        QFETCH(int, copies);
        const QString path = dir + QStringLiteral("/jegyzet.txt");
        const QString text = QStringLiteral("első sor őű\nmásodik sor");
        {
            // The inner block closes the file before the main window reads it, so its buffered
            // bytes are on disk.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }

        // Builds a list of equal paths: with copies = 2 it is {path, path}.
        TQuibMain main(QStringList(copies, path));
        TOptions options(&main);
        RegisterEditorCommands(&main);
        MessageAnswers answers;
        answers.press(QStringLiteral("All"));
        main.resize(900, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTRY_VERIFY(main.ParamsHandled);

        // the first file finds no editor to ask about; the second asks once
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, MessageTable::instance().text(16));
        QCOMPARE(answers.last().pressed, QStringLiteral("All"));
        QVERIFY(answers.unexpected().isEmpty());

        const QList<MdiChild *> children = main.childWindows();
        QCOMPARE(children.size(), copies);
        // The set drops duplicates, so a size equal to copies proves that no two windows share a
        // text control.
        QSet<QTextEdit *> controls;
        for (MdiChild *child : children) {
            auto *editor = qobject_cast<TmdiEditor *>(child);
            QVERIFY(editor);
            QVERIFY(!editor->isClosing());
            QCOMPARE(editor->FileName(), path);
            QCOMPARE(editor->windowTitle(), path);
            QCOMPARE(editor->re->toPlainText(), text);
            QVERIFY(!editor->isDocumentModified());
            QVERIFY(editor->hasFileName());
            controls.insert(editor->re);
        }
        QCOMPARE(controls.size(), copies);
        // Nothing may be left waiting, or a file could be opened again later.
        QVERIFY(main.PendingFiles.isEmpty());
    }
};

QUIB_TEST_MAIN(TestCommandLineFiles)
#include "tst_commandlinefiles.moc"
