#pragma once

#include <QList>

class TQuibMain;
class TmdiStructure;

// Connects the main window's structure commands and opens ".qst" files of
// the document dispatch in structure windows.
void RegisterStructureCommands(TQuibMain *main);

// "Új struktúra ablak": a new, empty structure window.
TmdiStructure *NewStructureWindow();

// The active child when it is a structure window, else null.
TmdiStructure *ActiveStructureWindow();

// The structure windows of the main frame, in window order.
QList<TmdiStructure *> StructureWindows();
