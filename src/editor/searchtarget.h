#pragma once

#include <QPointer>

class QComboBox;
class QMdiSubWindow;
class QTextEdit;
class TmdiEditor;

// What the find and replace tools work on, shared by their dialogs.

// The active child when it is an editor; null otherwise or without a main window.
TmdiEditor *ActiveSearchEditor();

// The text control the find dialog searches: the active editor's, or the
// text another kind of window offers to it.
QTextEdit *ActiveSearchText();

// Adds a non-empty text to a combo box's items unless an item with exactly
// that text is there already.
void AddToHistory(QComboBox *box, const QString &text);

// Minimises an editor's window while a long run works on it and puts the
// window state back afterwards; a window closed in between is left alone.
class MinimizedWhileBusy
{
public:
    explicit MinimizedWhileBusy(TmdiEditor *editor);
    ~MinimizedWhileBusy();
    void restore();

private:
    QPointer<QMdiSubWindow> m_window;
    Qt::WindowStates m_state;
    bool m_restored = false;
};

// Sets the main form's "editor busy" flag (the caret handler rests while it
// is set) for the lifetime of the scope and puts the old value back.
class EditorBusyScope
{
public:
    EditorBusyScope();
    ~EditorBusyScope();
    EditorBusyScope(const EditorBusyScope &) = delete;
    EditorBusyScope &operator=(const EditorBusyScope &) = delete;

private:
    bool m_previous = false;
};
