/*
 * Checks the language engine: choosing a language, reading its file, finding texts by key, and
 * putting them into forms, Qt's own messages and dates. SelectLanguage leaves behind a language
 * name, a file name and a table of texts, which the other calls then use. A typical test writes a
 * language file into a temporary folder, selects it, and compares look-ups or control texts with
 * the lines written. MAGYAR is the special case: its texts are the built-in ones, so its file is
 * loaded but not applied. MessageAnswers presses the buttons of error boxes and counts them.
 */
#include "quibtest.h"

#include "frame/translate.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "platform/dbdatabase.h"
#include "platform/dbsession.h"
#include "shared/colorpanel.h"
#include "shared/radiogroup.h"

#include <QAction>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The engine's error boxes start with this text, and the reason follows after an empty line. Tests
// put the two together to compare the whole message.
const QString errorPrefix =
    QStringLiteral("A fordítási folyamat közben a következő hiba történt:\n\n");

// Writes lines as a windows-1250 language file with CR LF line ends.
void writeLanguageFile(const QString &path, const QStringList &lines)
{
    QFile file(path);
    // Truncate lets a test write the same file twice and have only the newer lines in it, as
    // clearAndReload does. The QFile is closed when this function returns, so the file is complete
    // before it is selected.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    for (const QString &line : lines)
        file.write(CodePage::toWin1250(line) + "\r\n");
}

} // namespace

// A small form with one control of every kind the engine translates. The class
// is named like the program's forms, so its keys start with "TestForm.".
class TTestForm : public QWidget
{
    Q_OBJECT
public:
    explicit TTestForm(QWidget *parent = nullptr) : QWidget(parent)
    {
        // The keys in formLines begin with this name, in exactly this case.
        setObjectName(QStringLiteral("TestForm"));
        setWindowTitle(QStringLiteral("Próbaablak"));
        auto *layout = new QVBoxLayout(this);

        menuBar = named(new QMenuBar(this), "menuBar");
        layout->setMenuBar(menuBar);
        mFile = named(new QMenu(QStringLiteral("&Fájl"), menuBar), "mFile");
        menuBar->addMenu(mFile);
        // The actions belong to the form and not to the menu, so they are found among the form's
        // own children. aQuit gets no key in formLines and shows that a text without a translation
        // stays.
        aOpen = named(new QAction(QStringLiteral("&Megnyitás"), this), "aOpen");
        aQuit = named(new QAction(QStringLiteral("&Kilépés"), this), "aQuit");
        mFile->addAction(aOpen);
        mFile->addAction(aQuit);

        lbName = add(layout, new QLabel(QStringLiteral("Név:"), this), "lbName");
        edName = add(layout, new QLineEdit(this), "edName");
        btOK = add(layout, new QPushButton(QStringLiteral("Rendben"), this), "btOK");
        sbOpen = add(layout, new QToolButton(this), "sbOpen");
        sbOpen->setText(QStringLiteral("Megnyit"));
        cbAuto = add(layout, new QCheckBox(QStringLiteral("Automatikus"), this), "cbAuto");

        pcPages = add(layout, new QTabWidget(this), "pcPages");
        // The pages have names of their own besides their place in pcPages, so one tab text can be
        // reached by two keys: pcPages.Page1.Caption and tsSecond.Caption both mean the second
        // tab.
        tsFirst = named(new QWidget(pcPages), "tsFirst");
        tsSecond = named(new QWidget(pcPages), "tsSecond");
        tsThird = named(new QWidget(pcPages), "tsThird");
        pcPages->addTab(tsFirst, QStringLiteral("Első"));
        pcPages->addTab(tsSecond, QStringLiteral("Második"));
        pcPages->addTab(tsThird, QStringLiteral("Harmadik"));

        lvFiles = add(layout, new QTreeWidget(this), "lvFiles");
        lvFiles->setHeaderLabels(
            {QStringLiteral("Név"), QStringLiteral("Méret"), QStringLiteral("Dátum")});
        // Only column 0 gets a header item. Column 1 has none, so horizontalHeaderItem(1) is null
        // until the translation creates one.
        sgGrid = add(layout, new QTableWidget(0, 2, this), "sgGrid");
        sgGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Kulcs")));

        cbKind = add(layout, new QComboBox(this), "cbKind");
        cbKind->addItems(
            {QStringLiteral("Szöveg"), QStringLiteral("Kép"), QStringLiteral("Bináris")});

        rgMode = add(layout, new RadioGroup(this), "rgMode");
        rgMode->setTitle(QStringLiteral("Mód"));
        rgMode->setItems({QStringLiteral("Gyors"), QStringLiteral("Biztos")});

        gbPanel = add(layout, new QGroupBox(QStringLiteral("Panel"), this), "gbPanel");
        cpBack = add(layout, new ColorPanel(this), "cpBack");
        cpBack->setCaption(QStringLiteral("Háttér"));
        // Stands for the collapsible panel: a widget with both text properties.
        pocDetails = add(layout, new QWidget(this), "pocDetails");
        // A plain QWidget has neither property, so these become dynamic ones. The engine has to
        // reach them by property name and not through a class.
        pocDetails->setProperty("caption", QStringLiteral("Részletek"));
        pocDetails->setProperty("captionBesideMark", QStringLiteral("több"));

        // A tab bar standing alone uses Line keys, while the pages of a tab widget use Page keys.
        tsLines = add(layout, new QTabBar(this), "tsLines");
        tsLines->addTab(QStringLiteral("Egy"));
        tsLines->addTab(QStringLiteral("Kettő"));

        // A file dialog is a dialog too, but it is translated as a part of this form, through its
        // Title key.
        odOpen = named(new QFileDialog(this), "odOpen");
        odOpen->setWindowTitle(QStringLiteral("Megnyitás"));

        // Another form owned by this one translates itself.
        dlgOther = named(new QDialog(this), "dlgOther");
        // The label belongs to dlgOther, so it is a descendant of this form and would be reached
        // by a search that did not stop at other forms.
        lbOther = named(new QLabel(QStringLiteral("Másik"), dlgOther), "lbOther");
    }

    // The pointers are public so that tests can read the controls. Qt's parent links own the
    // objects, directly or through another control, so the pointers are valid as long as the form
    // lives.
    QMenuBar *menuBar;
    QMenu *mFile;
    QAction *aOpen;
    QAction *aQuit;
    QLabel *lbName;
    QLineEdit *edName;
    QPushButton *btOK;
    QToolButton *sbOpen;
    QCheckBox *cbAuto;
    QTabWidget *pcPages;
    QWidget *tsFirst;
    QWidget *tsSecond;
    QWidget *tsThird;
    QTreeWidget *lvFiles;
    QTableWidget *sgGrid;
    QComboBox *cbKind;
    RadioGroup *rgMode;
    QGroupBox *gbPanel;
    ColorPanel *cpBack;
    QWidget *pocDetails;
    QTabBar *tsLines;
    QFileDialog *odOpen;
    QDialog *dlgOther;
    QLabel *lbOther;

private:
    // Returns the concrete type it was given, so creating, naming and keeping a control fit in one
    // statement without a cast.
    template<typename W> static W *named(W *object, const char *name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }
    // The layout only arranges the widget; ownership comes from the parent passed to its
    // constructor.
    template<typename W> static W *add(QVBoxLayout *layout, W *widget, const char *name)
    {
        layout->addWidget(widget);
        return named(widget, name);
    }
};

class TestTranslate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Must stay the first test: Qt Test runs the slots in the order they are declared, and any
    // later test leaves a language selected.
    void beforeSelection();
    void fileLines_data();
    void fileLines();
    void translateTextUsesDefaults();
    void languageNameIsCaseInsensitive();
    void badLanguageName_data();
    void badLanguageName();
    void missingFolderAndFileAreCreated();
    void emptyFolderMeansDataFolder();
    void folderCannotBeCreated();
    void fileCannotBeCreated();
    void unreadableFile();
    void emptyFile();
    void builtInLanguageLooksNothingUp();
    void clearAndReload();
    void formTexts();
    void formTextsWithoutCaption();
    void formTextsBuiltInLanguage();
    void largeFile();
    void qtTextsFollowTheLanguage_data();
    void qtTextsFollowTheLanguage();
    void qtSocketErrorsInHungarian();
    void databaseReasonWithoutDriverWords();
    void datesFollowTheLanguage_data();
    void datesFollowTheLanguage();

private:
    // Usable only after init() has run, since m_dir is null before that.
    QString dir() const { return m_dir->path(); }
    void selectEnglish(const QStringList &lines);

    // Replaced before each test and data row. Replacing it deletes the previous folder with its
    // files, so language files do not pass from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTranslate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Selects by a name in small letters although the file is named in capitals, and expects no error
// box. A failing check here leaves only this helper, not the calling test.
void TestTranslate::selectEnglish(const QStringList &lines)
{
    writeLanguageFile(dir() + QStringLiteral("/ENGLISH.olLang"), lines);
    MessageAnswers answers;
    QVERIFY(SelectLanguage(QStringLiteral("english"), dir()));
    QCOMPARE(answers.count(), 0);
}

void TestTranslate::beforeSelection()
{
    // Runs first: nothing selected yet, every look-up gives its default.
    QCOMPARE(CurrentLanguage(), QString());
    QCOMPARE(LanguageFileName(), QString());
    QString value = QStringLiteral("unchanged");
    // A failed look-up must leave the caller's text alone, so a caller may put its default there
    // beforehand.
    QVERIFY(!FindTranslation(QStringLiteral("33"), &value));
    QCOMPARE(value, QStringLiteral("unchanged"));
    QCOMPARE(TranslateText(QStringLiteral("33"), QStringLiteral("Alap")), QStringLiteral("Alap"));
}

void TestTranslate::fileLines_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "33" << true << "Error: %s";
    // A line is split at its first equals sign only, so key=a=b gives the key "key" and the value
    // "a=b".
    QTest::newRow("equals inside value") << "key" << true << "a=b";
    QTest::newRow("later duplicate wins") << "dup" << true << "second";
    // " 33" and "33" both stand in the file and are different keys, so a blank before a key is
    // part of it.
    QTest::newRow("blank before key") << " 33" << true << "blank key";
    // The file has the line #=hidden. A hash at the start makes the whole line a comment, even
    // where the line would otherwise give a key.
    QTest::newRow("hash line skipped") << "#" << false << "";
    QTest::newRow("hash line with equals skipped") << "# comment" << false << "";
    QTest::newRow("hash inside value kept") << "hash" << true << "value # not a comment";
    QTest::newRow("keys case-sensitive") << "Key" << true << "upper";
    QTest::newRow("other case missing") << "KEY" << false << "";
    // These letters lie outside ASCII, so they come back right only if the file is decoded with
    // the code page in which it was written.
    QTest::newRow("windows-1250 text") << "accent" << true << "Árvíztűrő Šš";
    // The line is "spaced = value  ": the blank before the equals sign stays in the key, and those
    // after it stay in the value.
    QTest::newRow("no trimming") << "spaced " << true << " value  ";
    QTest::newRow("trimmed key missing") << "spaced" << false << "";
    // An empty value counts as found. TranslateText then returns the empty text and not the
    // default, which lets a language file blank out a text.
    QTest::newRow("empty value") << "empty" << true << "";
    QTest::newRow("line without equals") << "line without equals" << false << "";
    QTest::newRow("unknown") << "34" << false << "";
}

void TestTranslate::fileLines()
{
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);

    // The empty entry between the two dup lines is written as a blank line, so reading must pass
    // over it and go on.
    selectEnglish({
        QStringLiteral("# comment=with equals"),
        QStringLiteral("33=Error: %s"),
        QStringLiteral("key=a=b"),
        QStringLiteral("dup=first"),
        QString(),
        QStringLiteral("dup=second"),
        QStringLiteral(" 33=blank key"),
        QStringLiteral("#=hidden"),
        QStringLiteral("hash=value # not a comment"),
        QStringLiteral("Key=upper"),
        QStringLiteral("accent=Árvíztűrő Šš"),
        QStringLiteral("spaced = value  "),
        QStringLiteral("empty="),
        QStringLiteral("line without equals"),
    });
    QCOMPARE(CurrentLanguage(), QStringLiteral("ENGLISH"));
    QCOMPARE(LanguageFileName(), dir() + QStringLiteral("/ENGLISH.olLang"));

    // The starting text differs from all the expected values, which shows whether FindTranslation
    // wrote to it.
    QString got = QStringLiteral("untouched");
    QCOMPARE(FindTranslation(key, &got), found);
    QCOMPARE(got, found ? value : QStringLiteral("untouched"));
    QCOMPARE(TranslateText(key, QStringLiteral("Alap")), found ? value : QStringLiteral("Alap"));
}

void TestTranslate::translateTextUsesDefaults()
{
    // A file with LF line ends and no line end after the last line.
    QFile file(dir() + QStringLiteral("/ENGLISH.olLang"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1=One\n2=Two=2\n3=Three");
    // Without the close, the text could still be in QFile's buffer when SelectLanguage reads the
    // file.
    file.close();
    MessageAnswers answers;
    QVERIFY(SelectLanguage(QStringLiteral("ENGLISH"), dir()));
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("One"));
    QCOMPARE(TranslateText(QStringLiteral("2"), QStringLiteral("Kettő")), QStringLiteral("Two=2"));
    QCOMPARE(TranslateText(QStringLiteral("3"), QStringLiteral("Három")), QStringLiteral("Three"));
    QCOMPARE(TranslateText(QStringLiteral("4"), QStringLiteral("Négy")), QStringLiteral("Négy"));
    QCOMPARE(answers.count(), 0);
}

void TestTranslate::languageNameIsCaseInsensitive()
{
    // The two files differ only in letter case, so this test needs a file system that keeps such
    // names apart; elsewhere the second write would replace the first.
    writeLanguageFile(dir() + QStringLiteral("/ENGLISH.olLang"), {QStringLiteral("1=upper")});
    // A file named in small letters is not the language's file.
    writeLanguageFile(dir() + QStringLiteral("/english.olLang"), {QStringLiteral("1=lower")});
    MessageAnswers answers;
    for (const QString &name :
         {QStringLiteral("english"), QStringLiteral("English"), QStringLiteral("ENGLISH")}) {
        QVERIFY(SelectLanguage(name, dir()));
        QCOMPARE(CurrentLanguage(), QStringLiteral("ENGLISH"));
        QCOMPARE(LanguageFileName(), dir() + QStringLiteral("/ENGLISH.olLang"));
        QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("egy")),
                 QStringLiteral("upper"));
    }
    QCOMPARE(answers.count(), 0);
}

void TestTranslate::badLanguageName_data()
{
    // Blanks are refused and not trimmed away: "ENGLISH " is an error although "ENGLISH" is a
    // language. Names with separators are refused because they would lead to a file outside the
    // given folder.
    QTest::addColumn<QString>("language");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("blank inside") << "ENG LISH";
    QTest::newRow("leading blank") << " ENGLISH";
    QTest::newRow("trailing blank") << "ENGLISH ";
    QTest::newRow("parent folder") << "../ENGLISH";
    QTest::newRow("slash") << "lang/ENGLISH";
    QTest::newRow("backslash") << "lang\\ENGLISH";
}

void TestTranslate::badLanguageName()
{
    QFETCH(QString, language);
    // A working selection is made first so that the end of the test can show it survived the
    // refused one.
    selectEnglish({QStringLiteral("1=One")});

    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    // The folder does not exist yet. That it is still missing afterwards proves that the name is
    // checked before anything is created.
    QVERIFY(!SelectLanguage(language, dir() + QStringLiteral("/sub")));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, errorPrefix + QStringLiteral("A megadott nyelv hibás!"));
    QCOMPARE(answers.last().title, QStringLiteral("Hiba"));
    QCOMPARE(answers.last().names, QStringList{QStringLiteral("OK")});
    QVERIFY(answers.unexpected().isEmpty());

    // Nothing was made, and the earlier selection stands.
    QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/sub")));
    QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("ENGLISH.olLang")});
    QCOMPARE(CurrentLanguage(), QStringLiteral("ENGLISH"));
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("One"));
}

void TestTranslate::missingFolderAndFileAreCreated()
{
    const QString folder = dir() + QStringLiteral("/a/b/c");
    MessageAnswers answers;
    // A missing file is no error: three levels of folders and an empty file are made without a
    // message, and look-ups then give their defaults.
    QVERIFY(SelectLanguage(QStringLiteral("deutsch"), folder));
    QCOMPARE(answers.count(), 0);
    QCOMPARE(LanguageFileName(), folder + QStringLiteral("/DEUTSCH.olLang"));
    QFileInfo file(LanguageFileName());
    QVERIFY(file.isFile());
    QCOMPARE(file.size(), 0);
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("Egy"));

    // A folder given with its trailing separator gives the same file name.
    QVERIFY(SelectLanguage(QStringLiteral("deutsch"), folder + QLatin1Char('/')));
    QCOMPARE(LanguageFileName(), folder + QStringLiteral("/DEUTSCH.olLang"));
}

void TestTranslate::emptyFolderMeansDataFolder()
{
    QuibTest::resetSandbox();
    const QString data = AppDirs::dataDir();
    // This check must come before the removal below. It ends the test if the data folder lies
    // outside the sandbox, so a user's real folder is never deleted.
    QVERIFY(data.startsWith(QuibTest::sandbox()));
    QDir(data).removeRecursively();
    QVERIFY(!QFileInfo::exists(data));

    MessageAnswers answers;
    QVERIFY(SelectLanguage(QStringLiteral("Magyar"), QString()));
    QCOMPARE(answers.count(), 0);
    QCOMPARE(CurrentLanguage(), QStringLiteral("MAGYAR"));
    QCOMPARE(LanguageFileName(), data + QStringLiteral("/MAGYAR.olLang"));
    QVERIFY(QFileInfo(LanguageFileName()).isFile());
}

void TestTranslate::folderCannotBeCreated()
{
    // The English table is loaded first so that the test can tell an emptied table from one that
    // was never filled.
    selectEnglish({QStringLiteral("1=One")});
    // A regular file stands where a parent folder would have to be.
    writeLanguageFile(dir() + QStringLiteral("/blocker"), {});
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    QVERIFY(!SelectLanguage(QStringLiteral("Francais"), dir() + QStringLiteral("/blocker/lang")));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text,
             errorPrefix + QStringLiteral("A megadott elérési útvonal nem hozható létre!"));
    // The name is taken, but nothing is looked up any more.
    QCOMPARE(CurrentLanguage(), QStringLiteral("FRANCAIS"));
    // A null pointer asks only whether the key exists.
    QVERIFY(!FindTranslation(QStringLiteral("1"), nullptr));
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("Egy"));
}

void TestTranslate::fileCannotBeCreated()
{
    // A dangling link in the file's place: it does not exist, and it cannot
    // be created either, whoever runs the test.
    QVERIFY(QFile::link(dir() + QStringLiteral("/missing/target"),
                        dir() + QStringLiteral("/ENGLISH.olLang")));
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    QVERIFY(!SelectLanguage(QStringLiteral("english"), dir()));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text,
             errorPrefix + QStringLiteral("A nyelvi állomány nem hozható létre!"));
    QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/missing/target")));
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("Egy"));
}

void TestTranslate::unreadableFile()
{
    // A folder named like the file exists but cannot be read as one.
    QVERIFY(QDir(dir()).mkdir(QStringLiteral("ENGLISH.olLang")));
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    // The result is true although an error box appears: the file exists, so the selection stands,
    // and the read error leaves the table empty.
    QVERIFY(SelectLanguage(QStringLiteral("english"), dir()));
    QCOMPARE(answers.count(), 1);
    // Only the start is compared, because the system's own reason may follow the path.
    QVERIFY2(answers.last().text.startsWith(errorPrefix + dir() + QStringLiteral("/ENGLISH")),
             qPrintable(answers.last().text));
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("Egy"));
}

void TestTranslate::emptyFile()
{
    // A file with no lines at all is valid and gives no message; the form must keep the texts it
    // was built with.
    selectEnglish({});
    TTestForm form;
    TranslateComponentTexts(&form, true);
    QCOMPARE(form.windowTitle(), QStringLiteral("Próbaablak"));
    QCOMPARE(form.lbName->text(), QStringLiteral("Név:"));
    QCOMPARE(TranslateText(QStringLiteral("33"), QStringLiteral("Hiba")), QStringLiteral("Hiba"));
}

void TestTranslate::builtInLanguageLooksNothingUp()
{
    writeLanguageFile(dir() + QStringLiteral("/MAGYAR.olLang"), {QStringLiteral("33=translated")});
    MessageAnswers answers;
    QVERIFY(SelectLanguage(QStringLiteral("magyar"), dir()));
    QCOMPARE(CurrentLanguage(), QStringLiteral("MAGYAR"));
    // The file is loaded, but the built-in texts stay.
    QVERIFY(FindTranslation(QStringLiteral("33"), nullptr));
    QCOMPARE(TranslateText(QStringLiteral("33"), QStringLiteral("Hiba")), QStringLiteral("Hiba"));
    QCOMPARE(answers.count(), 0);
}

void TestTranslate::clearAndReload()
{
    selectEnglish({QStringLiteral("1=One")});
    // With false, the table is emptied but the file name remains: the test goes on to write to
    // LanguageFileName(), and LoadLanguageFile finds that file without a new selection.
    ClearTranslations(false);
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("Egy"));

    // The file is read again as it is now.
    writeLanguageFile(LanguageFileName(), {QStringLiteral("1=First"), QStringLiteral("2=Two")});
    LoadLanguageFile();
    // Key 1 changes from One to First, so the reload reads the file from disk again and does not
    // bring back the earlier table.
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("First"));
    QCOMPARE(TranslateText(QStringLiteral("2"), QStringLiteral("Kettő")), QStringLiteral("Two"));

    ClearTranslations(true);
    QCOMPARE(TranslateText(QStringLiteral("1"), QStringLiteral("Egy")), QStringLiteral("Egy"));
    QVERIFY(!FindTranslation(QStringLiteral("2"), nullptr));
}

namespace {
// One line for most controls of TTestForm, mixed with lines that must have no effect: two hints in
// the wrong case, one for the tab widget's internal tab bar, and one for a label owned by another
// dialog. Some positions have no line, such as Column1 of lvFiles or Item1 of cbKind, and must
// keep their text. Positions count from 0.
const QStringList formLines = {
    QStringLiteral("TestForm.Caption=Test window"),
    QStringLiteral("TestForm.lbName.Caption=Name:"),
    QStringLiteral("TestForm.edName.Hint=Your name"),
    QStringLiteral("TestForm.btOK.Caption=OK"),
    QStringLiteral("TestForm.btOK.Hint=Accept"),
    QStringLiteral("TestForm.sbOpen.Caption=Open..."),
    QStringLiteral("TestForm.cbAuto.Caption=Automatic"),
    QStringLiteral("testform.cbAuto.Hint=wrong case"),
    QStringLiteral("TestForm.cbAuto.hint=wrong case"),
    QStringLiteral("TestForm.mFile.Caption=&File"),
    QStringLiteral("TestForm.mFile.Hint=File commands"),
    QStringLiteral("TestForm.aOpen.Caption=&Open"),
    QStringLiteral("TestForm.aOpen.Hint=Opens a file"),
    QStringLiteral("TestForm.pcPages.Page0.Caption=First"),
    QStringLiteral("TestForm.pcPages.Page1.Caption=Page two"),
    QStringLiteral("TestForm.tsSecond.Caption=Second"),
    QStringLiteral("TestForm.qt_tabwidget_tabbar.Line0.Caption=wrong internal"),
    QStringLiteral("TestForm.lvFiles.Column0.Caption=Name"),
    QStringLiteral("TestForm.lvFiles.Column2.Caption=Date"),
    QStringLiteral("TestForm.sgGrid.Column1.Caption=Value"),
    QStringLiteral("TestForm.cbKind.Item0.Caption=Text"),
    QStringLiteral("TestForm.cbKind.Item2.Caption=Binary"),
    QStringLiteral("TestForm.rgMode.Caption=Mode"),
    QStringLiteral("TestForm.rgMode.Item0.Caption=Fast"),
    QStringLiteral("TestForm.rgMode.Item1.Caption=Safe"),
    QStringLiteral("TestForm.gbPanel.Caption=Group"),
    QStringLiteral("TestForm.cpBack.Caption=Background"),
    QStringLiteral("TestForm.pocDetails.Caption=Details"),
    QStringLiteral("TestForm.pocDetails.CaptionBesideMark=more"),
    QStringLiteral("TestForm.tsLines.Line1.Caption=Two"),
    QStringLiteral("TestForm.odOpen.Title=Open a file"),
    QStringLiteral("TestForm.lbOther.Caption=wrong form"),
};
} // namespace

void TestTranslate::formTexts()
{
    selectEnglish(formLines);
    // The form is built with its Hungarian texts and translated afterwards, so a text without a
    // key simply stays Hungarian.
    TTestForm form;
    TranslateComponentTexts(&form, true);

    QCOMPARE(form.windowTitle(), QStringLiteral("Test window"));
    QCOMPARE(form.lbName->text(), QStringLiteral("Name:"));
    QCOMPARE(form.edName->toolTip(), QStringLiteral("Your name"));
    QCOMPARE(form.btOK->text(), QStringLiteral("OK"));
    QCOMPARE(form.btOK->toolTip(), QStringLiteral("Accept"));
    QCOMPARE(form.sbOpen->text(), QStringLiteral("Open..."));
    QCOMPARE(form.cbAuto->text(), QStringLiteral("Automatic"));
    // Both hints for cbAuto have a letter in the wrong case, one in the form's name and one in the
    // word Hint, so neither may arrive.
    QCOMPARE(form.cbAuto->toolTip(), QString());

    QCOMPARE(form.mFile->title(), QStringLiteral("&File"));
    QCOMPARE(form.menuBar->actions().first()->text(), QStringLiteral("&File"));
    // A menu's hint goes to the status tip of its action, while an action's own hint goes to both
    // its tool tip and its status tip.
    QCOMPARE(form.mFile->menuAction()->statusTip(), QStringLiteral("File commands"));
    QCOMPARE(form.aOpen->text(), QStringLiteral("&Open"));
    QCOMPARE(form.aOpen->toolTip(), QStringLiteral("Opens a file"));
    QCOMPARE(form.aOpen->statusTip(), QStringLiteral("Opens a file"));
    QCOMPARE(form.aQuit->text(), QStringLiteral("&Kilépés"));

    // The page's own key comes later than its tab widget's, so it wins.
    QCOMPARE(form.pcPages->tabText(0), QStringLiteral("First"));
    QCOMPARE(form.pcPages->tabText(1), QStringLiteral("Second"));
    QCOMPARE(form.pcPages->tabText(2), QStringLiteral("Harmadik"));

    QCOMPARE(form.lvFiles->headerItem()->text(0), QStringLiteral("Name"));
    QCOMPARE(form.lvFiles->headerItem()->text(1), QStringLiteral("Méret"));
    QCOMPARE(form.lvFiles->headerItem()->text(2), QStringLiteral("Date"));
    QCOMPARE(form.sgGrid->horizontalHeaderItem(0)->text(), QStringLiteral("Kulcs"));
    // Checked first because the form made no item for this column; reading its text through a null
    // pointer would crash the test.
    QVERIFY(form.sgGrid->horizontalHeaderItem(1));
    QCOMPARE(form.sgGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));

    QCOMPARE(form.cbKind->itemText(0), QStringLiteral("Text"));
    QCOMPARE(form.cbKind->itemText(1), QStringLiteral("Kép"));
    QCOMPARE(form.cbKind->itemText(2), QStringLiteral("Binary"));

    QCOMPARE(form.rgMode->title(), QStringLiteral("Mode"));
    QCOMPARE(form.rgMode->items(), (QStringList{QStringLiteral("Fast"), QStringLiteral("Safe")}));

    QCOMPARE(form.gbPanel->title(), QStringLiteral("Group"));
    QCOMPARE(form.cpBack->caption(), QStringLiteral("Background"));
    QCOMPARE(form.pocDetails->property("caption").toString(), QStringLiteral("Details"));
    QCOMPARE(form.pocDetails->property("captionBesideMark").toString(), QStringLiteral("more"));

    QCOMPARE(form.tsLines->tabText(0), QStringLiteral("Egy"));
    QCOMPARE(form.tsLines->tabText(1), QStringLiteral("Two"));
    QCOMPARE(form.odOpen->windowTitle(), QStringLiteral("Open a file"));
    // The line for lbOther does carry this form's prefix, yet the label stays Hungarian because it
    // belongs to dlgOther.
    QCOMPARE(form.lbOther->text(), QStringLiteral("Másik"));
}

void TestTranslate::formTextsWithoutCaption()
{
    selectEnglish(formLines);
    TTestForm form;
    // The false holds back only the form's own title; the controls in it are translated as usual.
    TranslateComponentTexts(&form, false);
    QCOMPARE(form.windowTitle(), QStringLiteral("Próbaablak"));
    QCOMPARE(form.lbName->text(), QStringLiteral("Name:"));
}

void TestTranslate::formTextsBuiltInLanguage()
{
    QStringList lines = formLines;
    // The same keys that change the form in English are put into the built-in language's file, so
    // unchanged texts show that they are not applied and not that they are missing.
    writeLanguageFile(dir() + QStringLiteral("/MAGYAR.olLang"), lines);
    MessageAnswers answers;
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir()));
    TTestForm form;
    TranslateComponentTexts(&form, true);
    QCOMPARE(form.windowTitle(), QStringLiteral("Próbaablak"));
    QCOMPARE(form.lbName->text(), QStringLiteral("Név:"));
    QCOMPARE(form.pcPages->tabText(1), QStringLiteral("Második"));
    QCOMPARE(form.cbKind->itemText(0), QStringLiteral("Szöveg"));
    QCOMPARE(form.aOpen->text(), QStringLiteral("&Megnyitás"));
}

void TestTranslate::largeFile()
{
    constexpr int count = 5000;
    QStringList lines;
    // Room for 5000 lines and the 500 repeated ones.
    lines.reserve(count + count / 10);
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("Form.c%1.Caption=Érték %1").arg(i));
    // Every tenth key again further down: the later line wins.
    for (int i = 0; i < count; i += 10)
        lines.append(QStringLiteral("Form.c%1.Caption=Új %1").arg(i));
    selectEnglish(lines);

    // Key 10 stands in the file as "Érték 10" and later as "Új 10", so the second is expected; key
    // 11 stands there once and keeps "Érték 11".
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("Form.c%1.Caption").arg(i);
        const QString expected =
            (i % 10 ? QStringLiteral("Érték %1") : QStringLiteral("Új %1")).arg(i);
        QString value;
        QVERIFY(FindTranslation(key, &value));
        QCOMPARE(value, expected);
    }
    // The keys end at c4999, so this is the first one past the end.
    QVERIFY(!FindTranslation(QStringLiteral("Form.c5000.Caption"), nullptr));
}

// What Qt's own translation file for a language says for a text of Qt's.
static QString qtTranslation(const QString &language, const char *context, const char *text)
{
    // This translator is not installed, so it gives the expected text whatever language the
    // program has at the moment. An empty result means that the file or the text is missing, which
    // callers use to skip the test.
    QTranslator translator;
    if (!translator.load(QStringLiteral("qtbase_") + language,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QString();
    return translator.translate(context, text);
}

void TestTranslate::qtTextsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<QString>("expected"); // Qt's file; empty: Qt's English

    // A German system that shows Hungarian proves that the built-in language overrides the
    // system's.
    QTest::newRow("built-in Hungarian on a German system") << "MAGYAR" << false << "de_DE"
                                                           << "hu";
    // With a language file loaded, Qt's texts follow the system's language and not the name of the
    // file, so ENGLISH gives German here.
    QTest::newRow("language file on a German system") << "ENGLISH" << true << "de_DE"
                                                      << "de";
    QTest::newRow("language file on a Hungarian system") << "ENGLISH" << true << "hu_HU"
                                                         << "hu";
    QTest::newRow("language file, no Qt translation") << "ENGLISH" << true << "en_US" << QString();
    // The file cannot be made: the built-in texts stay, and Qt's with them.
    QTest::newRow("language that cannot load") << "ENGLISH" << false << "de_DE"
                                               << "hu";
}

void TestTranslate::qtTextsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, withFile);
    QFETCH(QString, systemLocale);
    QFETCH(QString, expected);
    const char *context = "QLineEdit";
    const char *undo = "&Undo";
    // Both files are needed: without them the expected text would be empty and the comparison
    // would prove nothing.
    for (const char *file : {"hu", "de"}) {
        if (qtTranslation(QString::fromLatin1(file), context, undo).isEmpty())
            QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
    }

    MessageAnswers answers;
    if (withFile) {
        selectEnglish({QStringLiteral("33=Error: %s")});
    } else if (language == QLatin1String("MAGYAR")) {
        QVERIFY(SelectLanguage(language, dir()));
    } else {
        // A plain file where the folder should be: nothing can be created.
        const QString blocked = dir() + QStringLiteral("/file");
        QuibTest::writeFile(blocked, "x");
        answers.press(QStringLiteral("OK"));
        QVERIFY(!SelectLanguage(language, blocked + QStringLiteral("/lang")));
        QCOMPARE(answers.count(), 1);
        // The expected error box is forgotten here, so the count of 0 further down covers only
        // what happens after the selection.
        answers.clear();
    }
    // Qt's English needs no file (though Qt may ship one for plural forms).
    const bool installed = InstallQtTranslations(QLocale(systemLocale));
    // The result may be false only where Qt's English is expected.
    QVERIFY(installed || expected.isEmpty());
    const QString shown = QCoreApplication::translate(context, undo);
    if (expected.isEmpty())
        QCOMPARE(shown, QString::fromLatin1(undo));
    else
        QCOMPARE(shown, qtTranslation(expected, context, undo));
    QCOMPARE(answers.count(), 0);
    // A later choice replaces the earlier translation.
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir()));
    QVERIFY(InstallQtTranslations(QLocale(systemLocale)));
    QCOMPARE(QCoreApplication::translate(context, undo),
             qtTranslation(QStringLiteral("hu"), context, undo));
}

void TestTranslate::qtSocketErrorsInHungarian()
{
    const char *context = "QNativeSocketEngine";
    const char *inUse = "The bound address is already in use";
    const QString hungarian = qtTranslation(QStringLiteral("hu"), context, inUse);
    if (hungarian.isEmpty())
        QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir()));
    // The system's language is given as English, so a Hungarian error can come only from the
    // selected language. The translation must be installed before the failing listen, because Qt
    // translates the text when the error arises.
    QVERIFY(InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));

    // The command port's error when its port is taken is what the user reads.
    QTcpServer first;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one. The
    // first server must stay open while the second asks for the same port.
    QVERIFY(first.listen(QHostAddress::LocalHost, 0));
    QTcpServer second;
    QVERIFY(!second.listen(QHostAddress::LocalHost, first.serverPort()));
    QCOMPARE(second.errorString(), hungarian);
}

void TestTranslate::databaseReasonWithoutDriverWords()
{
    const char *context = "QSQLiteResult";
    const char *failed = "Unable to execute statement";
    const QString hungarian = qtTranslation(QStringLiteral("hu"), context, failed);
    if (hungarian.isEmpty())
        QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir()));
    QVERIFY(InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));

    // A statement the database refuses: the engine's own words stay as it
    // gives them, and the Qt driver's words, which add nothing, are not glued
    // to them in either language.
    DbSession session;
    DbDatabase *db = session.createDatabase();
    QVERIFY(db);
    db->setDriverName(QStringLiteral("QSQLITE"));
    db->setParams({QStringLiteral("DATABASE NAME=") + dir() + QStringLiteral("/hiba.db")});
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    // The table was never created in this new database, so the engine must refuse the statement.
    QVERIFY(!db->exec(QStringLiteral("insert into nincs values (1)")));
    QVERIFY2(db->errorString().contains(QStringLiteral("no such table: nincs")),
             qPrintable(db->errorString()));
    QVERIFY2(!db->errorString().contains(hungarian), qPrintable(db->errorString()));
    // The user reads the engine's reason alone; the driver's own words, where
    // a fault has no other, are Hungarian.
    QCOMPARE(QCoreApplication::translate(context, failed), hungarian);
    QVERIFY(!db->errorString().contains(QString::fromLatin1(failed)));
}

void TestTranslate::datesFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // The built-in texts bring the Hungarian year-first date whatever the
    // machine says, C included ("17 Dec 2026" before).
    QTest::newRow("built-in Hungarian on a C system")
        << "MAGYAR" << "C" << "2026.12.17." << "9:05:07";
    QTest::newRow("built-in Hungarian on a German system")
        << "MAGYAR" << "de_DE" << "2026.12.17." << "9:05:07";
    QTest::newRow("language file on a German system")
        << "ENGLISH" << "de_DE" << "17.12.26" << "09:05:07";
    // The C locale names no country's format, so the Hungarian one is used even though a language
    // file is selected.
    QTest::newRow("language file on a C system") << "ENGLISH" << "C" << "2026.12.17." << "9:05:07";
}

// Dates and times the program writes "in the system's format" (export
// pages, session files, the archived disc's date) follow the program's
// language, and a time of day never carries a time zone.
void TestTranslate::datesFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, systemLocale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    if (language == QLatin1String("MAGYAR"))
        QVERIFY(SelectLanguage(language, dir()));
    else
        selectEnglish({QStringLiteral("33=Error: %s")});
    // A QLocale made without arguments is a copy of the present default, so it must be taken
    // before the default is changed.
    const QLocale before;
    QLocale::setDefault(QLocale(systemLocale));
    // A failing QCOMPARE returns at once; the guard still puts the old locale back, so the next
    // row starts from it.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // Day 17 cannot be taken for a month, and the one-digit hour, minute and second show where a
    // leading zero is added.
    const QDateTime moment(QDate(2026, 12, 17), QTime(9, 5, 7));
    QCOMPARE(ShortDateText(moment.date()), date);
    QCOMPARE(LongTimeText(moment.time()), time);
    QCOMPARE(ShortDateTimeText(moment), date + QLatin1Char(' ') + time);
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir()));
}

// The moc include serves both Q_OBJECT classes above, the form and the test.
QUIB_TEST_MAIN(TestTranslate)
#include "tst_translate.moc"
