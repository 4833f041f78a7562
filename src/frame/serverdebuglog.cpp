/*
 * Shows incoming debug lines as rows in a tool window that either sits in a dock of a main window
 * or stands alone. Code that shows, places or flags the window goes through outerWindow, which
 * gives the dock when there is one and the widget itself otherwise. addDebugLine appends a row,
 * drops the oldest ones beyond MaxRows and leaves the scrolling to a queued call. Docking is also
 * finished in a queued call, which hands the widget to the main window for layout.
 */
#include "serverdebuglog.h"

#include "quibmain.h"
#include "tooldock.h"
#include "translate.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TServerDebugLog *ServerDebugLog = nullptr;

TServerDebugLog::TServerDebugLog(QWidget *parent) : QWidget(parent)
{
    ServerDebugLog = this;
    setObjectName(QStringLiteral("ServerDebugLog"));
    setWindowTitle(QStringLiteral("Server Debug Log"));

    lvDebug = new QTreeWidget(this);
    lvDebug->setObjectName(QStringLiteral("lvDebug"));
    lvDebug->setColumnCount(3);
    lvDebug->setHeaderLabels(
        {QStringLiteral("Szöveg"), QStringLiteral("Időpont"), QStringLiteral("Modul")});
    lvDebug->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvDebug->setColumnWidth(0, 400);
    lvDebug->setColumnWidth(1, 200);
    lvDebug->setColumnWidth(2, 100);
    lvDebug->header()->setStretchLastSection(false);
    lvDebug->setRootIsDecorated(false);
    // Equal row heights spare the view from measuring each row, which matters with thousands of
    // them.
    lvDebug->setUniformRowHeights(true);
    lvDebug->setAllColumnsShowFocus(true);
    // The rows are a record of what arrived: they cannot be edited.
    lvDebug->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    CheckBox1 = new QCheckBox(QStringLiteral("Mindig felül"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    cbListen = new QCheckBox(QStringLiteral("Üzenetek fogadása"), Panel1);
    cbListen->setObjectName(QStringLiteral("cbListen"));
    cbListen->setChecked(true);
    Label1 =
        new QLabel(QStringLiteral("ClientSocket.SendText('DEBUG:'+ModulName+'|'+Text);"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Plain text keeps the label from being interpreted as markup.
    Label1->setTextFormat(Qt::PlainText);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    Label1->setPalette(grey);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Elemek törlése"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setAutoRaise(true);

    auto *bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(CheckBox1);
    bottom->addWidget(cbListen);
    bottom->addWidget(Label1, 1);
    bottom->addWidget(SpeedButton1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(lvDebug, 1);
    column->addWidget(Panel1);

    connect(CheckBox1, &QCheckBox::toggled, this, &TServerDebugLog::CheckBox1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TServerDebugLog::SpeedButton1Click);

    // Only a QMainWindow can carry a dock; with another parent, or none, m_dock stays null and the
    // widget becomes a window of its own.
    if (auto *main = qobject_cast<QMainWindow *>(parent)) {
        m_dock = CreateToolDock(main, this);
        // Leaving the dock gives the floating window fresh flags.
        connect(m_dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
            CheckBox1Click();
            // Dropped onto the dock area: the main window lays it out, once
            // the drop has finished.
            if (!floating)
                QMetaObject::invokeMethod(this, &TServerDebugLog::dockDropped,
                                          Qt::QueuedConnection);
        });
    } else {
        setWindowFlag(Qt::Window);
    }
    resize(720, 320);
    // CheckBox1 was checked before its signal was connected, so the on-top flag is applied here by
    // hand.
    CheckBox1Click();
    TranslateComponentTexts(this, true);
}

TServerDebugLog::~TServerDebugLog()
{
    if (ServerDebugLog == this)
        ServerDebugLog = nullptr;
}

QWidget *TServerDebugLog::outerWindow() const
{
    // The cast is needed because this const method hands out a widget that callers show, move and
    // change.
    return m_dock ? static_cast<QWidget *>(m_dock) : const_cast<TServerDebugLog *>(this);
}

bool TServerDebugLog::isDocked() const
{
    return m_dock && !m_dock->isFloating();
}

void TServerDebugLog::addDebugLine(const QString &caption, const QString &module)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, caption);
    item->setText(
        1, QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd. HH:mm:ss (zzz)")));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, module);
    lvDebug->addTopLevelItem(item);
    // takeTopLevelItem gives up ownership, so the row must be deleted here. At 10001 rows the
    // oldest, row 0, goes.
    while (lvDebug->topLevelItemCount() > MaxRows)
        delete lvDebug->takeTopLevelItem(0);
    // Scrolling lays the whole list out: once per burst of lines, not per line.
    if (!m_scrollPending) {
        // If 500 lines arrive before the event loop runs again, the first one queues the scroll
        // and the other 499 find the flag set.
        m_scrollPending = true;
        QMetaObject::invokeMethod(this, &TServerDebugLog::scrollToNewest, Qt::QueuedConnection);
    }
    // isHidden, unlike a test for visibility, is not true for a minimised window, so new lines do
    // not keep raising one the user has minimised.
    if (outerWindow()->isHidden())
        showLog();
}

void TServerDebugLog::scrollToNewest()
{
    // Cleared first, so that a line added from now on queues a scroll of its own. The list may
    // have been emptied since the call was queued, hence the row check.
    m_scrollPending = false;
    if (const int rows = lvDebug->topLevelItemCount())
        lvDebug->scrollToItem(lvDebug->topLevelItem(rows - 1));
}

void TServerDebugLog::dockDropped()
{
    // Checked again because the call runs later: the user may have pulled the dock off meanwhile.
    // Only a dock that belongs to QuibMain is handed over.
    if (isDocked() && QuibMain && m_dock->parentWidget() == QuibMain)
        QuibMain->DockPanelDockDrop(this, windowTitle());
}

void TServerDebugLog::showLog()
{
    QWidget *w = outerWindow();
    if (isDocked()) {
        // A docked log lays the dock area out again.
        dockDropped();
        w->show();
        return;
    }
    placeFirstTime();
    w->show();
    w->raise();
}

void TServerDebugLog::placeFirstTime()
{
    // A docked log returns without setting m_placed, so its first showing as a floating window is
    // still centred. After that the position is left as the user has it.
    if (m_placed || isDocked())
        return;
    m_placed = true;
    CentreOnScreen(outerWindow(), QSize(720, 320));
}

void TServerDebugLog::CheckBox1Click()
{
    QWidget *w = outerWindow();
    // While docked the dock is not a window and has no on-top state; topLevelChanged calls this
    // again once it floats.
    if (!w->isWindow())
        return;
    const bool onTop = CheckBox1->isChecked();
    // Setting a window flag hides the window, so nothing is touched when the flag already matches.
    // Otherwise the visibility is noted first and restored afterwards.
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        w->show();
}

void TServerDebugLog::SpeedButton1Click()
{
    lvDebug->clear();
}
