#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Bejelentkezés": asked when a server wants a password that the connection
// was not given (a connection without user name, a session file, whose
// passwords are never stored). Made once and kept for the whole run.
class TDAVidarLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarLogin(QWidget *parent = nullptr);
    ~TDAVidarLogin() override;

    // Asks for the login of databaseName; false when cancelled. The password
    // field is emptied again before returning.
    bool ask(const QString &databaseName, QString *userName, QString *password);

    QLabel *lDatabase = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The one login dialog of the program (set by the first one made).
extern TDAVidarLogin *DAVidarLogin;
