/*
 * Builds a small modal form with two text fields and wires its two buttons to accept and reject,
 * so the caller learns the outcome from the dialog's result and reads the fields itself. The
 * global IEBookmark ties the methods together: the constructor claims it when it is free,
 * instance() creates a dialog if nobody holds it, and the destructor gives it up. showEvent
 * prepares the name field each time the dialog appears.
 */
#include "iebookmark.h"

#include "frame/quibmain.h"
#include "frame/translate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TIEBookmark *IEBookmark = nullptr;

TIEBookmark::TIEBookmark(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // A second dialog made while one is registered leaves the pointer alone, so instance() keeps
    // returning the first.
    if (!IEBookmark)
        IEBookmark = this;
    setObjectName(QStringLiteral("IEBookmark"));
    setWindowTitle(QStringLiteral("Könyvjelző tulajdonságai"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Megnevezés:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edMegn = new QLineEdit(this);
    edMegn->setObjectName(QStringLiteral("edMegn"));
    Label1->setBuddy(edMegn);
    Label2 = new QLabel(QStringLiteral("URL:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edURL = new QLineEdit(this);
    edURL->setObjectName(QStringLiteral("edURL"));
    Label2->setBuddy(edURL);

    btnSave = new QPushButton(QStringLiteral("Mentés"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edMegn, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edURL, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(440, 110);

    TranslateComponentTexts(this, true);
}

TIEBookmark::~TIEBookmark()
{
    // Without this test, destroying an unregistered second dialog would clear the pointer to the
    // one still in use.
    if (IEBookmark == this)
        IEBookmark = nullptr;
}

TIEBookmark *TIEBookmark::instance()
{
    if (!IEBookmark)
        new TIEBookmark(QuibMain); // registers itself
    return IEBookmark;
}

void TIEBookmark::showEvent(QShowEvent *event)
{
    // The dialog is reused, so focus may still be where the last use left it. Selecting the whole
    // name lets typing replace it.
    edMegn->setFocus();
    edMegn->selectAll();
    QDialog::showEvent(event);
}
