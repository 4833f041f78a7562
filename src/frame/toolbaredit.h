#pragma once

#include "toolbarstrip.h"

// Edits of the toolbar's button list as the settings dialog makes them. A
// tab's buttons are the entries of the list with its TabIndex, in list order.
namespace ToolbarEdit {

using Buttons = QList<ToolbarStrip::ToolbarButton>;

// The index of the tab's button named name, searching from the end or from
// the start of the list; -1 when the tab has none.
int findButton(const Buttons &buttons, int tab, const QString &name, bool fromEnd);

// Appends the command to the tab; false (nothing changed) when the tab
// already has it.
bool addCommand(Buttons &buttons, int tab, const QString &name);
// Appends a separator to the tab.
void addSeparator(Buttons &buttons, int tab);
// Removes the button at index; false when there is none.
bool removeAt(Buttons &buttons, int index);
// Swaps the button at index with the nearest one of its tab before (up) or
// after (down) it; false when there is none.
bool moveUp(Buttons &buttons, int index);
bool moveDown(Buttons &buttons, int index);

} // namespace ToolbarEdit
