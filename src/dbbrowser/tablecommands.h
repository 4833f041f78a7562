#pragma once

class TQuibMain;
class TmdiTableSync;

// The main window's table commands: the synchronisation window and the
// table export, whose dialog is made once at start-up.
void RegisterTableCommands(TQuibMain *main);

// "Tábla szinkronizálás": a new synchronisation window with a session of its own.
TmdiTableSync *doTableSync();
// "Tábla exportálása" (Ctrl+Alt+E): the rows of the active database window's
// open table, else of its query, into a file; nothing when neither is open.
void doTableExport();
