/*
 * Runs the tile game without a window: a test puts in a known board with SetBoard() or a shuffled
 * one with NewGame(), acts on it with Click() or CheckBoard(), and reads back tiles, clock and win
 * state. Boards travel as arrays of 64 values indexed by cell, and boardOf() brings the game's
 * tile list into that form so that two states can be compared. The game mode is set before a board
 * is shuffled or checked, because it decides what clears and what wins. The tests that judge
 * random boards use fixed seeds, so a failure repeats.
 */
#include "quibtest.h"

#include "utilities/tilegame.h"

#include <QSet>

using Board = std::array<int, TileGame::CellCount>;
// A Board can be a test column and be fetched by QFETCH once it is a declared metatype. The macro
// must stand at global scope, so the alias is kept out of the unnamed namespace.
Q_DECLARE_METATYPE(Board)

namespace {

// Cell i holds i + 1, so the home cell of a value v is v - 1; orderWin() relies on that.
Board solvedBoard()
{
    Board b{};
    for (int i = 0; i < TileGame::TileCount; ++i)
        b[size_t(i)] = i + 1;
    return b; // the last cell stays empty
}

// Values by cell as the game holds them, 0 for the empty cell.
Board boardOf(const TileGame &game)
{
    Board b{};
    // Placed by t.Cell and not by the position in Tiles(), which stays with a tile while it moves.
    // No tile names the empty cell, so that entry keeps its 0.
    for (const auto &t : game.Tiles())
        b[size_t(t.Cell)] = t.Value;
    return b;
}

// A board can be put in order when the parity of its inversions (the empty
// cell counted as 64) equals the parity of the empty cell's distance from the
// bottom-right corner: every turn of a block is a 4-cycle and moves the empty
// cell by one step.
bool solvable(const Board &b)
{
    int inversions = 0;
    for (int i = 0; i < TileGame::CellCount; ++i) {
        for (int j = i + 1; j < TileGame::CellCount; ++j) {
            // With the empty cell as 64 the solved board has 0 inversions. Counted as 0 it would
            // add 63 of them at distance 0, and the solved board would be judged unsolvable.
            const int a = b[size_t(i)] ? b[size_t(i)] : 64;
            const int c = b[size_t(j)] ? b[size_t(j)] : 64;
            inversions += a > c;
        }
    }
    int empty = 0;
    // The board must hold a 0, since nothing else ends this loop.
    while (b[size_t(empty)] != 0)
        ++empty;
    // Columns to the right plus rows below: for cell 35 (row 4, column 3) it is 4 + 3 = 7.
    const int distance = (7 - empty % 8) + (7 - empty / 8);
    return inversions % 2 == distance % 2;
}

// Gives the index into Tiles(), which Click() and Caption() take, not the tile's value; the empty
// cell gives -1.
int tileIn(const TileGame &game, int cell)
{
    return game.TileAt(cell);
}

} // namespace

// Each test slot builds its own game, so the slots do not depend on their order.
class TestTileGame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moves_data();
    void moves();
    void clickAwayFromEmptyDoesNothing();
    void blocksStayOnTheBoard();
    void shuffledBoardsAreSolvable();
    void movesKeepBoardsSolvable();
    void orderStyles();
    void orderWin_data();
    void orderWin();
    void sixteenClears();
    void sixteenChainsThroughClearedTile();
    void sixteenWin();
    void freshSixteenBoardHasNoPair();
    void clock();
    void setBoardRefusesBrokenBoards();
};

void TestTileGame::moves_data()
{
    // The empty cell stands at (3, 3) = 27; the clicked tile beside it.
    QTest::addColumn<bool>("left");
    // The same cell as the first entry of "from"; the test turns it into a tile index for the
    // click.
    QTest::addColumn<int>("tileCell");
    // Cells before and after, in the order clicked tile, second, third.
    QTest::addColumn<QList<int>>("from");
    // In each row the tiles follow one another round a 2x2 block: the first goes to 27, the second
    // to the first one's cell, the third to the second one's, and the hole ends where the third
    // stood. In the first row 28 goes to 27, 36 to 28, 35 to 36, and 35 is left empty.
    QTest::addColumn<QList<int>>("to");
    QTest::addColumn<int>("emptyAfter");
    // Left button: counter-clockwise.
    QTest::newRow("L empty left: tile left, below up, below-left right")
        << true << 28 << QList<int>{28, 36, 35} << QList<int>{27, 28, 36} << 35;
    QTest::newRow("L empty right: tile right, above down, above-right left")
        << true << 26 << QList<int>{26, 18, 19} << QList<int>{27, 26, 18} << 19;
    QTest::newRow("L empty above: tile up, left right, above-left down")
        << true << 35 << QList<int>{35, 34, 26} << QList<int>{27, 35, 34} << 26;
    QTest::newRow("L empty below: tile down, right left, below-right up")
        << true << 19 << QList<int>{19, 20, 28} << QList<int>{27, 19, 20} << 28;
    // Right button: clockwise.
    QTest::newRow("R empty left: tile left, above down, above-left right")
        << false << 28 << QList<int>{28, 20, 19} << QList<int>{27, 28, 20} << 19;
    QTest::newRow("R empty right: tile right, below up, below-right left")
        << false << 26 << QList<int>{26, 34, 35} << QList<int>{27, 26, 34} << 35;
    // The same four cells as in the first row (27, 28, 35, 36), turned the other way, so the tile
    // below enters the hole instead of the one on its right.
    QTest::newRow("R empty above: tile up, right left, above-right down")
        << false << 35 << QList<int>{35, 36, 28} << QList<int>{27, 35, 36} << 28;
    QTest::newRow("R empty below: tile down, left right, below-left up")
        << false << 19 << QList<int>{19, 18, 26} << QList<int>{27, 19, 18} << 26;
}

void TestTileGame::moves()
{
    QFETCH(bool, left);
    QFETCH(int, tileCell);
    QFETCH(QList<int>, from);
    QFETCH(QList<int>, to);
    QFETCH(int, emptyAfter);

    TileGame game;
    Board b{};
    int v = 1;
    // v advances only where a tile is placed, so cell 26 holds 27 and cell 28 holds 28, with no
    // value lost at the hole.
    for (int cell = 0; cell < TileGame::CellCount; ++cell)
        b[size_t(cell)] = cell == 27 ? 0 : v++;
    QVERIFY(game.SetBoard(b));
    QCOMPARE(game.EmptyCell(), 27);

    // The tile indexes are taken before the click, because afterwards TileAt() finds other tiles
    // in these cells.
    QList<int> moved;
    for (int cell : from)
        moved << tileIn(game, cell);
    QVERIFY(game.Click(tileIn(game, tileCell),
                       left ? TileGame::Button::Left : TileGame::Button::Right));
    for (int i = 0; i < moved.size(); ++i)
        QCOMPARE(game.Tiles()[size_t(moved[i])].Cell, to[i]);
    QCOMPARE(game.EmptyCell(), emptyAfter);
    QCOMPARE(tileIn(game, emptyAfter), -1);
    // Everything else stayed where it was.
    const Board after = boardOf(game);
    // The three "from" cells and 27 are the whole block; the other 60 cells must be untouched.
    for (int cell = 0; cell < TileGame::CellCount; ++cell) {
        if (cell != 27 && !from.contains(cell))
            QCOMPARE(after[size_t(cell)], b[size_t(cell)]);
    }
}

void TestTileGame::clickAwayFromEmptyDoesNothing()
{
    TileGame game;
    QVERIFY(game.SetBoard(solvedBoard()));
    const Board before = boardOf(game);
    // Not next to the empty cell (63), or only diagonally.
    QVERIFY(!game.Click(tileIn(game, 0), TileGame::Button::Left));
    // Cell 54 is row 6, column 6, and the hole is row 7, column 7. Both buttons are tried because
    // each would turn a different block.
    QVERIFY(!game.Click(tileIn(game, 54), TileGame::Button::Left));
    QVERIFY(!game.Click(tileIn(game, 54), TileGame::Button::Right));
    QCOMPARE(boardOf(game), before);
}

void TestTileGame::blocksStayOnTheBoard()
{
    TileGame game;
    QVERIFY(game.SetBoard(solvedBoard()));
    // Tile 56 above the empty corner: the left button would need a tile right
    // of it, beyond the edge.
    QVERIFY(!game.Click(tileIn(game, 55), TileGame::Button::Left));
    // The right button uses the tiles on the left.
    QVERIFY(game.Click(tileIn(game, 55), TileGame::Button::Right));
    // Tile down, left right, below-left up.
    QCOMPARE(game.EmptyCell(), 62);
    // Cells 54, 55, 62 and 63 held 55, 56, 63 and the hole. The turn takes 56 down to 63, 55 right
    // to 55 and 63 up to 54, which empties 62.
    QCOMPARE(boardOf(game)[63], 56);
    QCOMPARE(boardOf(game)[55], 55);
    QCOMPARE(boardOf(game)[54], 63);
    QCOMPARE(boardOf(game)[62], 0);
}

void TestTileGame::shuffledBoardsAreSolvable()
{
    TileGame game(12345);
    QSet<QByteArray> seen;
    for (int i = 0; i < 1000; ++i) {
        int calls = 0;
        // The callback gets the number of the attempt, counted from 1. In the default mode the
        // first shuffle has to be accepted, so both the result and the number of calls are 1.
        QCOMPARE(game.NewGame([&](int n) { QCOMPARE(n, ++calls); }), 1);
        QCOMPARE(calls, 1);
        const Board b = boardOf(game);
        QCOMPARE(game.EmptyCell(), 63);
        // The last cell is left out because it holds the 0. The rest, sorted, must be 1 to 63,
        // which rules out a missing or doubled value.
        QList<int> values(b.begin(), b.end() - 1);
        std::sort(values.begin(), values.end());
        for (int v = 1; v <= 63; ++v)
            QCOMPARE(values[v - 1], v);
        QVERIFY2(solvable(b), qPrintable(QStringLiteral("board %1").arg(i)));
        // The raw bytes of the array serve as the key, so two equal boards give one entry and the
        // final count proves that none came twice.
        seen.insert(QByteArray(reinterpret_cast<const char *>(b.data()), sizeof b));
    }
    QCOMPARE(seen.size(), 1000);
}

void TestTileGame::movesKeepBoardsSolvable()
{
    // The condition the shuffle relies on holds for the moves as they are made.
    TileGame game(7);
    QVERIFY(game.SetBoard(solvedBoard()));
    // A generator apart from the game's own, so the choice of clicks does not depend on how the
    // game uses its seed.
    QRandomGenerator rng(99);
    int made = 0;
    for (int i = 0; i < 5000; ++i) {
        const int tile = int(rng.bounded(TileGame::TileCount));
        const auto button = rng.bounded(2) ? TileGame::Button::Left : TileGame::Button::Right;
        // At most 4 of the 63 tiles touch the hole, so many clicks are refused; the count of those
        // made shows below that the parity check really ran.
        if (game.Click(tile, button)) {
            ++made;
            QVERIFY(solvable(boardOf(game)));
        }
    }
    QVERIFY(made > 100);
    // A swap of two tiles is what no sequence of moves can do.
    Board swapped = solvedBoard();
    std::swap(swapped[0], swapped[1]);
    // One inversion at distance 0: odd against even.
    QVERIFY(!solvable(swapped));
}

void TestTileGame::orderStyles()
{
    TileGame game;
    // A value that is not found would come back as Normal, so a missing tile fails the Bold and
    // Home comparisons.
    const auto styleOf = [&](int value) {
        for (const auto &t : game.Tiles()) {
            if (t.Value == value)
                return t.TileStyle;
        }
        return TileGame::Style::Normal;
    };
    // Every tile one cell late: none at home, all in sequence with a neighbour.
    Board late{};
    // Value v stands in cell v and the hole in cell 0. That is 63 inversions at distance 14, a
    // board no moves can reach, and SetBoard() still has to take it.
    for (int cell = 1; cell < TileGame::CellCount; ++cell)
        late[size_t(cell)] = cell;
    QVERIFY(game.SetBoard(late));
    QVERIFY(!game.CheckBoard().won);
    for (int v = 1; v <= TileGame::TileCount; ++v)
        QCOMPARE(styleOf(v), TileGame::Style::Bold);

    // 1 and 10 swapped: the others are at home, those two in no sequence.
    Board swapped = solvedBoard();
    // This puts 10 in cell 0 above 9, and 1 in cell 9 below 2. Both must stay Normal, so
    // consecutive values one above the other make no sequence here.
    std::swap(swapped[0], swapped[9]);
    QVERIFY(game.SetBoard(swapped));
    QVERIFY(!game.CheckBoard().won);
    QCOMPARE(styleOf(1), TileGame::Style::Normal);
    QCOMPARE(styleOf(10), TileGame::Style::Normal);
    for (int v = 2; v <= TileGame::TileCount; ++v) {
        if (v != 10)
            QCOMPARE(styleOf(v), TileGame::Style::Home);
    }
    QVERIFY(!game.IsWon());
}

void TestTileGame::orderWin_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<bool>("won");
    QTest::newRow("in order") << solvedBoard() << true;
    Board lastShifted = solvedBoard();
    // The hole goes to cell 62 and 63 to the corner. This must count as won although 63 is one
    // cell past its home, so a win is not the same as every tile at v - 1.
    lastShifted[62] = 0;
    lastShifted[63] = 63;
    QTest::newRow("63 in the corner, empty left of it") << lastShifted << true;
    Board twoOut = solvedBoard();
    std::swap(twoOut[0], twoOut[1]);
    QTest::newRow("two tiles away from home") << twoOut << false;
}

void TestTileGame::orderWin()
{
    QFETCH(Board, board);
    QFETCH(bool, won);
    TileGame game;
    QVERIFY(game.SetBoard(board));
    // CheckBoard() works out the win and the styles, so it runs before IsWon() and the styles are
    // read.
    QCOMPARE(game.CheckBoard().won, won);
    QCOMPARE(game.IsWon(), won);
    // After a win the style is Won for every tile, even the shifted 63. Otherwise the tiles at
    // home are checked, and the two swapped ones are left out.
    for (const auto &t : game.Tiles()) {
        if (won)
            QCOMPARE(t.TileStyle, TileGame::Style::Won);
        else if (t.Cell == t.Value - 1)
            QCOMPARE(t.TileStyle, TileGame::Style::Home);
    }
}

void TestTileGame::sixteenClears()
{
    TileGame game;
    game.SetGameMode(TileGame::Mode::Tizenhat);
    // 5 beside 11 (cells 20, 21) and 7 above 25 (cells 2, 10) are the only
    // neighbours whose sum divides by 16.
    const Board b = {12, 17, 7,  15, 39, 21, 44, 53, 18, 13, 25, 20, 50, 38, 33, 8,
                     41, 36, 63, 23, 5,  11, 14, 37, 60, 34, 40, 1,  27, 4,  59, 6,
                     31, 2,  45, 0,  19, 22, 29, 16, 28, 48, 55, 58, 26, 30, 57, 52,
                     51, 42, 46, 62, 47, 61, 49, 43, 32, 3,  10, 56, 9,  24, 54, 35};
    QVERIFY(game.SetBoard(b));
    const auto result = game.CheckBoard();
    // Counts tiles, not pairs: 5 + 11 = 16 and 7 + 25 = 32 make four.
    QCOMPARE(result.cleared, 4);
    QVERIFY(!result.won);
    for (int i = 0; i < TileGame::TileCount; ++i) {
        const auto &t = game.Tiles()[size_t(i)];
        const bool gone = t.Cell == 20 || t.Cell == 21 || t.Cell == 2 || t.Cell == 10;
        // Clearing sets Tag to 0 and empties the caption, while Value and Cell stay, so the tile
        // still takes up its place.
        QCOMPARE(t.Tag, gone ? 0 : t.Value);
        QCOMPARE(game.Caption(i), gone ? QString() : QString::number(t.Value));
    }
}

void TestTileGame::sixteenChainsThroughClearedTile()
{
    TileGame game;
    game.SetGameMode(TileGame::Mode::Tizenhat);
    // 3 + 13 clears; the cleared 13 beside 32 clears that too. No other pair.
    const Board b = {3,  13, 32, 61, 10, 14, 45, 44, 49, 38, 0,  18, 27, 59, 16, 41,
                     26, 46, 39, 48, 33, 42, 24, 15, 62, 35, 2,  63, 20, 9,  29, 21,
                     30, 54, 53, 19, 31, 5,  60, 7,  8,  43, 40, 11, 28, 50, 12, 51,
                     34, 52, 6,  25, 58, 23, 47, 55, 4,  37, 1,  22, 56, 17, 57, 36};
    QVERIFY(game.SetBoard(b));
    const auto result = game.CheckBoard();
    // 13 counts as 0 once cleared, and 0 + 32 divides by 16. The 16 in cell 14 and the 48 in cell
    // 19 have no cleared neighbour and must stay.
    QCOMPARE(result.cleared, 3);
    for (const auto &t : game.Tiles())
        QCOMPARE(t.Tag, t.Cell <= 2 ? 0 : t.Value);
}

void TestTileGame::sixteenWin()
{
    TileGame game;
    game.SetGameMode(TileGame::Mode::Tizenhat);
    // Starts the clock, which the win has to stop; SetBoard() then replaces the shuffled board.
    game.NewGame();
    QVERIFY(game.IsRunning());
    QVERIFY(!game.IsWon());
    // Clear everything through the board check: values pairing to 16 in every
    // row, both ways round, with 16, 32 and 48 next to cleared tiles.
    Board b{};
    const int pairs[][2] = {{1, 15},  {2, 14},  {3, 13},  {4, 12},  {5, 11},  {6, 10},  {7, 9},
                            {17, 31}, {18, 30}, {19, 29}, {20, 28}, {21, 27}, {22, 26}, {23, 25},
                            {33, 47}, {34, 46}, {35, 45}, {36, 44}, {37, 43}, {38, 42}, {39, 41},
                            {49, 63}, {50, 62}, {51, 61}, {52, 60}, {53, 59}, {54, 58}, {55, 57}};
    int cell = 0;
    // 28 pairs fill cells 0 to 55, four to a row, so no pair is split by the end of a row.
    for (const auto &p : pairs) {
        b[size_t(cell++)] = p[0];
        b[size_t(cell++)] = p[1];
    }
    // 8 + 24 = 32 and 40 + 56 = 96 clear as pairs; 16, 32 and 48 then go one after another,
    // beginning beside the cleared 56.
    for (int v : {8, 24, 40, 56, 16, 32, 48})
        b[size_t(cell++)] = v;
    QCOMPARE(cell, 63);
    QVERIFY(game.SetBoard(b));
    const int before = game.Seconds();
    const auto result = game.CheckBoard();
    QVERIFY(result.won);
    QVERIFY(game.IsWon());
    QVERIFY(!game.IsRunning());
    // A win adds one second as it stops the clock.
    QCOMPARE(game.Seconds(), before + 1);
    for (const auto &t : game.Tiles())
        QCOMPARE(t.TileStyle, TileGame::Style::Won);
}

void TestTileGame::freshSixteenBoardHasNoPair()
{
    TileGame game(2024);
    game.SetGameMode(TileGame::Mode::Tizenhat);
    for (int i = 0; i < 20; ++i) {
        int lastAttempt = 0;
        // The result must be the number of the last attempt reported; in this mode it need not be
        // 1.
        const int attempts = game.NewGame([&](int n) { lastAttempt = n; });
        QCOMPARE(lastAttempt, attempts);
        const Board b = boardOf(game);
        for (int cell = 0; cell < 64; ++cell) {
            const int v = b[size_t(cell)];
            if (!v)
                continue;
            // Looking right and down meets each neighbouring pair once. The column test keeps cell
            // 7 from being paired with cell 8 in the next row.
            if (cell % 8 < 7 && b[size_t(cell + 1)])
                QVERIFY((v + b[size_t(cell + 1)]) % 16 != 0);
            if (cell < 56 && b[size_t(cell + 8)])
                QVERIFY((v + b[size_t(cell + 8)]) % 16 != 0);
        }
        // Nothing may be cleared on a new board.
        for (const auto &t : game.Tiles())
            QCOMPARE(t.Tag, t.Value);
    }
}

void TestTileGame::clock()
{
    QCOMPARE(TileGame::TimeText(0), QStringLiteral("00:00:00"));
    QCOMPARE(TileGame::TimeText(3725), QStringLiteral("01:02:05"));
    // Hours neither start again at 24 nor stop at two digits.
    QCOMPARE(TileGame::TimeText(100 * 3600), QStringLiteral("100:00:00"));

    TileGame game(1);
    game.NewGame();
    QVERIFY(game.IsRunning());
    QCOMPARE(game.ClockText(), QStringLiteral("00:00:00"));
    game.Tick();
    game.Tick();
    QCOMPARE(game.ClockText(), QStringLiteral("00:00:02"));
    // The result tells whether the clock runs after the call: false for paused, true for resumed.
    QVERIFY(!game.TogglePause());
    QCOMPARE(game.ClockText(), QStringLiteral("--:--:--"));
    // A tick during the pause is not counted, as the unchanged two seconds show after resuming.
    game.Tick();
    QVERIFY(game.TogglePause());
    QCOMPARE(game.ClockText(), QStringLiteral("00:00:02"));
    game.Tick();
    QCOMPARE(game.Seconds(), 3);
    // A new game starts the clock from zero.
    game.NewGame();
    QCOMPARE(game.Seconds(), 0);

    // Winning stops the clock one second on, and it stays stopped.
    QVERIFY(game.SetBoard(solvedBoard()));
    game.CheckBoard();
    QCOMPARE(game.Seconds(), 1);
    QVERIFY(!game.IsRunning());
    // After a win the pause switch must not start the clock again, and the text keeps showing the
    // time instead of dashes.
    QVERIFY(!game.TogglePause());
    game.Tick();
    QCOMPARE(game.ClockText(), QStringLiteral("00:00:01"));
}

void TestTileGame::setBoardRefusesBrokenBoards()
{
    TileGame game;
    QVERIFY(game.SetBoard(solvedBoard()));
    const Board before = boardOf(game);
    Board twice = solvedBoard();
    // 1 now stands twice and 2 is missing.
    twice[1] = 1;
    QVERIFY(!game.SetBoard(twice));
    Board full = solvedBoard();
    // No cell is left empty.
    full[63] = 64;
    QVERIFY(!game.SetBoard(full));
    // A refused board must leave the earlier one in place, with no part of it written over.
    QCOMPARE(boardOf(game), before);
}

QUIB_TEST_MAIN(TestTileGame)
#include "tst_tilegame.moc"
