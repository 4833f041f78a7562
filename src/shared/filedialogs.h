#pragma once

#include <QString>

class QFileDialog;
class QFileInfo;
class QWidget;

// The program's file dialogs. They are Qt's own dialogs (their texts
// translated like every window's), and they tell the files they list apart
// by their names only: a dialog that read a listed file to learn its type
// would open and close it inside this process, and on Linux closing any
// descriptor of a file drops every lock the process holds on it, so an open
// SQLite database (or its -wal and -shm files) would lose the locks that tell
// other programs it is in use.
namespace FileDialogs {

// Makes dialog one of the program's; call it before the dialog is shown.
void prepare(QFileDialog *dialog);

// The language of the dialogs' type column: a language code ("hu"), or
// empty for the system's. The program's Hungarian texts ask for "hu",
// whatever the system's language.
void setTypeLanguage(const QString &language);
// The type column's text for a file, from its name alone ("egyszerű szöveg"
// for "a.txt" in Hungarian).
QString typeName(const QFileInfo &info);

// An existing file chosen in a prepared dialog; empty when cancelled.
QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter);
// A file name to save under, chosen in a prepared dialog (an existing file
// is replaced only after the dialog's question); empty when cancelled.
QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter);

} // namespace FileDialogs
