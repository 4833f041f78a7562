/*
 * Small factory functions that make the labels, buttons and fields of the database dialogs. Each
 * one sets the object name and hands the control to a parent, which owns it; okButton and
 * cancelButton also connect the click to accept or reject. buttonRow returns a layout without a
 * parent, so the caller must add it to one of its own.
 */
#include "dbformparts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace DbForm {

// Captions are read as UTF-8 because they hold accented letters; object names are plain ASCII
// identifiers.
QLabel *label(QWidget *parent, const char *name, const char *text, QWidget *buddy)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QPushButton *okButton(QDialog *dialog, const char *name)
{
    QPushButton *b = button(dialog, name, "Rendben");
    // Makes Enter press this button while no other button of the dialog takes it.
    b->setDefault(true);
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::accept);
    return b;
}

QPushButton *cancelButton(QDialog *dialog, const char *name, const char *text)
{
    QPushButton *b = button(dialog, name, text);
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    // The stretch comes first and takes the free width, which pushes the buttons right.
    row->addStretch(1);
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

QLineEdit *passwordEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 35")); // "#"
    return edit;
}

} // namespace DbForm
