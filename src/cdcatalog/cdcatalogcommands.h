#pragma once

class TQuibMain;
class TmdiDURazed;

// Connects the main window's "DURazed" commands and makes the archive dialog
// that lives as long as the main window.
void RegisterCdCatalogCommands(TQuibMain *main);

// "Új DURazed ablak": a new, empty catalogue window.
TmdiDURazed *NewCatalogueWindow();

// The active child when it is a catalogue window, else a new one (which
// becomes the active child).
TmdiDURazed *CatalogueWindowForCommand();
