#pragma once

class TQuibMain;
class TmdiTableSync;

// The main window's table commands: the synchronisation window and the
// export dialog, made once at start-up.
void RegisterTableCommands(TQuibMain *main);

// "Tábla szinkronizálás": a new synchronisation window with a session of its own.
TmdiTableSync *doTableSync();
