#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CommandServer;
class DocumentDispatcher;
class MdiChild;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QProgressBar;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QTreeWidget;
class SplitterBar;
class StatusPanels;
class TFileDrag;
class TINetDetector;
class TPanelOC;
class ToolbarStrip;

// The main window: a multiple-document frame that hosts every tool window,
// carries the main menu, the tabbed toolbar, the two status bars, the side
// window list and the dock area for tool windows, and owns the state the
// whole program shares.
class TQuibMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TQuibMain(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TQuibMain() override;

    // --- services for the tools ---
    void EnableCommandsForKind(int kind);
    void RefreshWindowList();
    // The child window the commands act on (also while the main window is inactive).
    MdiChild *activeChild() const;
    QList<MdiChild *> childWindows() const;
    // Shows child in the document area at the size it was given (shrunk
    // where the area is smaller), cascaded below the others, and activates it.
    QMdiSubWindow *addChild(MdiChild *child);
    void childDestroyed(MdiChild *child);
    // Panel 1 of the status bar: outcome and progress texts of every tool.
    void setStatusText(const QString &text);
    QString statusText() const;
    // A status panel text that belongs to the active child (an editor's caret
    // position and tag): it goes when another child becomes active or the
    // last one closes.
    void setChildStatus(int panel, const QString &text);
    // A mouse entering a child window ends the toolbar's hover.
    void WMMouseLeave();
    // Opens every name of PendingFiles; the tools register their openers.
    void OpenPendingFiles();
    // A menu command by its component name (m1Open ...); null when none.
    QAction *menuAction(const QString &name) const;
    // Makes a command usable (commands of tools that are not there stay
    // disabled) and returns it for connecting; null when no such command.
    QAction *connectCommand(const QString &name);
    static bool commandEnabledForKind(const QAction *action, int kind);
    // Shows a tool window docked into the dock area below the child windows.
    void DockPanelDockDrop(QWidget *toolWindow, const QString &title);
    // The program's one current printer: the printer setup chooses it and
    // every print uses it. High resolution; a PDF file where the machine has
    // no printer installed.
    QPrinter *printer();
    // The printer setup dialog ("psd") on the current printer; false when it
    // was cancelled.
    bool setupPrinter();

    // Shared state.
    QStringList PendingFiles;
    bool ParamsHandled = false;
    bool ShuttingDown = false;
    // The window accepted its close: the program is ending.
    bool isClosed() const { return m_closeDone; }
    bool ClosingWithoutSave = false;
    bool SaveSQLEnabled = true;
    bool SaveSessionEnabled = true;
    // 1 after a failed SQL run on a database window's own thread.
    int SQLErrorFlag = 0;

    QMdiArea *mdi() const { return m_mdi; }
    StatusPanels *Status = nullptr;
    StatusPanels *status2 = nullptr;
    QTreeWidget *lvWindows = nullptr;
    ToolbarStrip *pbMenu = nullptr;
    QWidget *menuPanel = nullptr;
    QMenu *pmWindowList = nullptr;
    TPanelOC *pnlServ = nullptr;
    // Widens and narrows the open services panel.
    SplitterBar *splServ = nullptr;
    // The width of the services list's first column: read with the window's
    // placement ("ServList"), kept current by the services panel, written on
    // close.
    int ServListWidth = 150;
    TFileDrag *DragAndDropFiles = nullptr;
    TINetDetector *INetDetector1 = nullptr;
    // Opening and saving documents; the tools register their kinds with it.
    DocumentDispatcher *Documents = nullptr;
    // Offers to save a changed HTML tag list; the HTML tools provide it.
    std::function<void()> saveTagList;
    // "/zip" and "/unzip" on the command line; the archive tool provides it.
    std::function<bool(const QStringList &arguments)> archiveCommandLine;
    // The tray's system summary; the system information tool provides it.
    std::function<QString()> systemSummary;
    // The local command port; created by the program, not by tests.
    CommandServer *ss = nullptr;

    // Requests to open files that wait for a question to close (or for the
    // files before them to open) hold at most this many bytes, as they came,
    // per channel; a request beyond it is refused and the refusal is told.
    static constexpr qint64 MaxWaitingOpenBytes = 1024 * 1024;
    // Tells in the status line and the debug log that a request to open
    // names was refused because too many requests wait.
    void reportRefusedOpen(const QStringList &names);

public Q_SLOTS:
    void doQuit();
    // A second start's message (instanceMessage): its names are opened.
    void handleInstanceMessage(const QByteArray &message);
    // Names handed over by a second start or the command port: the window
    // comes to the front, and the names (not "/hide") replace the pending
    // files and are opened.
    void openInstanceFiles(const QStringList &names);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::unique_ptr<QPrinter> m_printer;
    // Printers a failed print spoiled; kept, as a print preview may still
    // hold one.
    std::vector<std::unique_ptr<QPrinter>> m_spoiledPrinters;

    void createMenus();
    void appendShortcutsToHints();
    void createStatusBars();
    void createWindowList();
    void createTray();
    void showTraySummary();
    void openCommandLineFiles();
    void applyFirstStartBounds();
    int menuBarWidthNeeded();
    void readPlacement();
    void writePlacement();
    void placeChild(QMdiSubWindow *sub, const QSize &designed);
    void childActivated(QMdiSubWindow *sub);
    void clearChildStatus();
    void readServicePlacement();
    void writeServicePlacement();
    bool splServCanResize(int *newSize) const;
    void splServMoved(int size);
    bool closeChildren();
    void ApplicationHint(const QString &hint);
    void INetDetector1Changed(bool online);
    void activateFromInstance();

    // "&Ablakok" commands.
    void connectFrameCommands();
    void doDragDropFiles(const QStringList &files);
    void doChooseWindow();
    void doArrange();
    void doFormatWindowList();
    void doWindowListPosition();
    void doCloseAllWithSave();
    void m4CloseAllWithoutSaveClick();
    void dominimizeAll();
    void doWindowMaximize();
    void closeAllChildren();

    QStringList m_arguments;
    QMdiArea *m_mdi = nullptr;
    QSplitter *listaSplit = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QHash<QString, QAction *> m_actions;
    // Children added while the document area was hidden, placed when it shows.
    QList<QPair<QPointer<QMdiSubWindow>, QSize>> m_pendingPlacements;
    // Second starts' names that came while a question was open or files
    // were being opened, with the size of the message that brought them.
    struct WaitingNames
    {
        QStringList names;
        qint64 bytes = 0;
    };
    QList<WaitingNames> m_instanceWaiting;
    qint64 m_instanceWaitingBytes = 0;
    QTimer *m_instanceRetry = nullptr;
    bool m_instanceOpening = false;
    void openWaitingInstanceFiles();
    QPointer<MdiChild> m_statusChild;
    QHash<int, QString> m_childStatus;
    int m_lastKind = 0;
    bool m_closeDone = false;
    bool m_splashStarted = false;
};

// The one main window of the running program (null before it exists).
extern TQuibMain *QuibMain;
