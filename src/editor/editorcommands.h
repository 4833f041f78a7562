#pragma once

class TQuibMain;

// Connects the editor's menu commands (rich-text formatting, indents, the
// colour converter), makes the colour converter window and lets the document
// commands open editor windows.
void RegisterEditorCommands(TQuibMain *main);
