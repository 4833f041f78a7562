/*
 * Checks a status bar made of panels: fixed and stretching panels divide the width without
 * overlapping, and one single text can take their place and give it back. Each test builds its own
 * bar, adds the panels first and then addresses them by zero-based index in the order they were
 * added.
 */
#include "quibtest.h"
#include "shared/statuspanels.h"

#include <QLabel>

class TestStatusPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelsSitSideBySideAndTheStretchOneTakesTheRest()
    {
        StatusPanels bar;
        bar.addPanel(150, Qt::AlignCenter);
        bar.addPanel(-1);
        bar.addPanel(50, Qt::AlignCenter);
        bar.setPanelText(
            1, QStringLiteral("a very long outcome text that must not widen the bar at all"));
        bar.setPanelText(2, QStringLiteral("Offline"));
        bar.resize(700, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QRect p0 = bar.panelWidget(0)->geometry();
        const QRect p1 = bar.panelWidget(1)->geometry();
        const QRect p2 = bar.panelWidget(2)->geometry();
        QCOMPARE(p0.width(), 150);
        QCOMPARE(p2.width(), 50);
        // QRect::right() is left + width - 1, so a strict less-than still accepts panels that
        // touch.
        QVERIFY(p0.right() < p1.left());
        QVERIFY(p1.right() < p2.left());
        QVERIFY(p2.right() < bar.width());
        QCOMPARE(bar.width(), 700);
        QCOMPARE(bar.panelText(2), QStringLiteral("Offline"));
    }

    void simplePanelShowsOneTextAndComesBack()
    {
        StatusPanels bar;
        bar.addPanel(100);
        bar.setPanelText(0, QStringLiteral("kept"));
        // isVisible() needs the parent shown too, so without this call the checks for visible
        // widgets below would fail.
        bar.show();
        bar.setSimpleText(QStringLiteral("hint"));
        bar.setSimplePanel(true);
        QVERIFY(!bar.panelWidget(0)->isVisible());
        QVERIFY(bar.findChild<QLabel *>(QStringLiteral("SimplePanel"))->isVisible());
        bar.setSimplePanel(false);
        QVERIFY(bar.panelWidget(0)->isVisible());
        QCOMPARE(bar.panelText(0), QStringLiteral("kept"));
    }
};

QUIB_TEST_MAIN(TestStatusPanels)
#include "tst_statuspanels.moc"
