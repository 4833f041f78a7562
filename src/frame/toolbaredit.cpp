/*
 * Edits one flat list in which the buttons of all tabs may be interleaved, so a tab's order is the
 * relative order of its entries. Indexes refer to the whole list, and those past a removed entry
 * shift down by one.
 */
#include "toolbaredit.h"

namespace ToolbarEdit {

int findButton(const Buttons &buttons, int tab, const QString &name, bool fromEnd)
{
    const int n = int(buttons.size());
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (buttons[i].TabIndex == tab && buttons[i].Name == name)
            return i;
    }
    return -1;
}

bool addCommand(Buttons &buttons, int tab, const QString &name)
{
    // Separators skip this check, since a tab may hold several.
    if (findButton(buttons, tab, name, false) >= 0)
        return false;
    buttons.append({tab, int(buttons.size()), name, 0});
    return true;
}

void addSeparator(Buttons &buttons, int tab)
{
    buttons.append({tab, int(buttons.size()), QStringLiteral("."), 0});
}

bool removeAt(Buttons &buttons, int index)
{
    if (index < 0 || index >= buttons.size())
        return false;
    buttons.removeAt(index);
    return true;
}

namespace {
bool swapWithNeighbour(Buttons &buttons, int index, int step)
{
    if (index < 0 || index >= buttons.size())
        return false;
    const int tab = buttons[index].TabIndex;
    // Entries of other tabs are stepped over and keep their places. With tabs 0, 1, 0, moving
    // index 2 up swaps it with index 0. The step must be -1 or +1.
    for (int j = index + step; j >= 0 && j < buttons.size(); j += step) {
        if (buttons[j].TabIndex == tab) {
            buttons.swapItemsAt(index, j);
            return true;
        }
    }
    return false;
}
} // namespace

bool moveUp(Buttons &buttons, int index)
{
    return swapWithNeighbour(buttons, index, -1);
}

bool moveDown(Buttons &buttons, int index)
{
    return swapWithNeighbour(buttons, index, +1);
}

} // namespace ToolbarEdit
