#include "tilegame.h"

namespace {

struct Step
{
    int dx;
    int dy;
};
constexpr Step kLeft{-1, 0};
constexpr Step kRight{1, 0};
constexpr Step kUp{0, -1};
constexpr Step kDown{0, 1};

// One row of the move table: where the empty cell lies from the clicked tile,
// and where the tile that takes the clicked tile's place lies. The block's
// fourth tile stands at other + empty and moves into other's cell.
struct Turn
{
    Step empty;
    Step other;
};

// The left button turns the block counter-clockwise.
constexpr Turn kLeftTurns[] = {
    {kLeft, kDown},
    {kRight, kUp},
    {kUp, kLeft},
    {kDown, kRight},
};
// The right button turns it clockwise.
constexpr Turn kRightTurns[] = {
    {kLeft, kUp},
    {kRight, kDown},
    {kUp, kRight},
    {kDown, kLeft},
};

bool onBoard(int x, int y)
{
    return x >= 0 && x < TileGame::Columns && y >= 0 && y < TileGame::Rows;
}

int cellOf(int x, int y)
{
    return y * TileGame::Columns + x;
}

} // namespace

TileGame::TileGame(quint32 seed) : m_rng(seed)
{
    std::array<int, TileCount> values{};
    for (int i = 0; i < TileCount; ++i)
        values[size_t(i)] = i + 1;
    placeValues(values);
}

void TileGame::placeValues(const std::array<int, TileCount> &values)
{
    for (int i = 0; i < TileCount; ++i) {
        Tile &t = m_tiles[size_t(i)];
        t.Value = values[size_t(i)];
        t.Tag = t.Value;
        t.Cell = i;
        t.TileStyle = Style::Normal;
        m_cellTile[size_t(i)] = i;
    }
    m_empty = CellCount - 1;
    m_cellTile[size_t(m_empty)] = -1;
    m_won = false;
}

bool TileGame::SetBoard(const std::array<int, CellCount> &valuesByCell)
{
    std::array<bool, CellCount> seen{};
    for (int v : valuesByCell) {
        if (v < 0 || v > TileCount || seen[size_t(v)])
            return false;
        seen[size_t(v)] = true;
    }
    int next = 0;
    for (int cell = 0; cell < CellCount; ++cell) {
        const int v = valuesByCell[size_t(cell)];
        if (v == 0) {
            m_empty = cell;
            m_cellTile[size_t(cell)] = -1;
            continue;
        }
        Tile &t = m_tiles[size_t(next)];
        t.Value = v;
        t.Tag = v;
        t.Cell = cell;
        t.TileStyle = Style::Normal;
        m_cellTile[size_t(cell)] = next++;
    }
    m_won = false;
    return true;
}

int TileGame::NewGame(const std::function<void(int)> &onAttempt)
{
    m_running = false;
    m_seconds = 0;
    int attempt = 0;
    for (;;) {
        ++attempt;
        if (onAttempt)
            onAttempt(attempt);
        // Each value is drawn again until it differs from all earlier ones.
        std::array<int, TileCount> values{};
        std::array<bool, TileCount + 1> used{};
        for (int i = 0; i < TileCount; ++i) {
            int v = 0;
            do {
                v = int(m_rng.bounded(1, TileCount + 1));
            } while (used[size_t(v)]);
            used[size_t(v)] = true;
            values[size_t(i)] = v;
        }
        if (m_mode == Mode::Kirako) {
            // Every turn of a block is an odd permutation that moves the empty
            // cell by one step, so with the empty cell at home only an even
            // order of the tiles can be put right. Mend an odd one with a swap.
            std::array<bool, TileCount> seen{};
            int cycles = 0;
            for (int i = 0; i < TileCount; ++i) {
                if (seen[size_t(i)])
                    continue;
                ++cycles;
                for (int j = i; !seen[size_t(j)]; j = values[size_t(j)] - 1)
                    seen[size_t(j)] = true;
            }
            if ((TileCount - cycles) % 2 != 0)
                std::swap(values[0], values[1]);
        }
        placeValues(values);
        const CheckResult check = CheckBoard();
        if (m_mode == Mode::Kirako || check.cleared == 0)
            break;
    }
    m_running = true;
    return attempt;
}

QString TileGame::Caption(int tile) const
{
    const Tile &t = m_tiles[size_t(tile)];
    if (m_mode == Mode::Tizenhat && t.Tag == 0)
        return {};
    return QString::number(t.Value);
}

bool TileGame::Click(int tile, Button button)
{
    if (tile < 0 || tile >= TileCount)
        return false;
    Tile &clicked = m_tiles[size_t(tile)];
    const int x = clicked.Cell % Columns;
    const int y = clicked.Cell / Columns;
    const int ex = m_empty % Columns;
    const int ey = m_empty / Columns;
    const auto &turns = button == Button::Left ? kLeftTurns : kRightTurns;
    for (const Turn &turn : turns) {
        if (x + turn.empty.dx != ex || y + turn.empty.dy != ey)
            continue;
        const int ox = x + turn.other.dx;
        const int oy = y + turn.other.dy;
        const int fx = ox + turn.empty.dx;
        const int fy = oy + turn.empty.dy;
        if (!onBoard(ox, oy) || !onBoard(fx, fy))
            continue;
        const int tileCell = clicked.Cell;
        const int otherCell = cellOf(ox, oy);
        const int fourthCell = cellOf(fx, fy);
        const int other = m_cellTile[size_t(otherCell)];
        const int fourth = m_cellTile[size_t(fourthCell)];

        clicked.Cell = m_empty;
        m_cellTile[size_t(m_empty)] = tile;
        m_tiles[size_t(other)].Cell = tileCell;
        m_cellTile[size_t(tileCell)] = other;
        m_tiles[size_t(fourth)].Cell = otherCell;
        m_cellTile[size_t(otherCell)] = fourth;
        m_empty = fourthCell;
        m_cellTile[size_t(fourthCell)] = -1;
        CheckBoard();
        return true;
    }
    return false;
}

TileGame::CheckResult TileGame::CheckBoard()
{
    CheckResult result;
    if (m_mode == Mode::Tizenhat) {
        // One pass in the window's order; a tile cleared earlier in the pass
        // counts as 0, so it takes a neighbouring 16, 32 or 48 with it.
        for (Tile &a : m_tiles) {
            for (Tile &b : m_tiles) {
                const bool right = b.Cell == a.Cell + 1 && b.Cell % Columns != 0;
                const bool below = b.Cell == a.Cell + Columns;
                if (!right && !below)
                    continue;
                if ((a.Tag + b.Tag) % 16 != 0)
                    continue;
                result.cleared += (a.Tag != 0) + (b.Tag != 0);
                a.Tag = 0;
                b.Tag = 0;
            }
        }
        result.won =
            std::all_of(m_tiles.begin(), m_tiles.end(), [](const Tile &t) { return t.Tag == 0; });
    } else {
        for (Tile &t : m_tiles)
            t.TileStyle = Style::Normal;
        for (Tile &a : m_tiles) {
            const int x = a.Cell % Columns;
            const int y = a.Cell / Columns;
            if (x + 1 < Columns) {
                const int r = m_cellTile[size_t(a.Cell + 1)];
                if (r >= 0 && m_tiles[size_t(r)].Value == a.Value + 1) {
                    a.TileStyle = Style::Bold;
                    m_tiles[size_t(r)].TileStyle = Style::Bold;
                }
            }
            if (y + 1 < Rows) {
                const int d = m_cellTile[size_t(a.Cell + Columns)];
                if (d >= 0 && m_tiles[size_t(d)].Value == a.Value + Columns) {
                    a.TileStyle = Style::Bold;
                    m_tiles[size_t(d)].TileStyle = Style::Bold;
                }
            }
        }
        int home = 0;
        for (Tile &t : m_tiles) {
            if (t.Cell == t.Value - 1) {
                t.TileStyle = Style::Home;
                ++home;
            }
        }
        // 62, not 63: tile 63 at home with the empty cell just left of it wins too.
        result.won = home >= TileCount - 1;
    }
    if (result.won)
        win();
    return result;
}

void TileGame::win()
{
    if (m_running) {
        m_running = false;
        ++m_seconds;
    }
    m_won = true;
    for (Tile &t : m_tiles)
        t.TileStyle = Style::Won;
}

void TileGame::Tick()
{
    if (m_running)
        ++m_seconds;
}

bool TileGame::TogglePause()
{
    // A won game keeps its final time.
    if (m_won)
        return false;
    m_running = !m_running;
    return m_running;
}

QString TileGame::ClockText() const
{
    return m_running || m_won ? TimeText(m_seconds) : QStringLiteral("--:--:--");
}

QString TileGame::TimeText(int seconds)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}
