#include "documentswap.h"

#include <QAbstractUndoItem>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

constexpr int MaxLinesToRelease = 200'000;

// The first entry of the swapped-in document's undo history.
class SwapBack : public QAbstractUndoItem
{
public:
    SwapBack(QTextEdit *edit, QTextDocument *previous, QTextDocument *shown)
        : m_edit(edit), m_previous(previous), m_shown(shown)
    {}

    void undo() override
    {
        if (!m_edit || !m_previous || m_edit->document() != m_shown)
            return;
        m_edit->setDocument(m_previous);
        m_edit->setTextCursor(QTextCursor(m_previous));
        // The document is inside its own undo call; it goes once that returns.
        m_shown->deleteLater();
    }
    // Nothing to redo: the document that would hold it is gone.
    void redo() override {}

private:
    QPointer<QTextEdit> m_edit;
    QPointer<QTextDocument> m_previous;
    QPointer<QTextDocument> m_shown;
};

} // namespace

void TakeViewSettings(QTextDocument *fresh, const QTextDocument *shown)
{
    fresh->setDefaultFont(shown->defaultFont());
    fresh->setDefaultTextOption(shown->defaultTextOption());
    fresh->setDocumentMargin(shown->documentMargin());
    fresh->setIndentWidth(shown->indentWidth());
    fresh->setUseDesignMetrics(shown->useDesignMetrics());
    fresh->setDefaultStyleSheet(shown->defaultStyleSheet());
    fresh->setMetaInformation(QTextDocument::DocumentTitle,
                              shown->metaInformation(QTextDocument::DocumentTitle));
}

void SwapInDocument(QTextEdit *edit, std::unique_ptr<QTextDocument> fresh)
{
    QTextDocument *previous = edit->document();
    QTextDocument *shown = fresh.release();
    TakeViewSettings(shown, previous);
    shown->setParent(edit);
    const bool undo = previous->isUndoRedoEnabled();
    shown->setUndoRedoEnabled(undo);
    if (undo) {
        // The view deletes a document it made itself when it shows another;
        // this one must stay for the undo.
        previous->setParent(edit);
        shown->appendUndoItem(new SwapBack(edit, previous, shown));
    }
    shown->setModified(true);
    // Without undo a document of an earlier swap is not needed any more; one
    // the view made itself is deleted by the view.
    const bool drop = !undo && previous->parent() == edit;
    edit->setDocument(shown);
    // The view would lay the new text out at once down to where it was
    // scrolled; from the top it lays out a piece at a time.
    edit->verticalScrollBar()->setValue(0);
    edit->horizontalScrollBar()->setValue(0);
    if (drop) {
        previous->deleteLater();
    } else if (undo && previous->blockCount() <= MaxLinesToRelease) {
        // A document kept for the undo needs no layout until it is shown
        // again; the lines' layouts are most of its memory. Releasing them
        // takes a while for very long texts, which then keep theirs rather
        // than stop the window.
        previous->setDocumentLayout(nullptr);
    }
}
