/*
 * Carries out the schema work of a database window: it shows procedure parameters and table
 * details, changes or drops columns and tables, and supplies the query builder with its database
 * access. Metadata is read through the window's database, which is looked up again on every call.
 * The changing commands collect their input or confirmation first, clear the table selection, and
 * pass their SQL to runStatements, which closes the open datasets and runs it in a transaction.
 * Afterwards they bring the table and column lists up to date, whether or not the run succeeded.
 */
#include "schemacommands.h"

#include "columnchange.h"
#include "davidaraltertable.h"
#include "davidarcommon.h"
#include "davidarform.h"
#include "davidarstoredparameters.h"
#include "mdidavidar.h"
#include "sqlpagetree.h"
#include "sqlruncontroller.h"
#include "tableinfo.h"
#include "tsdlg.h"

#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "shared/drawnlist.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>

using namespace DAVidar;

// Only references and a plain pointer are kept, so the window, form, pages and run controller must
// outlive this object.
SchemaCommands::SchemaCommands(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                               SqlRunController &run)
    : m_window(window), m_form(form), m_pages(pages), m_run(run)
{}

void SchemaCommands::describeProcedure()
{
    DbDatabase *db = m_window->database();
    if (!db || !db->isOpen())
        return;
    // The grid keeps what it shows: emptying it would drop the record being edited.
    const auto params = db->metadata().procedureParams(m_form.cbProcik->currentText());
    // A failed read leaves before the dialog is created or filled, so its earlier contents stay.
    if (!params)
        return;
    // The result of new is not stored here; the calls below rely on the constructor setting the
    // global pointer, so one dialog is reused.
    if (!DAVidarStoredParameters)
        new TDAVidarStoredParameters(QuibMain ? static_cast<QWidget *>(QuibMain) : m_window);
    DAVidarStoredParameters->fill(*params);
    DAVidarStoredParameters->exec();
}

// The callbacks capture this object, so it must outlive the host's use by the page. Each looks up
// the database when called, which lets one host serve across reconnects.
TQueryBuilderPage::Host SchemaCommands::builderHost()
{
    TQueryBuilderPage::Host host;
    host.fieldNames = [this](const QString &table) -> std::optional<QStringList> {
        DbDatabase *db = m_window->database();
        if (!db || !db->isOpen())
            return std::nullopt;
        m_window->log(Message(387, {table}));
        const DbMetadata metadata = db->metadata();
        const QList<DbField> fields = metadata.fields(table);
        // No fields with an error text means the read failed and gives nullopt; no fields without
        // an error gives an empty list. The metadata object is kept in a variable so that the
        // error comes from the same one that read the fields.
        if (fields.isEmpty() && !metadata.errorString().isEmpty()) {
            m_window->log(Message(388, {table, metadata.errorString()}));
            return std::nullopt;
        }
        m_window->log(Message(389, {table}));
        QStringList names;
        for (const DbField &field : fields)
            names << field.name;
        return names;
    };
    host.columnType = [this](const QString &text, ColumnTypeInfo *info) {
        return columnType(text, info);
    };
    host.pickerTables = [this]() -> QStringList {
        DbDatabase *db = m_window->database();
        if (!db || !db->isOpen())
            return {};
        return db->metadata().tableNames(QString(), m_form.systabl->isChecked());
    };
    host.columnEntries = [this](const QString &table) {
        QStringList entries;
        DbDatabase *db = m_window->database();
        if (!db || !db->isOpen())
            return entries;
        for (const DbField &field : db->metadata().fields(table))
            entries << field.listItem(Message(368));
        return entries;
    };
    host.writeStatement = [this](const QStringList &lines) {
        m_pages.setEditorText(lines.join(QLatin1Char('\n')));
        m_pages.storeEditorText();
        m_form.pagek->setCurrentWidget(m_form.ts1);
    };
    host.run = [this] { m_window->RunSQL(QString(), true); };
    return host;
}

// Splits at the last full stop, so "public.orders.id" looks for column "id" in table
// "public.orders". Text with no full stop, or whose only one is its first character, is refused.
// The info pointer may be null.
bool SchemaCommands::columnType(const QString &Text, ColumnTypeInfo *info)
{
    // Cleared before the early return, so a refused name never leaves the caller with the type of
    // an earlier column.
    if (info)
        *info = ColumnTypeInfo();
    DbDatabase *db = m_window->database();
    const qsizetype dot = Text.lastIndexOf(QLatin1Char('.'));
    if (!db || !db->isOpen() || dot <= 0)
        return false;
    const QString table = Text.left(dot);
    m_window->log(Message(387, {table}));
    const bool found = ColumnTypeOf(table, db->metadata().fields(table), Text.mid(dot + 1), info);
    m_window->log(Message(386, {table}));
    if (!found && info)
        *info = ColumnTypeInfo();
    return found;
}

// Returns true only when the whole run succeeded. A closed database or a query still running
// refuses the job before anything is closed or changed.
bool SchemaCommands::runStatements(const QString &caption, const QStringList &statements)
{
    DbDatabase *db = m_window->database();
    if (!db || !db->isOpen())
        return false;
    if (m_run.isRunning()) {
        errorBox(Message(18));
        return false;
    }
    // A result still open on the table would hold it (PostgreSQL waits for
    // it), so both datasets close before the change.
    if (m_run.tableOpen())
        m_window->log(Message(386, {m_run.tableName()}));
    m_run.closeDatasets();
    tsqls *page = m_pages.newPage(caption);
    // Begin, commit and the statements all write their failure here, so reportRunError gets the
    // text whichever of them failed.
    QString error;
    ColumnChange::Transaction transaction;
    transaction.begin = [db, &error] {
        if (db->startTransaction())
            return true;
        error = db->errorString();
        return false;
    };
    transaction.commit = [db, &error] {
        if (db->commit())
            return true;
        error = db->errorString();
        return false;
    };
    transaction.rollback = [db] { db->rollback(); };
    // Handling events during the run can destroy the window; this pointer then becomes null, and
    // the members must not be touched afterwards.
    QPointer<TmdiDAVidar> guard = m_window;
    const ColumnChange::Outcome outcome =
        ColumnChange::runAll(statements, transaction, [&](const QString &statement) {
            m_pages.setEditorText(statement);
            // Lets the editor repaint with the statement about to run, while holding back user
            // input that could start another command in the middle of the change.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!guard)
                return false;
            m_window->log(statement);
            QSqlQuery query(db->connection());
            if (query.exec(statement))
                return true;
            error = query.lastError().text();
            return false;
        });
    if (!guard)
        return false;
    if (outcome.ok) {
        if (QuibMain)
            QuibMain->SQLErrorFlag = 0;
    } else {
        m_run.reportRunError(error);
    }
    // The page exists only to show the statements during the run, so it goes after success and
    // failure alike.
    m_pages.dropPage(page);
    return outcome.ok;
}

void SchemaCommands::changeColumn()
{
    DbDatabase *db = m_window->database();
    const QString table = m_form.cbtables->currentText();
    if (!m_window->isConnected() || table.isEmpty() || m_form.cbcols->currentText().isEmpty())
        return;
    if (!DAVidarAlterTable)
        new TDAVidarAlterTable(QuibMain ? static_cast<QWidget *>(QuibMain) : m_window->window());
    ColumnChange::Request request;
    if (!DAVidarAlterTable->ask(table, ColumnChange::splitEntry(m_form.cbcols->currentText()),
                                &request))
        return;
    if (ColumnChange::check(request) != ColumnChange::Problem::None)
        return;
    // The position is remembered because the selection is cleared for the run; it is restored even
    // after a failure, and the explicit cbtablesChange call then reloads for that table.
    const int index = m_form.cbtables->currentIndex();
    m_form.cbtables->setCurrentIndex(-1);
    runStatements(ColumnChange::pageCaption(request),
                  ColumnChange::changeStatements(request, db->dialect()));
    m_form.cbtables->setCurrentIndex(index);
    m_window->cbtablesChange();
}

void SchemaCommands::dropColumn()
{
    DbDatabase *db = m_window->database();
    const QString table = m_form.cbtables->currentText();
    // The list entry also carries type and length, as in "id|integer|4"; only the name may reach
    // the statement.
    const QString column = ColumnChange::splitEntry(m_form.cbcols->currentText()).name;
    if (!m_window->isConnected() || table.isEmpty() || column.isEmpty())
        return;
    // Dropping a column loses its data like dropping a table: ask first.
    const QString question = ownText("msgDropColumn", "Valóban törölni kívánja az oszlopot?") +
                             QStringLiteral(" (") + table + QLatin1Char('.') + column +
                             QLatin1Char(')');
    if (ShowMessageDialog(question, MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    const int index = m_form.cbtables->currentIndex();
    m_form.cbtables->setCurrentIndex(-1);
    runStatements(QStringLiteral("Drop column ") + column,
                  {ColumnChange::dropColumnStatement(table, column, db->dialect())});
    m_form.cbtables->setCurrentIndex(index);
    m_window->cbtablesChange();
}

void SchemaCommands::dropTable()
{
    DbDatabase *db = m_window->database();
    const QString table = m_form.cbtables->currentText();
    if (!m_window->isConnected() || table.isEmpty())
        return;
    if (ShowMessageDialog(Message(67), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    m_form.cbtables->setCurrentIndex(-1);
    runStatements(QStringLiteral("Drop table ") + table,
                  {ColumnChange::dropTableStatement(table, db->dialect())});
    m_window->RefreshTableNames(m_form.systabl->isChecked());
    // Refilling a combo box can select an entry by itself, so the selection is cleared again. The
    // old index is not restored, since after a drop it could point at a different table.
    m_form.cbtables->setCurrentIndex(-1);
    m_form.cbcols->clear();
}

void SchemaCommands::showTableInfo()
{
    DbDatabase *db = m_window->database();
    const QString table = m_form.cbtables->currentText();
    if (!db || !db->isOpen() || table.isEmpty())
        return;
    if (!tsdlg)
        new Ttsdlg(QuibMain ? static_cast<QWidget *>(QuibMain) : m_window->window());
    m_window->log(Message(387, {table}));
    const TableInfo::Contents contents = TableInfo::read(db->metadata(), table);
    // Filled before the error is examined, so whatever could be read still reaches the dialog when
    // a later part failed.
    tsdlg->fill(contents);
    if (!contents.tableFailed)
        m_window->log(Message(389, {table}));
    if (!contents.error.isEmpty()) {
        if (contents.tableFailed)
            m_window->log(Message(388, {table, contents.error}));
        else
            m_window->log(Message(0, {contents.error}));
        errorBox(Message(0, {contents.error}));
    }
    m_window->log(Message(386, {table}));
}
