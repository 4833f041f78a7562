#pragma once

#include <QDialog>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The pieces the database dialogs are built of: named controls with their
// texts, so the translation engine and the tests find them.
namespace DbForm {

// A fixed dialog with a title bar and its close button.
inline constexpr Qt::WindowFlags DialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A caption (UTF-8 text, "&" marks the shortcut of buddy).
QLabel *label(QWidget *parent, const char *name, const char *text, QWidget *buddy = nullptr);
// A label that shows values as plain text.
QLabel *valueLabel(QWidget *parent, const char *name);
QPushButton *button(QWidget *parent, const char *name, const char *text);
// "Rendben", the default button, accepting dialog.
QPushButton *okButton(QDialog *dialog, const char *name = "btnOK");
// A button that rejects dialog ("Mégsem" unless text says otherwise).
QPushButton *cancelButton(QDialog *dialog, const char *name = "btnCancel",
                          const char *text = "Mégsem");
// The buttons side by side at the right.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons);
// A password field showing "#" for every character.
QLineEdit *passwordEdit(QWidget *parent, const char *name);

} // namespace DbForm
