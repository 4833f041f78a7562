#pragma once

#include <QStringList>

class TQuibMain;
class TmdiZIP;

// Connects the main window's "RODUruvi" commands, hands ".qbz" files of the
// document dispatch to archive windows and creates the archive options dialog
// that lives as long as the main window.
void RegisterArchiveCommands(TQuibMain *main);

// "Új RODUruvi ablak": a new, empty archive window.
TmdiZIP *NewArchiveWindow();

// The archive switches of the command line (arguments without the program
// name), on the main window's first activation: "/zip" with at least one more
// name builds an archive of them, "/unzip" with exactly one archive lists and
// extracts it. Counts once per process (QuibMain->ParamsHandled). True when
// the command line was taken here.
bool HandleArchiveCommandLine(const QStringList &arguments);
