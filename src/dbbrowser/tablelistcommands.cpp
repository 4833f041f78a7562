/*
 * Keeps the table and column lists of a database window in step with the connection and turns the
 * chosen names into statements, run directly or through the editor. A choice travels from the
 * combo box through listActivated to tableChosen, which reads the fields, fills the column list
 * and emits tableChosenAs. Moving with the keys or the wheel only sets m_pending, and
 * choosePending finishes that choice later. The table commands and name insertions therefore call
 * choosePending before they read either list. The filter text in m_filter is shared by the filter
 * page and refresh.
 */
#include "tablelistcommands.h"

#include "davidarcommon.h"
#include "davidarform.h"
#include "gridsql.h"
#include "mdidavidar.h"
#include "querybuilderpage.h"
#include "sqlpagetree.h"
#include "sqlruncontroller.h"

#include "frame/fullimage.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/sqltext.h"
#include "shared/drawnlist.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>

using namespace DAVidar;

TableListCommands::TableListCommands(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                                     SqlRunController &run)
    : QObject(nullptr), m_window(window), m_form(form), m_pages(pages), m_run(run)
{
    // The activated signal comes only from the user's own choice, so the clear and setCurrentIndex
    // in refresh do not run tableChosen.
    connect(form.cbtables, &QComboBox::activated, this, &TableListCommands::listActivated);
    form.cbtables->installEventFilter(this);
}

// Runs before the combo box handles the event, so m_browsing is already set when the resulting
// activated signal reaches listActivated. It returns false throughout, which leaves the box its
// normal key, wheel and focus handling.
bool TableListCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form.cbtables)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Alt+Down opens the list: a choice there is a choice.
            m_browsing = !(key->modifiers() & Qt::AltModifier);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_browsing = false;
            choosePending();
            break;
        default:
            m_browsing = false;
            break;
        }
        break;
    }
    case QEvent::Wheel:
        m_browsing = true;
        break;
    case QEvent::FocusOut:
        m_browsing = false;
        choosePending();
        break;
    default:
        break;
    }
    return false;
}

// One activation uses up m_browsing; the next arrow key or wheel step sets it again. Pressing Down
// three times thus leaves one pending table, the last, and reads no columns on the way.
void TableListCommands::listActivated()
{
    if (m_browsing) {
        m_browsing = false;
        m_pending = true;
        return;
    }
    m_pending = false;
    tableChosen();
}

void TableListCommands::choosePending()
{
    if (!m_pending)
        return;
    // Cleared first, so a focus change during tableChosen cannot start the same choice again.
    m_pending = false;
    tableChosen();
}

void TableListCommands::refresh(bool SystemTables)
{
    const QString chosen = m_form.cbtables->currentText();
    // Emptied before the connection is checked, so a closed connection leaves no stale table
    // names.
    m_form.cbtables->clear();
    const DbDatabase *db = m_window->database();
    if (!db || !db->isOpen())
        return;
    const QStringList names = db->metadata().tableNames(m_filter, SystemTables);
    for (const QString &name : names)
        m_form.cbtables->addItem(fullimage(ImgTree), name);
    // MatchFixedString ignores case. A table that is gone gives -1, so nothing is selected and the
    // commands return early.
    m_form.cbtables->setCurrentIndex(m_form.cbtables->findText(chosen, Qt::MatchFixedString));
    // The query builder lists the same tables.
    m_form.ts2->setDialect(db->dialect());
    m_form.ts2->setTableNames(names);
}

void TableListCommands::reload()
{
    // A table made by a script appears without connecting again.
    if (m_window->isConnected())
        refresh(m_form.systabl->isChecked());
}

void TableListCommands::startFilter()
{
    m_form.tablesFilter->setText(m_filter);
    m_form.nb->setCurrentIndex(0);
    m_form.tablesFilter->setFocus();
    m_form.tablesFilter->selectAll();
}

void TableListCommands::applyFilter()
{
    // m_filter changes only here; cancelFilter leaves it alone, and startFilter puts it back into
    // the field.
    m_filter = m_form.tablesFilter->text();
    refresh(m_form.systabl->isChecked());
    m_form.nb->setCurrentIndex(1);
}

void TableListCommands::cancelFilter()
{
    m_form.nb->setCurrentIndex(1);
}

void TableListCommands::insertTableName()
{
    choosePending();
    if (m_form.cbtables->currentText().isEmpty())
        return;
    m_form.sqltext->insertPlainText(m_form.cbtables->currentText());
    m_form.sqltext->setFocus();
}

void TableListCommands::insertColumnName()
{
    choosePending();
    const QString item = m_form.cbcols->currentText();
    if (item.isEmpty())
        return;
    // The name is the part before the first bar: an item "ID|Integer" gives "ID".
    m_form.sqltext->insertPlainText(item.section(QLatin1Char('|'), 0, 0));
    m_form.sqltext->setFocus();
}

void TableListCommands::tableChosen()
{
    // Also cleared here because tableChosen is public and can be called with a choice still
    // pending; the next command would otherwise read the table twice.
    m_pending = false;
    const QString table = m_form.cbtables->currentText();
    DbDatabase *db = m_window->database();
    if (table.isEmpty() || !db || !db->isOpen())
        return;
    m_form.cbcols->clear();
    m_window->log(Message(387, {table}));
    // The table is looked up whether or not its columns are listed: one that
    // has gone since the list was read is told at once.
    const bool listColumns = option(&TOptions::cbShowColumns, false);
    if (listColumns) {
        m_window->log(Message(389, {table}));
        showStatus(Message(404));
        m_window->log(Message(404));
        // Lets the status text be painted before the read blocks; leaving user input out keeps a
        // second choice from starting inside this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const DbMetadata metadata = db->metadata();
    const QList<DbField> fields = metadata.fields(table);
    if (listColumns)
        showStatus(QString());
    // No fields without an error text is not a failure and goes on to the signal. After a failure
    // the column list stays empty and tableChosenAs is not emitted; the box appears only when
    // tellLostConnection returns false.
    if (fields.isEmpty() && !metadata.errorString().isEmpty()) {
        const QString error = metadata.errorString();
        m_window->log(Message(388, {table, error}));
        if (!m_window->tellLostConnection(error))
            errorBox(Message(0, {error}));
        return;
    }
    if (listColumns) {
        for (const DbField &field : fields)
            m_form.cbcols->addItem(field.listItem(Message(368)));
    }
    Q_EMIT tableChosenAs(table);
    m_window->log(Message(386, {table}));
}

void TableListCommands::showTable()
{
    choosePending();
    const DbDatabase *db = m_window->database();
    if (!m_window->isConnected() || m_form.cbtables->currentText().isEmpty())
        return;
    m_window->RunSQL(QStringLiteral("select * from ") +
                         SqlText::quoteQualifiedName(m_form.cbtables->currentText(), db->dialect()),
                     false);
}

void TableListCommands::showColumnValues()
{
    // Must precede reading the column: tableChosen clears cbcols, so a column of the former table
    // cannot be paired with the new one. With the new column list empty the command simply
    // returns.
    choosePending();
    const DbDatabase *db = m_window->database();
    const QString column = m_form.cbcols->currentText().section(QLatin1Char('|'), 0, 0);
    if (!m_window->isConnected() || m_form.cbtables->currentText().isEmpty() || column.isEmpty())
        return;
    m_window->RunSQL(QStringLiteral("select distinct ") +
                         SqlText::quoteIdentifier(column, db->dialect()) +
                         QStringLiteral(" from ") +
                         SqlText::quoteQualifiedName(m_form.cbtables->currentText(), db->dialect()),
                     false);
}

void TableListCommands::openTable()
{
    choosePending();
    if (!m_window->isConnected() || m_form.cbtables->currentText().isEmpty())
        return;
    if (m_run.isRunning()) {
        errorBox(Message(18));
        return;
    }
    m_run.openTable(m_form.cbtables->currentText());
}

void TableListCommands::showTableFromEditor()
{
    choosePending();
    const QString table = m_form.cbtables->currentText();
    DbDatabase *db = m_window->database();
    if (!m_window->isConnected() || table.isEmpty())
        return;
    // An empty list, from the option being off or from a read without fields, still goes to
    // selectStatement.
    QStringList columns;
    if (option(&TOptions::cbSelectCols, false)) {
        for (const DbField &field : db->metadata().fields(table))
            columns << field.name;
    }
    m_pages.setEditorText(GridSql::selectStatement(
        table, columns, option(&TOptions::cbSelectColsRow, false), db->dialect()));
    // The empty text stands for the statement just put into the editor, so setEditorText has to
    // come first.
    m_window->RunSQL(QString(), true);
}

void TableListCommands::openTableFromEditor()
{
    choosePending();
    if (!m_window->isConnected() || m_form.cbtables->currentText().isEmpty())
        return;
    // The edit command names the table as the list holds it.
    m_pages.setEditorText(QStringLiteral("edit ") + m_form.cbtables->currentText() +
                          QLatin1Char(';'));
    m_window->RunSQL(QString(), true);
}

void TableListCommands::showColumnValuesFromEditor()
{
    choosePending();
    const QString table = m_form.cbtables->currentText();
    const QString column = m_form.cbcols->currentText().section(QLatin1Char('|'), 0, 0);
    const DbDatabase *db = m_window->database();
    if (!m_window->isConnected() || table.isEmpty() || column.isEmpty())
        return;
    m_pages.setEditorText(
        QStringLiteral("select distinct ") + SqlText::quoteIdentifier(column, db->dialect()) +
        QStringLiteral(" from ") + SqlText::quoteQualifiedName(table, db->dialect()));
    m_window->RunSQL(QString(), true);
}
