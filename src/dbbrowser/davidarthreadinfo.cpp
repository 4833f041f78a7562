/*
 * A small fixed-size tool window that shows the progress of an SQL run. The constructor lays out
 * two captions, two bold value labels and a bar, then centres the window over the main window or,
 * without one, over the parent. The value labels start empty and are public for the caller to
 * fill. StepProgress moves the bar on and wraps round, so it shows activity and not a share of
 * work done.
 */
#include "davidarthreadinfo.h"

#include "frame/quibmain.h"
#include "frame/translate.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

TDAVidarThreadInfo::TDAVidarThreadInfo(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("DAVidarThreadInfo"));
    setWindowTitle(QStringLiteral("SQL Futtatása"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    Label1 = new QLabel(QStringLiteral("Ablak:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(QStringLiteral("SQL:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    for (QLabel *value : {Label2, Label3}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        // Window titles and SQL captions may hold "<" or "&"; plain text keeps QLabel from reading
        // them as markup.
        value->setTextFormat(Qt::PlainText);
    }
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(Label3, 1, 1);
    grid->addWidget(ProgressBar1, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setFixedSize(300, 96);

    TranslateComponentTexts(this, true);

    // On top of the main window's middle, where the run was asked for.
    const QWidget *anchor = QuibMain ? static_cast<QWidget *>(QuibMain) : parent;
    if (anchor) {
        const QRect area = anchor->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TDAVidarThreadInfo::StepProgress()
{
    // The full bar is shown for one step before it restarts: 90, 100, 0, 10.
    if (ProgressBar1->value() >= ProgressBar1->maximum())
        ProgressBar1->setValue(0);
    else
        ProgressBar1->setValue(qMin(ProgressBar1->maximum(), ProgressBar1->value() + 10));
}
