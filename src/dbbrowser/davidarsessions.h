#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class TmdiDAVidar;

// Asked when a new database window is made while other windows own a
// session: the new window may borrow one of their sessions ("Rendben") or
// get a private one ("Új session létrehozása"). Made once and kept for the
// whole run.
class TDAVidarSessions : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarSessions(QWidget *parent = nullptr);
    ~TDAVidarSessions() override;

    // Lists the windows whose session may be borrowed, asks, and returns the
    // chosen window; nullptr for a private session (also without choices).
    TmdiDAVidar *chooseOwner(const QList<TmdiDAVidar *> &owners);

    QLabel *Label1 = nullptr;
    QComboBox *cbWindows = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnNew = nullptr;

private:
    // The windows behind the combo's items, in the same order.
    QList<QPointer<TmdiDAVidar>> m_windows;
};

// The one session dialog of the program (set by the first one made).
extern TDAVidarSessions *DAVidarSessions;
