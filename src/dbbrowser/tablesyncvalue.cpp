/*
 * Builds a small modal dialog in code and runs it for one question at a time. askValue puts the
 * field name into the message, waits in exec() and returns the content of the edit line, which
 * stays in the dialog between calls.
 */
#include "tablesyncvalue.h"

#include "frame/messagetable.h"
#include "frame/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTableSyncValue::TTableSyncValue(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TableSyncValue"));
    setWindowTitle(QStringLiteral("Alapérték"));
    setModal(true);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    OKBtn = new QPushButton(QStringLiteral("Rendben"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    setFixedSize(360, 150);
    TranslateComponentTexts(this, true);
}

QString TTableSyncValue::askValue(const QString &fieldName)
{
    Label1->setText(Message(439).replace(QStringLiteral("%s"), fieldName));
    // The earlier answer is selected, so typing replaces it and Enter accepts it again.
    Edit1->selectAll();
    Edit1->setFocus();
    // The result of exec() is not used: closing the window returns the text just as the button
    // does.
    exec();
    return Edit1->text();
}
