#pragma once

#include <QString>
#include <QVariantList>

class TQuibMain;
class TmdiDAVidar;

// Connects the main window's database commands, opens ".sql" pages and
// ".qbs" session files of the document dispatch in database windows, makes
// the database dialogs that live as long as the main window and asks for a
// password when a server wants one the connection was not given.
void RegisterDbBrowserCommands(TQuibMain *main);

// "Új DAVidar ablak": a new database window (asking which session it uses
// when other windows own one).
TmdiDAVidar *doDBNewWindow();

// The active child as a database window; nullptr when it is another kind.
TmdiDAVidar *activeDatabaseWindow();

// "Táblastruktúra": the table information of the active database window's
// chosen table, in a dialog that stays open beside the window.
void m6TableInfoClick();

// The main window's one road for running SQL in the active database window:
// the editor's text (UseEditor) or Text, with Params bound to its "?"
// placeholders.
void RunSQL(const QString &Text, bool UseEditor, const QVariantList &Params = {});

// Opens a page file (session false) or a session file in a database window,
// as the document dispatch does; askInActive remembers the answer to
// "open in the active window?" over one batch of files.
bool OpenDatabaseFile(const QString &fileName, bool session, int *askInActive);
