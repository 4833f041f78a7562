#pragma once

#include <QDialog>

class MdiChild;
class QToolButton;
class QTreeWidget;

// "Ablak kiválasztása": every child window of the main window in a list,
// several at a time to minimise, restore or close.
class TWindowList : public QDialog
{
    Q_OBJECT

public:
    explicit TWindowList(QWidget *parent = nullptr);
    ~TWindowList() override;

    // Fills the list with the main window's child windows and, unless the
    // dialog is already up, shows it modally.
    void doChooseWindow();
    // Only the filling: nothing selected afterwards.
    void fillWindowList();

    // The child windows of the selected items, in list order.
    QList<MdiChild *> selectedWindows() const;

    QTreeWidget *lvWindows = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;

public Q_SLOTS:
    void lvWindowsDblClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
};

// The one window-list dialog of the running program (null before it exists).
extern TWindowList *WindowList;
