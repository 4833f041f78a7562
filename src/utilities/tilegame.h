#pragma once

#include <QRandomGenerator>
#include <QString>

#include <array>
#include <functional>

// The number-tile game: 63 tiles on an 8 × 8 board with one empty cell. A
// click turns the clicked tile, the empty cell beside it and the two tiles
// that complete a 2 × 2 block, so that the clicked tile enters the empty cell.
// "Kirakó" puts the tiles in order; "Tizenhat" clears neighbours whose sum is
// a multiple of 16.
class TileGame
{
public:
    static constexpr int Columns = 8;
    static constexpr int Rows = 8;
    static constexpr int CellCount = Columns * Rows;
    static constexpr int TileCount = CellCount - 1;

    enum class Mode { Kirako = 0, Tizenhat = 1 };
    enum class Button { Left, Right };
    // How a tile is drawn: normal in the window-text colour, bold, bold navy
    // (in its home cell), bold maroon (the game is won).
    enum class Style { Normal, Bold, Home, Won };

    struct Tile
    {
        int Value = 0; // the caption, 1..63
        int Tag = 0;   // the value, 0 once cleared in "Tizenhat"
        int Cell = 0;  // row × 8 + column
        Style TileStyle = Style::Normal;
    };

    struct CheckResult
    {
        int cleared = 0; // tiles cleared by this check ("Tizenhat")
        bool won = false;
    };

    explicit TileGame(quint32 seed = QRandomGenerator::global()->generate());

    Mode GameMode() const { return m_mode; }
    void SetGameMode(Mode mode) { m_mode = mode; }

    // A new board with the clock at zero and running. onAttempt(n) is called
    // before every attempt (n from 1); "Kirakó" needs one attempt and always
    // gives a board that can be put in order, "Tizenhat" draws again until no
    // pair clears at once. Returns the number of attempts.
    int NewGame(const std::function<void(int attempt)> &onAttempt = {});

    // Tiles in the window's order.
    const std::array<Tile, TileCount> &Tiles() const { return m_tiles; }
    // Tile index standing in cell, -1 for the empty cell.
    int TileAt(int cell) const { return m_cellTile[size_t(cell)]; }
    int EmptyCell() const { return m_empty; }
    // The caption of tile i: its value, empty once cleared.
    QString Caption(int tile) const;

    // A mouse release on tile. True when the block turned; the board check
    // has then run (and a win stopped the clock).
    bool Click(int tile, Button button);
    CheckResult CheckBoard();
    bool IsWon() const { return m_won; }

    // Sets the board from the values by cell (0 for the empty cell); tile i
    // gets the i-th value met. Does not run the board check. False, with the
    // board unchanged, unless the values are 1..63 once each and one 0.
    bool SetBoard(const std::array<int, CellCount> &valuesByCell);

    // The clock of the caption.
    int Seconds() const { return m_seconds; }
    bool IsRunning() const { return m_running; }
    // One timer tick: a second more while the clock runs.
    void Tick();
    // Double-click on the board or focus lost: stops a running clock (the
    // tiles are hidden), else starts it again; a won game stays stopped.
    // Returns whether the clock runs now.
    bool TogglePause();
    // What the caption shows: "00:01:05", or "--:--:--" while paused.
    QString ClockText() const;
    static QString TimeText(int seconds);

private:
    void placeValues(const std::array<int, TileCount> &values);
    void win();

    Mode m_mode = Mode::Kirako;
    QRandomGenerator m_rng;
    std::array<Tile, TileCount> m_tiles{};
    std::array<int, CellCount> m_cellTile{};
    int m_empty = CellCount - 1;
    bool m_won = false;
    int m_seconds = 0;
    bool m_running = false;
};
