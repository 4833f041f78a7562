/*
 * Drives the favourites panel of a browser window against a real folder of .url files and compares
 * tree, popup menu and disk after each action. init() points the registry at a fresh folder, and
 * the tree is read when the panel opens, so a test writes its files first and then builds a Frame
 * and opens the panel. The dialogs are modal and block the call that opens them; their answers are
 * therefore prepared beforehand, by answerBookmark() for the bookmark dialog and by MessageAnswers
 * for message boxes.
 */
#include "failingdevice.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "platform/registry.h"
#include "quibtest.h"
#include "shared/paneloc.h"
#include "shared/splitterbar.h"
#include "web/browsercommands.h"
#include "web/favourites.h"
#include "web/favouritestree.h"
#include "web/iebookmark.h"
#include "web/mdiie.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

namespace {

// What the bookmark dialog showed when it opened.
struct BookmarkSeen
{
    // Stays false when no dialog came, which is how a test tells that none was opened.
    bool shown = false;
    QString name;
    QString url;
    bool urlEnabled = false;
    // Becomes null by itself once the timer is gone, so deleting through it is harmless either
    // way.
    QPointer<QTimer> poll; // until the dialog was answered
};

// Answers the bookmark dialog once it is up: fills it and presses "Mentés"
// (or "Mégsem" when save is false).
std::shared_ptr<BookmarkSeen> answerBookmark(const QString &name, const QString &url,
                                             bool save = true)
{
    // Call this before the action that opens the dialog: that action does not return until the
    // dialog closes, and meanwhile only timers like this one can act. The result is shared because
    // the timer may still write to it after the test has dropped its copy, or the other way round.
    auto seen = std::make_shared<BookmarkSeen>();
    auto *poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, name, url, save, clock] {
        // Read again at each tick, because the dialog may not exist yet when the timer starts.
        TIEBookmark *dialog = IEBookmark;
        // A dialog that does not come within its time is not waited for.
        if (clock->elapsed() > 5000)
            poll->deleteLater();
        // The dialog object outlives its closing, so the pointer alone does not tell that it is
        // open.
        if (!dialog || !dialog->isVisible())
            return;
        seen->shown = true;
        // What the dialog offered is noted before the fields are overwritten with the answer.
        seen->name = dialog->edMegn->text();
        seen->url = dialog->edURL->text();
        seen->urlEnabled = dialog->edURL->isEnabled();
        dialog->edMegn->setText(name);
        dialog->edURL->setText(url);
        (save ? dialog->btnSave : dialog->btnCancel)->click();
        // One answer per call: a second dialog needs another answerBookmark().
        poll->deleteLater();
    });
    seen->poll = poll;
    poll->start(20);
    return seen;
}

void writeUrlFile(const QString &path, const QString &url)
{
    // Missing parent folders are made too, so a test can name a file several levels down.
    QDir().mkpath(QFileInfo(path).path());
    // BASEURL contains the text "URL=" and comes first, so a reader has to find the right key and
    // not just that text. The IconIndex line lets the editing test see that other lines survive.
    QuibTest::writeFile(path, "[DEFAULT]\r\nBASEURL=" + url.toUtf8() +
                                  "\r\n[InternetShortcut]\r\nURL=" + url.toUtf8() +
                                  "\r\nIconIndex=0\r\n");
}

QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Direct children only, by exact text. The result is nullptr when there is none, and most uses go
// straight through it, so the name must be one the test has put there.
QTreeWidgetItem *child(const QTreeWidgetItem *node, const QString &text)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == text)
            return node->child(i);
    }
    return nullptr;
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

class TestFavourites : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // Declared first, so it exists before the main window is built and is destroyed after it.
        MessageAnswers startBoxes;
        TQuibMain main;
        TOptions options{&main};

        Frame()
        {
            RegisterBrowserCommands(&main);
            main.resize(1000, 720);
            // A child widget counts as visible only inside a shown window, and the panel tests ask
            // for that.
            main.show();
        }
    };

    QString m_folder;

    // Points the registry at a fresh favourites folder.
    void useFolder(const QString &path)
    {
        // Has to run before the panel opens or LoadFavourites() is called, since that is when the
        // window takes up the folder named here.
        Registry reg;
        QVERIFY(reg.openKey(Favourites::shellFoldersKey(), true));
        QVERIFY(reg.writeString(QStringLiteral("Favorites"), path));
        QVERIFY(reg.flush());
    }

    // A window with its favourites panel open.
    static TmdiIE *openPanel()
    {
        // Opening is what reads the tree; a window whose panel is still closed has no nodes.
        TmdiIE *window = NewBrowserWindow();
        window->ocFavorite->Open();
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt WebEngine reads this when it starts its processes, so it has to be set before the
        // first browser window.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        AppDirs::seedDataDir();
    }

    void init()
    {
        QuibTest::resetSandbox();
        AppDirs::seedDataDir();
        m_folder = QuibTest::sandbox() + QStringLiteral("/Kedvencek");
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        // Comes after resetSandbox(), which drops the folder set for the previous test.
        useFolder(m_folder);
    }

    // The first start names a folder in the data folder and makes it when
    // the favourites are first shown; an unknown folder leaves them empty.
    void folderComesFromTheRegistry()
    {
        // Undoes the useFolder() of init(), so that the value from the seeded data counts.
        QuibTest::resetSandbox();
        const QString seeded = AppDirs::dataDir() + QStringLiteral("/Favorites");
        // Only the name is seeded; the folder itself must appear when the panel opens, as checked
        // below.
        QVERIFY(!QFileInfo::exists(seeded));
        Frame frame;
        TmdiIE *window = openPanel();
        QCOMPARE(window->favoritesFolder(), seeded);
        QVERIFY(QFileInfo(seeded).isDir());
        Registry reg;
        QVERIFY(reg.openKey(Favourites::shellFoldersKey(), false));
        // The substitute text lets a missing value show up as such in the failure message.
        QCOMPARE(reg.readString(QStringLiteral("Favorites")).value_or(QStringLiteral("<none>")),
                 seeded);
        QTreeWidgetItem *root = window->favouritesRoot();
        QVERIFY(root);
        QCOMPARE(root->text(0), QStringLiteral("IE könyvjelzők"));
        // An existing but empty folder still shows its root, unlike the unknown folder below,
        // which gives neither root nor menu.
        QCOMPARE(root->childCount(), 0);

        // The name is put in the registry and the folder is not made.
        useFolder(QuibTest::sandbox() + QStringLiteral("/nincs ilyen"));
        window->LoadFavourites(false);
        QCOMPARE(window->tvFav->topLevelItemCount(), 0);
        QVERIFY(window->pmFav->actions().isEmpty());
    }

    // The panel: closed at first, the tree read when it opens (expanded),
    // folders first, each run in order of the upper-cased names; files
    // without an address are left out; a link back into the folder is not
    // followed.
    void panelShowsTheFolder()
    {
        // A small z and a capital A, so a plain comparison of the names could not be told from a
        // wrong order by luck alone: the expected order comes from the upper-cased forms ALMA,
        // ZEBRA, _JEL.
        writeUrlFile(m_folder + QStringLiteral("/zebra.url"), QStringLiteral("http://z.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Alma.url"), QStringLiteral("http://alma.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/_jel.url"), QStringLiteral("http://jel.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Mappa/belső.url"),
                     QStringLiteral("http://belso.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Mappa/Mély/mély.url"),
                     QStringLiteral("http://mely.hu/"));
        // An empty folder is shown as well.
        QVERIFY(QDir(m_folder).mkpath(QStringLiteral("betűk")));
        QuibTest::writeFile(m_folder + QStringLiteral("/desktop.ini"), "[.ShellClassInfo]\r\n");
        QuibTest::writeFile(m_folder + QStringLiteral("/üres.url"),
                            "[InternetShortcut]\r\nURL=\r\n");
        // Following this link would list the same folder inside itself without end. It appears as
        // a folder node with no children.
        QVERIFY(QFile::link(m_folder, m_folder + QStringLiteral("/Mappa/vissza")));

        Frame frame;
        TmdiIE *window = NewBrowserWindow();
        QVERIFY(!window->ocFavorite->opened());
        QCOMPARE(window->ocFavorite->width(), 16);
        QVERIFY(!window->tvFav->isVisible());
        // Nothing is read while the panel is closed.
        QCOMPARE(window->tvFav->topLevelItemCount(), 0);

        window->ocFavorite->Open();
        QCOMPARE(window->ocFavorite->width(), 185);
        QVERIFY(window->tvFav->isVisible());
        QTreeWidgetItem *root = window->favouritesRoot();
        QVERIFY(root);
        // "_" (0x5F) sorts after the upper-cased letters, as the names compare.
        QCOMPARE(childTexts(root), QStringList({"betűk", "Mappa", "Alma", "zebra", "_jel"}));
        QTreeWidgetItem *folder = child(root, QStringLiteral("Mappa"));
        // The same order holds one level down: both folders, the link included, before the
        // favourite.
        QCOMPARE(childTexts(folder), QStringList({"Mély", "vissza", "belső"}));
        QCOMPARE(child(folder, QStringLiteral("vissza"))->childCount(), 0);
        QVERIFY(folder->isExpanded());
        QVERIFY(child(folder, QStringLiteral("Mély"))->isExpanded());
        QCOMPARE(TmdiIE::favouriteUrl(child(root, QStringLiteral("Alma"))),
                 QStringLiteral("http://alma.hu/"));
        QVERIFY(TmdiIE::isFavourite(child(root, QStringLiteral("Alma"))));
        QVERIFY(!TmdiIE::isFavourite(folder));
        // The root keeps its name and place.
        QVERIFY(!(root->flags() & Qt::ItemIsEditable));
        QVERIFY(!(root->flags() & Qt::ItemIsDragEnabled));

        // The popup menu: one item for the root, submenus as the tree.
        QCOMPARE(window->pmFav->actions().size(), 1);
        QMenu *rootMenu = window->pmFav->actions().first()->menu();
        QVERIFY(rootMenu);
        QCOMPARE(menuTexts(rootMenu), QStringList({"betűk", "Mappa", "Alma", "zebra", "_jel"}));

        // Its texts: Hungarian with the real letters, the buttons' hints.
        QCOMPARE(window->AddBookmark->toolTip(), QStringLiteral("Felvétel a favoritokba"));
        QCOMPARE(window->SpeedButton1->toolTip(),
                 QStringLiteral("Favorite-ok exportálása HTML formátumba"));
        QCOMPARE(window->ocFavorite->captionBesideMark(), QStringLiteral("Favorite-ok"));
        QVERIFY2(QuibTest::withOldLetters(QuibTest::shownTexts(window)).isEmpty(),
                 qPrintable(QuibTest::withOldLetters(QuibTest::shownTexts(window)).join('\n')));

        // The splitter beside the panel moves only while it is open.
        int size = 250;
        // The splitter asks through a pointer to the wanted size; the answer must be yes while the
        // panel is open and no after Close().
        QVERIFY(window->Splitter2CanResize(&size));
        window->ocFavorite->Close();
        QVERIFY(!window->Splitter2CanResize(&size));
        QCOMPARE(window->ocFavorite->width(), 16);
    }

    void placeIndex_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("favourites");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("index");
        // The siblings are X, Y, b, c at 0 to 3. A favourite skips the folders, and a comes before
        // b, so it takes index 2.
        QTest::newRow("favourite a after folder Y, before b")
            << QStringList{"X", "Y"} << QStringList{"b", "c"} << "a" << false << 2;
        // Compared as B, C, D, so the capital letter makes no difference; X at 0 and b at 1 come
        // before it.
        QTest::newRow("favourite between")
            << QStringList{"X"} << QStringList{"b", "d"} << "C" << false << 2;
        // With nothing greater left the index is the number of siblings, here 2.
        QTest::newRow("favourite last")
            << QStringList{"X"} << QStringList{"b"} << "z" << false << 2;
        QTest::newRow("folder first")
            << QStringList{"X", "Y"} << QStringList{"a"} << "W" << true << 0;
        QTest::newRow("folder between")
            << QStringList{"A", "c"} << QStringList{"b"} << "B" << true << 1;
        // Z would come after b by name, but a folder stops at the end of the folders, at 1.
        QTest::newRow("folder last of folders")
            << QStringList{"A"} << QStringList{"b"} << "Z" << true << 1;
        QTest::newRow("favourite into empty folder")
            << QStringList{} << QStringList{} << "a" << false << 0;
        // The small á is left as it is (U+00E1) and compares above Á (U+00C1) and above Z, so it
        // goes last. With full upper-casing it would equal the first name and give 0.
        QTest::newRow("only a-z upper-cased")
            << QStringList{} << QStringList{"Ábel", "Zoli"} << "ábel" << false << 2;
        // The place is before the first sibling that is not smaller, so an equal name is pushed
        // down.
        QTest::newRow("equal goes first")
            << QStringList{} << QStringList{"alma"} << "ALMA" << false << 0;
    }
    void placeIndex()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, favourites);
        QFETCH(QString, text);
        QFETCH(bool, folder);
        QFETCH(int, index);
        // Folders are put in ahead of favourites, as the tree keeps them; the index counts in this
        // joint list.
        QList<Favourites::Sibling> siblings;
        for (const QString &f : folders)
            siblings.append({f, true});
        for (const QString &f : favourites)
            siblings.append({f, false});
        QCOMPARE(Favourites::placeIndex(siblings, text, folder), index);
    }

    // Adding: a favourite named a in a folder that holds the folders X and
    // Y and the favourites b and c lands after Y and before b; the dialog
    // offers the address box and the caption; an empty address makes a folder.
    // A favourite changed on a full or read-only disk keeps its old file,
    // the list keeps the old address, and the user is told; the HTML export
    // leaves the old export as it was.
    void failingDiskKeepsFavourites_data() { FailingDevice::addFailureRows(); }
    void failingDiskKeepsFavourites()
    {
        // The test needs a device that can be made to fail.
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        const QString folder = device.filePath(QStringLiteral("Kedvencek"));
        useFolder(folder);
        const QString favourite = folder + QStringLiteral("/a.url");
        writeUrlFile(favourite, QStringLiteral("http://regi.hu/"));
        // Kept as bytes, so the comparison after the failure covers the whole file and not just
        // its address.
        const QByteArray oldFavourite = QuibTest::readFile(favourite);
        const QString exported = device.filePath(QStringLiteral("kedvencek.html"));
        const QByteArray oldExport = "<html>régi</html>";
        QuibTest::writeFile(exported, oldExport);
        Frame frame;
        TmdiIE *window = openPanel();
        // With the root selected the dialog adds to the top level, where a.url already is.
        window->tvFav->setCurrentItem(window->favouritesRoot());

        // The device fails only now: the old files had to be written and the panel had to read
        // them while it still worked.
        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        // The name is taken, so this rewrites the existing a.url instead of making a new file.
        auto seen = answerBookmark(QStringLiteral("a"), QStringLiteral("http://uj.hu/"));
        window->DoAddBookmark();
        QVERIFY(seen->shown);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(QuibTest::readFile(favourite), oldFavourite);
        // The node may take the new address only after the file has been written; otherwise the
        // tree and the disk would disagree.
        QCOMPARE(TmdiIE::favouriteUrl(child(window->favouritesRoot(), QStringLiteral("a"))),
                 QStringLiteral("http://regi.hu/"));

        answers.press(QStringLiteral("OK"));
        QVERIFY(!window->ExportFavouritesHtml(exported));
        // The count runs on from the first box, so this means one more box for the export.
        QCOMPARE(answers.count(), 2);
        QVERIFY2(answers.last().text.contains(exported), qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(exported), oldExport);
        // No half-written or temporary file may be left beside the favourite; hidden ones are
        // listed too so that they would be found.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.url")});
        QCOMPARE(device.files(), QStringList{QStringLiteral("kedvencek.html")});
    }

    void addingPlacesTheNewFavourite()
    {
        const QString dir = m_folder + QStringLiteral("/Mappa");
        QVERIFY(QDir(dir).mkpath(QStringLiteral("X")));
        QVERIFY(QDir(dir).mkpath(QStringLiteral("Y")));
        writeUrlFile(dir + QStringLiteral("/b.url"), QStringLiteral("http://b.hu/"));
        writeUrlFile(dir + QStringLiteral("/c.url"), QStringLiteral("http://c.hu/"));
        Frame frame;
        TmdiIE *window = openPanel();
        TmdiIE *other = openPanel();
        // The window opened last is the active one, so the first has to be brought back before it
        // is worked in.
        frame.main.mdi()->setActiveSubWindow(window->subWindow());
        QTreeWidgetItem *folder = child(window->favouritesRoot(), QStringLiteral("Mappa"));
        // A selected favourite adds into its folder.
        window->tvFav->setCurrentItem(child(folder, QStringLiteral("c")));
        window->url->setEditText(QStringLiteral("http://a.hu/?q=1"));
        // The slash cannot be part of a file name; the dialog must offer the caption with "-" in
        // its place.
        window->setWindowTitle(QStringLiteral("Quib - a/b oldal"));
        auto seen = answerBookmark(QStringLiteral("a"), QStringLiteral("http://a.hu/?q=1"));
        window->DoAddBookmark();
        QVERIFY(seen->shown);
        // Can be read after the call because closing the dialog does not destroy it.
        QCOMPARE(IEBookmark->windowTitle(), QStringLiteral("Könyvjelző tulajdonságai"));
        QCOMPARE(seen->url, QStringLiteral("http://a.hu/?q=1"));
        QCOMPARE(seen->name, QStringLiteral("Quib - a-b oldal"));
        QVERIFY(seen->urlEnabled);
        QCOMPARE(childTexts(folder), QStringList({"X", "Y", "a", "b", "c"}));
        // The new node becomes the selected one, so the next addition would go beside it.
        QCOMPARE(window->tvFav->currentItem(), child(folder, QStringLiteral("a")));
        QCOMPARE(
            Favourites::readUrl(dir + QStringLiteral("/a.url")).value_or(QStringLiteral("<none>")),
            QStringLiteral("http://a.hu/?q=1"));
        // The other window reads the favourites again when it becomes active.
        QVERIFY(other->favouritesChanged());
        QVERIFY(!window->favouritesChanged());
        QCOMPARE(childTexts(child(other->favouritesRoot(), QStringLiteral("Mappa"))),
                 QStringList({"X", "Y", "b", "c"}));
        frame.main.mdi()->setActiveSubWindow(other->subWindow());
        // The reading follows the activation through the event loop, so it is waited for.
        QTRY_VERIFY(!other->favouritesChanged());
        QCOMPARE(childTexts(child(other->favouritesRoot(), QStringLiteral("Mappa"))),
                 QStringList({"X", "Y", "a", "b", "c"}));

        // An empty address makes a folder; it goes among the folders ("Ú"
        // comes after the letters a-z).
        window->tvFav->setCurrentItem(folder);
        // Ú is U+00DA, above the Latin capitals, so the new folder lands after Y and still before
        // the favourites.
        seen = answerBookmark(QStringLiteral("Új mappa"), QString());
        window->DoAddBookmark();
        QVERIFY(seen->shown);
        QCOMPARE(childTexts(folder), QStringList({"X", "Y", "Új mappa", "a", "b", "c"}));
        QVERIFY(QFileInfo(dir + QStringLiteral("/Új mappa")).isDir());

        // The same name again changes that favourite, it adds no second one.
        window->tvFav->setCurrentItem(folder);
        // The list below must be unchanged, with only the address of a replaced.
        seen = answerBookmark(QStringLiteral("a"), QStringLiteral("http://masik.hu/"));
        window->DoAddBookmark();
        QCOMPARE(childTexts(folder), QStringList({"X", "Y", "Új mappa", "a", "b", "c"}));
        QCOMPARE(TmdiIE::favouriteUrl(child(folder, QStringLiteral("a"))),
                 QStringLiteral("http://masik.hu/"));

        // Cancel adds nothing.
        seen = answerBookmark(QStringLiteral("d"), QStringLiteral("http://d.hu/"), false);
        window->DoAddBookmark();
        QVERIFY(seen->shown);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/d.url")));
    }

    // A name cannot lead out of the favourites folder.
    void namesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "../../kint";
        QTest::newRow("dot dot") << "..";
        // An ordinary character in file names on Linux but a separator on Windows; it is refused
        // as well.
        QTest::newRow("backslash") << "a\\b";
    }
    void namesStayInsideTheFolder()
    {
        QFETCH(QString, name);
        const QString outside = QuibTest::sandbox();
        // The surroundings of the favourites folder are listed beforehand, hidden entries
        // included, to compare at the end.
        const QStringList before = QDir(outside).entryList(QDir::AllEntries | QDir::Hidden);
        writeUrlFile(m_folder + QStringLiteral("/régi.url"), QStringLiteral("http://r.hu/"));
        Frame frame;
        TmdiIE *window = openPanel();
        MessageAnswers answered;
        // One box for each of the three attempts: a new favourite, a new folder and a renamed
        // favourite.
        answered.press({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
        answerBookmark(name, QStringLiteral("http://kint.hu/"));
        window->DoAddBookmark();
        // The empty address turns the same name into a request for a folder, which takes another
        // way to the disk.
        answerBookmark(name, QString());
        window->DoAddBookmark();
        QTreeWidgetItem *old = child(window->favouritesRoot(), QStringLiteral("régi"));
        window->tvFav->setCurrentItem(old);
        answerBookmark(name, QStringLiteral("http://r.hu/"));
        window->DoEditBookmark();
        QCOMPARE(answered.count(), 3);
        // The three ways must fail with the same message, so none of them went on to a different
        // error.
        for (const MessageAnswers::Shown &box : answered.shown())
            QCOMPARE(box.text, QStringLiteral("A könyvjelző módosítása nem sikerült!"));
        // The favourites folder must still hold just the old file, under its old name.
        QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"régi.url"}));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(childTexts(window->favouritesRoot()), QStringList({"régi"}));
    }

    // Editing renames the file and changes its address; a folder is
    // renamed; the root cannot be edited; a name taken already fails.
    void editingRenamesAndChangesTheAddress()
    {
        writeUrlFile(m_folder + QStringLiteral("/Régi név.url"), QStringLiteral("http://r.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Foglalt.url"), QStringLiteral("http://f.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Mappa/x.url"), QStringLiteral("http://x.hu/"));
        Frame frame;
        TmdiIE *window = openPanel();
        TmdiIE *other = openPanel();
        QTreeWidgetItem *root = window->favouritesRoot();
        window->tvFav->setCurrentItem(child(root, QStringLiteral("Régi név")));
        auto seen = answerBookmark(QStringLiteral("Új név"), QStringLiteral("http://uj.hu/"));
        window->DoEditBookmark();
        // The name is offered without the ".url" ending.
        QCOMPARE(seen->name, QStringLiteral("Régi név"));
        QCOMPARE(seen->url, QStringLiteral("http://r.hu/"));
        QVERIFY(seen->urlEnabled);
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/Régi név.url")));
        // The BASEURL line keeps the old address, so the new address found after "URL=" can only
        // come from the changed line.
        const QByteArray written = QuibTest::readFile(m_folder + QStringLiteral("/Új név.url"));
        // The file's other lines stay.
        QVERIFY2(written.contains("BASEURL=http://r.hu/") && written.contains("IconIndex=0") &&
                     written.contains("URL=http://uj.hu/"),
                 written.constData());
        QCOMPARE(childTexts(root), QStringList({"Mappa", "Foglalt", "Új név"}));
        QCOMPARE(TmdiIE::favouriteUrl(child(root, QStringLiteral("Új név"))),
                 QStringLiteral("http://uj.hu/"));
        // An edit marks the other windows for reading again, as adding does.
        QVERIFY(other->favouritesChanged());

        // A folder: the address cannot be given.
        window->tvFav->setCurrentItem(child(root, QStringLiteral("Mappa")));
        seen = answerBookmark(QStringLiteral("Átnevezett"), QString());
        window->DoEditBookmark();
        QVERIFY(!seen->urlEnabled);
        // The content goes along with the renamed folder, and its node keeps its child.
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/Átnevezett/x.url")));
        QCOMPARE(child(root, QStringLiteral("Átnevezett"))->childCount(), 1);

        // A name another favourite has: nothing is replaced.
        MessageAnswers answered;
        answered.press(QStringLiteral("OK"));
        window->tvFav->setCurrentItem(child(root, QStringLiteral("Új név")));
        // Foglalt.url exists, so the rename has to be refused before that file is replaced; its
        // own address is checked below.
        answerBookmark(QStringLiteral("Foglalt"), QStringLiteral("http://uj.hu/"));
        window->DoEditBookmark();
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.last().text, QStringLiteral("A könyvjelző módosítása nem sikerült!"));
        QCOMPARE(Favourites::readUrl(m_folder + QStringLiteral("/Foglalt.url"))
                     .value_or(QStringLiteral("<none>")),
                 QStringLiteral("http://f.hu/"));
        QCOMPARE(child(root, QStringLiteral("Új név"))->text(0), QStringLiteral("Új név"));

        // The root is not edited: no dialog opens (one would be answered
        // before the call returned).
        window->tvFav->setCurrentItem(root);
        // Should a dialog open after all, it is cancelled, so the test fails on "shown" and does
        // not hang.
        seen = answerBookmark(QStringLiteral("Gyökér"), QString(), false);
        window->DoEditBookmark();
        QVERIFY(!seen->shown);
        // With no dialog to answer, the timer would poll on and could catch a later one, so it is
        // removed here. The other calls end with a dialog, which removes the timer.
        delete seen->poll;

        // In place: the file follows the text; a failing rename takes the
        // text back.
        QTreeWidgetItem *node = child(root, QStringLiteral("Új név"));
        // Changing the text of a node is what editing in the tree does; the window answers the
        // change by renaming the file before setText() returns.
        node->setText(0, QStringLiteral("Helyben"));
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/Helyben.url")));
        // The node is sorted again under its new name.
        QCOMPARE(childTexts(root), QStringList({"Átnevezett", "Foglalt", "Helyben"}));
        answered.press(QStringLiteral("OK"));
        node->setText(0, QStringLiteral("Foglalt"));
        // Taking the text back is a change of the node too. The count below shows that it does not
        // lead to another rename with its own message.
        QCOMPARE(node->text(0), QStringLiteral("Helyben"));
        QCOMPARE(answered.count(), 2);
        QVERIFY(answered.unexpected().isEmpty());
    }

    // Deleting asks first; a folder that still holds files (other than
    // favourites) stays, and so does its node; the root is never deleted.
    void deletingAsksAndKeepsFullFolders()
    {
        writeUrlFile(m_folder + QStringLiteral("/törlendő.url"), QStringLiteral("http://t.hu/"));
        QVERIFY(QDir(m_folder).mkpath(QStringLiteral("Régi")));
        // Not a favourite, so the tree shows this folder as empty while the disk does not.
        QuibTest::writeFile(m_folder + QStringLiteral("/Régi/desktop.ini"), "[x]\r\n");
        QVERIFY(QDir(m_folder).mkpath(QStringLiteral("Üres")));
        Frame frame;
        TmdiIE *window = openPanel();
        QTreeWidgetItem *root = window->favouritesRoot();
        MessageAnswers answered;

        answered.press(QStringLiteral("No"));
        window->tvFav->setCurrentItem(child(root, QStringLiteral("törlendő")));
        window->DoDelBookmark();
        QCOMPARE(answered.last().text, QStringLiteral("Valóban törli a könyvjelzőt?"));
        // "No" leaves the file; the node stays selected, and the next call asks about it again.
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/törlendő.url")));

        answered.press(QStringLiteral("Yes"));
        window->DoDelBookmark();
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/törlendő.url")));
        QCOMPARE(childTexts(root), QStringList({"Régi", "Üres"}));

        // Two boxes in a row: the question, then the error, because the folder is not empty.
        answered.press({QStringLiteral("Yes"), QStringLiteral("OK")});
        window->tvFav->setCurrentItem(child(root, QStringLiteral("Régi")));
        window->DoDelBookmark();
        QCOMPARE(answered.last().title, QStringLiteral("Hiba"));
        // The folder is not cleared out to make the deletion work, and its node stays with it.
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/Régi/desktop.ini")));
        QCOMPARE(childTexts(root), QStringList({"Régi", "Üres"}));

        answered.press(QStringLiteral("Yes"));
        window->tvFav->setCurrentItem(child(root, QStringLiteral("Üres")));
        window->DoDelBookmark();
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/Üres")));
        QCOMPARE(childTexts(root), QStringList({"Régi"}));

        // The count is kept so that the comparison below shows that not even the question came up
        // for the root.
        const int asked = answered.count();
        window->tvFav->setCurrentItem(root);
        window->DoDelBookmark();
        QCOMPARE(answered.count(), asked);
        QVERIFY(answered.unexpected().isEmpty());
    }

    // Dragging a favourite onto a folder moves its file there; onto a
    // favourite of another folder, into that folder; hovering over the
    // expand button of a collapsed folder opens it; a folder never goes
    // into itself; a name taken in the target stays as it was.
    void draggingMovesFiles()
    {
        writeUrlFile(m_folder + QStringLiteral("/mozgó.url"), QStringLiteral("http://m.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Cél/bent.url"), QStringLiteral("http://b.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Cél/Al/mélyen.url"),
                     QStringLiteral("http://me.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Másik/mozgó.url"),
                     QStringLiteral("http://masik.hu/"));
        Frame frame;
        TmdiIE *window = openPanel();
        TmdiIE *other = openPanel();
        frame.main.mdi()->setActiveSubWindow(window->subWindow());
        QTreeWidgetItem *root = window->favouritesRoot();
        QTreeWidgetItem *target = child(root, QStringLiteral("Cél"));
        QTreeWidgetItem *below = child(target, QStringLiteral("Al"));
        // The tree opens expanded; this folder is closed so that hovering has something to open.
        below->setExpanded(false);
        QTreeWidgetItem *moving = child(root, QStringLiteral("mozgó"));
        FavouritesTree *tree = window->tvFav;
        // A point a little inside the row's text, which starts at the left edge of the item's
        // rectangle.
        const auto textPoint = [tree](QTreeWidgetItem *node) {
            const QRect rect = tree->visualItemRect(node);
            return QPoint(rect.left() + 30, rect.center().y());
        };
        // The expand button is drawn in the indentation left of the item, so half an indentation
        // to the left hits its middle.
        const auto buttonPoint = [tree](QTreeWidgetItem *node) {
            const QRect rect = tree->visualItemRect(node);
            return QPoint(rect.left() - tree->indentation() / 2, rect.center().y());
        };
        // Near the right edge of the view, past the end of these short names but still in the same
        // row.
        const auto farRight = [tree](QTreeWidgetItem *node) {
            const QRect rect = tree->visualItemRect(node);
            return QPoint(tree->viewport()->width() - 2, rect.center().y());
        };

        // Hovering: the expand button of a collapsed folder opens it one level.
        tree->setCurrentItem(moving);
        // Over the text the folder accepts the drop but stays closed; only the button opens it.
        QVERIFY(window->tvFavDragOver(moving, textPoint(below)));
        QVERIFY(!below->isExpanded());
        QVERIFY(window->tvFavDragOver(moving, buttonPoint(below)));
        QVERIFY(below->isExpanded());

        // Right of the text is no target.
        window->tvFavDragDrop(moving, farRight(target));
        // The node has not moved, though the row was the right one.
        QCOMPARE(moving->parent(), root);

        window->tvFavDragDrop(moving, textPoint(target));
        // The node itself is moved and not made anew, so the pointer stays good for the next
        // drops.
        QCOMPARE(moving->parent(), target);
        // The moved node is sorted in among the favourites, after the folder.
        QCOMPARE(childTexts(target), QStringList({"Al", "bent", "mozgó"}));
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/Cél/mozgó.url")));
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/mozgó.url")));
        QVERIFY(other->favouritesChanged());

        // Onto a favourite of another folder: into that folder.
        QTreeWidgetItem *deep = child(below, QStringLiteral("mélyen"));
        // The row of this favourite can be hit because hovering opened its folder above; a row in
        // a closed folder has no rectangle.
        window->tvFavDragDrop(moving, textPoint(deep));
        QCOMPARE(moving->parent(), below);
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/Cél/Al/mozgó.url")));

        // A name that the target folder has already: nothing is replaced.
        MessageAnswers answered;
        // Two failures follow, the taken name and the folder dropped into itself, with one box
        // each.
        answered.press({QStringLiteral("OK"), QStringLiteral("OK")});
        window->tvFavDragDrop(moving, textPoint(child(root, QStringLiteral("Másik"))));
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.last().text, QStringLiteral("A könyvjelző átmozgatása nem sikerült!"));
        // The file already there keeps its own address, and the dragged one stays where it was.
        QCOMPARE(Favourites::readUrl(m_folder + QStringLiteral("/Másik/mozgó.url"))
                     .value_or(QStringLiteral("<none>")),
                 QStringLiteral("http://masik.hu/"));
        QCOMPARE(moving->parent(), below);

        // A folder into its own sub-folder.
        window->tvFavDragDrop(target, textPoint(below));
        QCOMPARE(answered.count(), 2);
        QCOMPARE(target->parent(), root);
        QVERIFY(QFileInfo(m_folder + QStringLiteral("/Cél/Al")).isDir());

        // The root is neither moved nor a target.
        window->tvFavDragDrop(root, textPoint(target));
        window->tvFavDragDrop(moving, textPoint(root));
        QCOMPARE(moving->parent(), below);
        // For the root there is no box either: both drops are simply ignored.
        QCOMPARE(answered.count(), 2);
        QVERIFY(answered.unexpected().isEmpty());
    }

    // A click shows the address in the status bar, a double click opens
    // it; resizing the panel clears the status bar; the popup menu's
    // captions are cut after 30 characters.
    void openingAndMenuCaptions()
    {
        // Exactly at the limit, so the caption stays whole.
        const QString thirty(30, u'x');
        // One character over the limit: y and 29 of the z are kept, and three dots follow.
        const QString thirtyOne = QStringLiteral("y") + QString(30, u'z');
        writeUrlFile(m_folder + u'/' + thirty + QStringLiteral(".url"),
                     QStringLiteral("http://127.0.0.1:9/harminc"));
        writeUrlFile(m_folder + u'/' + thirtyOne + QStringLiteral(".url"),
                     QStringLiteral("http://127.0.0.1:9/harmincegy"));
        writeUrlFile(m_folder + QStringLiteral("/A & B.url"), QStringLiteral("http://ab.hu/"));
        Frame frame;
        TmdiIE *window = openPanel();
        QTreeWidgetItem *root = window->favouritesRoot();
        QMenu *rootMenu = window->pmFav->actions().first()->menu();
        // A single "&" in a menu text marks the shortcut letter, so it is doubled to be shown. The
        // tree keeps the plain name.
        QCOMPARE(menuTexts(rootMenu),
                 QStringList({"A && B", thirty, thirtyOne.left(30) + QStringLiteral("...")}));
        QCOMPARE(Favourites::menuCaption(thirty), thirty);
        QCOMPARE(Favourites::menuCaption(thirtyOne), thirtyOne.left(30) + QStringLiteral("..."));

        QTreeWidgetItem *node = child(root, thirty);
        // The row has to be in view for the click to reach it.
        window->tvFav->scrollToItem(node);
        // The offset puts the click on the text of the row.
        QTest::mouseClick(window->tvFav->viewport(), Qt::LeftButton, {},
                          window->tvFav->visualItemRect(node).topLeft() + QPoint(24, 6));
        QCOMPARE(frame.main.statusText(), QStringLiteral("http://127.0.0.1:9/harminc"));
        window->ocFavorite->setSizeWhenOpened(220);
        // The panel's new size arrives with an event, so the cleared text is waited for.
        QTRY_COMPARE(frame.main.statusText(), QString());

        window->tvFavDblClick(node);
        QCOMPARE(window->url->currentText(), QStringLiteral("http://127.0.0.1:9/harminc"));
        // The newest address is the first in the history.
        QCOMPARE(window->history().first(), QStringLiteral("http://127.0.0.1:9/harminc"));

        // The popup menu's item opens its favourite too.
        rootMenu->actions().at(2)->trigger();
        QCOMPARE(window->history().first(), QStringLiteral("http://127.0.0.1:9/harmincegy"));
    }

    // Enter in the search box selects the next node whose name holds the
    // text; at the end "Nincs több találat."; nothing found from the start
    // says nothing.
    void searchFindsTheNextNode()
    {
        writeUrlFile(m_folder + QStringLiteral("/Első hír.url"), QStringLiteral("http://1.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/Mappa/második HÍR.url"),
                     QStringLiteral("http://2.hu/"));
        writeUrlFile(m_folder + QStringLiteral("/más.url"), QStringLiteral("http://3.hu/"));
        Frame frame;
        TmdiIE *window = openPanel();
        QTreeWidgetItem *root = window->favouritesRoot();
        MessageAnswers answered;
        // With nothing selected the search starts at the top of the tree.
        window->tvFav->setCurrentItem(nullptr);
        window->bkmSearch->setText(QStringLiteral("hír"));
        QTest::keyClick(window->bkmSearch, Qt::Key_Return);
        // The walk follows the shown order, folders first, so the favourite in Mappa is found
        // before the one at the top level. Small í matches Í as well.
        QCOMPARE(window->tvFav->currentItem(),
                 child(child(root, QStringLiteral("Mappa")), QStringLiteral("második HÍR")));
        // The search goes on after the selected node, so pressing Enter again gives the next hit.
        QTest::keyClick(window->bkmSearch, Qt::Key_Return);
        QCOMPARE(window->tvFav->currentItem(), child(root, QStringLiteral("Első hír")));
        answered.press(QStringLiteral("OK"));
        QTest::keyClick(window->bkmSearch, Qt::Key_Return);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.last().text, QStringLiteral("Nincs több találat."));
        // At the end the last hit stays selected and the search does not begin again from the top.
        QCOMPARE(window->tvFav->currentItem(), child(root, QStringLiteral("Első hír")));

        window->tvFav->setCurrentItem(nullptr);
        window->bkmSearch->setText(QStringLiteral("sehol"));
        QTest::keyClick(window->bkmSearch, Qt::Key_Return);
        // Still the one box from before: a text that is nowhere brings up no message when the
        // search began without a selection.
        QCOMPARE(answered.count(), 1);
        QVERIFY(answered.unexpected().isEmpty());
    }

    // The export: a row per node with "|" cells for its level and COLSPAN
    // for the rest; folders with children bold, the rest links (an empty
    // folder with an empty address); names and addresses escaped, only
    // web, ftp, file and mail addresses linked; the page opens.
    void exportWritesTheTree()
    {
        writeUrlFile(m_folder + QStringLiteral("/A/B/mély.url"),
                     QStringLiteral("http://m.hu/?a=1&b=2"));
        // These names and addresses hold characters that mean something in HTML; the page must
        // show them as text.
        writeUrlFile(m_folder + QStringLiteral("/<img src=x onerror=alert(1)>.url"),
                     QStringLiteral("javascript:alert(document.cookie)"));
        writeUrlFile(m_folder + QStringLiteral("/idéző.url"),
                     QStringLiteral("http://x.hu/\"><script>alert(2)</script>"));
        QVERIFY(QDir(m_folder).mkpath(QStringLiteral("Üres")));
        Frame frame;
        TmdiIE *window = openPanel();
        const QString file = QuibTest::sandbox() + QStringLiteral("/kedvencek.html");

        bool asked = false;
        // The click below does not return while the dialog is open, so this runs from the dialog's
        // own event loop.
        QTimer::singleShot(0, window, [&] {
            auto *sd = window->findChild<QFileDialog *>(QStringLiteral("sd"));
            QVERIFY(sd);
            // A failed check in here leaves just the lambda; the flag, tested after the click,
            // shows whether the dialog was found.
            asked = true;
            QCOMPARE(sd->windowTitle(), QStringLiteral("Favorite-ok exportálása"));
            QCOMPARE(sd->nameFilters(),
                     QStringList({"HTML állományok (*.html)", "Minden állomány (*)"}));
            QCOMPARE(sd->acceptMode(), QFileDialog::AcceptSave);
            sd->selectFile(file);
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // file dialog's own version still runs.
            static_cast<QDialog *>(sd)->accept();
        });
        window->SpeedButton1->click();
        QVERIFY(asked);
        const QByteArray bytes = QuibTest::readFile(file);
        QVERIFY(!bytes.isEmpty());
        const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
        // The page ends with a line break, which leaves an empty last piece.
        QCOMPARE(lines.last(), QString());
        QCOMPARE(lines.mid(0, 3), QStringList({"<HTML>", "  <HEAD>",
                                               "    <META NAME=\"Generator\" VALUE=\"Quib by "
                                               "Orvalink\">"}));
        // The time of writing changes from run to run, so its form is checked and not its value.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^    <META NAME=\"Generated\" VALUE=\"\\d{4}\\.\\d\\d\\."
                                    "\\d\\d\\. \\d\\d:\\d\\d:\\d\\d\">$"))
                     .match(lines[3])
                     .hasMatch(),
                 qPrintable(lines[3]));
        QCOMPARE(lines.mid(4, 3),
                 QStringList({"  </HEAD>", "  <BODY BGCOLOR=\"WHITE\">",
                              "    <TABLE CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">"}));
        QCOMPARE(lines.mid(lines.size() - 5),
                 QStringList({"    </TABLE>",
                              "    <CENTER><A HREF=\"\" TARGET=\"OLKWINDOW\"><FONT "
                              "FACE=\"Arial CE, Arial, Helvetica\" size=\"2\">Generated Quib by "
                              "Orvalink</FONT></A></CENTER>",
                              "  </BODY>", "</HTML>", ""}));

        // One such cell stands for each level above the node's parent link, and the "|--" cell
        // below joins the node to its parent.
        const QString level =
            QStringLiteral("<TD WIDTH=\"20\"><NOBR>&nbsp;&nbsp;|&nbsp;&nbsp;</NOBR></TD>");
        const QString last = QStringLiteral("<TD WIDTH=\"20\"><NOBR>&nbsp;&nbsp;|--</NOBR></TD>");
        const QString font =
            QStringLiteral("<FONT FACE=\"Arial CE, Arial, Helvetica\" size=\"2\">");
        // Every node is one row: root, A, B, mély, the two odd names, Üres.
        QCOMPARE(lines.count(QStringLiteral("      <TR>")), 7);
        // The tree is four levels deep (root, A, B, mély). The level cells and the COLSPAN of a
        // row add up to 4: the root has no level cell and spans 4, A has one and spans 3, mély has
        // three and spans 1.
        QCOMPARE(lines[8],
                 QStringLiteral("        <TD WIDTH=\"100%\" COLSPAN=\"4\"><NOBR>") + font +
                     QStringLiteral("<b>IE k&#246;nyvjelz&#337;k</b></FONT></NOBR></TD>"));
        QVERIFY(lines.contains(QStringLiteral("        ") + last +
                               QStringLiteral("<TD WIDTH=\"100%\" COLSPAN=\"3\"><NOBR>") + font +
                               QStringLiteral("<b>A</b></FONT></NOBR></TD>")));
        QVERIFY(lines.contains(QStringLiteral("        ") + level + level + last +
                               QStringLiteral("<TD WIDTH=\"100%\" COLSPAN=\"1\"><NOBR><A "
                                              "HREF=\"http://m.hu/?a=1&amp;b=2\">") +
                               font + QStringLiteral("m&#233;ly</FONT></A></NOBR></TD>")));
        // A folder without children is written like a favourite, as a link, and having no address
        // it gets an empty one.
        QVERIFY(lines.contains(QStringLiteral("        ") + last +
                               QStringLiteral("<TD WIDTH=\"100%\" COLSPAN=\"3\"><NOBR><A "
                                              "HREF=\"\">") +
                               font + QStringLiteral("&#220;res</FONT></A></NOBR></TD>")));
        // Hostile names and addresses: escaped, and no script address linked.
        QVERIFY(!bytes.contains("<script"));
        QVERIFY(!bytes.contains("<img"));
        // The refused address is left out of the page altogether, while its name is still shown,
        // escaped, as the next check finds.
        QVERIFY(!bytes.contains("javascript"));
        QVERIFY(bytes.contains(">&lt;img src=x onerror=alert(1)&gt;</FONT>"));
        QVERIFY(bytes.contains("HREF=\"http://x.hu/&quot;&gt;&lt;script&gt;alert(2)&lt;/"
                               "script&gt;\""));
        // Plain ASCII: the letters stand as character references.
        for (const char c : bytes)
            QVERIFY(uchar(c) < 0x80);

        // The page opens in the window.
        QCOMPARE(window->history().first(), file);
        QTRY_COMPARE_WITH_TIMEOUT(window->view()->url(), QUrl::fromLocalFile(file), 10000);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("href");
        QTest::newRow("http") << "http://a.hu/"
                              << "http://a.hu/";
        // The scheme is recognised in capitals too, and the address is passed on as written.
        QTest::newRow("HTTPS") << "HTTPS://a.hu/x"
                               << "HTTPS://a.hu/x";
        QTest::newRow("ftp") << "ftp://f.hu/"
                             << "ftp://f.hu/";
        QTest::newRow("file") << "file:///tmp/a b.html"
                              << "file:///tmp/a b.html";
        QTest::newRow("mailto") << "mailto:a@b.hu"
                                << "mailto:a@b.hu";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        // Browsers drop a tab inside an address, which would join the scheme again, so this has to
        // be refused like the plain form.
        QTest::newRow("split scheme") << "java\tscript:alert(1)"
                                      << "";
        // A blank in front is skipped by browsers in the same way.
        QTest::newRow("leading blank") << " javascript:alert(1)"
                                       << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>"
                              << "";
        // An address without a scheme is not completed; it gets no link.
        QTest::newRow("no scheme") << "www.a.hu"
                                   << "";
        // The address goes between quotes in the page, so a quote inside it has to be escaped or
        // it would end the attribute.
        QTest::newRow("quote") << "http://a.hu/\"x"
                               << "http://a.hu/&quot;x";
    }
    void linkTargets()
    {
        QFETCH(QString, url);
        QFETCH(QString, href);
        QCOMPARE(Favourites::linkTarget(url), href);
    }
};

QUIB_TEST_MAIN(TestFavourites)
#include "tst_favourites.moc"
