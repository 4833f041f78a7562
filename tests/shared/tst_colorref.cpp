#include "quibtest.h"

#include "shared/colorpanel.h"
#include "shared/colorref.h"
#include "shared/drawnlist.h"

#include <QPalette>

// The colour numbers of settings, presets and lists: plain colours with red
// in the low byte, and system colours taken from the palette's roles, the
// same through every control that shows them.
class TestColorRef : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data();
    void colours();
    void roundTrip();
};

void TestColorRef::colours_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("expected");
    const QPalette palette = QApplication::palette();
    QTest::newRow("red") << 0x0000FF << QColor(Qt::red);
    QTest::newRow("blue") << 0xFF0000 << QColor(Qt::blue);
    QTest::newRow("a mix") << 0x123456 << QColor(0x56, 0x34, 0x12);
    QTest::newRow("window text") << ColorRef::clWindowText << palette.color(QPalette::Text);
    QTest::newRow("window") << ColorRef::clWindow << palette.color(QPalette::Base);
    QTest::newRow("button face") << ColorRef::clBtnFace << palette.color(QPalette::Button);
    QTest::newRow("button shadow") << ColorRef::clBtnShadow << palette.color(QPalette::Dark);
    QTest::newRow("tooltip background")
        << ColorRef::clInfoBk << palette.color(QPalette::ToolTipBase);
    QTest::newRow("highlight") << int(0x8000000Du) << palette.color(QPalette::Highlight);
    QTest::newRow("unknown system colour") << int(0x800000FFu) << palette.color(QPalette::Window);
}

void TestColorRef::colours()
{
    QFETCH(int, value);
    QFETCH(QColor, expected);
    QCOMPARE(ColorRef::toColor(value), expected);
    // The lists and the colour panels show the same colour.
    QCOMPARE(DrawnList::colorOf(value), expected);
    QCOMPARE(ColorPanel::fromColorRef(value), expected);
}

void TestColorRef::roundTrip()
{
    for (int value : {0, 0xFFFFFF, 0x00FF00, 0x102030}) {
        QCOMPARE(ColorRef::fromColor(ColorRef::toColor(value)), value);
        QCOMPARE(ColorPanel::toColorRef(ColorRef::toColor(value)), value);
    }
    QVERIFY(ColorRef::isSystemColor(ColorRef::clWindowText));
    QVERIFY(!ColorRef::isSystemColor(0xFFFFFF));
}

QUIB_TEST_MAIN(TestColorRef)
#include "tst_colorref.moc"
