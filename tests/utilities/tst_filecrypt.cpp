/*
 * Drives the file encryption dialog as a user would: fields are filled, a button is clicked, and
 * the message box, the files and the state of the controls are checked. Each test builds a Frame,
 * which provides the main window and the global FileCrypt dialog. A job reports through the event
 * loop with jobFinished, whose argument is the message number, so a test has to create its spy
 * before the click and wait afterwards. The box answers have to be queued before the click too.
 * The last test looks at the texts of the program's windows instead.
 */
#include "messageanswers.h"
#include "quibtest.h"
#include "utilities/dlgservices.h"
#include "utilities/filecrypt.h"
#include "utilities/mdihex.h"
#include "utilities/mdizip.h"
#include "utilities/systeminformation.h"
#include "utilities/zipoptions.h"
#include "utilitiesframe.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using QuibTest::readFile;
using QuibTest::writeFile;

namespace {

// The encrypted size is computed from the number of bytes, in which the accented letters count
// twice.
const QByteArray kSecretText = "Titkos jegyzet: a kulcs a lábtörlő alatt van.\n";
const QString kSecretPassword = QStringLiteral("lámpás");

} // namespace

class TestFileCrypt : public QObject
{
    Q_OBJECT

private:
    using Frame = UtilitiesFrame;

    // Replaced in init(), which deletes the folder of the previous test with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A folder whose name holds a dot.
    QString folder() const { return m_dir->filePath(QStringLiteral("my.notes")); }
    QString path(const QString &name) const { return folder() + u'/' + name; }
    QStringList files() const
    {
        // Includes hidden files, so leftovers of an unfinished write would appear in the list. The
        // order is by name, as the comparisons need a fixed one.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Fills the dialog and presses button; waits for the job's end.
    static int run(TFileCrypt *dialog, QPushButton *button, const QString &file,
                   const QString &password, const QString &again, bool keep)
    {
        dialog->filename->setText(file);
        dialog->psw->setText(password);
        dialog->psw2->setText(again);
        dialog->cbLeave->setChecked(keep);
        // Created before the click, so that a signal sent during the click is not missed. In that
        // case the list is already filled and the wait is skipped, since wait() would only look
        // for a further signal. If nothing arrives in 30 seconds the result is -1, which no
        // expected message number equals.
        QSignalSpy finished(dialog, &TFileCrypt::jobFinished);
        button->click();
        if (finished.isEmpty() && !finished.wait(30000))
            return -1;
        return finished.first().first().toInt();
    }

private Q_SLOTS:
    // Runs before each test and data row, before any Frame is built.
    void init()
    {
        QuibTest::resetSandbox();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("my.notes")));
    }

    void form()
    {
        Frame frame;
        TFileCrypt *dialog = FileCrypt;
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Titkosítás"));
        QCOMPARE(dialog->Button1->text(), QStringLiteral("Titkosítás"));
        QCOMPARE(dialog->Button2->text(), QStringLiteral("Titkosítás feloldása"));
        QCOMPARE(dialog->OKBtn->text(), QStringLiteral("Bezárás"));
        // The default button is the one that closes, so pressing Enter does not start a job.
        QVERIFY(dialog->OKBtn->isDefault());
        QCOMPARE(dialog->cbLeave->text(), QStringLiteral("Eredeti állomány megtartása"));
        QCOMPARE(dialog->psw->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->psw2->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("Kérem adja meg a jelszavát mégegyszer:"));

        // The command shows it modally with the provider filled in.
        bool shown = false;
        // Has to be set up before the trigger, because the modal dialog holds the test inside
        // trigger() until it is closed. The timer fires in the dialog's own event loop, looks at
        // it from there and closes it.
        QTimer::singleShot(0, dialog, [&] {
            shown = dialog->isVisible() && dialog->isModal();
            QVERIFY(!dialog->Label5->text().isEmpty());
            QVERIFY(dialog->Label6->text().contains(u'.'));
            dialog->OKBtn->click();
        });
        frame.main.menuAction(QStringLiteral("m1Secret"))->trigger();
        // Stays false if the dialog never came up or was not modal.
        QVERIFY(shown);
        QVERIFY(!dialog->isVisible());
    }

    void encryptThenDecrypt()
    {
        Frame frame;
        TFileCrypt *dialog = FileCrypt;
        dialog->show();
        const QString plain = path(QStringLiteral("notes.txt"));
        writeFile(plain, kSecretText);
        MessageAnswers answers;
        // One answer for each of the two jobs below, as both end with a box.
        answers.press({QStringLiteral("OK"), QStringLiteral("OK")});

        QCOMPARE(run(dialog, dialog->Button1, plain, kSecretPassword, kSecretPassword, true), 99);
        const QString crypted = path(QStringLiteral("notes(Crypted).txt"));
        QCOMPARE(files(),
                 (QStringList{QStringLiteral("notes(Crypted).txt"), QStringLiteral("notes.txt")}));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Sikeres titkosítás! \n\n Az új állomány:\n\n") + crypted);
        QVERIFY(readFile(crypted).startsWith("Quib by Zelo"));
        // A length that is already a multiple of eight still gains a whole block: 48 bytes would
        // become 56, plus the 12 at the start.
        QCOMPARE(readFile(crypted).size(), 12 + (kSecretText.size() / 8 + 1) * 8);
        // Both password fields are emptied after the run, so the decryption below has to fill them
        // again.
        QVERIFY(dialog->psw->text().isEmpty());
        QVERIFY(dialog->psw2->text().isEmpty());
        QCOMPARE(dialog->ProgressBar1->value(), dialog->ProgressBar1->maximum());

        // Decrypting with the original kept: the output keeps its marker name
        // since notes.txt is still there.
        QCOMPARE(run(dialog, dialog->Button2, crypted, kSecretPassword, QString(), true), 102);
        // The repeated password was left empty for this job, which shows that only encrypting
        // needs it.
        const QString decrypted = path(QStringLiteral("notes(Crypted)(Decrypted).txt"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Sikeres feloldás! \n\n Az új állomány:\n\n") + decrypted);
        QCOMPARE(readFile(decrypted), kSecretText);
        QCOMPARE(readFile(plain), kSecretText);
        // Two boxes for two jobs, and none beyond those that were given an answer.
        QCOMPARE(answers.count(), 2);
        QVERIFY(answers.unexpected().isEmpty());
        // Both successes are news, not errors.
        for (const MessageAnswers::Shown &box : answers.shown())
            QCOMPARE(box.title, QStringLiteral("Információ"));
    }

    void encryptReplacingOriginal()
    {
        Frame frame;
        TFileCrypt *dialog = FileCrypt;
        dialog->show();
        const QString plain = path(QStringLiteral("notes.txt"));
        writeFile(plain, kSecretText);
        MessageAnswers answers;
        answers.press({QStringLiteral("OK"), QStringLiteral("OK")});
        QCOMPARE(run(dialog, dialog->Button1, plain, kSecretPassword, kSecretPassword, false), 99);
        QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
        QVERIFY(readFile(plain).startsWith("Quib by Zelo"));
        // The box names the file that was written, here the source's own path, as no new name was
        // needed.
        QVERIFY(answers.last().text.endsWith(QStringLiteral("\n\n") + plain));

        // Decrypted beside it, original kept: notes.txt exists, so the
        // output stays notes(Decrypted).txt.
        QCOMPARE(run(dialog, dialog->Button2, plain, kSecretPassword, QString(), true), 102);
        // The encrypted file has no "(Crypted)" marker to remove, so its name gets the other
        // marker before the extension.
        QCOMPARE(readFile(path(QStringLiteral("notes(Decrypted).txt"))), kSecretText);
    }

    void failuresWriteNothing_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("shown");
        // The last column is only the beginning of the expected text, as the box may go on after
        // it. The false and true before the number choose between the encrypt and the decrypt
        // button.
        QTest::newRow("passwords differ")
            << kSecretPassword << kSecretPassword + u'x' << false << 101
            << QStringLiteral(
                   "Sikertelen titkosítás! \n\n Az Ön által megadott jelszavak nem azonosak!");
        QTest::newRow("four characters")
            << QStringLiteral("abcd") << QStringLiteral("abcd") << false << 100
            << QStringLiteral("Sikertelen titkosítás!\n\nKriptográfiai hiba: "
                              "A jelszónak legalább 5 karakterből kell állnia.");
        QTest::newRow("wrong password")
            << QStringLiteral("nem ez a jelszó") << QString() << true << 103
            << QStringLiteral("Sikertelen titkosítás feloldás!\n\nKriptográfiai hiba: "
                              "Dekódolhatatlan adatbuffer.\nValószínuleg rossz a jelszó.");
    }

    void failuresWriteNothing()
    {
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(bool, decrypt);
        QFETCH(int, message);
        QFETCH(QString, shown);
        Frame frame;
        TFileCrypt *dialog = FileCrypt;
        dialog->show();
        const QString plain = path(QStringLiteral("notes.txt"));
        writeFile(plain, kSecretText);
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        QString source = plain;
        // For the wrong password there first has to be something to decrypt, so the file is
        // encrypted in place with the right one. The box of that run is then cleared and one
        // answer queued again, so that the count below covers the failing job alone.
        if (decrypt) {
            QCOMPARE(run(dialog, dialog->Button1, plain, kSecretPassword, kSecretPassword, false),
                     99);
            answers.clear();
            answers.press(QStringLiteral("OK"));
        }
        // Plain text or encrypted bytes, depending on the row. The failing job must leave exactly
        // these.
        const QByteArray before = readFile(source);

        dialog->filename->setText(source);
        dialog->psw->setText(password);
        dialog->psw2->setText(again);
        // The original is not to be kept, which is the setting where a failure could cost the user
        // the file.
        dialog->cbLeave->setChecked(false);
        QSignalSpy finished(dialog, &TFileCrypt::jobFinished);
        (decrypt ? dialog->Button2 : dialog->Button1)->click();
        // Differing passwords are answered within the click, so there is nothing to wait for. That
        // is also why run() is not used here: it would wait for the signal in this row too.
        if (message != 101)
            QVERIFY(finished.wait(30000));
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.startsWith(shown), qPrintable(answers.last().text));
        QCOMPARE(answers.last().title, QStringLiteral("Hiba"));
        QCOMPARE(answers.last().names, QStringList{QStringLiteral("OK")});
        QCOMPARE(files(), QStringList{QStringLiteral("notes.txt")});
        QCOMPARE(readFile(source), before);
        // A mismatch leaves the fields for another try; a run clears them.
        QCOMPARE(dialog->psw->text().isEmpty(), message != 101);
    }

    void busyWhileRunning()
    {
        Frame frame;
        TFileCrypt *dialog = FileCrypt;
        dialog->show();
        const QString big = path(QStringLiteral("big.bin"));
        // Eight megabytes give the worker real work, though the checks below do not rely on it
        // being slow.
        writeFile(big, QByteArray(8 * 1024 * 1024, 'x'));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        dialog->filename->setText(big);
        dialog->psw->setText(kSecretPassword);
        dialog->psw2->setText(kSecretPassword);
        dialog->cbLeave->setChecked(true);
        QSignalSpy finished(dialog, &TFileCrypt::jobFinished);
        dialog->Button1->click();
        // The outcome arrives through the event loop, so until it runs the
        // job counts as running whatever the worker has done.
        QVERIFY(dialog->isBusy());
        QVERIFY(!dialog->Button1->isEnabled());
        QVERIFY(!dialog->Button2->isEnabled());
        QVERIFY(!dialog->OKBtn->isEnabled());
        // Closing the dialog is refused while a job runs, so it has to be still visible.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        // A click on a disabled button does nothing. The single signal counted below confirms that
        // no second job was started.
        dialog->Button2->click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 99);
        QVERIFY(!dialog->isBusy());
        QVERIFY(dialog->Button1->isEnabled());
        QVERIFY(readFile(path(QStringLiteral("big(Crypted).bin"))).startsWith("Quib by Zelo"));
    }

    void utilityFormsUseTheRealLetters()
    {
        // File encryption, calculator and game come with the commands; the
        // others are made when used.
        Frame frame;
        TZIPOptions zipOptions(&frame.main);
        TdlgServices picker(&frame.main);
        TSystemInformation information(&frame.main);
        // Declared after the frame, so these windows are destroyed before the main window goes.
        const std::unique_ptr<TmdiHEX> hex = std::make_unique<TmdiHEX>();
        const std::unique_ptr<TmdiZIP> zip = std::make_unique<TmdiZIP>();
        QStringList texts;
        // Covers all windows that exist at this moment, shown or not, so a new form only has to be
        // created above to be included.
        for (const QWidget *window : QApplication::topLevelWidgets())
            texts += QuibTest::shownTexts(window);
        // Guards against an empty pass: if no texts were collected from a dialog that was never
        // shown, the check below would find nothing wrong.
        QVERIFY(!QuibTest::shownTexts(FileCrypt).isEmpty());
        const QStringList old = QuibTest::withOldLetters(texts);
        // The offending texts are printed one per line, so a failure shows at once which labels
        // need attention.
        QVERIFY2(old.isEmpty(), qPrintable(old.join(u'\n')));
    }
};

QUIB_TEST_MAIN(TestFileCrypt)
#include "tst_filecrypt.moc"
