#pragma once

#include <QHash>
#include <QWidget>

class QMdiSubWindow;
class QPrinter;
class QTextEdit;

// Base of every tool window that lives inside the main window. A child
// reports its kind to the main window when it is shown and activated, and 0
// when it goes, so the main window can enable the commands of that kind.
class MdiChild : public QWidget
{
    Q_OBJECT

public:
    // The kinds of child windows; menu items and toolbar tabs carry the kind
    // for which they are enabled.
    enum Kind {
        General = 0,
        Editor = 1,
        RichEditor = 2,
        CdCatalog = 3,
        DbBrowser = 4,
        NewsReader = 5,
        Structure = 6,
        Archive = 7,
        WebBrowser = 9,
    };

    explicit MdiChild(QWidget *parent = nullptr);
    ~MdiChild() override;

    virtual int childKind() const { return General; }
    // The form's own numbering that chooses its icon in the window lists.
    virtual int formTag() const { return 0; }
    // The file the window shows, for the window lists (empty: none).
    virtual QString listFileName() const { return windowTitle(); }
    // Asked before the window closes; false keeps it open.
    virtual bool queryClose() { return true; }
    // Editor windows are not closed by the main window's close: a modified
    // one is saved instead (false when the user cancelled), the rest go with
    // the frame.
    virtual bool isEditorWindow() const { return false; }
    virtual bool saveForFrameClose() { return true; }

    // Documents that the open and save commands handle (editor windows).
    virtual bool loadDocument(const QString &fileName, QString *error)
    {
        Q_UNUSED(fileName);
        *error = QString();
        return false;
    }
    // Writes the document to fileName; false (and the window unchanged) on failure.
    virtual bool writeDocument(const QString &fileName, QString *error)
    {
        Q_UNUSED(fileName);
        *error = QString();
        return false;
    }
    virtual bool isDocumentModified() const { return false; }
    virtual void setDocumentModified(bool modified) { Q_UNUSED(modified); }
    // True once the document has a name the user confirmed.
    virtual bool hasFileName() const { return false; }
    virtual void setHasFileName(bool has) { Q_UNUSED(has); }
    // Memo editing for another window: that window keeps the modified flag.
    virtual bool hasSourceForm() const { return false; }
    virtual bool isRichText() const { return false; }
    // Prints the document (after the printer dialog was confirmed).
    virtual void printDocument(QPrinter *printer) { Q_UNUSED(printer); }
    // The save and save-as commands of windows that are not editors.
    virtual bool saveCommand(bool saveAs)
    {
        Q_UNUSED(saveAs);
        return true;
    }
    // One window's part of the save-all command. answers keeps, by message
    // number, the answers to the questions a run of the command asks once.
    virtual void saveAllCommand(QHash<int, int> &answers) { Q_UNUSED(answers); }
    // The file a project lists for this window (a session file); empty: none.
    virtual QString projectFileName() const { return {}; }
    // The text the find dialog searches in a window that is not an editor
    // (a browser's page source); null: none.
    virtual QTextEdit *searchText() { return nullptr; }

    QMdiSubWindow *subWindow() const;
    bool isClosing() const { return m_closing; }

    // The settings' article font (an empty family keeps the one in use);
    // applying the settings calls it on every child window.
    virtual void applyArticleFont(const QString &family, int pointSize)
    {
        Q_UNUSED(family);
        Q_UNUSED(pointSize);
    }

    // Puts this window's own texts into the main window's status bar; called
    // when it becomes the active child.
    virtual void showStatus() {}

    // Tells the main window this window's kind again (after a mode change).
    void reportKind();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    bool m_closing = false;
};
