#pragma once

class TQuibMain;

// Connects the main window's browser commands ("Új böngésző ablak" and the
// "Böngésző" menu) and hands the files that the settings send to the browser
// over from the document dispatch.
void RegisterBrowserCommands(TQuibMain *main);

// "Új böngésző ablak": a new browser window; from an editor, after asking,
// one that shows the editor's file (saved first when the user wants).
void doOpenExplorer();
