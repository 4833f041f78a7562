#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's file dialogs. They are Qt's own dialogs (their texts
// translated like every window's), and they tell the files they list apart
// by their names only: a dialog that read a listed file to learn its type
// would open and close it inside this process, and on Linux closing any
// descriptor of a file drops every lock the process holds on it, so an open
// SQLite database (or its -wal and -shm files) would lose the locks that tell
// other programs it is in use.
namespace FileDialogs {

// The program's own kind of file with this extension ("cdq"): the dialogs
// show it with this type name and theme icon. Register at start-up.
void registerFileType(const QString &suffix, const QString &typeName, const QString &iconName);

// The language the dialogs name file types and write sizes and dates in
// ("hu", "de_AT"); the program's own language, whatever the system's is.
// Hungarian at start.
void setTypeLanguage(const QString &language);

// The type name the dialogs show for a file name.
QString typeName(const QString &fileName);

// Makes dialog one of the program's; call it before the dialog is shown.
void prepare(QFileDialog *dialog);

// An existing file chosen in a prepared dialog; empty when cancelled.
QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter);
// A file name to save under, chosen in a prepared dialog (an existing file
// is replaced only after the dialog's question); empty when cancelled.
QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter);

} // namespace FileDialogs
