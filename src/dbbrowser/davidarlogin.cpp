#include "davidarlogin.h"

#include "dbformparts.h"

#include "frame/translate.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarLogin *DAVidarLogin = nullptr;

TDAVidarLogin::TDAVidarLogin(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarLogin)
        DAVidarLogin = this;
    setObjectName(QStringLiteral("DAVidarLogin"));
    setWindowTitle(QStringLiteral("Bejelentkezés"));
    setModal(true);

    lDatabase = DbForm::valueLabel(this, "lDatabase");
    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = DbForm::passwordEdit(this, "edPassword");
    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    auto *form = new QFormLayout;
    form->addRow(DbForm::label(this, "Label1", "Adatbázis:", lDatabase), lDatabase);
    form->addRow(DbForm::label(this, "Label2", "&Felhasználó:", edUserName), edUserName);
    form->addRow(DbForm::label(this, "Label3", "&Jelszó:", edPassword), edPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    setFixedSize(300, 140);

    TranslateComponentTexts(this, true);
}

TDAVidarLogin::~TDAVidarLogin()
{
    if (DAVidarLogin == this)
        DAVidarLogin = nullptr;
}

bool TDAVidarLogin::ask(const QString &databaseName, QString *userName, QString *password)
{
    lDatabase->setText(databaseName);
    edUserName->setText(*userName);
    edPassword->clear();
    if (userName->isEmpty())
        edUserName->setFocus();
    else
        edPassword->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        *userName = edUserName->text();
        *password = edPassword->text();
    }
    edPassword->clear();
    return ok;
}
