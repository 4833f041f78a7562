#include "quibtest.h"
#include "shared/statuspanels.h"
#include "utilities/game1.h"
#include "utilitiesframe.h"

#include <QAction>
#include <QToolButton>

namespace {

using Board = std::array<int, TileGame::CellCount>;

// The tiles in order with the empty cell bottom right.
Board solved()
{
    Board b{};
    for (int i = 0; i < TileGame::TileCount; ++i)
        b[size_t(i)] = i + 1;
    b[TileGame::CellCount - 1] = 0;
    return b;
}

QPoint cellPos(int cell)
{
    return QPoint((cell % 8) * TfrmGame1::CellSize + 1, (cell / 8) * TfrmGame1::CellSize);
}

} // namespace

class TestGame1 : public QObject
{
    Q_OBJECT

private:
    using Frame = UtilitiesFrame;

    // The button that shows value.
    static QToolButton *tileOf(TfrmGame1 *game, int value)
    {
        for (int i = 0; i < TileGame::TileCount; ++i) {
            if (game->Tile(i)->text() == QString::number(value))
                return game->Tile(i);
        }
        return nullptr;
    }

    static void start(Frame &frame, const char *command)
    {
        frame.main.menuAction(QString::fromLatin1(command))->trigger();
    }

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void commandShowsNewBoard_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        QTest::newRow("Kirakó") << QStringLiteral("mnuGame1") << int(TileGame::Mode::Kirako);
        QTest::newRow("Tizenhat") << QStringLiteral("mnuGame2") << int(TileGame::Mode::Tizenhat);
    }

    void commandShowsNewBoard()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        Frame frame;
        TfrmGame1 *game = frmGame1;
        QVERIFY(game);
        QVERIFY(!game->isVisible());
        frame.main.menuAction(command)->trigger();
        QVERIFY(game->isVisible());
        QCOMPARE(int(game->Game().GameMode()), mode);
        QCOMPARE(game->size(), QSize(184, 184));
        QCOMPARE(game->windowTitle(), QStringLiteral("00:00:00"));
        QVERIFY(game->Timer1.isActive());
        QVERIFY(game->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(frame.main.statusText().isEmpty());
        // Centred on the main window, not in a corner of the screen.
        QVERIFY((game->frameGeometry().center() - frame.main.frameGeometry().center())
                    .manhattanLength() <= 6);
        // 63 distinct numbers shown, each button where its cell is; the empty
        // cell bottom right.
        QSet<QString> captions;
        for (int i = 0; i < TileGame::TileCount; ++i) {
            QToolButton *tile = game->Tile(i);
            QVERIFY(tile->isVisible());
            QCOMPARE(tile->size(), QSize(23, 23));
            QCOMPARE(tile->pos(), cellPos(i));
            captions.insert(tile->text());
        }
        QCOMPARE(captions.size(), TileGame::TileCount);
    }

    void tilesTurnOnClicks()
    {
        Frame frame;
        start(frame, "mnuGame1");
        TfrmGame1 *game = frmGame1;
        // Empty cell top left, tile 2 right of it, tiles 9 and 10 below.
        Board board = solved();
        board[0] = 0;
        board[63] = 1;
        QVERIFY(game->SetBoard(board));
        QToolButton *two = tileOf(game, 2);
        QToolButton *nine = tileOf(game, 9);
        QToolButton *ten = tileOf(game, 10);
        QVERIFY(two && nine && ten);

        // A tile away from the empty cell does not move.
        QToolButton *far = tileOf(game, 30);
        const QPoint farAt = far->pos();
        QTest::mouseClick(far, Qt::LeftButton);
        QCOMPARE(far->pos(), farAt);

        // Left: counter-clockwise; tile 2 into the empty cell, the empty
        // cell one row down.
        QTest::mouseClick(two, Qt::LeftButton);
        QCOMPARE(two->pos(), cellPos(0));
        QCOMPARE(ten->pos(), cellPos(1));
        QCOMPARE(nine->pos(), cellPos(9));
        QCOMPARE(game->Game().EmptyCell(), 8);

        // Right on tile 9 (the empty cell left of it): clockwise with the
        // tiles above, 9 left, 10 down, 2 right; the empty cell goes up.
        QTest::mouseClick(nine, Qt::RightButton);
        QCOMPARE(nine->pos(), cellPos(8));
        QCOMPARE(ten->pos(), cellPos(9));
        QCOMPARE(two->pos(), cellPos(1));
        QCOMPARE(game->Game().EmptyCell(), 0);
    }

    void lastTurnWins()
    {
        Frame frame;
        start(frame, "mnuGame1");
        TfrmGame1 *game = frmGame1;
        // One left turn away from the solved board: 56 at 54, empty at 55,
        // 55 at 62, 63 at 63.
        Board board = solved();
        board[54] = 56;
        board[55] = 0;
        board[62] = 55;
        board[63] = 63;
        QVERIFY(game->SetBoard(board));
        QToolButton *tile = tileOf(game, 56);
        QTest::mouseClick(tile, Qt::RightButton);
        QVERIFY(game->Game().IsWon());
        QVERIFY(!game->Timer1.isActive());
        QCOMPARE(game->windowTitle(), TileGame::TimeText(game->Game().Seconds()));
        for (int i = 0; i < TileGame::TileCount; ++i) {
            QToolButton *t = game->Tile(i);
            QCOMPARE(t->pos(), cellPos(t->text().toInt() - 1));
            QVERIFY(t->font().bold());
            QCOMPARE(t->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
        }
        // A won board takes no more turns.
        const QPoint at = tileOf(game, 63)->pos();
        QTest::mouseClick(tileOf(game, 63), Qt::LeftButton);
        QCOMPARE(tileOf(game, 63)->pos(), at);
    }

    void homeTilesInNavy()
    {
        Frame frame;
        start(frame, "mnuGame1");
        TfrmGame1 *game = frmGame1;
        Board board = solved();
        board[0] = 0;
        board[63] = 1;
        QVERIFY(game->SetBoard(board));
        QTest::mouseClick(tileOf(game, 2), Qt::LeftButton);
        // 2 is now at cell 0, out of its home; 3 stays at home.
        QCOMPARE(tileOf(game, 3)->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
        QVERIFY(tileOf(game, 3)->font().bold());
        QVERIFY(tileOf(game, 2)->palette().color(QPalette::ButtonText) != QColor(0, 0, 128));
    }

    void doubleClickPauses()
    {
        Frame frame;
        start(frame, "mnuGame1");
        TfrmGame1 *game = frmGame1;
        for (int i = 0; i < 5; ++i)
            QMetaObject::invokeMethod(&game->Timer1, "timeout", Qt::DirectConnection);
        QCOMPARE(game->windowTitle(), QStringLiteral("00:00:05"));
        // The empty cell is bottom right on a fresh board.
        const QPoint background(7 * 23 + 10, 7 * 23 + 10);
        QTest::mouseDClick(game, Qt::LeftButton, {}, background);
        QCOMPARE(game->windowTitle(), QStringLiteral("--:--:--"));
        QVERIFY(!game->Timer1.isActive());
        QVERIFY(!game->Tile(0)->isVisible());
        QTest::mouseDClick(game, Qt::LeftButton, {}, background);
        QCOMPARE(game->windowTitle(), QStringLiteral("00:00:05"));
        QVERIFY(game->Timer1.isActive());
        QVERIFY(game->Tile(0)->isVisible());
    }
};

QUIB_TEST_MAIN(TestGame1)
#include "tst_game1.moc"
