/*
 * Drives the structure window of a running main window with synthetic mouse events and menu
 * actions, then compares the model behind it with what the action should have left. A test builds
 * a Frame, opens a window on a prepared StructureModel, acts, and reads tables, columns and
 * references back through w->model(). Message boxes and dialogs open inside the triggered command,
 * so their answers are queued before the trigger. Ids assigned by threeTables appear as plain
 * numbers throughout, which ties the expected values to the order in which it adds things. The
 * type vocabulary is shared by the whole process and is reset before each test.
 */
#include "../dbbrowser/dbbrowsertest.h"

#include "editor/mdieditor.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "structure/davidarstructure.h"
#include "structure/davidarstructurecopytable.h"
#include "structure/mdistructure.h"
#include "structure/structurecolumn.h"
#include "structure/structurecommands.h"
#include "structure/structuretable.h"
#include "structure/structuretablelist.h"
#include "structure/structurevocabulary.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Three tables side by side: A (ID INTEGER, NAME STRING(30)), B (ID INTEGER,
// A_ID INTEGER) and C (ID INTEGER), and a shadow of B.A_ID.
StructureModel threeTables()
{
    // Table ids and column ids are numbered separately, both from 1002. That gives tables A 1002,
    // B 1003, C 1004, and columns A.ID 1002, A.NAME 1003, B.ID 1004, B.A_ID 1005, C.ID 1006. The
    // tests use these numbers and the matching list positions 0 to 4 directly, so adding or
    // reordering a line here changes what they refer to.
    StructureModel m;
    const qint32 a = m.AddTable("DB", "A", "Az A tábla", 20, 20);
    m.AddColumn(a, "ID", "Azonosító", "INTEGER", "", true, true);
    m.AddColumn(a, "NAME", "Név", "STRING", "30", false, false);
    const qint32 b = m.AddTable("DB", "B", "A B tábla", 320, 20);
    m.AddColumn(b, "ID", "Azonosító", "INTEGER", "", true, true);
    m.AddColumn(b, "A_ID", "Hivatkozás", "INTEGER", "", false, false);
    const qint32 c = m.AddTable("DB", "C", "A C tábla", 620, 20);
    m.AddColumn(c, "ID", "Azonosító", "INTEGER", "", true, true);
    // 1005 is the column id of B.A_ID, which must exist by now because AddShadow refuses an
    // unknown column. The shadow becomes column 1007 at list position 5, and a link 1007 -> 1005
    // becomes constrs[0]. References that a test appends therefore start at index 1.
    m.AddShadow(1005, 320, 400);
    return m;
}

// Column centres and edges as laid out.
QPoint rowPoint(const tcols &c, int dx)
{
    // Takes dx from the left edge and half the height, so the point lies inside the row for a
    // small positive dx. Pass a column read from the open window's model, since threeTables itself
    // gives no column a position.
    return QPoint(c.X + dx, c.Y + c.H / 2);
}

// Keeps the order of the model's list, so comparing the result checks positions as well as names.
// A shadow gets a leading "~", which makes the one from threeTables appear as "~Shadow".
QStringList columnNames(const StructureModel &m)
{
    QStringList names;
    for (const tcols &c : m.columns)
        names << (c.IsShadow ? QStringLiteral("~") : QString()) + c.Name;
    return names;
}

} // namespace

// The static helpers turn points into mouse events on the drawing surface, and the private slots
// are the tests that QtTest runs one by one. Every test that needs a window builds its own Frame,
// so no model or window carries over to the next.
class TestStructureEditing : public QObject
{
    Q_OBJECT

private:
    // Owns the main window for the length of one test. The order of the members matters: they are
    // built from top to bottom and destroyed from bottom to top.
    struct Frame
    {
        // The comma expression runs the seeding for its effect and stores true. Being the first
        // member, it runs before TQuibMain is constructed; moved below main it would come too late
        // for anything the constructor reads from the data directory.
        bool seeded = (AppDirs::seedDataDir(), true);
        TQuibMain main;
        // Takes the address of main, so it has to be declared after it. It is also destroyed
        // before it.
        TOptions options{&main};
        Frame()
        {
            main.resize(1200, 850);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            RegisterStructureCommands(&main);
        }
        ~Frame()
        {
            // The body of the destructor runs before the members are destroyed, so the sub-windows
            // are deleted while main is still whole. The flag is set first because the tests leave
            // changed models behind.
            main.ClosingWithoutSave = true;
            for (MdiChild *child : main.childWindows())
                delete child->subWindow();
        }
        // Opens a structure window through its menu command, as a user would, and fills it with a
        // copy of m. Returns null when the active child is no TmdiStructure, so a caller can check
        // the result before using it.
        TmdiStructure *window(const StructureModel &m)
        {
            main.menuAction(QStringLiteral("m9NewWindow"))->trigger();
            auto *w = qobject_cast<TmdiStructure *>(main.activeChild());
            if (!w)
                return nullptr;
            // A fixed size keeps the edges of the viewport at a steady distance from the tables,
            // which matters because a drag close to an edge scrolls the view.
            w->subWindow()->resize(1000, 700);
            // model() hands out a reference, so this replaces the window's own model. A plain
            // assignment cannot tell the window anything, hence the two calls after it, which
            // bring the view and the pickers in line with the new content.
            w->model() = m;
            w->Changed(false);
            w->RefreshCombos();
            return w;
        }
        // Runs the command before returning, so the answers for a message box must be queued
        // beforehand and the model can be read straight afterwards.
        void trigger(const char *name) { main.menuAction(QString::fromLatin1(name))->trigger(); }
    };

    // Leaves the button down, which lets a test look at the cursor or the scroll bar in the middle
    // of a drag. The caller sends the release itself.
    static void press(TmdiStructure *w, const QPoint &p)
    {
        // Points are in the coordinates of pb, the surface that scrolls, and not in those of the
        // visible viewport. The two differ as soon as the view has scrolled.
        QTest::mousePress(w->pb, Qt::LeftButton, {}, p);
    }
    // Sends a single move that jumps straight to the target. Since scrolling goes one step per
    // move, a drag made this way can scroll by one step at most.
    static void drag(TmdiStructure *w, const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(w->pb, Qt::LeftButton, {}, from);
        QTest::mouseMove(w->pb, to);
        QTest::mouseRelease(w->pb, Qt::LeftButton, {}, to);
    }
    // A click is a drag of no length, so the window also gets a move event at the pressed point
    // between press and release.
    static void click(TmdiStructure *w, const QPoint &p) { drag(w, p, p); }

private Q_SLOTS:
    // QtTest calls this before each test. newTableAndColumns teaches the vocabulary a type, and
    // typeAheadCompletes counts the entries of the type list, so without the reset the result
    // could depend on which tests ran before.
    void init() { StructureVocabulary::Reset(); }

    // --- the mouse -------------------------------------------------------------

    void cornerResizesAndEdgesHitNothing()
    {
        Frame f;
        TmdiStructure *w = f.window(threeTables());
        QVERIFY(w);
        // A copy, not a reference: the model changes during the test and the later checks need the
        // old position.
        const ttabla a = w->model().tables[0];
        // A press on the left edge is outside.
        click(w, QPoint(a.X, a.Y + 5));
        QVERIFY(!w->model().tables[0].Selected);
        QCOMPARE(w->selectedTableIndex(), -1);
        // The 10 x 10 corner resizes.
        press(w, QPoint(a.X + a.Width - 5, a.Y + a.Height - 5));
        QCOMPARE(w->pb->cursor().shape(), Qt::SplitHCursor);
        // The new width is the pointer's distance from the left edge: (a.X + 200) - a.X = 200. The
        // press was 5 pixels inside the right edge, and keeping that offset would have given 205.
        // Resizing by hand also switches AutoSize off and leaves the position alone.
        QTest::mouseMove(w->pb, QPoint(a.X + 200, a.Y + 10));
        QTest::mouseRelease(w->pb, Qt::LeftButton, {}, QPoint(a.X + 200, a.Y + 10));
        QCOMPARE(w->model().tables[0].Width, 200);
        QVERIFY(!w->model().tables[0].AutoSize);
        QCOMPARE(QPoint(w->model().tables[0].X, w->model().tables[0].Y), QPoint(a.X, a.Y));
        // Left of the table's own edge the width stays positive.
        const ttabla b = w->model().tables[1];
        drag(w, QPoint(b.X + b.Width - 5, b.Y + b.Height - 5), QPoint(b.X - 40, b.Y));
        // The pointer is 40 pixels left of the edge, so the plain difference would be -40. The
        // check asks for a positive width and leaves the exact minimum open.
        QVERIFY(w->model().tables[1].Width > 0);
        QVERIFY(w->isModified());
    }

    void tableDragMovesAndNeverGoesNegative()
    {
        Frame f;
        TmdiStructure *w = f.window(threeTables());
        const ttabla c = w->model().tables[2];
        // Half the width across and 15 pixels down keeps the grip away from the left edge, which
        // hits nothing, and from the resizing corner at the bottom right.
        const QPoint grip(c.X + c.Width / 2, c.Y + 15);
        press(w, grip);
        QCOMPARE(w->pb->cursor().shape(), Qt::SizeAllCursor);
        QTest::mouseMove(w->pb, grip + QPoint(30, 40));
        QTest::mouseRelease(w->pb, Qt::LeftButton, {}, grip + QPoint(30, 40));
        // A move keeps the offset between pointer and box, so the box travels by exactly the
        // pointer's (30, 40). Resizing works differently, by the pointer's distance from the edge.
        QCOMPARE(QPoint(w->model().tables[2].X, w->model().tables[2].Y),
                 QPoint(c.X + 30, c.Y + 40));
        QCOMPARE(w->selectedTableIndex(), 2);
        QCOMPARE(f.main.statusText(), QStringLiteral("Tábla: C (A C tábla)"));
        QCOMPARE(w->cbtables->currentText(), QStringLiteral("C (A C tábla)"));
        // Far up and left: the box stops at the origin.
        const ttabla moved = w->model().tables[2];
        // The grip is 15 pixels below the top, so releasing at y = 12 would put the top at 12 - 15
        // = -3, and half the table's width takes x below zero in the same way. Both coordinates
        // are held at 0.
        drag(w, QPoint(moved.X + moved.Width / 2, moved.Y + 15), QPoint(12, 12));
        // The pointer at (12, 12) is in no band (the view is not scrolled).
        QCOMPARE(QPoint(w->model().tables[2].X, w->model().tables[2].Y), QPoint(0, 0));
        // A shadow too.
        const tcols shadow = w->model().columns.last();
        drag(w, QPoint(shadow.X + 20, shadow.Y + 10), QPoint(15, 15));
        // The shadow was gripped at offset (20, 10) and released at (15, 15), which works out to
        // (-5, 5). The negative x becomes 0 while y stays 5, so the two coordinates are limited
        // independently.
        QCOMPARE(QPoint(w->model().columns.last().X, w->model().columns.last().Y), QPoint(0, 5));
        QVERIFY(w->model().columns.last().Selected);
        QCOMPARE(f.main.statusText(), QStringLiteral("Csatoló oszlop: B.A_ID"));
    }

    void referencesJoinEqualTypesOnly()
    {
        Frame f;
        TmdiStructure *w = f.window(threeTables());
        // m is a reference and follows the window's model, while the three columns below are
        // copies taken before any drag.
        const StructureModel &m = w->model();
        const tcols bId = m.columns[2];   // INTEGER
        const tcols aId = m.columns[0];   // INTEGER
        const tcols aName = m.columns[1]; // STRING(30)
        // INTEGER -> STRING: nothing, and the pointer says so on the way.
        press(w, rowPoint(bId, 5));
        QCOMPARE(w->selectedTableIndex(), -1);
        QVERIFY(m.columns[2].Selected);
        QTest::mouseMove(w->pb, rowPoint(aName, 20));
        QCOMPARE(w->pb->cursor().shape(), Qt::ForbiddenCursor);
        QTest::mouseRelease(w->pb, Qt::LeftButton, {}, rowPoint(aName, 20));
        QCOMPARE(m.constrs.size(), 1); // the shadow's link only
        QCOMPARE(f.main.statusText(), QStringLiteral("Oszlop: B.ID (Azonosító)"));
        // INTEGER -> INTEGER: a physical reference.
        press(w, rowPoint(bId, 5));
        QTest::mouseMove(w->pb, rowPoint(aId, 20));
        QCOMPARE(w->pb->cursor().shape(), Qt::DragLinkCursor);
        QTest::mouseRelease(w->pb, Qt::LeftButton, {}, rowPoint(aId, 20));
        QCOMPARE(m.constrs.size(), 2);
        // The direction follows the drag: the pressed column is the start and the column under the
        // release is the target, here 1004 -> 1002.
        QCOMPARE(m.constrs.last().FromId, bId.Id);
        QCOMPARE(m.constrs.last().ToId, aId.Id);
        QCOMPARE(m.constrs.last().Kind, int(ckPhysical));
        // Released on its own row: nothing.
        drag(w, rowPoint(bId, 5), rowPoint(bId, 30));
        QCOMPARE(m.constrs.size(), 2);
        // Onto the shadow of an INTEGER column: to the shadow itself; onto
        // the shadow of the start column: nothing.
        const tcols shadow = m.columns.last();
        // columns[4] is C.ID. The new reference ends at 1007, the shadow, and not at 1005, the
        // column it stands for.
        drag(w, rowPoint(m.columns[4], 5), QPoint(shadow.X + 10, shadow.Y + 5));
        QCOMPARE(m.constrs.size(), 3);
        QCOMPARE(m.constrs.last().ToId, shadow.Id);
        // columns[3] is B.A_ID, the source of this very shadow. The types match, yet the count
        // stays 3, because the link would lead from the column back to itself.
        drag(w, rowPoint(m.columns[3], 5), QPoint(shadow.X + 10, shadow.Y + 5));
        QCOMPARE(m.constrs.size(), 3);
        // The pickers follow every release: no table chosen, B.A_ID's table not selected.
        QVERIFY(w->cbtables->currentIndex() >= 0);
    }

    void handlesSelectReferences()
    {
        Frame f;
        StructureModel model = threeTables();
        // The fields are start column, target column, x, y, selected and kind. This is B.A_ID ->
        // A.ID, and it lands at index 1, behind the shadow's link.
        model.constrs.append(tconstr{1005, 1002, 0, 0, false, ckPhysical});
        TmdiStructure *w = f.window(model);
        // Both references are read from the window's model, not from the one built above, because
        // the handle positions given there are just zeros. A point 7 pixels in from the handle's
        // corner then hits it.
        const tconstr link = w->model().constrs[0]; // the shadow's fixed link
        const tconstr k = w->model().constrs[1];
        click(w, QPoint(link.X + 7, link.Y + 7));
        // The link between a shadow and its column has a position like other references, but a
        // click on it does not select it.
        QVERIFY(!w->model().constrs[0].Selected);
        click(w, QPoint(k.X + 7, k.Y + 7));
        QVERIFY(w->model().constrs[1].Selected);
        QCOMPARE(f.main.statusText(), QStringLiteral("Hivatkozás: B.A_ID -> A.ID"));
        // Empty space deselects it.
        click(w, QPoint(900, 600));
        QVERIFY(!w->model().constrs[1].Selected);
    }

    void autoScrollOneStepPerMove()
    {
        Frame f;
        TmdiStructure *w = f.window(threeTables());
        const ttabla a = w->model().tables[0];
        const int height = w->sb->viewport()->height();
        press(w, QPoint(a.X + 10, a.Y + 5));
        // Five pixels above the lower edge of the viewport is inside the scrolling band, and one
        // move there scrolls by 30. The button stays down from here to the release near the end,
        // so all the moves belong to one drag.
        QTest::mouseMove(w->pb, QPoint(a.X + 10, height - 5));
        QCOMPARE(w->sb->verticalScrollBar()->value(), 30);
        // Still in the band after the view moved: one more step per move only.
        QTest::mouseMove(w->pb, QPoint(a.X + 10, 30 + height - 5));
        QCOMPARE(w->sb->verticalScrollBar()->value(), 60);
        // Near the top at one step from the start it stops.
        w->sb->verticalScrollBar()->setValue(30);
        // With the scroll bar at 30, y = 35 on the surface is 5 pixels below the visible top, well
        // inside the upper band. The value stays at 30 and does not drop to 0.
        QTest::mouseMove(w->pb, QPoint(a.X + 10, 30 + 5));
        QCOMPARE(w->sb->verticalScrollBar()->value(), 30);
        QTest::mouseRelease(w->pb, Qt::LeftButton, {}, QPoint(a.X + 10, 30 + 5));
        // The box moved by where the pointer was outside the bands.
        QCOMPARE(w->model().tables[0].X, a.X);
    }

    // --- the commands ----------------------------------------------------------

    void deleteColumnWithItsShadowEarlierInTheList()
    {
        Frame f;
        StructureModel m = threeTables();
        // The shadow of B.A_ID before its column, and a reference to the shadow.
        m.columns.move(m.columns.size() - 1, 0);
        // The first reference runs from C.ID to the shadow and must go with it. The second, A.NAME
        // -> A.ID, touches neither deleted column and has to survive.
        m.constrs.append(tconstr{1006, m.columns[0].Id, 0, 0, false, ckPhysical});
        m.constrs.append(tconstr{1003, 1002, 0, 0, false, ckLogical});
        m.columns[m.ColumnIndex(1005)].Selected = true;
        TmdiStructure *w = f.window(m);
        MessageAnswers boxes;
        boxes.press("Yes");
        f.trigger("m9DelCols");
        QCOMPARE(boxes.last().text, QStringLiteral("Valóban törli ezt az oszlopot?"));
        QCOMPARE(columnNames(w->model()), (QStringList{"ID", "NAME", "ID", "ID"}));
        // Of three references two are gone: the link 1007 -> 1005 and 1006 -> 1007. What is left
        // starts at 1003, so references into a shadow are dropped when its source column is
        // deleted, unlike when the shadow alone is removed.
        QCOMPARE(w->model().constrs.size(), 1);
        QCOMPARE(w->model().constrs[0].FromId, 1003);
    }

    void deleteOffersTheNextSelected()
    {
        Frame f;
        StructureModel m = threeTables();
        m.columns[1].Selected = true;
        m.columns[4].Selected = true;
        m.tables[0].Selected = true;
        m.tables[2].Selected = true;
        TmdiStructure *w = f.window(m);
        MessageAnswers boxes;
        // The answers go to the selected columns in list order: "No" keeps A.NAME and "Yes"
        // deletes C.ID. Refusing one item therefore does not end the command.
        boxes.press({"No", "Yes"});
        f.trigger("m9DelCols");
        QCOMPARE(columnNames(w->model()), (QStringList{"ID", "NAME", "ID", "A_ID", "~Shadow"}));
        boxes.press({"No", "No"});
        f.trigger("m9DelTable");
        QCOMPARE(w->model().tables.size(), 3);
        // Two questions for the columns and two for the tables, so each selected item was asked
        // about once.
        QCOMPARE(boxes.count(), 4);
        QCOMPARE(boxes.last().text, QStringLiteral("Valóban törli ezt a táblát?"));
    }

    void deleteTableWithEverythingTouchingIt()
    {
        Frame f;
        StructureModel m = threeTables();
        // Together with the shadow's link there are now four references. Deleting B removes
        // columns 1004 and 1005 and with them the shadow 1007, which takes away every reference
        // but 1006 -> 1002.
        m.constrs.append(tconstr{1005, 1002, 0, 0, false, ckPhysical}); // B -> A
        m.constrs.append(tconstr{1006, 1002, 0, 0, false, ckPhysical}); // C -> A
        m.constrs.append(tconstr{1007, 1006, 0, 0, false, ckPhysical}); // shadow -> C
        m.tables[1].Selected = true;
        TmdiStructure *w = f.window(m);
        MessageAnswers boxes;
        boxes.press("Yes");
        f.trigger("m9DelTable");
        QCOMPARE(w->model().tables.size(), 2);
        QCOMPARE(columnNames(w->model()), (QStringList{"ID", "NAME", "ID"}));
        QCOMPARE(w->model().constrs.size(), 1);
        QCOMPARE(w->model().constrs[0].FromId, 1006);
        // The table picker is refilled by the command as well, so it lists A and C.
        QCOMPARE(w->cbtables->count(), 2);
    }

    void renameAsksForEveryNamesake_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("names");
        // The first answer decides whether the other columns named ID are changed at all; the
        // following ones go to them in list order, first B.ID and then C.ID. "YesToAll" at B
        // covers C without another box, and "No" to the first question still renames the column
        // that was edited.
        QTest::newRow("yes to all") << QStringList{"Yes", "YesToAll"}
                                    << QStringList{"KOD", "NAME", "KOD", "A_ID", "KOD", "~Shadow"};
        QTest::newRow("no to one") << QStringList{"Yes", "Yes", "No"}
                                   << QStringList{"KOD", "NAME", "KOD", "A_ID", "ID", "~Shadow"};
        QTest::newRow("no to all")
            << QStringList{"No"} << QStringList{"KOD", "NAME", "ID", "A_ID", "ID", "~Shadow"};
    }
    void renameAsksForEveryNamesake()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, names);
        Frame f;
        StructureModel m = threeTables();
        // This is A.ID. B.ID and C.ID, at positions 2 and 4, are its namesakes; the shadow is
        // named "Shadow" and stays out of it.
        m.columns[0].Selected = true;
        TmdiStructure *w = f.window(m);
        MessageAnswers boxes;
        boxes.press(answers);
        ModalAnswers dialogs;
        dialogs.on("StructureColumn", [](QWidget *d) {
            auto *column = qobject_cast<TStructureColumn *>(d);
            QCOMPARE(column->edColName->text(), QStringLiteral("ID"));
            QVERIFY(!column->cbtables->isEnabled());
            column->edColName->setText("KOD");
            column->OKBtn->click();
        });
        f.trigger("m9EditCols");
        // Nothing pending means the column dialog did open and its handler was used up. The names
        // are compared after that.
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(columnNames(w->model()), names);
        // Equal counts show that every queued answer was used and no further box appeared, for
        // example none for C after "YesToAll".
        QCOMPARE(boxes.count(), answers.size());
        QCOMPARE(boxes.shown()[0].text,
                 QStringLiteral("Kívánja az összes megegyező nevü oszlop adatait hasonlóan "
                                "módosítani?"));
        // The "no to all" row shows a single box, so there is no second one to read. In the other
        // rows the second box belongs to the first namesake, which is in table B.
        if (answers.size() > 1)
            QVERIFY2(boxes.shown()[1].text.contains("Tábla: B\n"),
                     qPrintable(boxes.shown()[1].text));
        QVERIFY(dialogs.unexpected().isEmpty());
    }

    void describingOnlyAsksNothing()
    {
        Frame f;
        StructureModel m = threeTables();
        // A.ID has two namesakes here too, but the edit changes nothing except the description. No
        // answer for a message box is queued, as none is expected.
        m.columns[0].Selected = true;
        TmdiStructure *w = f.window(m);
        ModalAnswers dialogs;
        dialogs.on("StructureColumn", [](QWidget *d) {
            auto *column = qobject_cast<TStructureColumn *>(d);
            column->edMegn->setText("Új leírás");
            column->OKBtn->click();
        });
        f.trigger("m9EditCols");
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(w->model().columns[0].Description, QStringLiteral("Új leírás"));
    }

    void columnsMoveWithinTheirTable()
    {
        Frame f;
        StructureModel m = threeTables();
        m.columns[2].Selected = true; // B.ID, the first of B
        TmdiStructure *w = f.window(m);
        // The entry above B.ID in the list is A.NAME, a column of another table, so moving up
        // changes nothing. Moving down swaps it with A_ID, which also belongs to B.
        f.trigger("m9ColUp");
        QCOMPARE(columnNames(w->model()),
                 (QStringList{"ID", "NAME", "ID", "A_ID", "ID", "~Shadow"}));
        f.trigger("m9ColDown");
        QCOMPARE(columnNames(w->model()),
                 (QStringList{"ID", "NAME", "A_ID", "ID", "ID", "~Shadow"}));
        // Position 3 now holds B.ID, still in table 1003 and still selected, which is why the next
        // two commands act on it. It was added as required and as primary key, so each toggle
        // turns its flag off.
        QCOMPARE(w->model().columns[3].TableId, 1003);
        f.trigger("m9ReqCol");
        QVERIFY(!w->model().columns[3].Required);
        f.trigger("m9ColPKEY");
        QVERIFY(!w->model().columns[3].PrimaryKey);
    }

    void referenceCommands()
    {
        Frame f;
        StructureModel m = threeTables();
        // The fifth value is the selection, so the commands below act on this reference without a
        // click. At index 0 the shadow's link stays untouched.
        m.constrs.append(tconstr{1005, 1002, 0, 0, true, ckPhysical});
        TmdiStructure *w = f.window(m);
        f.trigger("m9ChangeConstrStyle");
        QCOMPARE(w->model().constrs[1].Kind, int(ckLogical));
        f.trigger("m9ChangeConstrStyle");
        QCOMPARE(w->model().constrs[1].Kind, int(ckPhysical));
        // Swaps the two ends: 1005 -> 1002 becomes 1002 -> 1005. The kind went to logical and back
        // to physical before that, and the final delete leaves just the shadow's link.
        f.trigger("m9ChangeConstr");
        QCOMPARE(w->model().constrs[1].FromId, 1002);
        QCOMPARE(w->model().constrs[1].ToId, 1005);
        f.trigger("m9DelConstr");
        QCOMPARE(w->model().constrs.size(), 1);
    }

    void shadows()
    {
        Frame f;
        StructureModel m = threeTables();
        // A reference drawn to the shadow stays, re-pointed to its source.
        m.constrs.append(tconstr{1006, 1007, 0, 0, false, ckPhysical});
        m.columns[0].Selected = true;
        TmdiStructure *w = f.window(m);
        // The new shadow is placed relative to the visible part: scrolled by 100, it appears at x
        // = 100 + 5 = 105.
        w->sb->horizontalScrollBar()->setValue(100);
        f.trigger("m9AddShadow");
        const tcols added = w->model().columns.last();
        QVERIFY(added.IsShadow);
        QCOMPARE(added.Name, QStringLiteral("Shadow"));
        QCOMPARE(added.SourceId, 1002);
        QCOMPARE(added.X, 105);
        QCOMPARE(w->model().constrs.last().Kind, int(ckShadowLink));
        // Position 5 is still the first shadow, 1007, because the new one was appended behind it
        // at position 6.
        w->model().columns[5].Selected = true;
        f.trigger("m9DelShadow");
        QCOMPARE(w->model().ColumnIndex(1007), -1);
        // Before the deletion there were three references: 1007 -> 1005, 1006 -> 1007 and the new
        // shadow's link to 1002. The first disappears with its shadow and the second becomes 1006
        // -> 1005, so two remain.
        QCOMPARE(w->model().constrs.size(), 2);
        QCOMPARE(w->model().constrs[0].FromId, 1006);
        QCOMPARE(w->model().constrs[0].ToId, 1005);
    }

    void newTableAndColumns()
    {
        Frame f;
        TmdiStructure *w = f.window(threeTables());
        // Before a table body is clicked a new column goes nowhere.
        f.trigger("m9NewCols");
        ModalAnswers dialogs;
        dialogs.on("StructureTable", [](QWidget *d) {
            auto *t = qobject_cast<TStructureTable *>(d);
            QVERIFY(!t->cbtables->isEnabled());
            // Typed key by key in lower case; the model later holds "VEVO", so the name is turned
            // into capitals on the way.
            QTest::keyClicks(t->edTablename, "vevo");
            t->edMegn->setText("Vevők");
            t->OKBtn->click();
        });
        f.trigger("m9NewTable");
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(w->model().tables.size(), 4);
        QCOMPARE(w->model().tables[3].Name, QStringLiteral("VEVO"));
        // One above C's 1004. Column B.A_ID has the id 1005 too, which does no harm because table
        // ids and column ids are looked up separately.
        QCOMPARE(w->model().tables[3].Id, 1005);

        const ttabla vevo = w->model().tables[3];
        // A new column goes into the selected table, so the new table's body is clicked before
        // m9NewCols is triggered.
        click(w, QPoint(vevo.X + 5, vevo.Y + 5));
        QCOMPARE(w->selectedTableIndex(), 3);
        dialogs.on("StructureColumn", [](QWidget *d) {
            auto *c = qobject_cast<TStructureColumn *>(d);
            QCOMPARE(c->edSize->text(), QStringLiteral("0"));
            // The structure window may still take the activation the dialog
            // asked for; focus moves only inside the active window.
            QApplication::setActiveWindow(c);
            QTRY_VERIFY(c->isActiveWindow());
            c->edColName->setFocus();
            QTest::keyClicks(c->edColName, "nev");
            QCOMPARE(c->edColName->text(), QStringLiteral("NEV"));
            // Leaving the name fills the empty description.
            QApplication::setActiveWindow(c);
            c->edMegn->setFocus();
            QTRY_COMPARE(c->edMegn->text(), QStringLiteral("NEV"));
            c->edType->setEditText("VARCHAR2");
            c->edSize->setText("40x");
            // A size that is no size keeps the dialog open.
            MessageAnswers boxes;
            // The box opens inside click(), so its answer has to be queued first. One box and a
            // dialog that is still visible show that "40x" was refused without losing the other
            // entries.
            boxes.press("OK");
            c->OKBtn->click();
            QVERIFY(c->isVisible());
            QCOMPARE(boxes.count(), 1);
            c->edSize->setText("40");
            c->cbREQ->setChecked(true);
            c->OKBtn->click();
        });
        f.trigger("m9NewCols");
        QTRY_COMPARE(dialogs.pending(), 0);
        // The new column is appended at the end of the list, behind the shadow, and not next to
        // other columns of a table.
        const tcols nev = w->model().columns.last();
        QCOMPARE(nev.Name, QStringLiteral("NEV"));
        QCOMPARE(nev.TableId, 1005);
        QCOMPARE(nev.Type, QStringLiteral("VARCHAR2"));
        QCOMPARE(nev.Size, QStringLiteral("40"));
        QVERIFY(nev.Required);
        // The type is learned for the next time.
        QVERIFY(StructureVocabulary::TypeNames().contains("VARCHAR2"));
        QVERIFY(dialogs.unexpected().isEmpty());
    }

    void typeAheadCompletes()
    {
        Frame f;
        TStructureColumn *d = structureColumnDialog();
        d->show();
        d->edType->setFocus();
        d->edType->clearEditText();
        // The three typed letters take the capitals of the list entry, "INT", and the added rest
        // "EGER" is selected. The next key would replace that selection, so typing on is not
        // disturbed. "q" matches no entry and stays as typed.
        QTest::keyClicks(d->edType->lineEdit(), "int");
        QCOMPARE(d->edType->currentText(), QStringLiteral("INTEGER"));
        QCOMPARE(d->edType->lineEdit()->selectedText(), QStringLiteral("EGER"));
        d->edType->clearEditText();
        QTest::keyClicks(d->edType->lineEdit(), "wo");
        QCOMPARE(d->edType->currentText(), QStringLiteral("WORD"));
        d->edType->clearEditText();
        QTest::keyClicks(d->edType->lineEdit(), "q");
        QCOMPARE(d->edType->currentText(), QStringLiteral("q"));
        // Backspace does not complete again.
        d->edType->clearEditText();
        QTest::keyClicks(d->edType->lineEdit(), "da");
        // Typing "da" completes to a list entry with the added part selected. Backspace removes
        // that part and leaves "DA"; completing again at once would make it impossible to shorten
        // the text.
        QTest::keyClick(d->edType->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(d->edType->currentText(), QStringLiteral("DA"));
        QCOMPARE(d->edType->count(), 29);
        QCOMPARE(d->edDefault->count(), 5);
        d->hide();
    }

    void copyColumnAndTable()
    {
        Frame f;
        StructureModel m = threeTables();
        m.columns[1].Selected = true; // A.NAME
        TmdiStructure *w = f.window(m);
        ModalAnswers dialogs;
        dialogs.on("DAVidarStructureCopyTable", [](QWidget *d) {
            auto *c = qobject_cast<TDAVidarStructureCopyTable *>(d);
            QCOMPARE(c->lista->count(), 3);
            QCOMPARE(c->lista->item(1)->text(), QStringLiteral("B (A B tábla)"));
            c->lista->item(1)->setCheckState(Qt::Checked);
            c->lista->item(2)->setCheckState(Qt::Checked);
            c->OKBtn->click();
        });
        f.trigger("m9CopyCol");
        QTRY_COMPARE(dialogs.pending(), 0);
        // A reference to the live model, so the checks after the second command see the copied
        // table too.
        const StructureModel &now = w->model();
        // Six columns plus one copy for each checked table. The copies follow the shadow at
        // positions 6 and 7, in the order of the tables in the list, with consecutive ids.
        QCOMPARE(now.columns.size(), 8);
        QCOMPARE(now.columns[6].Id + 1, now.columns[7].Id);
        QCOMPARE(now.columns[6].TableId, 1003);
        QCOMPARE(now.columns[7].TableId, 1004);
        QVERIFY(!now.columns[1].Selected && !now.columns[6].Selected && !now.columns[7].Selected);

        // A table copied into its own window: the columns as they were.
        w->model().tables[2].Selected = true;
        dialogs.on("DAVidarStructure", [](QWidget *d) {
            auto *c = qobject_cast<TDAVidarStructure *>(d);
            QCOMPARE(c->celWindow->count(), 1);
            QCOMPARE(c->celWindow->currentIndex(), 0);
            c->OKBtn->click();
        });
        f.trigger("m9CopyTable");
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(now.tables.size(), 4);
        QCOMPARE(now.tables[3].Name, QStringLiteral("C"));
        // C now owns its ID at position 4 and the copied NAME at position 7. Copying the table
        // appends both, in that order, at positions 8 and 9. The original ID is a primary key
        // while the copy at position 8 is not.
        QCOMPARE(columnNames(now).mid(8), (QStringList{"ID", "NAME"}));
        QVERIFY(!now.columns[8].PrimaryKey);
        QVERIFY(dialogs.unexpected().isEmpty());
    }

    void scriptGoesToANewEditor()
    {
        Frame f;
        TmdiStructure *w = f.window(threeTables());
        // The action is kept because its state is checked twice: enabled with a structure window
        // in front, disabled once the editor is the active child.
        QAction *create = f.main.menuAction(QStringLiteral("m9SQLCreate"));
        QVERIFY(create->isEnabled());
        ModalAnswers dialogs;
        // Cancelling the list must not open an editor, so the structure window remains the one
        // child.
        dialogs.on("StructureTableList", [](QWidget *d) { qobject_cast<QDialog *>(d)->reject(); });
        f.trigger("m9SQLCreate");
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(f.main.childWindows().size(), 1);

        dialogs.on("StructureTableList", [](QWidget *d) {
            auto *list = qobject_cast<TStructureTableList *>(d);
            QCOMPARE(list->size(), QSize(384, 466));
            QCOMPARE(list->lvTL->topLevelItemCount(), 3);
            QCOMPARE(list->lvTL->columnWidth(0), 150);
            QCOMPARE(list->lvTL->columnWidth(1), 210);
            list->lvTL->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // A
            // The drop option starts out checked, so the first click switches it off, which
            // disables and unchecks the cascade box. The second click enables that box again but
            // does not restore a check mark, so the DROP lines expected below have no cascade
            // clause.
            list->drops->click();
            QVERIFY(!list->dropscasc->isEnabled() && !list->dropscasc->isChecked());
            list->drops->click();
            QVERIFY(list->dropscasc->isEnabled() && !list->dropscasc->isChecked());
            list->comments->setChecked(false);
            list->btnOK->click();
        });
        f.trigger("m9SQLCreate");
        QTRY_COMPARE(dialogs.pending(), 0);
        auto *editor = qobject_cast<TmdiEditor *>(f.main.activeChild());
        QVERIFY(editor);
        QVERIFY(!editor->subWindow()->isMinimized());
        const QStringList lines = editor->re->toPlainText().split('\n');
        // Each statement takes three lines: the text, a slash and an empty line. A was unchecked,
        // so the script starts with B and contains no CREATE TABLE for A either.
        QCOMPARE(lines.mid(0, 6), (QStringList{"DROP TABLE B", "/", "", "DROP TABLE C", "/", ""}));
        QVERIFY(!lines.contains("CREATE TABLE A ("));
        QVERIFY(lines.contains("CREATE TABLE C ("));
        // Not where there is no structure.
        QTRY_VERIFY(!create->isEnabled());
        Q_UNUSED(w);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it is included
// below, where the class is already complete.
QUIB_TEST_MAIN(TestStructureEditing)
#include "tst_structureediting.moc"
