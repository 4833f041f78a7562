#pragma once

class TQuibMain;

// Connects the main window's commands of the hex viewer, the encryption
// dialog, the calculator and the tile game, and creates the dialogs that live
// as long as the main window.
void RegisterUtilitiesCommands(TQuibMain *main);

// The hex viewer's open dialog: the chosen file opens in a new hex window.
void OpenHEXFile(TQuibMain *main);
