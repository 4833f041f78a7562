/*
 * Exercises a collapsible panel widget through its public setters, signals, paint plan and
 * simulated input. Qt Test runs the private slots one after another, and a slot with a matching
 * _data partner runs once per row that partner adds. Tests that need real layout, focus or
 * visibility build a shown window, while the rest use a bare panel and read its state or its
 * computed paint plan directly. Each test builds its own panel, so no state passes from one to the
 * next. Setter order matters inside the tests, because the alignment restricts which mark sides
 * are accepted and the open and closed sizes limit each other.
 */
#include "quibtest.h"

#include "shared/paneloc.h"

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

using Align = TPanelOC::Align;
using Mark = TPanelOC::Mark;
// QTest::addColumn and QFETCH carry column values through QVariant, so the enum is declared as a
// metatype at global scope, ahead of the data tables that use it.
Q_DECLARE_METATYPE(TPanelOC::Mark)

class TestPanelOC : public QObject
{
    Q_OBJECT

private:
    // A panel in a window, aligned to the top of a vertical layout.
    struct Host
    {
        // The window is a direct member and the panel a plain pointer. Adding the panel to the
        // window's layout reparents it, so destroying the Host deletes the window and the panel
        // with it; a test must not delete the panel itself.
        QWidget window;
        TPanelOC *panel = new TPanelOC;
        Host(Align align = TPanelOC::alTop)
        {
            auto *layout = new QVBoxLayout(&window);
            // With no outer margins the panel spans the window exactly, which is why tests can
            // expect a width of 300 for a top panel and a height of 200 for a left one.
            layout->setContentsMargins(0, 0, 0, 0);
            // A left or right panel collapses in width, so it needs a horizontal neighbour. The
            // other alignments, alClient included, are stacked vertically. The label has stretch 1
            // in both cases and takes up the space the panel gives up when it closes.
            if (align == TPanelOC::alLeft || align == TPanelOC::alRight) {
                auto *row = new QHBoxLayout;
                row->addWidget(panel);
                row->addWidget(new QLabel(QStringLiteral("rest")), 1);
                layout->addLayout(row);
            } else {
                layout->addWidget(panel);
                layout->addWidget(new QLabel(QStringLiteral("rest")), 1);
            }
            // The alignment is set once the panel is in its layout, and this call can also move
            // the mark: alLeft turns the default mark side alLeft into alTop.
            panel->setAlign(align);
            window.resize(300, 200);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    };

    // Sends a full press and release at a position in the panel's own coordinates, with no
    // keyboard modifier held.
    static void press(TPanelOC *panel, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(panel, button, Qt::NoModifier, pos);
        QTest::mouseRelease(panel, button, Qt::NoModifier, pos);
    }

private Q_SLOTS:
    // A slot ending in _data fills the table for the slot of the same name without the suffix.
    // Renaming one without the other leaves the test with no rows to fetch.
    void defaults();
    void arrowSize_data();
    void arrowSize();
    void sizeLimits();
    void openingAndClosingSizeThePanel();
    void eventsFireAroundEveryChange();
    void childrenHiddenByTag();
    void markSideStaysConsistent_data();
    void markSideStaysConsistent();
    void clickToggles_data();
    void clickToggles();
    void markPointsTheRightWay_data();
    void markPointsTheRightWay();
    void captionBesideMark();
    void grooveColoursFollowTheBevels_data();
    void grooveColoursFollowTheBevels();
    void paintsTheMark();
    void acceleratorToggles();
    void translationProperties();
};

void TestPanelOC::defaults()
{
    TPanelOC panel;
    QVERIFY(panel.opened());
    QCOMPARE(panel.sizeWhenClosed(), 10);
    QCOMPARE(panel.sizeWhenOpened(), 41);
    QCOMPARE(panel.hideComponentsbyTag(), -1);
    QCOMPARE(panel.divAlign(), TPanelOC::alLeft);
    QCOMPARE(panel.align(), TPanelOC::alNone);
    QCOMPARE(panel.arrowSize(), 8);
    // The strip is 10 pixels wider than the arrow: 8 gives 18 here, and the rows of arrowSize_data
    // follow the same sum.
    QCOMPARE(panel.markWidth(), 18);
    QCOMPARE(panel.captionBesideMark(), QString());
}

void TestPanelOC::arrowSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expectedArrow");
    QTest::addColumn<int>("expectedStrip");
    // Sizes below 5 are dropped rather than clamped, so these two rows expect the default 8 and
    // its strip of 18, not 5 and 15.
    QTest::newRow("4 ignored") << 4 << 8 << 18;
    QTest::newRow("negative ignored") << -3 << 8 << 18;
    QTest::newRow("5 accepted") << 5 << 5 << 15;
    QTest::newRow("20 accepted") << 20 << 20 << 30;
}

void TestPanelOC::arrowSize()
{
    QFETCH(int, size);
    QFETCH(int, expectedArrow);
    QFETCH(int, expectedStrip);
    TPanelOC panel;
    panel.setArrowSize(size);
    QCOMPARE(panel.arrowSize(), expectedArrow);
    QCOMPARE(panel.markWidth(), expectedStrip);
    // The children keep clear of the strip on both sides of the mark axis
    // (1 pixel of the raised outer bevel inside that).
    const QMargins m = panel.contentsMargins();
    // For an arrow of 20 the strip is 30 and the margin 31. The right margin matches the left
    // although the mark sits on the left only.
    QCOMPARE(m.left(), expectedStrip + 1);
    QCOMPARE(m.right(), expectedStrip + 1);
    QCOMPARE(m.top(), 1);
    QCOMPARE(m.bottom(), 1);
}

void TestPanelOC::sizeLimits()
{
    Host host;
    TPanelOC *p = host.panel;
    // The open size has to stay strictly above the closed one. Starting from 10 and 41, the
    // requests 10, 41 and 60 all break that rule and leave the old value in place.
    p->setSizeWhenOpened(10); // equal to the closed size
    QCOMPARE(p->sizeWhenOpened(), 41);
    p->setSizeWhenClosed(41); // equal to the open size
    QCOMPARE(p->sizeWhenClosed(), 10);
    p->setSizeWhenClosed(60);
    QCOMPARE(p->sizeWhenClosed(), 10);

    // An open panel takes a new open size at once; a new closed size waits.
    p->setSizeWhenOpened(70);
    // The order of these two calls keeps the pair valid at every step: 70 is above 10, then 20 is
    // below 70.
    p->setSizeWhenClosed(20);
    // The layout applies new size limits through the event loop, so the height is polled instead
    // of being compared once.
    QTRY_COMPARE(p->height(), 70);
    p->Close();
    QTRY_COMPARE(p->height(), 20);
    p->setSizeWhenClosed(14);
    QTRY_COMPARE(p->height(), 14);
    // The mirror case: a closed panel stores the new open size of 50 but keeps its height of 14
    // until it is opened.
    p->setSizeWhenOpened(50);
    QCOMPARE(p->height(), 14);
    p->Open();
    QTRY_COMPARE(p->height(), 50);
}

void TestPanelOC::openingAndClosingSizeThePanel()
{
    {
        Host host(TPanelOC::alTop);
        host.panel->Close();
        QTRY_COMPARE(host.panel->height(), 10);
        QCOMPARE(host.panel->width(), 300); // the other dimension is the layout's
        host.panel->Open();
        QTRY_COMPARE(host.panel->height(), 41);
    }
    {
        Host host(TPanelOC::alLeft);
        host.panel->Close();
        QTRY_COMPARE(host.panel->width(), 10);
        QCOMPARE(host.panel->height(), 200);
        host.panel->setOpened(true);
        QTRY_COMPARE(host.panel->width(), 41);
    }
    {
        // A client-aligned panel has no collapsing dimension.
        Host host(TPanelOC::alClient);
        host.panel->Close();
        // Closing must leave Qt's default limits of 0 and QWIDGETSIZE_MAX alone. A fixed size here
        // would stop the panel from filling the area given to it.
        QCOMPARE(host.panel->minimumHeight(), 0);
        QCOMPARE(host.panel->maximumHeight(), QWIDGETSIZE_MAX);
        QCOMPARE(host.panel->maximumWidth(), QWIDGETSIZE_MAX);
    }
}

void TestPanelOC::eventsFireAroundEveryChange()
{
    Host host;
    TPanelOC *p = host.panel;
    QStringList order;
    // Starts at a value no widget height can have, so the final check for 41 also proves that the
    // slot ran.
    int heightSeenBefore = -1;
    connect(p, &TPanelOC::beforeClose, this, [&] {
        order << "beforeClose";
        // The maximum height carries the panel's size limit for its current state. Reading 41 in
        // this slot shows that the signal comes before the limit drops to the closed size of 10.
        heightSeenBefore = p->maximumHeight();
    });
    connect(p, &TPanelOC::afterClose, this, [&] { order << "afterClose"; });
    connect(p, &TPanelOC::beforeOpen, this, [&] { order << "beforeOpen"; });
    connect(p, &TPanelOC::afterOpen, this, [&] { order << "afterOpen"; });

    p->setOpened(true); // its current value: nothing
    QVERIFY(order.isEmpty());
    p->Close();
    // The second Close() finds the panel closed already and must add nothing, so the expected list
    // holds one pair of signals for closing and one for opening.
    p->Close();
    p->Open();
    QCOMPARE(order, (QStringList{"beforeClose", "afterClose", "beforeOpen", "afterOpen"}));
    QCOMPARE(heightSeenBefore, 41); // before the size changes
}

void TestPanelOC::childrenHiddenByTag()
{
    Host host;
    TPanelOC *p = host.panel;
    // Closing hides the visible children whose tag equals this number and swaps their tag for
    // HiddenByPanelTag. Opening shows the children with that marker again and gives them back the
    // 7.
    p->setHideComponentsbyTag(7);
    auto *shown = new QLabel(QStringLiteral("a"), p);
    shown->setProperty(TPanelOC::TagProperty, 7);
    auto *alreadyHidden = new QLabel(QStringLiteral("b"), p);
    alreadyHidden->setProperty(TPanelOC::TagProperty, 7);
    // This child carries the matching tag but was hidden beforehand. It keeps tag 7 through the
    // close, which is how opening knows to leave it hidden.
    alreadyHidden->hide();
    auto *untagged = new QLabel(QStringLiteral("c"), p);
    // The host window is already on screen, and Qt does not show children added to a visible
    // parent by itself. Without these calls both labels would count as hidden from the start.
    shown->show();
    untagged->show();

    p->Close();
    // isHidden() reports the child's own hidden flag, so the result does not depend on whether its
    // parents are visible.
    QVERIFY(shown->isHidden());
    QCOMPARE(shown->property(TPanelOC::TagProperty).toInt(), TPanelOC::HiddenByPanelTag);
    QVERIFY(alreadyHidden->isHidden());
    QCOMPARE(alreadyHidden->property(TPanelOC::TagProperty).toInt(), 7);
    QVERIFY(!untagged->isHidden());

    p->Open();
    QVERIFY(!shown->isHidden());
    QCOMPARE(shown->property(TPanelOC::TagProperty).toInt(), 7);
    QVERIFY(alreadyHidden->isHidden());
    QVERIFY(!untagged->isHidden());
}

void TestPanelOC::markSideStaysConsistent_data()
{
    QTest::addColumn<QList<int>>("aligns"); // applied in turn
    QTest::addColumn<int>("divRequest");    // -1: none
    QTest::addColumn<int>("expected");

    using P = TPanelOC;
    // The mark must sit on a side across the collapsing direction: left or right for a top panel,
    // top or bottom for a left one. A refused request keeps the current side, here the default
    // alLeft.
    QTest::newRow("top panel refuses mark at the top")
        << QList<int>{P::alTop} << int(P::alTop) << int(P::alLeft);
    QTest::newRow("top panel takes mark at the right")
        << QList<int>{P::alTop} << int(P::alRight) << int(P::alRight);
    QTest::newRow("unaligned alLeft moved into alLeft turns to alTop")
        << QList<int>{P::alLeft} << -1 << int(P::alTop);
    // Two steps lead to this result: aligning left moves the mark from alLeft to alTop, then the
    // request for alRight is refused and alTop stays.
    QTest::newRow("left panel refuses mark at the right")
        << QList<int>{P::alLeft} << int(P::alRight) << int(P::alTop);
    QTest::newRow("left panel takes mark at the bottom")
        << QList<int>{P::alLeft} << int(P::alBottom) << int(P::alBottom);
    QTest::newRow("left to top turns mark to alLeft")
        << QList<int>{P::alLeft, P::alTop} << -1 << int(P::alLeft);
    // Aligning to the top accepts the default alLeft, and the move to the right makes that side
    // invalid, so it becomes alTop.
    QTest::newRow("top to right turns mark to alTop")
        << QList<int>{P::alTop, P::alRight} << -1 << int(P::alTop);
    QTest::newRow("unaligned panel takes any side")
        << QList<int>{} << int(P::alBottom) << int(P::alBottom);
    QTest::newRow("client panel takes no side")
        << QList<int>{P::alClient} << int(P::alTop) << int(P::alLeft);
}

void TestPanelOC::markSideStaysConsistent()
{
    QFETCH(QList<int>, aligns);
    QFETCH(int, divRequest);
    QFETCH(int, expected);
    TPanelOC panel;
    for (int a : aligns)
        panel.setAlign(Align(a));
    // The request comes after all alignments, so it is judged against the last one. With an empty
    // list the panel is still unaligned and accepts alBottom.
    if (divRequest >= 0)
        panel.setDivAlign(Align(divRequest));
    QCOMPARE(int(panel.divAlign()), expected);
}

void TestPanelOC::clickToggles_data()
{
    QTest::addColumn<int>("divAlign");
    QTest::addColumn<int>("arrowSize");
    QTest::addColumn<bool>("startOpen");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("toggles");

    using P = TPanelOC;
    // The unaligned panel is 200 x 100.
    QTest::newRow("left strip") << int(P::alLeft) << 8 << true << QPoint(10, 50) << true;
    // Position 18 still counts and 19 does not, so the far edge of the click zone is inclusive.
    // Position 1, on the near edge, is outside it.
    QTest::newRow("left zone edge 18") << int(P::alLeft) << 8 << true << QPoint(18, 50) << true;
    QTest::newRow("left beyond zone") << int(P::alLeft) << 8 << true << QPoint(19, 50) << false;
    QTest::newRow("left corner") << int(P::alLeft) << 8 << true << QPoint(1, 50) << false;
    // The click zone does not grow with the arrow: an arrow of 20 gives a strip 30 wide, yet a
    // click at 25 is ignored.
    QTest::newRow("wide strip, 25 px in")
        << int(P::alLeft) << 20 << true << QPoint(25, 50) << false;
    QTest::newRow("right strip") << int(P::alRight) << 8 << true << QPoint(190, 50) << true;
    QTest::newRow("right, wrong side") << int(P::alRight) << 8 << true << QPoint(10, 50) << false;
    QTest::newRow("top strip") << int(P::alTop) << 8 << true << QPoint(100, 5) << true;
    QTest::newRow("bottom strip") << int(P::alBottom) << 8 << true << QPoint(100, 95) << true;
    QTest::newRow("bottom, middle") << int(P::alBottom) << 8 << true << QPoint(100, 50) << false;
    // The zone applies to an open panel only. On a closed one, (150, 5) is far from the left strip
    // and still opens it.
    QTest::newRow("closed: anywhere opens")
        << int(P::alLeft) << 20 << false << QPoint(150, 5) << true;
}

void TestPanelOC::clickToggles()
{
    QFETCH(int, divAlign);
    QFETCH(int, arrowSize);
    QFETCH(bool, startOpen);
    QFETCH(QPoint, pos);
    QFETCH(bool, toggles);

    QWidget window;
    auto *panel = new TPanelOC(&window);
    panel->setDivAlign(Align(divAlign));
    panel->setArrowSize(arrowSize);
    panel->setSizeWhenClosed(100);
    panel->setSizeWhenOpened(101);
    panel->setOpened(startOpen);
    // Keep the panel's size fixed at 200 x 100 whatever its state.
    panel->setFixedSize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy pressed(panel, &TPanelOC::afterClose);
    press(panel, pos);
    // A row that must not toggle expects the starting state, and the others its opposite.
    QCOMPARE(panel->opened(), toggles ? !startOpen : startOpen);

    // The right button never toggles.
    const bool state = panel->opened();
    press(panel, pos, Qt::RightButton);
    QCOMPARE(panel->opened(), state);
}

void TestPanelOC::markPointsTheRightWay_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("divAlign");
    QTest::addColumn<Mark>("open");
    QTest::addColumn<Mark>("closed");

    using P = TPanelOC;
    QTest::newRow("top") << int(P::alTop) << int(P::alLeft) << Mark::Up << Mark::Down;
    QTest::newRow("bottom") << int(P::alBottom) << int(P::alRight) << Mark::Down << Mark::Up;
    QTest::newRow("left") << int(P::alLeft) << int(P::alTop) << Mark::Left << Mark::Right;
    QTest::newRow("right") << int(P::alRight) << int(P::alBottom) << Mark::Right << Mark::Left;
    // Without an alignment the direction comes from the mark side. A mark on the left acts like a
    // top panel (Up when open), right like bottom, top like left, and bottom like right.
    QTest::newRow("none, left") << int(P::alNone) << int(P::alLeft) << Mark::Up << Mark::Down;
    QTest::newRow("none, right") << int(P::alNone) << int(P::alRight) << Mark::Down << Mark::Up;
    QTest::newRow("none, top") << int(P::alNone) << int(P::alTop) << Mark::Left << Mark::Right;
    QTest::newRow("none, bottom") << int(P::alNone) << int(P::alBottom) << Mark::Right
                                  << Mark::Left;
    QTest::newRow("client") << int(P::alClient) << int(P::alLeft) << Mark::None << Mark::None;
}

void TestPanelOC::markPointsTheRightWay()
{
    QFETCH(int, align);
    QFETCH(int, divAlign);
    QFETCH(Mark, open);
    QFETCH(Mark, closed);
    TPanelOC panel;
    panel.setAlign(Align(align));
    panel.setDivAlign(Align(divAlign));
    // Confirms that the side was accepted. A refused side would otherwise show up as a puzzling
    // wrong mark further down.
    QCOMPARE(int(panel.divAlign()), divAlign);
    QCOMPARE(panel.paintPlan().mark, open);
    panel.Close();
    QCOMPARE(panel.paintPlan().mark, closed);
}

void TestPanelOC::captionBesideMark()
{
    // A horizontal strip 300 x 200 with its mark on the left.
    TPanelOC panel;
    // The open size becomes the height limit of a top panel, so it is raised from 41 to 200 before
    // the resize; otherwise the resize would be cut short.
    panel.setSizeWhenOpened(200);
    panel.setAlign(TPanelOC::alTop);
    panel.resize(300, 200);
    const QFontMetrics fm(panel.font());

    TPanelOC::PaintPlan plan = panel.paintPlan();
    // The mark is centred in the strip: half of 18 across and half of 200 down. The groove fills
    // the strip's last two columns, 16 and 17.
    QCOMPARE(plan.markCentre, QPoint(9, 100));
    QVERIFY(!plan.captionShown);
    QVERIFY(plan.groove);
    QCOMPARE(plan.grooveLines[0], QLine(16, 2, 16, 199));
    QCOMPARE(plan.grooveLines[1], QLine(17, 2, 17, 199));

    // A caption that fits is written up the strip and pushes the mark up.
    panel.setCaptionBesideMark(QStringLiteral("&Ab"));
    // The caption's length is one line height per character, and the ampersand counts, hence 3 for
    // "&Ab". With a line height of 15, l is 45 and the mark moves to y = 100 - 9 - 22 = 69. The
    // check after this stops the test if the font is too large for the caption to fit.
    const int l = 3 * fm.height();
    QVERIFY(l + 18 < 200);
    plan = panel.paintPlan();
    QVERIFY(plan.captionShown);
    QVERIFY(plan.captionVertical);
    QCOMPARE(plan.captionAngle, 270);
    QCOMPARE(plan.captionCentre, QPoint(9, 100));
    QCOMPARE(plan.markCentre, QPoint(9, 100 - 9 - l / 2));

    // Too long for the strip: not drawn, and the mark stays centred.
    panel.setCaptionBesideMark(QString(200, QLatin1Char('x')));
    plan = panel.paintPlan();
    QVERIFY(!plan.captionShown);
    QCOMPARE(plan.markCentre, QPoint(9, 100));

    // A closed strip writes a short caption across it, centred.
    panel.setCaptionBesideMark(QStringLiteral("Ab"));
    panel.setSizeWhenClosed(30);
    panel.Close();
    panel.resize(300, 30);
    plan = panel.paintPlan();
    QVERIFY(plan.captionShown);
    QVERIFY(!plan.captionVertical);
    // The closed caption is centred on the whole panel, 300 / 2 and 30 / 2, not on the strip. The
    // mark therefore needs no shift and stays at x = 9.
    QCOMPARE(plan.captionCentre, QPoint(150, 15));
    QCOMPARE(plan.markCentre, QPoint(9, 15));
    QVERIFY(!plan.groove);

    // A left-aligned panel reads upwards, and its open caption moves the
    // mark sideways.
    TPanelOC side;
    // Aligning left moves the mark to the top, so the strip now runs across the panel and the
    // positions along it are x values.
    side.setAlign(TPanelOC::alLeft);
    side.setSizeWhenOpened(300);
    side.resize(300, 200);
    side.setCaptionBesideMark(QStringLiteral("Ab"));
    plan = side.paintPlan();
    QCOMPARE(side.divAlign(), TPanelOC::alTop);
    QVERIFY(plan.captionShown);
    QVERIFY(!plan.captionVertical);
    // This caption is written horizontally, so its length is the text's real width instead of a
    // count of line heights. A width of 20 would put the mark at 150 - 9 - 10 = 131.
    const int t = fm.horizontalAdvance(QStringLiteral("Ab"));
    QCOMPARE(plan.markCentre, QPoint(150 - 9 - t / 2, 9));
    side.setSizeWhenClosed(40);
    side.Close();
    side.resize(40, 200);
    plan = side.paintPlan();
    QVERIFY(plan.captionVertical);
    // The closed left panel turns its caption by 90 degrees, whereas the open top panel above uses
    // 270.
    QCOMPARE(plan.captionAngle, 90);
}

void TestPanelOC::grooveColoursFollowTheBevels_data()
{
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    using P = TPanelOC;
    QTest::newRow("default raised")
        << int(P::bvNone) << int(P::bvRaised) << int(QPalette::Dark) << int(QPalette::Light);
    // The inner bevel decides when it is set: lowered inside a raised outer one gives the lowered
    // order, Light then Dark. The outer bevel counts only when the inner is bvNone.
    QTest::newRow("inner lowered")
        << int(P::bvLowered) << int(P::bvRaised) << int(QPalette::Light) << int(QPalette::Dark);
    QTest::newRow("outer lowered")
        << int(P::bvNone) << int(P::bvLowered) << int(QPalette::Light) << int(QPalette::Dark);
    // With neither bevel there is no light and shadow pair, and both lines take the text colour.
    QTest::newRow("no bevels") << int(P::bvNone) << int(P::bvNone) << int(QPalette::ButtonText)
                               << int(QPalette::ButtonText);
}

void TestPanelOC::grooveColoursFollowTheBevels()
{
    QFETCH(int, inner);
    QFETCH(int, outer);
    QFETCH(int, first);
    QFETCH(int, second);
    TPanelOC panel;
    panel.setBevelInner(TPanelOC::Bevel(inner));
    panel.setBevelOuter(TPanelOC::Bevel(outer));
    const TPanelOC::PaintPlan plan = panel.paintPlan();
    QCOMPARE(int(plan.grooveColors[0]), first);
    QCOMPARE(int(plan.grooveColors[1]), second);
}

void TestPanelOC::paintsTheMark()
{
    TPanelOC panel;
    QPalette pal = panel.palette();
    // Each role gets a colour of its own, so a sampled pixel tells which role painted it.
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Dark, Qt::blue);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Light, Qt::yellow);
    panel.setPalette(pal);
    panel.setSizeWhenOpened(100);
    panel.setAlign(TPanelOC::alTop);
    panel.resize(200, 100);
    // grab() renders the widget into a pixmap without a window on screen, so this test needs no
    // Host.
    const QImage image = panel.grab().toImage();
    // Inside the triangle (centre 9, 50) is the shadow colour, the strip
    // beside it is the panel's colour, and the groove runs at x = 16/17.
    QCOMPARE(image.pixelColor(9, 52), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(9, 20), QColor(Qt::white));
    // The default raised outer bevel puts Dark first and Light second, hence blue at 16 and yellow
    // at 17.
    QCOMPARE(image.pixelColor(16, 60), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(17, 60), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(100, 60), QColor(Qt::white));
}

void TestPanelOC::acceleratorToggles()
{
    Host host;
    TPanelOC *p = host.panel;
    p->setCaptionBesideMark(QStringLiteral("&Szolgáltatások"));
    // Qt delivers a shortcut only when its window is active, so the key presses have to wait for
    // activation.
    QApplication::setActiveWindow(&host.window);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));

    // The letter after the ampersand is the accelerator. It toggles, so the first Alt+S closes the
    // panel and the second opens it again.
    QTest::keyClick(&host.window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(!p->opened());
    QTest::keyClick(&host.window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(p->opened());

    // A disabled panel does not react.
    p->setEnabled(false);
    QTest::keyClick(&host.window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(p->opened());
    p->setEnabled(true);

    // Another letter does nothing; a new caption moves the accelerator.
    QTest::keyClick(&host.window, Qt::Key_Z, Qt::AltModifier);
    QVERIFY(p->opened());
    p->setCaptionBesideMark(QStringLiteral("S&zolgáltatások"));
    // The old letter is tried first and must leave the panel open; only then does closing it with
    // Alt+Z prove that the accelerator moved.
    QTest::keyClick(&host.window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(p->opened());
    QTest::keyClick(&host.window, Qt::Key_Z, Qt::AltModifier);
    QVERIFY(!p->opened());
}

void TestPanelOC::translationProperties()
{
    // The translation engine finds the texts through these properties.
    TPanelOC panel;
    // setProperty() returns true only for a property declared with Q_PROPERTY. A misspelt or
    // removed name would create a dynamic property and return false, so the return value is
    // checked as well as the getter.
    QVERIFY(panel.setProperty("caption", QStringLiteral("Panel")));
    QVERIFY(panel.setProperty("captionBesideMark", QStringLiteral("&Jel")));
    QCOMPARE(panel.caption(), QStringLiteral("Panel"));
    QCOMPARE(panel.captionBesideMark(), QStringLiteral("&Jel"));
}

// The class with Q_OBJECT is defined in this source file, so moc's output is included at the end,
// after the full class definition; leaving it out breaks the link.
QUIB_TEST_MAIN(TestPanelOC)
#include "tst_paneloc.moc"
