#pragma once

class TQuibMain;

// Connects find, replace, batch replace and the accent and OEM conversions
// to the main menu and makes their dialogs, which live for the whole run.
void RegisterSearchCommands(TQuibMain *main);

// The find dialog on the active editor, or on the text another window offers
// to it (a browser's page source); nothing when there is none.
void ShowSearchDialog();
