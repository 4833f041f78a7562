#pragma once

#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
struct DbLoginRequest;

// "Bejelentkezés": asked when a server wants a password that the connection
// was not given (a connection without user name, a session file, whose
// passwords are never stored), and before every connection that a file
// names, which it then names with its server. Made once and kept for the
// whole run.
class TDAVidarLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarLogin(QWidget *parent = nullptr);
    ~TDAVidarLogin() override;

    // Asks for the login of the database request names; false when
    // cancelled. A database in a local file asks only whether to open it.
    // The password field is emptied again before returning.
    bool ask(const DbLoginRequest &request, QString *userName, QString *password);

    QLabel *lNote = nullptr;
    QLabel *lServer = nullptr;
    QLabel *lDatabase = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    QFormLayout *m_form = nullptr;
};

// The one login dialog of the program (set by the first one made).
extern TDAVidarLogin *DAVidarLogin;
