/*
 * Checks a table diagram's computed geometry against what gets painted. A small model goes through
 * DiagramLayout::compute, which writes positions and sizes back into the model and keeps the
 * routes of the references in the layout; DrawStructure then paints both into an image, where the
 * tests look at single pixels or count the pixels of a colour. Painting and reading coordinates
 * need a compute first, so a changed model is drawn again. Expected text sizes come from the
 * metrics of the fonts the layout gets, not from fixed numbers. The last tests check how many
 * printed pages a given extent takes.
 */
#include "quibtest.h"
#include "structure/structurelayout.h"
#include "structure/structurepaint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

// Pale enough to pass as colourless in countColourful: its channels spread by 255 - 220 = 35,
// under the limit of 40. It must also differ from the white and the greys of the boxes, since this
// exact colour marks the outside of a box.
const QColor kBack(255, 255, 220);

DiagramColors colors()
{
    DiagramColors c;
    c.background = kBack;
    c.face = QColor(212, 208, 200);
    c.highlight = Qt::white;
    c.shadow = QColor(64, 64, 64);
    c.darkShadow = QColor(32, 32, 32);
    c.light = QColor(230, 230, 230);
    return c;
}

DiagramFonts fonts()
{
    return DiagramFonts::from(QFont(QStringLiteral("Liberation Sans")));
}

// Two tables side by side: A with an ID and a NAME column, B with a column
// that refers to A.ID.
StructureModel twoTables()
{
    StructureModel m;
    // Tables and columns are numbered separately, both from 1002: A is table 1002 and B 1003,
    // while ID, NAME and A_ID are columns 1002, 1003 and 1004. AddColumn takes a table's number,
    // but the reference below joins columns, 1004 to 1002. Another table or column in between
    // would shift the numbers the tests rely on.
    m.AddTable("BOLT", "A", "Ügyfelek", 20, 20);
    m.AddTable("BOLT", "B", "Rendelések", 400, 60);
    m.AddColumn(1002, "ID", "Azonosító", "INTEGER", "0", true, true);
    m.AddColumn(1002, "NAME", "Név", "STRING", "30", false, false);
    m.AddColumn(1003, "A_ID", "Ügyfél", "INTEGER", "", false, false);
    m.constrs.append(tconstr{1004, 1002, -1, -1, false, ckPhysical});
    return m;
}

struct Drawn
{
    DiagramLayout layout;
    QImage image;
};

Drawn draw(StructureModel &model, const DiagramOptions &options, QSize size = {800, 500})
{
    Drawn d;
    // This has to come first: it fills in the rectangles in model that DrawStructure and the
    // callers read, which is why model is not const.
    d.layout.compute(model, options, fonts());
    d.image = QImage(size, QImage::Format_RGB32);
    d.image.fill(kBack);
    QPainter p(&d.image);
    DrawStructure(p, model, d.layout, options, colors(), fonts(), QRect(QPoint(0, 0), size));
    return d;
}

// The pixels of rect for which test holds.
template<typename Test> int count(const QImage &image, const QRect &rect, Test test)
{
    int n = 0;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixelColor(x, y));
    }
    return n;
}

int countColor(const QImage &image, const QRect &rect, const QColor &color)
{
    return count(image, rect, [&](const QColor &c) { return c == color; });
}

// Pixels of the references' green, smoothed edges included.
int countGreen(const QImage &image, const QRect &rect)
{
    return count(image, rect, [](const QColor &c) {
        // The margin of 50 over both other channels keeps greys, white and the background out;
        // kBack has as much red as green and fails at once.
        return c.green() > c.red() + 50 && c.green() > c.blue() + 50;
    });
}

// Pixels of any clear colour but the red of a selection.
int countColourful(const QImage &image, const QRect &rect)
{
    return count(image, rect, [](const QColor &c) {
        const int spread =
            std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
        return spread > 40 && c != QColor(Qt::red);
    });
}

StructureModel withoutTypes(StructureModel m)
{
    for (tcols &c : m.columns)
        c.Type.clear();
    return m;
}

// Looks 0 and 1 are the sketches, 2 and 3 the formatted ones; 0 and 2 put a column on one line, 1
// and 3 on three.
DiagramOptions look(int which, bool hideType = false)
{
    DiagramOptions o;
    o.look = which;
    o.hideType = hideType;
    return o;
}

} // namespace

class TestStructureLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowHeightPerLook_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<bool>("hideType");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("spacing");
        QTest::newRow("sketch, one line") << 0 << false << 1 << 2 << 1;
        QTest::newRow("sketch") << 1 << false << 3 << 2 << 1;
        QTest::newRow("sketch, type hidden") << 1 << true << 2 << 2 << 1;
        QTest::newRow("formatted, one line") << 2 << false << 1 << 10 << 3;
        QTest::newRow("formatted") << 3 << false << 3 << 10 << 3;
        QTest::newRow("formatted, type hidden") << 3 << true << 2 << 10 << 3;
    }

    void rowHeightPerLook()
    {
        QFETCH(int, look);
        QFETCH(bool, hideType);
        QFETCH(int, lines);
        QFETCH(int, padding);
        QFETCH(int, spacing);
        StructureModel m = twoTables();
        // The fetched int hides the helper of the same name, hence the leading colons.
        const DiagramOptions options = ::look(look, hideType);
        const Drawn d = draw(m, options);
        const int textHeight = QFontMetrics(fonts().regular).height();
        // A row of n lines has n - 1 gaps. With a text height of 15, look 3 gives 45 + 10 + 2 * 3
        // - 1 = 60 and look 1 gives 45 + 2 + 2 * 1 - 1 = 48.
        const int expected = textHeight * lines + padding + (lines - 1) * spacing - 1;
        QCOMPARE(d.layout.rowHeight, expected);
        // The rows stand one below the other, overlapping by a pixel, the
        // first right under the table's title and description.
        const ttabla &a = m.tables[0];
        const tcols &id = m.columns[0];
        const tcols &name = m.columns[1];
        QCOMPARE(id.Y, a.Y + a.HeaderHeight);
        QCOMPARE(name.Y, id.Y + expected - 1);
        // Because of the shared pixel, a row adds one less than its own height: two rows of 60
        // make the table 118 taller.
        QCOMPARE(a.Height, a.HeaderHeight + 2 * (expected - 1));
        QCOMPARE(id.H, expected);
        QCOMPARE(id.W, a.Width);
        // What is drawn: the row below ends where the layout says. In the
        // sketch looks a black line is each row's top and bottom.
        if (!options.formatted()) {
            const int x = name.X + name.W / 2;
            QCOMPARE(d.image.pixelColor(x, name.Y), QColor(Qt::black));
            QCOMPARE(d.image.pixelColor(x, name.Y + name.H - 1), QColor(Qt::black));
            QCOMPARE(d.image.pixelColor(x, name.Y + name.H), kBack);
        } else {
            QVERIFY(d.image.pixelColor(name.X + 2, name.Y + name.H / 2) == Qt::white);
            QCOMPARE(d.image.pixelColor(name.X + 2, name.Y + name.H), kBack);
        }
    }

    void autoSizeFollowsTheWidestText()
    {
        StructureModel m = twoTables();
        const QString long_ =
            QStringLiteral("Egy nagyon hosszú megnevezés, ami a címnél szélesebb");
        m.tables[0].Description = long_;
        const Drawn d = draw(m, look(3));
        const QFontMetrics bold(fonts().bold);
        // Read after drawing, since compute has just written the measured width into the model.
        const ttabla &a = m.tables[0];
        QCOMPARE(a.Width, bold.horizontalAdvance(long_) + 10);
        QCOMPARE(d.layout.tables[0].description, QStringList{long_});
        // The raised edge's dark right side is the box's last column of pixels.
        QCOMPARE(d.image.pixelColor(a.X + a.Width - 1, a.Y + 5), colors().darkShadow);
        QCOMPARE(d.image.pixelColor(a.X + a.Width, a.Y + 5), kBack);

        // A fixed width wraps the description, five lines at most, the last
        // one ending in an ellipsis.
        m.tables[0].AutoSize = false;
        m.tables[0].Width = 90;
        // Some 240 characters are far more than five lines of 90 pixels hold, so the text has to
        // be cut.
        m.tables[0].Description = QString(QStringLiteral("szó ")).repeated(60);
        const Drawn fixed = draw(m, look(3));
        QCOMPARE(m.tables[0].Width, 90);
        const QStringList lines = fixed.layout.tables[0].description;
        QCOMPARE(lines.size(), DiagramLayout::MaxDescriptionLines);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        const int textHeight = QFontMetrics(fonts().regular).height();
        // The title's line, 10 pixels and five lines of description: 15 + 10 + 75 = 100 at a text
        // height of 15.
        QCOMPARE(m.tables[0].HeaderHeight, textHeight + 10 + 5 * textHeight);
    }

    void typeIsHiddenWithShtip_data()
    {
        QTest::addColumn<int>("look");
        QTest::newRow("sketch, one line") << 0;
        QTest::newRow("formatted, one line") << 2;
        QTest::newRow("formatted") << 3;
    }

    void typeIsHiddenWithShtip()
    {
        QFETCH(int, look);
        StructureModel m = twoTables();
        StructureModel untyped = withoutTypes(m);
        const Drawn shown = draw(m, ::look(look, false));
        // Guards the equality below: if the types made no difference even when shown, equal
        // pictures would prove nothing.
        QVERIFY(shown.image != draw(untyped, ::look(look, false)).image);
        const Drawn hidden = draw(m, ::look(look, true));
        QCOMPARE(hidden.image, draw(untyped, ::look(look, true)).image);
        // Of the looks tried here, 3 gives the type a line of its own: at a text height of 15 its
        // row shrinks from 60 to 30 + 10 + 3 - 1 = 42. In the others the type shares the single
        // line.
        if (look == 3)
            QVERIFY(hidden.layout.rowHeight < shown.layout.rowHeight);
        else
            QCOMPARE(hidden.layout.rowHeight, shown.layout.rowHeight);
    }

    void sizeZeroIsNotShown()
    {
        StructureModel m = twoTables();
        m.columns[0].Size = QStringLiteral("0");
        const QImage zero = draw(m, look(0)).image;
        m.columns[0].Size = QString();
        const QImage none = draw(m, look(0)).image;
        m.columns[0].Size = QStringLiteral("10");
        const QImage ten = draw(m, look(0)).image;
        QCOMPARE(zero, none);
        QVERIFY(zero != ten);
    }

    void shadowLinksAndReferencesCanBeHidden()
    {
        StructureModel m = twoTables();
        // A shadow of A.ID far below, linked to its source.
        QCOMPARE(m.AddShadow(1002, 20, 330), 1005);

        // AddShadow has also appended the shadow's link, so constrs[0] is the reference from
        // twoTables and constrs[1] is the link.
        DiagramOptions options = look(3);
        Drawn d = draw(m, options);
        QVERIFY(d.layout.constrs[1].shown);
        // A copy, because d is replaced below and the same strip is examined again once the link
        // is gone.
        const DiagramLayout::Constr link = d.layout.constrs[1];
        // The link leaves the shadow box and the source row on the left.
        QCOMPARE(link.points[0], QPoint(20, 330 + d.layout.rowHeight / 2));
        QCOMPARE(link.points[1].x(), 10);
        // points[1] lies at the shadow's height, points[2] at the source row above. The strip
        // takes in x 5 to 14, around the line at 10, and keeps about 5 pixels from both bends; the
        // boxes begin at x 20, so their black lines stay out of the count.
        QVERIFY(countColor(d.image,
                           QRect(5, link.points[2].y() + 5, 10,
                                 link.points[1].y() - link.points[2].y() - 10),
                           Qt::black) > 0);
        const QRect physical = d.layout.constrs[0].bounds;
        QVERIFY(countGreen(d.image, physical) > 10);

        options.shadowLinks = false;
        d = draw(m, options);
        QVERIFY(!d.layout.constrs[1].shown);
        QVERIFY(d.layout.constrs[0].shown);
        QCOMPARE(countColor(d.image,
                            QRect(5, link.points[2].y() + 5, 10,
                                  link.points[1].y() - link.points[2].y() - 10),
                            Qt::black),
                 0);
        QVERIFY(countGreen(d.image, physical) > 10);

        options.shadowLinks = true;
        // This outranks shadowLinks: the link goes too, although its own option is on.
        options.references = false;
        d = draw(m, options);
        QVERIFY(!d.layout.constrs[0].shown);
        QVERIFY(!d.layout.constrs[1].shown);
        QCOMPARE(countGreen(d.image, physical), 0);
        // The shadow box itself stays, filled light grey, as wide as A.
        QCOMPARE(m.columns[3].W, m.tables[0].Width);
        const tcols &box = m.columns[3];
        QCOMPARE(d.image.pixelColor(box.X + box.W - 3, box.Y + box.H - 3), QColor(238, 238, 238));
    }

    void blackAndWhiteKeepsTheSelectionRed()
    {
        StructureModel m = twoTables();
        m.columns[1].Selected = true;
        DiagramOptions options = look(1);
        options.blackWhite = true;
        const Drawn d = draw(m, options);
        const tcols &name = m.columns[1];
        QCOMPARE(d.image.pixelColor(name.X + name.W / 2, name.Y), QColor(Qt::red));
        QCOMPARE(countColourful(d.image, d.image.rect()), 0);
        options.blackWhite = false;
        // In colour the same model must give a count above 0, or the 0 before would say nothing
        // about blackWhite.
        QVERIFY(countColourful(draw(m, options).image, d.image.rect()) > 0);
    }

    void referenceWithinOneTableGoesOutOnTheLeft()
    {
        StructureModel m = twoTables();
        // NAME (1003) now refers to ID (1002), both in A at x 20, so the route runs through x 20,
        // 10, 10 and 20.
        m.constrs[0] = tconstr{1003, 1002, -1, -1, false, ckLogical};
        const Drawn d = draw(m, look(3));
        const DiagramLayout::Constr &c = d.layout.constrs[0];
        const int left = m.tables[0].X;
        QCOMPARE(c.points[0].x(), left);
        QCOMPARE(c.points[1].x(), left - 10);
        QCOMPARE(c.points[2].x(), left - 10);
        QCOMPARE(c.points[3].x(), left);
        // The handle is centred 10 pixels left of the box.
        QCOMPARE(m.constrs[0].X + 9, left - 10);
        QCOMPARE(m.constrs[0].Y + 9, (c.points[1].y() + c.points[2].y()) / 2);
        // The arrow points up, from NAME to ID.
        QVERIFY(c.arrow);
        QVERIFY(c.arrowHead[2].y() < m.constrs[0].Y + 9);
    }

    void arrowPointsToTheTargetColumn()
    {
        StructureModel m = twoTables();
        // B.A_ID (right) refers to A.ID (left): the arrow points left.
        Drawn d = draw(m, look(3));
        DiagramLayout::Constr c = d.layout.constrs[0];
        QCOMPARE(c.points[0].x(), m.tables[1].X);
        QCOMPARE(c.points[3].x(), m.tables[0].X + m.tables[0].Width);
        QVERIFY(c.arrowHead[2].x() < m.constrs[0].X + 9);
        // The tables stay where they are and just the direction changes, so after a new compute
        // the tip, arrowHead[2], lies on the other side of the handle's centre.
        std::swap(m.constrs[0].FromId, m.constrs[0].ToId);
        d = draw(m, look(3));
        c = d.layout.constrs[0];
        QVERIFY(c.arrowHead[2].x() > m.constrs[0].X + 9);
    }

    void layoutDoesNotMoveShadows()
    {
        // A reference from one shadow to another: every layout leaves both
        // boxes where the user put them.
        StructureModel m = twoTables();
        for (int i = 0; i < 2; ++i)
            m.AddShadow(1002 + i, 100 + 300 * i, 300);
        // The two shadows are columns[3] and columns[4], and their links took constrs[1] and
        // constrs[2], which makes this one constrs[3].
        m.constrs.append(tconstr{m.columns[3].Id, m.columns[4].Id, 0, 0, false, ckPhysical});
        DiagramLayout layout;
        // One model and one layout pass through three looks in a row, so even a small shift in a
        // pass would show in the final positions.
        for (int i = 0; i < 3; ++i)
            layout.compute(m, look(i), fonts());
        QCOMPARE(QPoint(m.columns[3].X, m.columns[3].Y), QPoint(100, 300));
        QCOMPARE(QPoint(m.columns[4].X, m.columns[4].Y), QPoint(400, 300));
        QVERIFY(layout.constrs[3].shown);
        QCOMPARE(layout.bottom, 300 + layout.rowHeight);
    }

    void missingEndsAreSkipped()
    {
        StructureModel m = twoTables();
        // No column has the number 4711. The handle's position of 5 and 6 must come out unchanged.
        m.constrs.append(tconstr{1004, 4711, 5, 6, false, ckPhysical});
        m.tables[1].Visible = false;
        const Drawn d = draw(m, look(3));
        QVERIFY(!d.layout.constrs[0].shown); // B is not shown
        QVERIFY(!d.layout.constrs[1].shown);
        QCOMPARE(QPoint(m.constrs[1].X, m.constrs[1].Y), QPoint(5, 6));
        // Only visible tables make up the extent.
        QCOMPARE(d.layout.right, m.tables[0].X + m.tables[0].Width);
    }

    void pagesCoverTheDiagram_data()
    {
        // At 600 dpi a screen pixel of 96 dpi is 600 / 96 = 6.25 device pixels. An extent 1200
        // wide then needs two pages of 888, while 700 fits into the height of 1100.
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("extent");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // A page worth 888 x 1100 screen pixels at 600 dpi.
        QTest::newRow("two pages")
            << QSizeF(888 * 6.25, 1100 * 6.25) << 600 << QSize(1200, 700) << 2 << 1;
        QTest::newRow("one page") << QSizeF(888 * 6.25, 1100 * 6.25) << 600 << QSize(800, 1000) << 1
                                  << 1;
        // Device and screen pixels are the same here. A height of 900 would just fill one page,
        // but the margin pushes it onto a second.
        QTest::newRow("screen resolution") << QSizeF(700, 900) << 96 << QSize(2000, 900) << 3 << 2;
        QTest::newRow("no resolution") << QSizeF(700, 900) << 0 << QSize(100, 100) << 1 << 1;
    }

    void pagesCoverTheDiagram()
    {
        QFETCH(QSizeF, page);
        QFETCH(int, resolution);
        QFETCH(QSize, extent);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const PrintPages pages = PrintPages::of(page, resolution, extent.width(), extent.height());
        QVERIFY(pages.valid());
        QCOMPARE(pages.columns, columns);
        QCOMPARE(pages.rows, rows);
        // The last page reaches beyond the diagram and its margin.
        QVERIFY(pages.columns * pages.pageWidth >= extent.width() + PrintPages::Margin);
        QVERIFY(pages.rows * pages.pageHeight >= extent.height() + PrintPages::Margin);
    }

    void anEmptyPageIsRefused()
    {
        QVERIFY(!PrintPages::of(QSizeF(0, 0), 600, 100, 100).valid());
        // A caller that prints count() pages then prints none.
        QCOMPARE(PrintPages::of(QSizeF(0, 0), 600, 100, 100).count(), 0);
    }
};

QUIB_TEST_MAIN(TestStructureLayout)
#include "tst_structurelayout.moc"
