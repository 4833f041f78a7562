/*
 * Puts a window of tile buttons and a one-second clock around a TileGame, which holds the rules
 * and the state. Showing the window starts a new game; mouse releases on the tiles are caught by
 * an event filter and passed to m_game.Click(), and drawBoard() then redraws from the model.
 * Button i in m_tiles stands for tile i in the model for the window's whole life: a move changes
 * where the button sits, not its index. Pausing, hiding and winning stop the timer.
 */
#include "game1.h"

#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/windowplacement.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QToolButton>

TfrmGame1 *frmGame1 = nullptr;

namespace {
const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);
const QColor kGrey(128, 128, 128);
} // namespace

TfrmGame1::TfrmGame1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    frmGame1 = this;
    setObjectName(QStringLiteral("frmGame1"));
    setWindowTitle(TileGame::TimeText(0));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kGrey);
    setPalette(grey);
    setFixedSize(TileGame::Columns * CellSize, TileGame::Rows * CellSize);

    for (int i = 0; i < TileGame::TileCount; ++i) {
        auto *tile = new QToolButton(this);
        tile->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        tile->setFocusPolicy(Qt::NoFocus);
        tile->setFixedSize(CellSize, CellSize);
        tile->setAutoFillBackground(true);
        // The filter sees the release of either mouse button; clicked() would report the left one
        // alone.
        tile->installEventFilter(this);
        m_tiles.append(tile);
    }

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfrmGame1::Timer1Timer);

    drawBoard();
    WindowPlacement::CentreOnParentAtFirstShow(this);
    TranslateComponentTexts(this, true);
}

// The timer is stopped first and started last, so no second is counted while the board is
// generated.
void TfrmGame1::NewGame()
{
    Timer1.stop();
    m_game.SetGameMode(GameMode);
    for (QToolButton *tile : std::as_const(m_tiles))
        tile->hide();
    m_game.NewGame([](int attempt) {
        if (!QuibMain)
            return;
        QuibMain->setStatusText(MessageTable::instance().format(472, {attempt}));
        // Lets the status text repaint during the search; user input stays queued, so a click
        // cannot reach the half-made board.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    drawBoard();
    showClock();
    Timer1.start();
    if (QuibMain)
        QuibMain->setStatusText(QString());
}

bool TfrmGame1::SetBoard(const std::array<int, TileGame::CellCount> &valuesByCell)
{
    if (!m_game.SetBoard(valuesByCell))
        return false;
    drawBoard();
    return true;
}

void TfrmGame1::drawBoard()
{
    // A game that is neither running nor won has its tiles hidden.
    const bool shown = m_game.IsRunning() || m_game.IsWon();
    const auto &tiles = m_game.Tiles();
    for (int i = 0; i < TileGame::TileCount; ++i) {
        const TileGame::Tile &t = tiles[size_t(i)];
        QToolButton *button = m_tiles[i];
        // Cells count row by row from the top left: on 8 columns, cell 10 is column 2, row 1, so x
        // = 2 * 23 + 1 = 47 and y = 23.
        button->move((t.Cell % TileGame::Columns) * CellSize + 1,
                     (t.Cell / TileGame::Columns) * CellSize);
        button->setText(m_game.Caption(i));
        QFont font = this->font();
        font.setBold(t.TileStyle != TileGame::Style::Normal);
        button->setFont(font);
        QPalette p = palette();
        p.setColor(QPalette::Button, QPalette().color(QPalette::Button));
        switch (t.TileStyle) {
        case TileGame::Style::Home:
            p.setColor(QPalette::ButtonText, kNavy);
            break;
        case TileGame::Style::Won:
            p.setColor(QPalette::ButtonText, kMaroon);
            break;
        default:
            p.setColor(QPalette::ButtonText, QPalette().color(QPalette::WindowText));
            break;
        }
        button->setPalette(p);
        button->setVisible(shown);
    }
}

void TfrmGame1::showClock()
{
    setWindowTitle(m_game.ClockText());
}

void TfrmGame1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; they
    // keep the current game.
    if (!event->spontaneous())
        NewGame();
}

void TfrmGame1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        Timer1.stop();
}

// FormDblClick() toggles, so the IsRunning() test matters: without it, leaving a paused game would
// resume it.
void TfrmGame1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Leaving the window pauses a running game.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() &&
        m_game.IsRunning())
        FormDblClick();
}

void TfrmGame1::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    FormDblClick();
}

// The timer follows the result of TogglePause(): true starts it, false stops it.
void TfrmGame1::FormDblClick()
{
    if (m_game.TogglePause())
        Timer1.start();
    else
        Timer1.stop();
    showClock();
    drawBoard();
}

void TfrmGame1::Timer1Timer()
{
    m_game.Tick();
    showClock();
}

void TfrmGame1::SpeedButton1MouseUp(int tile, Qt::MouseButton button)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    if (!m_game.IsRunning() || m_game.IsWon())
        return;
    if (!m_game.Click(tile,
                      button == Qt::LeftButton ? TileGame::Button::Left : TileGame::Button::Right))
        return;
    if (m_game.IsWon()) {
        Timer1.stop();
        showClock();
    }
    drawBoard();
}

// The release is observed, not consumed: the base result lets the button handle it too, so its
// pressed look is reset.
bool TfrmGame1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const int tile = m_tiles.indexOf(static_cast<QToolButton *>(watched));
        if (tile >= 0)
            SpeedButton1MouseUp(tile, static_cast<QMouseEvent *>(event)->button());
    }
    return QWidget::eventFilter(watched, event);
}
