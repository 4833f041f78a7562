/*
 * Builds a small modal dialog with two radio choices, whose answer is read from rgPrint after it
 * closes.
 */
#include "davidarprintdlg.h"

#include "dbformparts.h"

#include "frame/translate.h"
#include "shared/radiogroup.h"

#include <QPushButton>
#include <QVBoxLayout>

TDAVidarPrintDlg *DAVidarPrintDlg = nullptr;

TDAVidarPrintDlg::TDAVidarPrintDlg(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarPrintDlg)
        DAVidarPrintDlg = this;
    setObjectName(QStringLiteral("DAVidarPrintDlg"));
    setWindowTitle(QStringLiteral("DAVidar nyomtatás"));
    setModal(true);

    rgPrint = new RadioGroup(this);
    rgPrint->setObjectName(QStringLiteral("rgPrint"));
    // The order has to follow Choice, where Query is 0 and Table is 1, because the item index is
    // set from that enum.
    rgPrint->setItems({QStringLiteral("A lekérdezés"), QStringLiteral("A táblázat")});
    rgPrint->setItemIndex(Query);
    OKBtn = DbForm::okButton(this, "OKBtn");
    OKBtn->setText(QStringLiteral("Nyomtatás"));
    CancelBtn = DbForm::cancelButton(this, "CancelBtn");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgPrint);
    layout->addLayout(DbForm::buttonRow({OKBtn, CancelBtn}));

    TranslateComponentTexts(this, true);
    // Measured after translation, since the texts decide the width: a hint of 200 by 110 gives 260
    // by 110, while one 300 wide stays 300.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

TDAVidarPrintDlg::~TDAVidarPrintDlg()
{
    if (DAVidarPrintDlg == this)
        DAVidarPrintDlg = nullptr;
}
