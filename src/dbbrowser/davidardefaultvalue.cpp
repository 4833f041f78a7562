/*
 * Asks for one line of text, a column's default value, in a small modal dialog. There is no result
 * method: after exec() is accepted the caller reads edDefaultValue, which keeps its text until the
 * next show.
 */
#include "davidardefaultvalue.h"

#include "dbformparts.h"

#include "frame/translate.h"
#include "shared/windowplacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarDefaultValue *DAVidarDefaultValue = nullptr;

TDAVidarDefaultValue::TDAVidarDefaultValue(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarDefaultValue)
        DAVidarDefaultValue = this;
    setObjectName(QStringLiteral("DAVidarDefaultValue"));
    setWindowTitle(QStringLiteral("Default érték"));
    setModal(true);

    edDefaultValue = new QLineEdit(this);
    edDefaultValue->setObjectName(QStringLiteral("edDefaultValue"));
    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addWidget(DbForm::label(
        this, "Label1", "Kérem adja meg az oszlop alapértelmezett értékét:", edDefaultValue));
    layout->addWidget(edDefaultValue);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    setFixedSize(380, 120);

    TranslateComponentTexts(this, true);
    WindowPlacement::CentreOnParentAtFirstShow(this);
}

TDAVidarDefaultValue::~TDAVidarDefaultValue()
{
    if (DAVidarDefaultValue == this)
        DAVidarDefaultValue = nullptr;
}

void TDAVidarDefaultValue::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared on showing and not on closing, so the text survives for the caller to read after OK.
    // A text put in before the dialog is shown is lost here.
    edDefaultValue->clear();
    edDefaultValue->setFocus();
}
