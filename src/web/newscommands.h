#pragma once

class TQuibMain;

// Connects the main window's news commands ("&Hírcsoport" menu) and creates
// the cross-post question that lives as long as the main window. Every
// command but the new window acts on the active news window and does nothing
// when the active child is another kind of window.
void RegisterNewsCommands(TQuibMain *main);
