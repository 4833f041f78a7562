/*
 * Drives the window list dialog against a live main window holding test child windows, and checks
 * its rows, icons, modality and tool buttons. Tests that need child windows build a Frame, add the
 * windows, have the list filled, then compare the tree's rows or the state of the subwindows. Rows
 * are looked up by the caption in column 0, so captions within one test must differ. Tests whose
 * name has a _data twin run once for each row that twin adds.
 */
#include "frame/fullimage.h"
#include "frame/quibmain.h"
#include "frame/windowlist.h"
#include "frame/windowlistitems.h"
#include "quibtest.h"
#include "testwindows.h"

#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Returns the column's texts from top to bottom, so one comparison checks content and sort order
// together.
QStringList rowTexts(const QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(column));
    return texts;
}

// Matches the whole caption, case included, and returns the first hit or nullptr. The icon checks
// dereference the result at once, so they need captions that are in the list.
QTreeWidgetItem *rowOf(const QTreeWidget *list, const QString &caption)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == caption)
            return list->topLevelItem(i);
    }
    return nullptr;
}
} // namespace

class TestWindowList : public QObject
{
    Q_OBJECT

private:
    // main must stay declared before list: list takes its address when constructed, and is
    // destroyed first because members go in reverse order.
    struct Frame
    {
        TQuibMain main;
        TWindowList list{&main};

        // The main window has to be shown, because a subwindow's isVisible() is true only while
        // its ancestors are visible too.
        Frame()
        {
            main.resize(900, 700);
            main.show();
        }
        TestWindow *add(TestWindow *w)
        {
            main.addChild(w);
            return w;
        }
        // Makes the named rows the whole selection. The clearing comes first because
        // setSelected(true) adds to what is already selected in an extended-selection list. A
        // failed QVERIFY2 leaves only this helper: the test is marked as failed, but its caller
        // carries on.
        void select(const QStringList &captions)
        {
            list.lvWindows->clearSelection();
            for (const QString &caption : captions) {
                QTreeWidgetItem *item = rowOf(list.lvWindows, caption);
                QVERIFY2(item, qPrintable(caption));
                item->setSelected(true);
            }
        }
    };

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void form()
    {
        TQuibMain main;
        TWindowList list(&main);
        // Constructing the dialog is enough to make the global WindowList point to it; nothing
        // else has run yet.
        QCOMPARE(WindowList, &list);
        QCOMPARE(list.windowTitle(), QStringLiteral("Ablak kiválasztása"));
        const QTreeWidgetItem *header = list.lvWindows->headerItem();
        QCOMPARE(header->text(0), QStringLiteral("Ablak címe"));
        QCOMPARE(header->text(1), QStringLiteral("Filenév"));
        QCOMPARE(header->text(2), QStringLiteral("Elérési útvonal"));
        // The button tests select two or three rows at a time, which needs a multiple selection
        // mode.
        QCOMPARE(list.lvWindows->selectionMode(), QAbstractItemView::ExtendedSelection);
        for (const QToolButton *b : {list.SpeedButton1, list.SpeedButton2, list.SpeedButton3})
            QVERIFY(b->autoRaise());
    }

    void splitFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("full") << "/home/anna/docs/a.txt"
                              << "a.txt"
                              << "/home/anna/docs";
        // A file in the root keeps "/" as its folder. Cutting the slash, as for deeper paths,
        // would leave an empty folder, the result for a caption without a path.
        QTest::newRow("root") << "/a.txt"
                              << "a.txt"
                              << "/";
        QTest::newRow("untitled") << "Névtelen"
                                  << "Névtelen"
                                  << "";
        QTest::newRow("blank and accent") << "/tmp/új mappa/b c.sql"
                                          << "b c.sql"
                                          << "/tmp/új mappa";
    }

    void splitFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        const ListFileParts parts = SplitListFileName(path);
        QCOMPARE(parts.fileName, name);
        QCOMPARE(parts.folder, folder);
    }

    // The windows are added out of order. The expected order ignores case: "alpha" comes before
    // "Bravo hex", although by character code 'B' (66) would precede 'a' (97). The path comes
    // first because '/' (47) is below the letters.
    void listsEveryChildSorted()
    {
        Frame f;
        f.add(new TestWindow(QStringLiteral("delta"), 3));
        f.add(new TestWindow(QStringLiteral("/home/anna/Édes.txt"), 1, QString(), true));
        f.add(new TestWindow(QStringLiteral("Bravo hex"), 10, QStringLiteral("/data/dump.bin")));
        f.add(new TestWindow(QStringLiteral("alpha"), 0));
        f.add(new TestWindow(QStringLiteral("Charlie zip"), 8, QStringLiteral("/tmp/x/arch.qbz")));
        // One window is active while the list is filled, yet the check below expects no selected
        // row.
        f.main.mdi()->setActiveSubWindow(f.main.childWindows().first()->subWindow());

        f.list.fillWindowList();
        const QTreeWidget *lv = f.list.lvWindows;
        QCOMPARE(rowTexts(lv, 0), QStringList({"/home/anna/Édes.txt", "alpha", "Bravo hex",
                                               "Charlie zip", "delta"}));
        // With a path as third argument, "/data/dump.bin" splits into "dump.bin" and "/data". The
        // window with an empty one and true after it gets both parts from its caption. "alpha" and
        // "delta" have neither, so both columns stay empty.
        QCOMPARE(rowTexts(lv, 1), QStringList({"Édes.txt", "", "dump.bin", "arch.qbz", ""}));
        QCOMPARE(rowTexts(lv, 2), QStringList({"/home/anna", "", "/data", "/tmp/x", ""}));
        // Nothing chosen for the user.
        QVERIFY(lv->selectedItems().isEmpty());

        // Icons by the form's own numbering.
        auto iconName = [&](const QString &caption) { return rowOf(lv, caption)->icon(0).name(); };
        // QIcon has no equality operator, so icons are compared by name. The number passed to
        // TestWindow decides the icon: 3, 10, 8 and 1 each have one, while 0 leaves a null icon.
        QCOMPARE(iconName("delta"), QString::fromLatin1(fullimageIconName(ImgDAVidar)));
        QCOMPARE(iconName("Bravo hex"), QString::fromLatin1(fullimageIconName(ImgHex)));
        QCOMPARE(iconName("Charlie zip"), QString::fromLatin1(fullimageIconName(ImgRODUruvi)));
        QCOMPARE(iconName("/home/anna/Édes.txt"),
                 QString::fromLatin1(fullimageIconName(ImgEditor)));
        QVERIFY(rowOf(lv, "alpha")->icon(0).isNull());

        // Filling again does not pile up rows.
        f.list.fillWindowList();
        QCOMPARE(lv->topLevelItemCount(), 5);
    }

    void imageIndexes_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("image");
        // Tags 1 to 10 have an image; 0 and 11, just outside that range, give -1. The images
        // follow no fixed offset (1 gives 106, 2 gives 104), and tags 3 and 4 share 110.
        const QList<std::pair<int, int>> table = {{1, 106}, {2, 104},  {3, 110}, {4, 110},
                                                  {5, 109}, {6, 108},  {7, 107}, {8, 105},
                                                  {9, 139}, {10, 118}, {0, -1},  {11, -1}};
        for (const auto &[tag, image] : table)
            QTest::addRow("tag %d", tag) << tag << image;
    }

    void imageIndexes()
    {
        QFETCH(int, tag);
        QFETCH(int, image);
        QCOMPARE(ChildImageIndex(tag), image);
    }

    void chooseWindowShowsModally()
    {
        Frame f;
        f.add(new TestWindow(QStringLiteral("egy")));
        f.add(new TestWindow(QStringLiteral("kettő")));
        // Both start at values that fail the checks below, so a callback that never runs cannot
        // pass.
        bool modal = false;
        int rows = -1;
        // doChooseWindow() blocks while the dialog is open, so the state has to be read from
        // inside its event loop. The zero timer fires there, stores the results for checking
        // afterwards, and calls done(0), without which the test would hang.
        QTimer::singleShot(0, &f.list, [&] {
            modal = f.list.isVisible() && f.list.isModal();
            rows = f.list.lvWindows->topLevelItemCount();
            f.list.done(0);
        });
        f.list.doChooseWindow();
        QVERIFY(modal);
        // The test never calls fillWindowList(), so the two rows come from doChooseWindow()
        // itself.
        QCOMPARE(rows, 2);
    }

    void closeButtonClosesSelectedAndRefills()
    {
        Frame f;
        TestWindow *a = f.add(new TestWindow(QStringLiteral("alpha")));
        // QPointer turns null when its window is deleted, which is checked below. The windows that
        // must survive are held by plain pointers.
        QPointer<TestWindow> b = f.add(new TestWindow(QStringLiteral("bravo")));
        TestWindow *c = f.add(new TestWindow(QStringLiteral("charlie")));
        QPointer<TestWindow> d = f.add(new TestWindow(QStringLiteral("delta")));
        c->refuseClose = true;
        f.list.show();
        f.list.fillWindowList();
        f.select({"bravo", "charlie", "delta"});

        f.list.SpeedButton3->click();
        // Each was asked; the one that refused stays.
        QCOMPARE(c->closeAsked, 1);
        QCOMPARE(a->closeAsked, 0);
        QVERIFY(f.list.isVisible());
        // Nothing but the click has run since the rows were selected, so the shorter list shows
        // that the button refilled it.
        QCOMPARE(rowTexts(f.list.lvWindows, 0), QStringList({"alpha", "charlie"}));

        // Closed windows are deleted through a posted event. The test does not return to an event
        // loop, so the event is delivered here before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!b);
        QVERIFY(!d);
        QCOMPARE(f.main.childWindows(), QList<MdiChild *>({a, c}));
    }

    void minimiseAndRestoreSelected_data()
    {
        // An index into the windows list of the test: 0 is alpha, 2 is charlie, and -1 maximises
        // none.
        QTest::addColumn<int>("maximised");
        QTest::newRow("none maximised") << -1;
        QTest::newRow("first maximised") << 0;
        QTest::newRow("last maximised") << 2;
    }

    void minimiseAndRestoreSelected()
    {
        QFETCH(int, maximised);
        Frame f;
        TestWindow *a = f.add(new TestWindow(QStringLiteral("alpha")));
        TestWindow *b = f.add(new TestWindow(QStringLiteral("bravo")));
        TestWindow *c = f.add(new TestWindow(QStringLiteral("charlie")));
        const QList<TestWindow *> windows = {a, b, c};
        if (maximised >= 0) {
            f.main.mdi()->setActiveSubWindow(windows[maximised]->subWindow());
            windows[maximised]->subWindow()->showMaximized();
        }
        f.list.show();
        f.list.fillWindowList();

        f.select({"alpha", "charlie"});
        f.list.SpeedButton1->click();
        QVERIFY(a->subWindow()->isMinimized());
        QVERIFY(c->subWindow()->isMinimized());

        // Alpha and charlie are already minimised here. The button must leave them so and add
        // bravo, not toggle them.
        f.select({"alpha", "bravo", "charlie"});
        f.list.SpeedButton1->click();
        for (TestWindow *w : windows)
            QVERIFY(w->subWindow()->isMinimized());

        // Gives the restore a mixed start: with index 2, charlie is maximised while alpha and
        // bravo are minimised.
        if (maximised >= 0)
            windows[maximised]->subWindow()->showMaximized();
        // Works on the selection made before the last minimising, so all three rows must still be
        // selected.
        f.list.SpeedButton2->click();
        for (TestWindow *w : windows) {
            QVERIFY(!w->subWindow()->isMinimized());
            QVERIFY(!w->subWindow()->isMaximized());
        }
        // The list itself stays as it was.
        QCOMPARE(f.list.lvWindows->topLevelItemCount(), 3);
    }

    void doubleClickShowsTheWindow()
    {
        Frame f;
        TestWindow *a = f.add(new TestWindow(QStringLiteral("alpha")));
        f.add(new TestWindow(QStringLiteral("bravo")));
        // The window added last is active, so alpha can become active only through the double
        // click.
        QCOMPARE(f.main.activeChild(), f.main.childWindows().last());
        f.list.show();
        f.list.fillWindowList();

        f.list.lvWindowsDblClick(); // nothing selected: nothing happens
        QVERIFY(f.main.activeChild() != a);

        f.select({"alpha"});
        QTreeWidgetItem *item = rowOf(f.list.lvWindows, "alpha");
        // visualItemRect() gives viewport coordinates, so the mouse events go to the viewport and
        // not to the tree widget.
        const QRect cell = f.list.lvWindows->visualItemRect(item);
        QTest::mousePress(f.list.lvWindows->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(f.list.lvWindows->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(f.list.lvWindows->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(f.main.activeChild(), a);
        QVERIFY(a->subWindow()->isVisible());
    }
};

QUIB_TEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
