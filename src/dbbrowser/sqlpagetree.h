#pragma once

#include "sessionfile.h"
#include "sqlpage.h"

#include <QHash>
#include <QList>
#include <QObject>

class QTreeWidgetItem;
class TmdiDAVidar;
struct DAVidarForm;

// The SQL pages of a database window: the pages themselves, their tree
// (sqlk), the editor that shows the selected page, the page files and each
// page's history of what ran on it.
class SqlPageTree : public QObject
{
    Q_OBJECT

public:
    SqlPageTree(TmdiDAVidar *window, DAVidarForm &form);
    ~SqlPageTree() override;

    QList<tsqls *> pages() const { return m_pages; }
    bool hasPage(const tsqls *page) const;
    // The page of the selected tree node (nullptr when none is selected).
    tsqls *selectedPage() const;
    // The page the latest run was for (nullptr when none).
    tsqls *currentPage() const { return m_currentPage; }
    void setCurrentPage(tsqls *page) { m_currentPage = page; }
    // The page at tree position (1 the first page); nullptr when none.
    tsqls *pageAt(int position) const;
    int pagePosition(const tsqls *page) const;
    QTreeWidgetItem *pageNode(const tsqls *page) const;
    void selectPage(tsqls *page);
    int pageImage(const tsqls *page) const;

    // A new page with this caption, added and selected.
    tsqls *newPage(const QString &caption);
    // bAddSQLPage: a new page, its caption asked for; nullptr when cancelled.
    tsqls *askNewPage();
    // A page read from a page file, added and selected.
    tsqls *addPageFromFile(const QString &fileName);
    // bDelSQLPage: the selected page (never the first), saved when wanted.
    void deleteSelected();
    // bEditSQLPage: the selected page's caption and a statement of its history.
    void editSelected();
    // A page removed without a question; then the last page is selected.
    void dropPage(tsqls *page);
    // SpeedButton6 / SpeedButton7: older / newer history entry.
    void showOlderEntry();
    void showNewerEntry();
    // Saves the page at tree position (1 the first page); the file written,
    // or empty when nothing was written.
    QString savePage(int position, bool ask, bool saveAs, bool onlyIfFile);

    // The editor's text, and the editor's text into the page it shows.
    QString editorText() const;
    void storeEditorText();
    void setEditorText(const QString &text);

    // The pages as a session file keeps them, and the pages of a session
    // file in place of the window's.
    QList<SessionFile::Page> sessionPages();
    void restore(const QList<SessionFile::Page> &records);
    // Every page gone (the window closes).
    void clear();

Q_SIGNALS:
    // The user entered a page: it may run by itself.
    void pageEntered();
    // A page is gone; pointers to it must be forgotten.
    void pageRemoved(const tsqls *page);

private:
    QTreeWidgetItem *makeTreeNode(tsqls *page, int image);
    void addTreePage(tsqls *page);
    void removePage(tsqls *page);
    void treeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void treeEdited(QTreeWidgetItem *item, int column);
    void showPageText(tsqls *page);
    void setPageImage(tsqls *page);
    bool writePageFile(tsqls *page, const QString &fileName);
    // After a page went: the selected one, else the first, takes the editor.
    void reselect(QTreeWidgetItem *next);

    TmdiDAVidar *m_window;
    DAVidarForm &m_form;
    QList<tsqls *> m_pages;
    // The tree node of every page.
    QHash<const tsqls *, QTreeWidgetItem *> m_nodes;
    tsqls *m_currentPage = nullptr;
    // The page whose text the editor shows.
    tsqls *m_shownPage = nullptr;
    bool m_changingPage = false;
};
