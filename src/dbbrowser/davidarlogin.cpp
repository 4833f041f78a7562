/*
 * Fills one modal dialog anew for each login question and hands the answer back through pointers.
 * The constructor builds the widgets and the form rows once and, if no other instance is
 * registered, makes itself the global one. ask then shows or hides rows to suit the request, runs
 * the dialog modally and copies the fields out only when it was accepted.
 */
#include "davidarlogin.h"

#include "dbformparts.h"

#include "frame/translate.h"
#include "platform/dbdatabase.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarLogin *DAVidarLogin = nullptr;

TDAVidarLogin::TDAVidarLogin(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    // A second instance leaves the registered one in place.
    if (!DAVidarLogin)
        DAVidarLogin = this;
    setObjectName(QStringLiteral("DAVidarLogin"));
    setWindowTitle(QStringLiteral("Bejelentkezés"));
    setModal(true);

    lNote = new QLabel(QStringLiteral("Egy megnyitott állomány ehhez az adatbázishoz "
                                      "kapcsolódna. Csak akkor kapcsolódjon, ha ezt "
                                      "Ön is így akarja."),
                       this);
    lNote->setObjectName(QStringLiteral("lNote"));
    lNote->setWordWrap(true);
    lServer = DbForm::valueLabel(this, "lServer");
    lDatabase = DbForm::valueLabel(this, "lDatabase");
    lDatabase->setWordWrap(true);
    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = DbForm::passwordEdit(this, "edPassword");
    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    m_form = new QFormLayout;
    m_form->addRow(DbForm::label(this, "Label4", "Kiszolgáló:", lServer), lServer);
    m_form->addRow(DbForm::label(this, "Label1", "Adatbázis:", lDatabase), lDatabase);
    m_form->addRow(DbForm::label(this, "Label2", "&Felhasználó:", edUserName), edUserName);
    m_form->addRow(DbForm::label(this, "Label3", "&Jelszó:", edPassword), edPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lNote);
    layout->addLayout(m_form);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(340);

    // Runs last, when the widgets and their texts exist.
    TranslateComponentTexts(this, true);
}

TDAVidarLogin::~TDAVidarLogin()
{
    // An unregistered instance must not clear the pointer to the one still alive.
    if (DAVidarLogin == this)
        DAVidarLogin = nullptr;
}

// Both pointers must be valid: userName is read as the suggested name, and both are written on
// acceptance. After a cancel the caller's strings are unchanged.
bool TDAVidarLogin::ask(const DbLoginRequest &request, QString *userName, QString *password)
{
    lNote->setVisible(request.beforeConnecting);
    lServer->setText(request.server);
    // Hiding a row takes its label along, and the fixed size constraint fits the dialog to the
    // rows left.
    m_form->setRowVisible(lServer, !request.local);
    lDatabase->setText(request.database);
    m_form->setRowVisible(edUserName, !request.local);
    m_form->setRowVisible(edPassword, !request.local);
    edUserName->setText(*userName);
    edPassword->clear();
    // Focus goes to the first thing still needed: with a name already given, that is the password.
    if (request.local)
        btnOK->setFocus();
    else if (userName->isEmpty())
        edUserName->setFocus();
    else
        edPassword->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        *userName = edUserName->text();
        *password = edPassword->text();
    }
    // The widget outlives this call, so the password would otherwise stay in it.
    edPassword->clear();
    return ok;
}
