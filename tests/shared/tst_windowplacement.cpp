/*
 * Checks the window placement functions, mostly as plain rectangle arithmetic on made-up screens,
 * so those results do not depend on the real display. Tables of input and expected geometry cover
 * moving a rectangle into bounds, cascading, and fitting a window together with its frame. Only
 * the last test opens real widgets, to see a dialog centred on its parent at the first show and
 * left alone after that.
 */
#include "quibtest.h"

#include "shared/windowplacement.h"

#include <QScreen>

using namespace WindowPlacement;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptInside_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("expected");
        const QRect bounds(0, 0, 800, 600);
        QTest::newRow("inside stays") << QRect(10, 20, 100, 100) << QRect(10, 20, 100, 100);
        // The right edge would lie at 750 + 100 = 850, so the rectangle moves left by 50 and keeps
        // its size.
        QTest::newRow("past the right") << QRect(750, 20, 100, 100) << QRect(700, 20, 100, 100);
        QTest::newRow("past the bottom") << QRect(10, 550, 100, 100) << QRect(10, 500, 100, 100);
        QTest::newRow("above and left") << QRect(-30, -5, 100, 100) << QRect(0, 0, 100, 100);
        // Too wide to fit, so the left edge wins: x becomes 0, the width stays 900 and the right
        // side sticks out.
        QTest::newRow("wider than bounds") << QRect(300, 20, 900, 100) << QRect(0, 20, 900, 100);
    }

    void keptInside()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, expected);
        QCOMPARE(KeptInside(rect, QRect(0, 0, 800, 600)), expected);
    }

    void centredOnTheAnchorButInsideTheScreen()
    {
        const QRect screen(0, 0, 1600, 1000);
        QCOMPARE(CentredOn(QSize(200, 100), QRect(265, 90, 700, 596), screen).center(),
                 QRect(265, 90, 700, 596).center());
        // An anchor at the screen's edge: the window stays whole on the screen.
        QCOMPARE(CentredOn(QSize(400, 300), QRect(1400, 900, 200, 100), screen),
                 QRect(1200, 700, 400, 300));
    }

    void cascade_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("first at the corner") << QSize(400, 300) << 0 << QPoint(0, 0);
        QTest::newRow("second one step in") << QSize(400, 300) << 1 << QPoint(25, 25);
        // The area leaves 600 - 400 = 200 across and 500 - 300 = 200 down; at 25 a step that is 8
        // steps, so index 9 starts again at the corner.
        QTest::newRow("last that fits") << QSize(400, 300) << 8 << QPoint(200, 200);
        QTest::newRow("starts again") << QSize(400, 300) << 9 << QPoint(0, 0);
        QTest::newRow("area-sized never moves") << QSize(600, 500) << 3 << QPoint(0, 0);
    }

    void cascade()
    {
        QFETCH(QSize, size);
        QFETCH(int, index);
        QFETCH(QPoint, expected);
        const QSize area(600, 500);
        const QPoint at = Cascaded(size, area, index, 25);
        QCOMPARE(at, expected);
        QVERIFY(QRect(QPoint(0, 0), area).contains(QRect(at, size)));
    }

    void fittedOnScreen_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fits as it is")
            << QPoint(265, 90) << QSize(701, 596) << QRect(265, 90, 701, 596);
        // The position is that of the frame, the size that of the client area: the margins add 4 +
        // 4 = 8 to the width, giving x = 1600 - 709 = 891.
        QTest::newRow("moved in from the right")
            << QPoint(1000, 90) << QSize(701, 596) << QRect(1600 - 701 - 8, 90, 701, 596);
        // The frame takes 8 across and 32 + 4 = 36 down, which leaves a client area of 1592 by
        // 964.
        QTest::newRow("too big: shrunk with room for the frame")
            << QPoint(100, 100) << QSize(2000, 1200) << QRect(0, 0, 1600 - 8, 1000 - 36);
    }

    void fittedOnScreen()
    {
        QFETCH(QPoint, pos);
        QFETCH(QSize, client);
        QFETCH(QRect, expected);
        QCOMPARE(FittedOnScreen(pos, client, QMargins(4, 32, 4, 4), QRect(0, 0, 1600, 1000)),
                 expected);
    }

    void dialogCentresOnItsWindowOnceOnly()
    {
        QWidget main;
        main.setGeometry(100, 80, 500, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Declared after main and so destroyed before it; a parent deletes the children it still
        // has, which must not happen to one on the stack.
        QWidget tool(&main, Qt::Tool);
        tool.resize(120, 60);
        CentreOnParentAtFirstShow(&tool);
        tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tool));
        // The frame, unknown before the first show, may shift it a little.
        QVERIFY((tool.frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <=
                6);

        // Where the user left it, it shows again.
        tool.hide();
        // Moved while hidden, so a second centring at the next show would be visible as a changed
        // position.
        tool.move(30, 40);
        tool.show();
        QCOMPARE(tool.pos(), QPoint(30, 40));
    }
};

QUIB_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
