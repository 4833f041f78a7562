/*
 * Saves a database window to a session file and rebuilds a window from one. save gathers the
 * connection, the window's own block and the blocks of its borrowers into one file; read only
 * parses a file into a Content, and apply puts a block back into the window. The save commands add
 * the questions and dialogs around this. m_fileName carries the last file read or saved by dialog
 * over to the next save.
 */
#include "davidarsessionfiles.h"

#include "davidarcommon.h"
#include "davidarform.h"
#include "dbgrid.h"
#include "detailwindows.h"
#include "mdidavidar.h"
#include "mdidetail.h"
#include "sqlpagetree.h"
#include "sqlruncontroller.h"

#include "platform/dbdatabase.h"
#include "platform/savefile.h"
#include "shared/drawnlist.h"

#include <QFile>
#include <QSaveFile>

using namespace DAVidar;

DAVidarSessionFiles::DAVidarSessionFiles(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                                         SqlRunController &run)
    : m_window(window), m_form(form), m_pages(pages), m_run(run)
{}

bool DAVidarSessionFiles::saveWithDialog()
{
    // A borrower is refused, because its block goes into the file of the session's owner.
    if (m_window->sessionOwner()) {
        errorBox(Message(4));
        return false;
    }
    const QString name = chooseSaveFile(m_fileName, SessionFilter, QStringLiteral("qbs"));
    if (name.isEmpty())
        return false;
    if (!save(name))
        return false;
    addToQuickList(name);
    // The next save proposes it, and a project lists it.
    m_fileName = name;
    return true;
}

bool DAVidarSessionFiles::saveCommand(bool saveAs)
{
    if (!QuibMain)
        return false;
    const bool sqlEnabled = QuibMain->SaveSQLEnabled;
    const bool sessionEnabled = QuibMain->SaveSessionEnabled;
    bool ok = true;
    // Save As asks about both parts, whatever the enabled flags say.
    if (saveAs) {
        if (ask(2, mbYes | mbNo) == mrYes)
            ok = !m_pages.savePage(m_pages.pagePosition(m_pages.selectedPage()), false, true, false)
                      .isEmpty();
        // saveWithDialog stands before ok so that it runs even when saving the page failed; the
        // result still reports that failure.
        if (ask(3, mbYes | mbNo) == mrYes)
            ok = saveWithDialog() && ok;
        return ok;
    }
    // A question comes only when both parts can be saved: with just the page enabled it is saved
    // unasked, and with neither enabled nothing is saved and the result is true.
    if (sqlEnabled && (!sessionEnabled || ask(2, mbYes | mbNo) == mrYes))
        ok = !m_pages.savePage(m_pages.pagePosition(m_pages.selectedPage()), false, false, false)
                  .isEmpty();
    if (sessionEnabled && (!sqlEnabled || ask(3, mbYes | mbNo) == mrYes))
        ok = saveWithDialog() && ok;
    return ok;
}

void DAVidarSessionFiles::saveAllCommand(QHash<int, int> &answers)
{
    // A question already answered in the caller's hash is not asked again, so one pair of answers
    // can serve several windows.
    for (const int id : {2, 3}) {
        if (!answers.contains(id))
            answers.insert(id, ask(id, mbYes | mbNo));
    }
    if (answers.value(2) == mrYes) {
        for (int position = 1; position <= m_pages.pages().size(); ++position)
            m_pages.savePage(position, false, false, true);
    }
    // A borrowed session is saved with the window that owns it.
    if (answers.value(3) == mrYes && !m_window->sessionOwner())
        saveWithDialog();
}

bool DAVidarSessionFiles::read(const QString &fileName, SessionFile::Content *content)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorBox(Message(0, {QString(fileName + QStringLiteral(": ") + file.errorString())}));
        return false;
    }
    QString error;
    if (!SessionFile::read(file.readAll(), content, &error)) {
        errorBox(Message(0, {QString(fileName + QStringLiteral(": ") + error)}));
        return false;
    }
    // Set only after a successful parse, so an unreadable file is not proposed by the next save.
    m_fileName = fileName;
    return true;
}

SessionFile::Window DAVidarSessionFiles::block()
{
    SessionFile::Window block;
    block.pages = m_pages.sessionPages();
    block.tableName = m_run.tableName();
    block.querySql = m_run.querySql();
    block.tableOpen = m_run.tableOpen();
    block.queryOpen = m_run.queryOpen();
    // Details that hang on another detail are skipped, so the list holds the top-level ones.
    for (const TmdiDetail *detail : DetailWindows::of(m_window))
        if (!detail->parentDetail())
            block.details << detail->sessionBlock();
    return block;
}

bool DAVidarSessionFiles::save(const QString &fileName)
{
    SessionFile::Content content;
    // Without a database the connection part keeps its defaults and the blocks are still written.
    if (const DbDatabase *db = m_window->database()) {
        content.connection.alias = !db->aliasName().isEmpty();
        content.connection.aliasName = db->aliasName();
        content.connection.params = db->params();
        content.connection.databaseName = db->databaseName();
    }
    content.window = block();
    for (TmdiDAVidar *window : m_window->borrowers())
        content.borrowers << window->sessionBlock();
    const QByteArray bytes = SessionFile::write(content);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves the old session in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        errorBox(Message(0, {QString(fileName + QStringLiteral(": ") + file.errorString())}));
        return false;
    }
    if (option(&TOptions::cbSaveMsg, false))
        ShowMessageDialog(Message(48, {fileName}), MsgDlgType::Information, mbOK);
    return true;
}

void DAVidarSessionFiles::apply(const SessionFile::Window &block)
{
    m_pages.restore(block.pages);
    // Done before the connection check, so the table name and query text reach m_run even when the
    // window is not connected.
    m_run.setRemembered(block.tableName, block.querySql);
    if (!m_window->isConnected())
        return;
    if (block.tableOpen && !block.tableName.isEmpty()) {
        // MatchFixedString ignores case. A table missing from the list gives -1: it is still
        // opened by name, but the column list is not refreshed.
        const int index = m_form.cbtables->findText(block.tableName, Qt::MatchFixedString);
        if (index >= 0)
            m_form.cbtables->setCurrentIndex(index);
        m_run.openTable(block.tableName);
        // The column list follows the open table, as when it is chosen.
        if (m_run.tableOpen() && index >= 0)
            m_window->cbtablesChange();
    } else if (block.queryOpen) {
        // The file's query opens again only when it is one plain query, and
        // then only where it cannot write: a file must not change the database.
        const QString query = SessionFile::queryToReopen(block, m_window->database()->dialect());
        if (!query.isEmpty())
            m_run.runOnWindowThread(SqlPage::textLines(query), false, {},
                                    SqlRunController::RunKind::FromFile);
        else
            m_run.reportUnaskedRunError(
                ownText("msgOneQueryOnly", "csak egyetlen lekérdezés futhat újra magától."),
                SqlRunController::RunKind::FromFile);
    }
    // Detail windows come last, after the window's own table or query has been dealt with.
    DetailWindows::restore(m_window, block.details);
}
