/*
 * Finds the editor or text control a search should work on, and guards state during long runs.
 * Both lookups ask the main window for its active child on each call, so the answer follows the
 * user from window to window. The two guards save a state when made and put it back when
 * destroyed.
 */
#include "searchtarget.h"

#include "htmlcommands.h"
#include "mdieditor.h"

#include "frame/quibmain.h"

#include <QComboBox>
#include <QMdiSubWindow>

TmdiEditor *ActiveSearchEditor()
{
    if (!QuibMain || QuibMain->childWindows().isEmpty())
        return nullptr;
    return qobject_cast<TmdiEditor *>(QuibMain->activeChild());
}

QTextEdit *ActiveSearchText()
{
    if (TmdiEditor *editor = ActiveSearchEditor())
        return editor->re;
    MdiChild *child = QuibMain && !QuibMain->childWindows().isEmpty() ? QuibMain->activeChild()
                                                                       : nullptr;
    return child ? child->searchText() : nullptr;
}

void AddToHistory(QComboBox *box, const QString &text)
{
    if (text.isEmpty())
        return;
    for (int i = 0; i < box->count(); ++i) {
        // The comparison is case-sensitive, so "Word" and "word" each get an item.
        if (box->itemText(i) == text)
            return;
    }
    box->addItem(text);
}

MinimizedWhileBusy::MinimizedWhileBusy(TmdiEditor *editor)
    : m_window(editor ? editor->subWindow() : nullptr)
{
    if (m_window) {
        // Read before minimising; afterwards it would be the minimised state.
        m_state = m_window->windowState();
        m_window->showMinimized();
    }
}

MinimizedWhileBusy::~MinimizedWhileBusy()
{
    restore();
}

void MinimizedWhileBusy::restore()
{
    if (m_restored)
        return;
    // After an explicit restore() the destructor does nothing, so a window state chosen since then
    // stays.
    m_restored = true;
    if (m_window)
        m_window->setWindowState(m_state);
}

EditorBusyScope::EditorBusyScope()
{
    if (HtmlCommands *html = HtmlCommands::instance()) {
        // Keeping the old value lets scopes nest: an inner one puts back true.
        m_previous = html->EditorBusy;
        html->EditorBusy = true;
    }
}

EditorBusyScope::~EditorBusyScope()
{
    if (HtmlCommands *html = HtmlCommands::instance())
        html->EditorBusy = m_previous;
}
