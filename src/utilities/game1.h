#pragma once

#include "utilities/tilegame.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QToolButton;

// The number-tile game window: 63 tiles on an 8 × 8 board. A click turns a
// 2 × 2 block so the clicked tile enters the empty cell; the caption shows the
// playing time, and a double click on the board (or leaving the window)
// pauses.
class TfrmGame1 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CellSize = 23;

    explicit TfrmGame1(QWidget *parent = nullptr);

    // Chosen by the menu before the window is shown.
    TileGame::Mode GameMode = TileGame::Mode::Kirako;

    // A new board in GameMode with the clock at zero and running; showing
    // the window does this.
    void NewGame();

    const TileGame &Game() const { return m_game; }
    // The button of tile i, in the window's order.
    QToolButton *Tile(int i) const { return m_tiles.at(i); }
    // Sets the board (values by cell, 0 for the empty cell) and draws it.
    bool SetBoard(const std::array<int, TileGame::CellCount> &valuesByCell);

    QTimer Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SpeedButton1MouseUp(int tile, Qt::MouseButton button);
    void Timer1Timer();
    void FormDblClick();
    void drawBoard();
    void showClock();

    TileGame m_game;
    QList<QToolButton *> m_tiles;
};

// The game window, created with the main window.
extern TfrmGame1 *frmGame1;
