#pragma once

class TQuibMain;

// Connects find, replace, batch replace and the accent and OEM conversions
// to the main menu and makes their dialogs, which live for the whole run.
void RegisterSearchCommands(TQuibMain *main);
