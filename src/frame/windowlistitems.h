#pragma once

#include <QString>

// What the window lists show for a child window, apart from the widgets.

// The image of `fullimage` that stands for a child window with this form tag;
// -1 when the tag has none.
int ChildImageIndex(int formTag);

// A file name split for the list's two columns: the name, and the folder
// without its trailing separator ("/" stays for the root). A text without a
// folder gives an empty folder.
struct ListFileParts
{
    QString fileName;
    QString folder;
};
ListFileParts SplitListFileName(const QString &path);
