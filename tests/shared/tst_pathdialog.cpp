/*
 * Drives one folder picker the way a user would, through its folder list, mount box, name field
 * and buttons, and checks the path helpers beside it with plain tables of input and expected
 * result. Most slots work on the same picker and the same temporary tree, both made by
 * initTestCase, which Qt Test runs before the other slots. The picker keeps its folder from one
 * slot to the next, so a test that depends on the folder sets it with startAt first. Calls that
 * open the picker modally block, so the press that ends them is queued beforehand.
 */
#include "quibtest.h"

#include "shared/directorylist.h"
#include "shared/folderpaths.h"
#include "shared/formtranslator.h"
#include "shared/pathdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using Mounts = QList<MountEntry>;

// Slots run in the order of their declaration, and that order matters: createFolder leaves a new
// folder in the tree that folderListShowsPathAndSubfolders would not expect.
class TestPathDialog : public QObject
{
    Q_OBJECT

private:
    // Removed from disk with this object. It is declared before the picker, so the picker is
    // destroyed first, while its folder still exists.
    QTemporaryDir m_dir;
    // Null until initTestCase fills it. The global PathDialog points at this same object, so the
    // free functions below act on it.
    std::unique_ptr<TPathDialog> m_dialog;

    // An empty rel gives the temporary folder without a trailing slash. Paths are compared as
    // exact strings, so a stray slash would fail the checks.
    QString tmp(const QString &rel = {}) const
    {
        return rel.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + rel;
    }
    // Reads the path stored with each row, not its visible text, in the order in which the rows
    // are shown.
    QStringList listedPaths() const
    {
        QStringList paths;
        for (int i = 0; i < m_dialog->dlb->count(); ++i)
            paths << m_dialog->dlb->item(i)->data(DirectoryList::PathRole).toString();
        return paths;
    }
    // Presses a button of the picker once its modal loop runs.
    void pressWhenShown(QPushButton *button)
    {
        // A zero timer fires on the next pass of the event loop, which by then is the picker's
        // modal loop. If the picker is not visible yet, the press queues itself again instead of
        // clicking too early.
        QTimer::singleShot(0, this, [this, button] {
            if (!m_dialog->isVisible()) {
                pressWhenShown(button);
                return;
            }
            button->click();
        });
    }

private Q_SLOTS:
    void initTestCase();
    void mountRoots_data();
    void mountRoots();
    void mountRootOf_data();
    void mountRootOf();
    void separator_data();
    void separator();
    void startAt_data();
    void startAt();
    void folderListShowsPathAndSubfolders();
    void clickOpensFolder();
    void mountBoxFollowsAndLeads();
    void createFolder();
    void executeAndGetPath();
    void translatedOnCreation();
};

void TestPathDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(tmp()).mkpath(QStringLiteral("Temp/sub1")));
    // The capital S lets the list test tell a case-blind order from a plain one by character code.
    QVERIFY(QDir(tmp()).mkpath(QStringLiteral("Temp/Sub2")));
    // Must stay out of the folder list.
    QVERIFY(QDir(tmp()).mkpath(QStringLiteral("Temp/.hidden")));
    // Serves twice: as a file given to startAt, and as a name that createFolder cannot use for a
    // folder.
    QFile file(tmp(QStringLiteral("Temp/file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    m_dialog = std::make_unique<TPathDialog>();
    QCOMPARE(PathDialog, m_dialog.get());
    // Fixed roots make the mount box independent of the machine: entry 0 is "/" and entry 1 the
    // temporary folder.
    m_dialog->setMountRoots({QStringLiteral("/"), tmp()});
}

void TestPathDialog::mountRoots_data()
{
    QTest::addColumn<Mounts>("mounts");
    QTest::addColumn<QStringList>("roots");

    // Kernel file systems and the squashfs image must drop out, while disks and the network share
    // stay, sorted by path. "/dev/hugepages" is given a disk type, so only its place under "/dev"
    // can exclude it.
    const Mounts typical = {
        {"/", "ext4"},
        {"/proc", "proc"},
        {"/sys", "sysfs"},
        {"/dev", "devtmpfs"},
        {"/dev/pts", "devpts"},
        {"/run", "tmpfs"},
        {"/sys/fs/cgroup", "cgroup2"},
        {"/proc/sys/fs/binfmt_misc", "autofs"},
        {"/home", "ext4"},
        {"/media/user/USB", "vfat"},
        {"/boot/efi", "vfat"},
        {"/snap/core/1", "squashfs"},
        {"/mnt/share", "nfs4"},
        {"/dev/hugepages", "ext4"},
    };
    QTest::newRow("typical desktop")
        << typical << QStringList{"/", "/boot/efi", "/home", "/media/user/USB", "/mnt/share"};
    QTest::newRow("root always first, once")
        << Mounts{{"/zz", "ext4"}, {"/", "overlay"}, {"/aa", "xfs"}, {"/", "ext4"}}
        << QStringList{"/", "/aa", "/zz"};
    // Neither this list nor the empty one below contains "/", yet the result has to start with it.
    QTest::newRow("bind mounts listed once, trailing slash cleaned")
        << Mounts{{"/data", "ext4"}, {"/data/", "ext4"}} << QStringList{"/", "/data"};
    QTest::newRow("nothing readable") << Mounts{} << QStringList{"/"};
}

void TestPathDialog::mountRoots()
{
    QFETCH(Mounts, mounts);
    QFETCH(QStringList, roots);
    QCOMPARE(PickerMountRoots(mounts), roots);
}

void TestPathDialog::mountRootOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::newRow("inside a mount") << "/media/usb/docs"
                                    << "/media/usb";
    QTest::newRow("the mount itself") << "/media/usb"
                                      << "/media/usb";
    // "/media/usbstick" begins with the characters of "/media/usb" but does not lie inside it, so
    // a match has to end at a folder boundary.
    QTest::newRow("name sharing a prefix") << "/media/usbstick"
                                           << "/";
    QTest::newRow("elsewhere") << "/home/user"
                               << "/";
}

void TestPathDialog::mountRootOf()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    // "/" contains every absolute path, so the deepest matching root has to win: "/media/usb/docs"
    // gives "/media/usb", not "/".
    QCOMPARE(MountRootOf(path, {"/", "/media/usb", "/mnt"}), root);
}

void TestPathDialog::separator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("with");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder, with") << "/tmp/Temp" << true << "/tmp/Temp/";
    QTest::newRow("folder, without") << "/tmp/Temp" << false << "/tmp/Temp";
    QTest::newRow("slash already, with") << "/tmp/Temp/" << true << "/tmp/Temp/";
    QTest::newRow("slash, without") << "/tmp/Temp/" << false << "/tmp/Temp";
    // The slash of the root is the whole path. Taking it off would leave an empty string, so both
    // forms stay "/".
    QTest::newRow("root, with") << "/" << true << "/";
    QTest::newRow("root, without") << "/" << false << "/";
}

void TestPathDialog::separator()
{
    QFETCH(QString, folder);
    QFETCH(bool, with);
    QFETCH(QString, expected);
    QCOMPARE(PathWithSeparator(folder, with), expected);
}

void TestPathDialog::startAt_data()
{
    QTest::addColumn<QString>("path"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("existing folder") << "@/Temp/sub1"
                                     << "@/Temp/sub1";
    QTest::newRow("trailing slash") << "@/Temp/Sub2/"
                                    << "@/Temp/Sub2";
    QTest::newRow("a file: its folder") << "@/Temp/file.txt"
                                        << "@/Temp";
    QTest::newRow("folder not made yet: its parent") << "@/Temp/new"
                                                     << "@/Temp";
    // Here the parent is missing as well, so the picker stays put. It does not climb on to the
    // nearest folder that exists.
    QTest::newRow("missing folder part: where it was left") << "@/nope/x"
                                                            << "@/Temp/Sub2";
    QTest::newRow("empty: where it was left") << ""
                                              << "@/Temp/Sub2";
    QTest::newRow("root") << "/"
                          << "/";
}

void TestPathDialog::startAt()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    path.replace(QLatin1Char('@'), tmp());
    expected.replace(QLatin1Char('@'), tmp());
    // Gives the rows that fall back to the previous folder a known one, whichever row ran before.
    m_dialog->startAt(tmp(QStringLiteral("Temp/Sub2")));
    m_dialog->startAt(path);
    QCOMPARE(m_dialog->dlb->directory(), expected);
}

void TestPathDialog::folderListShowsPathAndSubfolders()
{
    m_dialog->startAt(tmp(QStringLiteral("Temp")));
    QStringList expected;
    // Climbs from Temp to the root, putting each folder in front. For "/tmp/x/Temp" this gives
    // "/", "/tmp", "/tmp/x", "/tmp/x/Temp". The test for "/" comes before the step up, because the
    // parent of "/" is "/" again and the loop would not end.
    QString p = tmp(QStringLiteral("Temp"));
    while (true) {
        expected.prepend(p);
        if (p == QLatin1String("/"))
            break;
        p = QFileInfo(p).path();
    }
    // "sub1" before "Sub2" means that case is ignored, since by character code the capital would
    // come first.
    expected << tmp(QStringLiteral("Temp/sub1")) << tmp(QStringLiteral("Temp/Sub2"));
    QCOMPARE(listedPaths(), expected);
    // The opened folder is the current row, although its parents stand above it and its subfolders
    // below.
    QCOMPARE(m_dialog->dlb->currentItem()->data(DirectoryList::PathRole).toString(),
             tmp(QStringLiteral("Temp")));
}

void TestPathDialog::clickOpensFolder()
{
    m_dialog->startAt(tmp(QStringLiteral("Temp")));
    m_dialog->show();
    // The row's rectangle and the click need a window that is really on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    DirectoryList *list = m_dialog->dlb;
    const QStringList paths = listedPaths();
    const int row = int(paths.indexOf(tmp(QStringLiteral("Temp/sub1"))));
    // A missing row would be -1, for which item() returns null.
    QVERIFY(row >= 0);
    // A row outside the visible part would have a rectangle that the click cannot hit.
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    // Goes to the viewport, because visualItemRect gives viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // Retries for a while, so the list may open the folder after the click has returned.
    QTRY_COMPARE(list->directory(), tmp(QStringLiteral("Temp/sub1")));
    // sub1 has no subfolders, so it is also the last row.
    QCOMPARE(listedPaths().last(), tmp(QStringLiteral("Temp/sub1")));
    m_dialog->hide();
}

void TestPathDialog::mountBoxFollowsAndLeads()
{
    m_dialog->startAt(tmp(QStringLiteral("Temp")));
    QCOMPARE(m_dialog->dcb->currentText(), tmp());
    m_dialog->startAt(QStringLiteral("/"));
    QCOMPARE(m_dialog->dcb->currentText(), QStringLiteral("/"));

    // Choosing a mount opens its root.
    m_dialog->dcb->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox keeps for choices of the user, so
    // the signal is sent by hand.
    Q_EMIT m_dialog->dcb->activated(1);
    QCOMPARE(m_dialog->dlb->directory(), tmp());
}

void TestPathDialog::createFolder()
{
    m_dialog->startAt(tmp(QStringLiteral("Temp")));

    // An empty name creates nothing and leaves the list.
    const QStringList before = QDir(tmp(QStringLiteral("Temp"))).entryList(QDir::Dirs);
    m_dialog->Edit1->clear();
    m_dialog->Button1->click();
    QCOMPARE(m_dialog->dlb->directory(), tmp(QStringLiteral("Temp")));
    QCOMPARE(QDir(tmp(QStringLiteral("Temp"))).entryList(QDir::Dirs), before);

    // Missing parents are made too; the list moves in and the name empties.
    m_dialog->Edit1->setText(QStringLiteral("Új mappa/belső"));
    m_dialog->Button1->click();
    const QString made = tmp(QStringLiteral("Temp/Új mappa/belső"));
    QVERIFY(QFileInfo(made).isDir());
    QCOMPARE(m_dialog->dlb->directory(), made);
    QCOMPARE(m_dialog->Edit1->text(), QString());

    // A name that cannot become a folder (a file has it) changes nothing.
    m_dialog->startAt(tmp(QStringLiteral("Temp")));
    m_dialog->Edit1->setText(QStringLiteral("file.txt"));
    m_dialog->Button1->click();
    // After a failure the picker stays where it was and the name stays in the field, whereas
    // success empties it.
    QCOMPARE(m_dialog->dlb->directory(), tmp(QStringLiteral("Temp")));
    QCOMPARE(m_dialog->Edit1->text(), QStringLiteral("file.txt"));
    // The picker is shared, so the leftover name is cleared for the slots that follow.
    m_dialog->Edit1->clear();
}

void TestPathDialog::executeAndGetPath()
{
    // Has to be queued first, since ExecutePathDialog does not return until the picker closes.
    pressWhenShown(m_dialog->OKBtn);
    QVERIFY(ExecutePathDialog(tmp(QStringLiteral("Temp/sub1"))));
    QCOMPARE(GetDialogPath(true), tmp(QStringLiteral("Temp/sub1/")));
    QCOMPARE(GetDialogPath(false), tmp(QStringLiteral("Temp/sub1")));

    pressWhenShown(m_dialog->CancelBtn);
    // Cancelling does not undo the move to Temp, which the check after the next call relies on.
    QVERIFY(!ExecutePathDialog(tmp(QStringLiteral("Temp"))));

    // Escape rejects a QDialog, so it has to give the same result as the Cancel button.
    QTimer::singleShot(0, this, [this] { QTest::keyClick(m_dialog.get(), Qt::Key_Escape); });
    QVERIFY(!ExecutePathDialog(QString()));
    // An empty path starts where the last call left it.
    QCOMPARE(GetDialogPath(false), tmp(QStringLiteral("Temp")));

    pressWhenShown(m_dialog->OKBtn);
    QVERIFY(ExecutePathDialog(QStringLiteral("/")));
    // Asking for a separator must not double the slash of the root.
    QCOMPARE(GetDialogPath(true), QStringLiteral("/"));
    QCOMPARE(GetDialogPath(false), QStringLiteral("/"));
}

namespace {
// Compared as a whole list, so a second call for the same form would fail the test too.
QStringList translated;
// Sets a title of its own, so the test can see that the translator's title is the one that remains
// after construction.
void recordTranslation(QWidget *form, bool withCaption)
{
    translated << form->objectName() + (withCaption ? "+caption" : "");
    form->setWindowTitle(QStringLiteral("Path"));
}
} // namespace

void TestPathDialog::translatedOnCreation()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Elérési útvonal"));
    QCOMPARE(m_dialog->OKBtn->text(), QStringLiteral("Rendben"));
    QCOMPARE(m_dialog->CancelBtn->text(), QStringLiteral("Mégsem"));
    QCOMPARE(m_dialog->Button1->text(), QStringLiteral("Létrehoz"));
    QVERIFY(m_dialog->OKBtn->isDefault());

    // Set only while the second picker is built. The texts checked above belong to the first one,
    // made in initTestCase before this translator was installed.
    SetFormTranslator(recordTranslation);
    TPathDialog other;
    // Takes the callback off again, so that forms made later do not call it.
    SetFormTranslator(nullptr);
    QCOMPARE(translated, QStringList{QStringLiteral("PathDialog+caption")});
    QCOMPARE(other.windowTitle(), QStringLiteral("Path"));
    // The first picker stays the program's picker.
    QCOMPARE(PathDialog, m_dialog.get());
}

QUIB_TEST_MAIN(TestPathDialog)
#include "tst_pathdialog.moc"
