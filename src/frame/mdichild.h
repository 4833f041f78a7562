#pragma once

#include <QWidget>

class QMdiSubWindow;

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

    QMdiSubWindow *subWindow() const;
    bool isClosing() const { return m_closing; }

    // Tells the main window this window's kind again (after a mode change).
    void reportKind();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    bool m_closing = false;
};
