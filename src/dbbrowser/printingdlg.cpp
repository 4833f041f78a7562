/*
 * Builds a small progress window by hand and routes both of its ways out, the button and Esc, to
 * the onAbort callback. It does no printing itself: the value labels and onAbort are public, for
 * the code that prints to set. The first instance registers itself in the global PrintingDlg and
 * takes itself out again when destroyed.
 */
#include "printingdlg.h"

#include "dbformparts.h"

#include "frame/translate.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TPrintingDlg *PrintingDlg = nullptr;

TPrintingDlg::TPrintingDlg(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    // A second instance leaves the global pointing at the first.
    if (!PrintingDlg)
        PrintingDlg = this;
    setObjectName(QStringLiteral("PrintingDlg"));
    setWindowTitle(QStringLiteral("Nyomtatás előkészítés..."));
    setModal(false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("document-print"),
                                       style()->standardIcon(QStyle::SP_FileDialogDetailedView))
                          .pixmap(32, 32));
    Image1->setAlignment(Qt::AlignTop);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto value = [panel](const char *name, const char *text) {
        QLabel *label = DbForm::valueLabel(panel, name);
        label->setText(QString::fromUtf8(text));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    };
    lblMaxPages = value("lblMaxPages", "1 oldal");
    lblCurrPage = value("lblCurrPage", "1. oldal");
    lblTotal = value("lblTotal", "0 %");
    auto *grid = new QGridLayout(panel);
    grid->addWidget(DbForm::label(panel, "Label1", "Oldalak száma:"), 0, 0);
    grid->addWidget(lblMaxPages, 0, 1);
    grid->addWidget(DbForm::label(panel, "Label2", "Aktuális oldal:"), 1, 0);
    grid->addWidget(lblCurrPage, 1, 1);
    grid->addWidget(DbForm::label(panel, "Label3", "Készen van:"), 2, 0);
    grid->addWidget(lblTotal, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 90);

    btnAbort = DbForm::button(this, "btnAbort", "Megszakítás");
    // Without this, Enter in the dialog would press the button and stop the print.
    btnAbort->setAutoDefault(false);
    connect(btnAbort, &QPushButton::clicked, this, &TPrintingDlg::btnAbortClick);

    auto *body = new QHBoxLayout;
    body->addWidget(Image1);
    body->addWidget(panel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(DbForm::buttonRow({btnAbort}));

    TranslateComponentTexts(this, true);
    // Measured after the translation, since the new texts can change the width; a hint of 260 by
    // 140 becomes 300 by 140.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

TPrintingDlg::~TPrintingDlg()
{
    // Only the registered instance clears the global, so no dangling pointer to it stays behind.
    if (PrintingDlg == this)
        PrintingDlg = nullptr;
}

void TPrintingDlg::btnAbortClick()
{
    if (onAbort)
        onAbort();
}

// The base class reject(), which would hide the dialog, is not called.
void TPrintingDlg::reject()
{
    btnAbortClick();
}
