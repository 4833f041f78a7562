#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class MdiChild;
class QLabel;
class QLineEdit;
class QPushButton;

// The keyboard lock: while it is up every child window is minimised and the
// program takes no input until the lock password is typed. Only the right
// password closes it; the windows then get back the states they had.
class TdlgKeyboardLock : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgKeyboardLock(QWidget *parent = nullptr);
    ~TdlgKeyboardLock() override;

    // The lock command: does nothing while no lock password is set,
    // otherwise locks until the password is given.
    static void Billentyzr1Click();

    QLineEdit *Edit1 = nullptr;
    QPushButton *OKBtn = nullptr;

public Q_SLOTS:
    void OKBtnClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct SavedWindowState
    {
        QPointer<MdiChild> form;
        Qt::WindowStates state;
        bool active = false;
    };

    bool passwordMatches() const;
    void unlock();

    QList<SavedWindowState> SavedWindows;
};

// The one lock dialog of the running program (null before it exists).
extern TdlgKeyboardLock *dlgKeyboardLock;
