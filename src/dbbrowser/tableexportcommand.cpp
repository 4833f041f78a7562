#include "tableexportcommand.h"

#include "davidarcommon.h"
#include "davidarexport.h"
#include "tableexport.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/dbhandles.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPointer>

std::function<QString(const QString &proposed, int filterIndex)> TableExportFileDialog;

namespace {

QString chooseFile(QWidget *window, const QString &proposed, int filterIndex)
{
    if (TableExportFileDialog)
        return TableExportFileDialog(proposed, filterIndex);
    if (QuibMain && QuibMain->Documents && QuibMain->Documents->saveDialog)
        return QuibMain->Documents->saveDialog(proposed, filterIndex, true);
    const QStringList filters = DocumentDispatcher::fileFilters();
    return FileDialogs::saveFileName(window, QString(), proposed,
                                     filters.join(QStringLiteral(";;")));
}

// The rows a window's model holds, handed out from the first on; the model
// reads whatever it has not read yet from its own result.
class HeldRows : public DbRowSource
{
public:
    explicit HeldRows(LazyQueryModel *model) : m_model(model) {}

    QSqlRecord record() const override { return m_model->record(); }
    QList<DbField> fields() const override { return m_model->fields(); }
    qint64 fetch(qint64 maxRows, std::vector<QVariant> &cells) override
    {
        if (!m_model->fetchUntil(m_next + maxRows)) {
            m_error = QStringLiteral("A sorok nem olvashatók tovább.");
            return -1;
        }
        const qint64 got = qMin<qint64>(maxRows, m_model->rowCount() - m_next);
        const int columns = m_model->columnCount();
        for (qint64 r = 0; r < got; ++r) {
            for (int c = 0; c < columns; ++c)
                cells.push_back(m_model->value(m_next + r, c));
        }
        m_next += got;
        return got;
    }
    bool atEnd() const override
    {
        return !m_error.isEmpty() || (m_model->isComplete() && m_next >= m_model->rowCount());
    }
    QString errorString() const override { return m_error; }

private:
    LazyQueryModel *m_model;
    qint64 m_next = 0;
    QString m_error;
};

} // namespace

qint64 RunTableExport(QWidget *window, const TableExportSource &source)
{
    if (!DAVidarExport)
        new TDAVidarExport(QuibMain);
    TDAVidarExport *dialog = DAVidarExport;
    dialog->prepare(source.fields, source.tableName);
    if (dialog->exec() != QDialog::Accepted)
        return -1;

    TableExportOptions options = dialog->options();
    const bool isTable = !source.tableName.isEmpty();
    const QString name = isTable ? source.tableName : source.pageCaption;
    options.databaseName = source.databaseName;
    options.title = name;
    const QString fileName = chooseFile(window, name + TDAVidarExport::fileSuffix(options.format),
                                        TDAVidarExport::filterIndex(options.format));
    if (fileName.isEmpty())
        return -1;
    if (QuibMain && QuibMain->Documents && QuibMain->Documents->addToQuickList)
        QuibMain->Documents->addToQuickList(fileName);

    TableExporter exporter;
    exporter.setOptions(options);
    exporter.setColumns(dialog->selectedColumns());
    // The window waits while its rows are written; closing it stops the
    // export, which then leaves the old file as it was.
    QPointer<QWidget> alive(window);
    QWidget *frame = window;
    if (auto *sub = window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr)
        frame = sub;
    if (frame)
        frame->setEnabled(false);
    QObject::connect(&exporter, &TableExporter::progress, &exporter, [&](qint64 rows) {
        // An empty dataset leaves the status bar as it was.
        if (rows > 0)
            DAVidar::showStatus(QString::number(rows) + QStringLiteral(" sor exportálva"));
        QApplication::processEvents();
        if (!alive)
            exporter.cancel();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    const SqlDialect dialect = SqlText::dialectForDriver(source.connection.driverName());
    auto writeHeld = [&] {
        HeldRows rows(source.heldRows);
        return exporter.exportRows(rows, dialect, fileName);
    };
    // A query's result is read again where it cannot change anything; what
    // could only run where it can (a query that writes), and a result of the
    // open transaction, which a read connection would not see, are written
    // from the rows the window holds. A table is read as the grid reads it.
    const bool query = !isTable && source.heldRows;
    const bool ownTransaction =
        query && DbHandles::transactionState(source.connection) == 1 && source.heldRows->isSelect();
    if (query && (!SqlText::isCursorQuery(source.sql) || ownTransaction)) {
        ok = writeHeld();
    } else {
        exporter.setReadOnly(query);
        ok = exporter.exportQuery(source.connection, source.sql, source.params, fileName);
        if (!ok && query && exporter.refusedAsWriting())
            ok = writeHeld();
    }
    QApplication::restoreOverrideCursor();
    if (!alive)
        return -1;
    if (frame)
        frame->setEnabled(true);
    if (!ok) {
        // The count of rows written so far would read as a success.
        const QString failed =
            TranslateText(QStringLiteral("DAVidarExport.msgFailed"),
                          QStringLiteral("Az exportálás nem sikerült, a fájl nem változott: %1"))
                .arg(exporter.errorString());
        DAVidar::showStatus(failed);
        ShowMessageDialog(failed, MsgDlgType::Error, mbOK);
        return -1;
    }
    ShowMessageDialog(MessageTable::instance().text(isTable ? 22 : 23), MsgDlgType::Information,
                      mbOK);
    return exporter.rowsWritten();
}
