/*
 * Keeps a window's SQL pages, their nodes in the tree and the one editor in step. m_pages owns the
 * pages, m_nodes finds a page's node and the node carries the pointer back. The editor holds the
 * text of m_shownPage, so page->SQL can be behind until storeEditorText() is called. A change of
 * selection runs treeChanged(), which stores the old page's text, loads the new one and emits
 * pageEntered(); changes that must not come back as a selection or an edit are made with the
 * tree's signals blocked.
 */
#include "sqlpagetree.h"

#include "davidarcommon.h"
#include "davidarform.h"
#include "davidarsqlproperty.h"
#include "dbimages.h"
#include "mdidavidar.h"

#include "frame/documentdispatcher.h"
#include "platform/savefile.h"
#include "platform/signalwatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QToolButton>
#include <QTreeWidget>

using namespace DAVidar;

namespace {

constexpr int kPageRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// The pointer is stored in the node as a number; a node without one gives null. Whether the page
// still exists is not checked here, hasPage() does that.
tsqls *nodePage(const QTreeWidgetItem *node)
{
    return reinterpret_cast<tsqls *>(node->data(0, kPageRole).value<quintptr>());
}

// A file name chosen without an extension gets the kind's own.
QString withDefaultSuffix(const QString &fileName, const QString &suffix)
{
    // An empty name means that no file was chosen and must stay empty. With the suffix sql,
    // "report" becomes "report.sql" and "report.txt" stays.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

} // namespace

namespace DAVidar {

QString chooseSaveFile(const QString &proposed, int filter, const QString &suffix)
{
    if (!QuibMain || !QuibMain->Documents || !QuibMain->Documents->saveDialog)
        return {};
    return withDefaultSuffix(QuibMain->Documents->saveDialog(proposed, filter, true), suffix);
}

void addToQuickList(const QString &fileName)
{
    if (QuibMain && QuibMain->Documents && QuibMain->Documents->addToQuickList)
        QuibMain->Documents->addToQuickList(fileName);
}

} // namespace DAVidar

SqlPageTree::SqlPageTree(TmdiDAVidar *window, DAVidarForm &form)
    : QObject(nullptr), m_window(window), m_form(form)
{
    connect(form.sqlk, &QTreeWidget::currentItemChanged, this, &SqlPageTree::treeChanged);
    connect(form.sqlk, &QTreeWidget::itemChanged, this, &SqlPageTree::treeEdited);
}

SqlPageTree::~SqlPageTree()
{
    // Still uses the tree and emits pageRemoved(), so the form has to outlive this object.
    clear();
}

QTreeWidgetItem *SqlPageTree::pageNode(const tsqls *page) const
{
    // Looked up, not searched: a session file may bring a hundred thousand pages.
    return m_nodes.value(page);
}

bool SqlPageTree::hasPage(const tsqls *page) const
{
    // The pointer is compared, not followed, so this may be asked about a page that is already
    // deleted.
    return page && m_nodes.contains(page);
}

tsqls *SqlPageTree::pageAt(int position) const
{
    // Positions count from 1 in the order of the tree, which sorting can make differ from that of
    // m_pages.
    QTreeWidgetItem *root = m_form.sqlk->topLevelItem(0);
    if (!root || position < 1 || position > root->childCount())
        return nullptr;
    return nodePage(root->child(position - 1));
}

int SqlPageTree::pagePosition(const tsqls *page) const
{
    QTreeWidgetItem *node = pageNode(page);
    return node ? node->parent()->indexOfChild(node) + 1 : 0;
}

tsqls *SqlPageTree::selectedPage() const
{
    QTreeWidgetItem *item = m_form.sqlk->currentItem();
    if (!item || !item->parent())
        return nullptr;
    return nodePage(item);
}

int SqlPageTree::pageImage(const tsqls *page) const
{
    QTreeWidgetItem *node = pageNode(page);
    return node ? node->data(0, kImageRole).toInt() : -1;
}

QTreeWidgetItem *SqlPageTree::makeTreeNode(tsqls *page, int image)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, page->Caption);
    node->setText(1, page->FileName);
    node->setToolTip(1, page->FileName);
    node->setData(0, kPageRole, QVariant::fromValue(quintptr(page)));
    node->setData(0, kImageRole, image);
    node->setIcon(0, DbImages::sqlImage(image));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // Registered but not yet in the tree: the caller hangs the node under the root.
    m_nodes.insert(page, node);
    return node;
}

void SqlPageTree::addTreePage(tsqls *page)
{
    QTreeWidgetItem *root = m_form.sqlk->topLevelItem(0);
    const QSignalBlocker blocker(m_form.sqlk);
    root->addChild(makeTreeNode(page, SqlPage::ImgNew));
    root->setExpanded(true);
}

void SqlPageTree::selectPage(tsqls *page)
{
    // Signals stay on: changing the current item runs treeChanged(), which stores the old text and
    // loads this page.
    if (QTreeWidgetItem *node = pageNode(page))
        m_form.sqlk->setCurrentItem(node);
}

void SqlPageTree::setPageImage(tsqls *page)
{
    QTreeWidgetItem *node = pageNode(page);
    if (!node)
        return;
    // Works from page->SQL, so the editor's text must be stored before. The present image is
    // passed on and remains when the text matches no kind, for example when it is empty.
    const int image =
        SqlPage::statementImage(SqlPage::linesText(page->SQL), node->data(0, kImageRole).toInt());
    const QSignalBlocker blocker(m_form.sqlk);
    node->setData(0, kImageRole, image);
    node->setIcon(0, DbImages::sqlImage(image));
}

QString SqlPageTree::editorText() const
{
    return m_form.sqltext->toPlainText();
}

void SqlPageTree::setEditorText(const QString &text)
{
    m_form.sqltext->setPlainText(text);
}

void SqlPageTree::storeEditorText()
{
    // The text belongs to the page shown, which during a change of selection is not the selected
    // one.
    if (m_shownPage && hasPage(m_shownPage))
        m_shownPage->SQL = SqlPage::textLines(editorText());
}

void SqlPageTree::showPageText(tsqls *page)
{
    m_shownPage = page;
    m_form.sqltext->setPlainText(page ? SqlPage::linesText(page->SQL) : QString());
}

void SqlPageTree::treeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // Set while the root hands over to its first page, whose own signal must not be handled twice.
    if (m_changingPage)
        return;
    // Leaving a page keeps its text and shows its kind.
    if (previous && previous->parent() && m_shownPage) {
        // Stored first, because the image is chosen from page->SQL. After a removal m_shownPage is
        // null and nothing is stored.
        storeEditorText();
        setPageImage(m_shownPage);
    }
    if (!current)
        return;
    if (!current->parent()) {
        // The root is no page: its first page is chosen instead.
        if (current->childCount() > 0) {
            m_changingPage = true;
            m_form.sqlk->setCurrentItem(current->child(0));
            m_changingPage = false;
            treeChanged(current->child(0), nullptr);
        }
        return;
    }
    tsqls *page = nodePage(current);
    if (!hasPage(page))
        return;
    m_currentPage = page;
    showPageText(page);
    setPageImage(page);
    // Last, so that a listener finds the page, its text and its image in place.
    Q_EMIT pageEntered();
}

void SqlPageTree::treeEdited(QTreeWidgetItem *item, int column)
{
    if (column != 0 || !item || !item->parent())
        return;
    tsqls *page = nodePage(item);
    if (hasPage(page))
        page->Caption = item->text(0);
}

tsqls *SqlPageTree::newPage(const QString &caption)
{
    storeEditorText();
    auto *page = new tsqls;
    page->Caption = caption;
    m_pages << page;
    addTreePage(page);
    // The page must be in the tree by now, as selectPage() does nothing for an unknown one.
    selectPage(page);
    return page;
}

tsqls *SqlPageTree::askNewPage()
{
    if (!DAVidarSQLProperty)
        return nullptr;
    // Proposes the next number, "SQL 4." with three pages; without an answer no page is made.
    const std::optional<QString> caption = DAVidarSQLProperty->newPage(
        QStringLiteral("SQL ") + QString::number(m_pages.size() + 1) + QLatin1Char('.'));
    return caption ? newPage(*caption) : nullptr;
}

tsqls *SqlPageTree::addPageFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorBox(Message(0, {file.errorString()}));
        return nullptr;
    }
    const SqlPage::PageFileContent content = SqlPage::readPageFile(file.readAll());
    storeEditorText();
    auto *page = new tsqls;
    page->FileName = fileName;
    page->FromFile = true;
    page->Caption = content.hasCaption ? content.caption : fileName;
    page->SQL = content.sql;
    page->BeginDate = page->EndDate = QDateTime::currentDateTime();
    page->Rows = -1;
    m_pages << page;
    addTreePage(page);
    // Selecting loads page->SQL into the editor, so the page has to be filled before.
    selectPage(page);
    return page;
}

void SqlPageTree::removePage(tsqls *page)
{
    if (!hasPage(page))
        return;
    // Forgotten first, so that nothing stores the editor's text in a page about to go.
    if (m_shownPage == page)
        m_shownPage = nullptr;
    if (m_currentPage == page)
        m_currentPage = nullptr;
    // Sent while the page still exists, for listeners that hold its pointer.
    Q_EMIT pageRemoved(page);
    m_pages.removeOne(page);
    {
        // Deleting the current node makes the tree choose another; with signals blocked the editor
        // does not follow, so callers reselect afterwards.
        const QSignalBlocker blocker(m_form.sqlk);
        delete m_nodes.take(page);
    }
    delete page;
}

void SqlPageTree::clear()
{
    // All at once: one by one, each removal would search the list.
    m_shownPage = nullptr;
    m_currentPage = nullptr;
    // As in removePage(), listeners hear of the pages before they are deleted.
    for (const tsqls *page : std::as_const(m_pages))
        Q_EMIT pageRemoved(page);
    {
        const QSignalBlocker blocker(m_form.sqlk);
        if (QTreeWidgetItem *root = m_form.sqlk->topLevelItem(0))
            qDeleteAll(root->takeChildren());
    }
    m_nodes.clear();
    qDeleteAll(m_pages);
    m_pages.clear();
}

void SqlPageTree::reselect(QTreeWidgetItem *next)
{
    // Without the null step the tree would send nothing if next is already current, as it can be
    // after a removal with blocked signals.
    m_form.sqlk->setCurrentItem(nullptr);
    m_form.sqlk->setCurrentItem(next);
}

void SqlPageTree::deleteSelected()
{
    tsqls *page = selectedPage();
    // The first page in the tree is not deleted, so one page is left.
    if (!page || pagePosition(page) <= 1)
        return;
    storeEditorText();
    // Offers to save; after a No the page is removed all the same.
    savePage(pagePosition(page), true, false, false);
    removePage(page);
    // Another page takes the editor.
    QTreeWidgetItem *root = m_form.sqlk->topLevelItem(0);
    if (root && root->childCount() > 0) {
        QTreeWidgetItem *next = m_form.sqlk->currentItem();
        if (!next || !next->parent())
            next = root->child(0);
        reselect(next);
    }
}

void SqlPageTree::dropPage(tsqls *page)
{
    // The page goes without a question: its editor is emptied first.
    m_form.sqltext->clear();
    // This empties the page shown in the editor, so page has to be that one.
    storeEditorText();
    removePage(page);
    if (QTreeWidgetItem *root = m_form.sqlk->topLevelItem(0); root && root->childCount() > 0)
        reselect(root->child(root->childCount() - 1));
}

void SqlPageTree::editSelected()
{
    tsqls *page = selectedPage();
    if (!page || !DAVidarSQLProperty)
        return;
    storeEditorText();
    std::optional<QString> chosen;
    const std::optional<QString> caption =
        DAVidarSQLProperty->editPage(*page, option(&TOptions::cbSQLPage, true), &chosen);
    // The page may have gone while the dialog was open.
    if (!hasPage(page))
        return;
    if (caption) {
        page->Caption = *caption;
        if (QTreeWidgetItem *node = pageNode(page)) {
            const QSignalBlocker blocker(m_form.sqlk);
            node->setText(0, *caption);
        }
    }
    // Goes to the editor alone; page->SQL follows at the next storeEditorText().
    if (chosen)
        m_form.sqltext->setPlainText(*chosen);
}

void SqlPageTree::showOlderEntry()
{
    if (tsqls *page = selectedPage())
        m_form.sqltext->setPlainText(SqlPage::olderHistoryEntry(*page, editorText()));
}

void SqlPageTree::showNewerEntry()
{
    if (tsqls *page = selectedPage())
        m_form.sqltext->setPlainText(SqlPage::newerHistoryEntry(*page, editorText()));
}

bool SqlPageTree::writePageFile(tsqls *page, const QString &fileName)
{
    // QSaveFile puts the new file in place at the commit, so a failed or short write leaves the
    // old one as it was.
    QSaveFile file(fileName);
    const QByteArray bytes = SqlPage::pageFileBytes(*page);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        errorBox(Message(0, {QString(fileName + QStringLiteral(": ") + file.errorString())}));
        return false;
    }
    return true;
}

// Returns the path written, or an empty string when nothing was saved: no page, no text, a No, no
// name chosen or a failed write.
QString SqlPageTree::savePage(int position, bool ask, bool saveAs, bool onlyIfFile)
{
    tsqls *page = pageAt(position);
    if (!page)
        return {};
    if (page == selectedPage())
        storeEditorText();
    if (page->SQL.isEmpty())
        return {};
    if (ask && DAVidar::ask(65, mbYes | mbNo, {page->Caption}) != mrYes)
        return {};
    QString target;
    // A page whose file has been deleted counts as having none: with onlyIfFile nothing is saved,
    // otherwise a name is asked for.
    const bool exists = QFileInfo(page->FileName).isFile();
    if (onlyIfFile) {
        if (!page->FromFile || !exists)
            return {};
        target = page->FileName;
    } else {
        if (saveAs)
            target = chooseSaveFile(page->FileName, SqlFilter, QStringLiteral("sql"));
        if (target.isEmpty() && page->FromFile && exists)
            target = page->FileName;
        if (target.isEmpty())
            target = chooseSaveFile(page->FileName, SqlFilter, QStringLiteral("sql"));
        if (target.isEmpty())
            return {};
    }
    // A file that was not written is no recent file.
    if (!writePageFile(page, target))
        return {};
    addToQuickList(target);
    // From now on the page belongs to this file, and a plain save goes there without a dialog.
    page->FromFile = true;
    page->FileName = target;
    if (QTreeWidgetItem *node = pageNode(page)) {
        const QSignalBlocker blocker(m_form.sqlk);
        node->setText(1, target);
        node->setToolTip(1, target);
    }
    if (option(&TOptions::cbSaveMsg, false))
        ShowMessageDialog(Message(1, {target}), MsgDlgType::Information, mbOK);
    return target;
}

QList<SessionFile::Page> SqlPageTree::sessionPages()
{
    storeEditorText();
    QList<SessionFile::Page> records;
    const tsqls *selected = selectedPage();
    // The records follow m_pages, the order in which the pages were added, not the order of the
    // tree.
    for (const tsqls *page : std::as_const(m_pages)) {
        SessionFile::Page record;
        record.fileName = page->FileName;
        record.fromFile = page->FromFile;
        record.caption = page->Caption;
        record.sql = page->SQL;
        record.selected = page == selected;
        records << record;
    }
    return records;
}

void SqlPageTree::restore(const QList<SessionFile::Page> &records)
{
    QTreeWidget *tree = m_form.sqlk;
    // Blocked for the whole load: treeChanged() does not run and pageEntered() is not emitted, so
    // a restored page does not count as entered. The blockers inside the called methods put back
    // the blocked state when they end.
    const QSignalBlocker blocker(tree);
    clear();
    tsqls *selected = nullptr;
    // The nodes go into the tree together, sorted once.
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(records.size());
    m_pages.reserve(records.size());
    for (const SessionFile::Page &record : records) {
        // A program told to end (SIGTERM) ends even during a long load.
        if (SignalWatcher::terminationRequested())
            break;
        auto *page = new tsqls;
        if (!record.fileName.isEmpty())
            page->FileName = record.fileName;
        page->FromFile = record.fromFile;
        page->Caption = record.caption;
        page->SQL = record.sql;
        m_pages << page;
        nodes << makeTreeNode(
            page, SqlPage::statementImage(SqlPage::linesText(page->SQL), SqlPage::ImgNew));
        // With several records marked as selected the first wins.
        if (record.selected && !selected)
            selected = page;
    }
    if (QTreeWidgetItem *root = tree->topLevelItem(0)) {
        const bool sorting = tree->isSortingEnabled();
        tree->setSortingEnabled(false);
        root->addChildren(nodes);
        tree->setSortingEnabled(sorting);
        root->setExpanded(true);
    }
    // A restore leaves at least one page, also after an empty list or a load cut short at its
    // start.
    if (m_pages.isEmpty()) {
        auto *page = new tsqls;
        page->Caption = QStringLiteral("SQL 1.");
        m_pages << page;
        addTreePage(page);
    }
    // Asked after the sorting, as position 1 is the first page in the tree.
    if (!selected)
        selected = pageAt(1);
    m_shownPage = nullptr;
    // From here on this does by hand what treeChanged() does for a page entered, apart from the
    // signal.
    m_currentPage = selected;
    if (QTreeWidgetItem *node = pageNode(selected))
        tree->setCurrentItem(node);
    showPageText(selected);
    setPageImage(selected);
}
