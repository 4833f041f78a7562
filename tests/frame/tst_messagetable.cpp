/*
 * Checks the program's numbered messages: the built-in Hungarian texts, their replacement from a
 * language file, the filling in of arguments, and the language of the message boxes. The message
 * table is a single shared instance and the chosen language is global too, so tests affect each
 * other unless they are reset. selectLanguage() therefore writes a small language file, selects it
 * and refills the table, while cleanup() returns to "MAGYAR" after each test. MessageAnswers
 * stands in for the user: it presses the buttons queued beforehand and records which boxes were
 * shown.
 */
#include "quibtest.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "messageanswers.h"
#include "platform/codepage.h"
#include "shared/messagedialog.h"

#include <QFile>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The message numbers the program uses.
const QList<int> IdsInUse = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   11,  12,  13,  14,  15,  16,  18,  19,  21,  22,
    23,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,
    45,  46,  47,  48,  49,  50,  51,  52,  54,  55,  56,  57,  58,  59,  65,  67,  68,  70,  71,
    72,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  87,  88,  89,  90,  91,  92,  93,
    94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 132, 133, 135,
    300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 311, 313, 314, 315, 316, 317, 319, 320, 321,
    322, 323, 324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340,
    341, 342, 343, 344, 346, 347, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361,
    362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 380,
    381, 382, 383, 384, 385, 386, 387, 388, 389, 390, 391, 392, 394, 395, 396, 397, 398, 399, 400,
    401, 402, 404, 406, 407, 409, 410, 411, 412, 413, 414, 415, 416, 417, 418, 419, 420, 422, 424,
    425, 426, 427, 428, 429, 430, 432, 433, 434, 435, 436, 439, 440, 441, 444, 445, 446, 450, 451,
    452, 453, 454, 456, 457, 469, 470, 471, 472, 499};

} // namespace

// QtTest runs initTestCase() once before the other slots, and cleanup() after each test function,
// for data-driven ones after each row, even when the test failed.
class TestMessageTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void builtInIdentifiers();
    void builtInTexts_data();
    void builtInTexts();
    void magyarFillsBuiltInTexts();
    void shownTextsUseTheRealLetters();
    void unusedSlotsAreEmpty_data();
    void unusedSlotsAreEmpty();
    void formatsWithArguments();
    void hungarianConfirmationThroughTable();
    void translatedZeroSwitchesToStandardBoxes();
    void otherKeysKeepHungarianBoxes();
    void keysAreExactText();
    void translationThatDoesNotFitFallsBack_data();
    void translationThatDoesNotFitFallsBack();
    void translateKeyAndLoadMessage();

private:
    // The content is given as raw bytes, lines of the form key=text in code page 1250, which is
    // why callers pass their text through CodePage::toWin1250().
    void selectLanguage(const QString &name, const QByteArray &fileContent);

    // Holds the language files for the whole run and is removed together with the test object.
    // Tests that choose the same language write to the same file in it.
    QTemporaryDir m_languages;
};

void TestMessageTable::initTestCase()
{
    QVERIFY(m_languages.isValid());
    // Sets the plain C locale as the default so that the settings of the machine do not influence
    // results.
    QLocale::setDefault(QLocale::c());
}

void TestMessageTable::cleanup()
{
    MessageAnswers answers; // a failure of the engine must not block the next test
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), m_languages.path()));
    // The refill has to follow the selection, so that the table takes its texts from the language
    // just chosen and the next test starts with the built-in ones.
    MessageTable::instance().FillMessageTable();
    QVERIFY(answers.shown().isEmpty());
}

void TestMessageTable::selectLanguage(const QString &name, const QByteArray &fileContent)
{
    const QString path =
        m_languages.path() + QLatin1Char('/') + name.toUpper() + QStringLiteral(".olLang");
    QFile file(path);
    // Truncate removes what an earlier test wrote under the same name; leftover lines would
    // otherwise act as translations here.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(fileContent);
    // Closing flushes the buffered bytes to disk, which must happen before SelectLanguage() reads
    // the file.
    file.close();
    MessageAnswers answers;
    QVERIFY(SelectLanguage(name, m_languages.path()));
    QVERIFY(answers.shown().isEmpty());
    MessageTable::instance().FillMessageTable();
}

void TestMessageTable::builtInIdentifiers()
{
    const auto messages = BuiltInMessages();
    QCOMPARE(messages.size(), std::size_t(257));
    QList<int> ids;
    for (const BuiltInMessage &message : messages) {
        ids.append(message.id);
        QVERIFY2(!QString::fromUtf8(message.text).isEmpty(),
                 qPrintable(QString::number(message.id)));
        QCOMPARE(MessageTable::builtInText(message.id), QString::fromUtf8(message.text));
    }
    // Compares the numbers as an ordered list, so a message added, removed or moved in the
    // built-in table has to be changed in IdsInUse and in the count of 257 as well.
    QCOMPARE(ids, IdsInUse);
    // 9 is a gap between the used numbers 8 and 11, and -1 is no message number at all; both give
    // an empty text rather than an error.
    QCOMPARE(MessageTable::builtInText(9), QString());
    QCOMPARE(MessageTable::builtInText(-1), QString());
}

// A sample of the texts, compared letter by letter as they are stored. Correcting the wording of
// one of these messages means changing its row here too.
void TestMessageTable::builtInTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << "Hiba: %s";
    QTest::newRow("1") << 1 << "Az állomány %s névvel elmentve!";
    QTest::newRow("12") << 12 << "A következő állomány nem létezik: %s";
    QTest::newRow("28") << 28
                        << "Valóban törölni szeretné a következő HTML tag-ot: %s Megnevezés: %s "
                           "Jelölés: %s  ?";
    QTest::newRow("31") << 31 << "A(z) %s tartalmazza a(z) %s-t, és később cseréli.";
    QTest::newRow("44") << 44 << "Kérem rakja helyezze be a következő címkéjű lemezt: %s";
    QTest::newRow("84") << 84 << "Az exportálás befejezödött!";
    QTest::newRow("311") << 311 << "%3d. sor  %3d. oszlop";
    QTest::newRow("321") << 321 << ":Ismeretlen típus";
    QTest::newRow("349") << 349 << "Server Debug Log kérés elutasítva: IP=%s";
    QTest::newRow("353") << 353 << "Kapcsolódási &paraméterek";
    QTest::newRow("384") << 384 << "Maximumális oszlopnév hossz: %s";
    QTest::newRow("428") << 428 << "Fastrukúra építése: %s %";
    QTest::newRow("451") << 451 << " szabad";
    QTest::newRow("472") << 472 << "Játéktábla generálása... (%s. próba)";
    QTest::newRow("499") << 499 << "Az állomány nincs elmentve! %s Kívánja menteni?";
}

void TestMessageTable::builtInTexts()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QCOMPARE(MessageTable::builtInText(id), text);
    // The static lookup and the filled table must agree, which holds only while no translation is
    // active.
    QCOMPARE(MessageTable::instance().text(id), text);
    // Every built-in text can be stored in the program's 8-bit code page.
    QVERIFY(CodePage::fitsWin1250(text));
}

// The lower-case name also shows that the choice of language ignores case: the file becomes
// MAGYAR.olLang, and its line for message 1 must have no effect.
void TestMessageTable::magyarFillsBuiltInTexts()
{
    // Even a file holding translations is not consulted for "MAGYAR".
    selectLanguage(QStringLiteral("magyar"),
                   CodePage::toWin1250(QStringLiteral("1=Saved as %s\n")));
    MessageTable &table = MessageTable::instance();
    QCOMPARE(table.text(1), QStringLiteral("Az állomány %s névvel elmentve!"));
    QVERIFY(HungarianMessageBoxes());
    int used = 0;
    for (int id = 0; id < MessageTable::SlotCount; ++id) {
        if (!table.text(id).isEmpty())
            ++used;
    }
    // Together with the loop below this proves that the filled slots are exactly the numbers in
    // IdsInUse: each of those has a text, and the total leaves no room for another.
    QCOMPARE(used, 257);
    for (int id : IdsInUse)
        QCOMPARE(table.text(id), MessageTable::builtInText(id));
}

void TestMessageTable::shownTextsUseTheRealLetters()
{
    MessageTable &table = MessageTable::instance();
    table.FillMessageTable();
    QStringList texts;
    for (int id = 0; id < MessageTable::SlotCount; ++id) {
        // Empty slots are skipped, and the number is put before each text so that a failure tells
        // which message to correct.
        if (!table.text(id).isEmpty())
            texts.append(QString::number(id) + QStringLiteral(": ") + table.text(id));
    }
    QCOMPARE(texts.size(), 257);
    const QStringList old = QuibTest::withOldLetters(texts);
    QVERIFY2(old.isEmpty(), qPrintable(old.join(u'\n')));
    QCOMPARE(table.text(81), QStringLiteral("A figyelő nem aktív a következő hiba miatt:%s"));
}

// 9 is an unused number between used ones; 500, 999 and 1000 lie above the highest used number,
// 499; -1 lies below them all.
void TestMessageTable::unusedSlotsAreEmpty_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("9") << 9;
    QTest::newRow("500") << 500;
    QTest::newRow("999") << 999;
    QTest::newRow("1000") << 1000;
    QTest::newRow("-1") << -1;
}

void TestMessageTable::unusedSlotsAreEmpty()
{
    QFETCH(int, id);
    QCOMPARE(MessageTable::instance().text(id), QString());
    // An argument does not turn an empty slot into a text: format() gives an empty string as well.
    QCOMPARE(MessageTable::instance().format(id, {QStringLiteral("x")}), QString());
}

void TestMessageTable::formatsWithArguments()
{
    const MessageTable &table = MessageTable::instance();
    QCOMPARE(table.format(1, {QStringLiteral("/tmp/a.html")}),
             QStringLiteral("Az állomány /tmp/a.html névvel elmentve!"));
    // %3d pads to three characters, so 3 becomes two blanks and a 3, and 12 becomes one blank and
    // 12. Together with the two blanks already in the text, three stand before 12.
    QCOMPARE(table.format(311, {3, 12}), QStringLiteral("  3. sor   12. oszlop"));
    // Extra arguments for a text without placeholders are ignored.
    QCOMPARE(table.format(74, {QStringLiteral("\n\r\n\rhiba")}),
             QStringLiteral("Hiba történt a kapcsolódáskor!"));
    // The text is "Fastrukúra építése: %s %". The number is accepted for %s, and the lone percent
    // sign at the end stays as it is.
    QCOMPARE(table.format(428, {42}), QStringLiteral("Fastrukúra építése: 42 %"));
}

void TestMessageTable::hungarianConfirmationThroughTable()
{
    MessageAnswers answers;
    // The answers are queued in order: the first box takes Yes and the second No, which give the
    // results 6 and 7 below.
    answers.press(QStringLiteral("Yes")).press(QStringLiteral("No"));
    const QString text = MessageTable::instance().format(83, {});
    QCOMPARE(ShowMessageDialog(text, MsgDlgType::Confirmation, mbYes | mbNo), 6);
    QCOMPARE(ShowMessageDialog(text, MsgDlgType::Confirmation, mbYes | mbNo), 7);
    const MessageAnswers::Shown &shown = answers.shown().first();
    QCOMPARE(shown.title, QStringLiteral("Kérdés"));
    QCOMPARE(shown.text, QStringLiteral("A megnyitott állományok listáját is kívánja exportálni?"));
    // These are the visible labels, including the & that marks the shortcut letter. press() in
    // contrast takes the button names "Yes" and "No".
    QCOMPARE(shown.buttons, (QStringList{QStringLiteral("&Igen"), QStringLiteral("&Nem")}));
}

// A translation of message 0 is what turns the Hungarian boxes off. The file has CR LF line ends
// here, and the comparison with "Error: %s" shows that no CR stays in the text.
void TestMessageTable::translatedZeroSwitchesToStandardBoxes()
{
    selectLanguage(
        QStringLiteral("english"),
        CodePage::toWin1250(QStringLiteral("0=Error: %s\r\n83=Export the open files too?\r\n")));
    QCOMPARE(MessageTable::instance().text(0), QStringLiteral("Error: %s"));
    QVERIFY(!HungarianMessageBoxes());

    MessageAnswers answers;
    answers.press(QStringLiteral("No"));
    QCOMPARE(ShowMessageDialog(MessageTable::instance().format(83, {}), MsgDlgType::Confirmation,
                               mbYes | mbNo),
             7);
    const MessageAnswers::Shown &shown = answers.last();
    QCOMPARE(shown.text, QStringLiteral("Export the open files too?"));
    // The standard title is not fixed, only that it is no longer the Hungarian one. The button
    // names are compared instead of their labels for the same reason.
    QVERIFY(shown.title != QStringLiteral("Kérdés"));
    QVERIFY(!shown.buttons.contains(QStringLiteral("&Igen")));
    QCOMPARE(shown.names, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
}

// The reverse case: without a line for message 0, that text stays Hungarian and so do the boxes.
// The translated message 83 then appears in English under a Hungarian title and with Hungarian
// buttons.
void TestMessageTable::otherKeysKeepHungarianBoxes()
{
    selectLanguage(QStringLiteral("english"),
                   CodePage::toWin1250(QStringLiteral("83=Export the open files too?\n")));
    QCOMPARE(MessageTable::instance().text(0), QStringLiteral("Hiba: %s"));
    QVERIFY(HungarianMessageBoxes());

    MessageAnswers answers;
    answers.press(QStringLiteral("Yes"));
    ShowMessageDialog(MessageTable::instance().text(83), MsgDlgType::Confirmation, mbYes | mbNo);
    QCOMPARE(answers.last().text, QStringLiteral("Export the open files too?"));
    QCOMPARE(answers.last().title, QStringLiteral("Kérdés"));
    QCOMPARE(answers.last().buttons.first(), QStringLiteral("&Igen"));
}

// A key must match the number's plain decimal text. " 33", "#34" and "0470" are therefore
// different keys from 33, 34 and 470, and those messages keep their built-in texts; only 471 is
// replaced.
void TestMessageTable::keysAreExactText()
{
    selectLanguage(QStringLiteral("english"),
                   CodePage::toWin1250(QStringLiteral("471=No rights\n"
                                                      " 33=leading blank\n"
                                                      "#34=commented out\n"
                                                      "0470=leading zero\n")));
    const MessageTable &table = MessageTable::instance();
    QCOMPARE(table.text(471), QStringLiteral("No rights"));
    QCOMPARE(table.text(472), MessageTable::builtInText(472));
    QCOMPARE(table.text(33), MessageTable::builtInText(33));
    QCOMPARE(table.text(34), MessageTable::builtInText(34));
    QCOMPARE(table.text(470), QStringLiteral("Csak olvas"));
}

// Each row gives one line of a language file, the number and arguments to format, and the expected
// result. Where the translation's placeholders do not fit the arguments, the built-in text is
// expected, filled with the same arguments.
void TestMessageTable::translationThatDoesNotFitFallsBack_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("id");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    const QVariantList fileName{QStringLiteral("a.html")};
    QTest::newRow("fitting translation is used")
        << "1=Saved as %s!" << 1 << fileName << "Saved as a.html!";
    QTest::newRow("number placeholder for a text")
        << "1=Saved as %d!" << 1 << fileName << "Az állomány a.html névvel elmentve!";
    QTest::newRow("more placeholders than arguments")
        << "1=Saved %s as %s!" << 1 << fileName << "Az állomány a.html névvel elmentve!";
    // %3:s asks for an argument by its index, but only one argument is passed.
    QTest::newRow("index past the arguments")
        << "1=Saved as %3:s!" << 1 << fileName << "Az állomány a.html névvel elmentve!";
    QTest::newRow("unknown conversion")
        << "1=Saved as %k!" << 1 << fileName << "Az állomány a.html névvel elmentve!";
    QTest::newRow("numbers fit") << "311=Line %d, column %d" << 311 << QVariantList{4, 5}
                                 << "Line 4, column 5";
    // The opposite of the row with %d for a text: a number can always be written as text, so %s
    // fits and the translation is used.
    QTest::newRow("text for numbers")
        << "311=Line %s, column %s" << 311 << QVariantList{4, 5} << "Line 4, column 5";
    QTest::newRow("placeholder added to a plain text")
        << "33=Not found: %s" << 33 << QVariantList{}
        << "A keresett szó nem található a megadott határok között!";
}

void TestMessageTable::translationThatDoesNotFitFallsBack()
{
    QFETCH(QString, line);
    QFETCH(int, id);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    selectLanguage(QStringLiteral("english"), CodePage::toWin1250(line + QLatin1Char('\n')));
    // text() returns the translation unchanged even if it does not fit; only format() falls back.
    // For "1=Saved as %d!" the equals sign is at position 1, so the text starts at position 2:
    // "Saved as %d!".
    QCOMPARE(MessageTable::instance().text(id), line.mid(line.indexOf(QLatin1Char('=')) + 1));
    QCOMPARE(MessageTable::instance().format(id, args), expected);
}

void TestMessageTable::translateKeyAndLoadMessage()
{
    selectLanguage(QStringLiteral("english"),
                   CodePage::toWin1250(QStringLiteral("QuibMain.m1QuickRoot.Caption=Quick list\n"
                                                      "5=Save the tags?\n")));
    QCOMPARE(TranslateKey(QStringLiteral("QuibMain.m1QuickRoot.Caption"), QStringLiteral("Gyors")),
             QStringLiteral("Quick list"));
    // No line in the file has this key, so the second argument comes back unchanged.
    QCOMPARE(TranslateKey(QStringLiteral("QuibMain.m1Other.Caption"), QStringLiteral("Más")),
             QStringLiteral("Más"));
    QCOMPARE(LoadMessage(QStringLiteral("5"), QStringLiteral("alap")),
             QStringLiteral("Save the tags?"));
    // 6 is a used message number with a built-in text, yet the caller's default is returned:
    // LoadMessage() does not turn to the built-in table.
    QCOMPARE(LoadMessage(QStringLiteral("6"), QStringLiteral("alap")), QStringLiteral("alap"));

    MessageAnswers answers;
    // The table is not refilled here on purpose of the check: LoadMessage() must return the
    // default at once, although the file chosen before had a line for 5.
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), m_languages.path()));
    QCOMPARE(LoadMessage(QStringLiteral("5"), QStringLiteral("alap")), QStringLiteral("alap"));
}

QUIB_TEST_MAIN(TestMessageTable)
#include "tst_messagetable.moc"
