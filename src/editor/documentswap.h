#pragma once

#include <memory>

class QTextDocument;
class QTextEdit;

// Shows fresh in edit instead of its document, as one step of the editor's
// undo: undoing it shows the document it replaced, as that was. Building a
// large text in a document that no view shows and swapping it in is far
// cheaper than editing the shown one, which the view would lay out at once.
// fresh takes the view settings of the document it replaces and counts as
// modified. Both documents live as long as edit (or until the undo).
void SwapInDocument(QTextEdit *edit, std::unique_ptr<QTextDocument> fresh);

// Gives fresh the view settings (fonts, margins, text options) of shown, the
// document a view shows now, so that fresh looks the same in its place.
void TakeViewSettings(QTextDocument *fresh, const QTextDocument *shown);
