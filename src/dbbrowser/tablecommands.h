#pragma once

class TQuibMain;
class TmdiTableSync;

// The main window's table commands: the synchronisation window.
void RegisterTableCommands(TQuibMain *main);

// "Tábla szinkronizálás": a new synchronisation window with a session of its own.
TmdiTableSync *doTableSync();
