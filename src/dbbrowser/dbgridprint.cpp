/*
 * Prints a database window's grid, or its preview, through the print component gp, and hangs the
 * commands for it on the grid's menu. run() is the path for both: it has the record being edited
 * written, gets a row source from printData(), disables the window, makes the gp call and then
 * undoes its own preparations. While gp works, the callbacks set in configure() drive the progress
 * dialog and the status bar, and events are processed, so Esc or the dialog can abort.
 * printDocument() prints the SQL text through a QTextDocument instead when the user picks that.
 */
#include "dbgridprint.h"

#include "davidarprintdlg.h"
#include "dbgrid.h"
#include "printingdlg.h"
#include "tableexportcommand.h"

#include "frame/messagetable.h"
#include "frame/printfile.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "gridprint/gridprintdata.h"
#include "gridprint/olkgridprint.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

// The key is built from the component name: "Nyomtats1" gives "mdiDAVidar.Nyomtats1.Caption". The
// name is read as Latin-1 and must stay plain ASCII, while builtIn is UTF-8 because of its
// accents.
QString menuText(const char *name, const char *builtIn)
{
    return TranslateText(QStringLiteral("mdiDAVidar.") + QLatin1String(name) +
                             QStringLiteral(".Caption"),
                         QString::fromUtf8(builtIn));
}

// The grid's records for a print, and the grid following the print to its
// last record.
class GridRows : public GridPrintData
{
public:
    // Takes over the row source; the grid stays with its window.
    GridRows(std::unique_ptr<GridPrintData> rows, DbGrid *grid)
        : m_rows(std::move(rows)), m_grid(grid)
    {}

    QList<GridPrintColumn> columns() const override { return m_rows->columns(); }
    bool isOpen() const override { return m_rows->isOpen(); }
    bool rewind() override { return m_rows->rewind(); }
    bool next(QStringList *texts) override { return m_rows->next(texts); }
    QString errorString() const override { return m_rows->errorString(); }
    // With 100 records read and row 250 asked for, fetchMore() is repeated until the model holds
    // more than 250 rows or has no more to give. A row beyond the end leaves the grid where it is.
    void positionAt(qint64 row) override
    {
        QAbstractItemModel *result = m_grid ? m_grid->result() : nullptr;
        if (!result)
            return;
        // A result read as the grid scrolls reads on to that record.
        while (row >= result->rowCount() && result->canFetchMore(QModelIndex()))
            result->fetchMore(QModelIndex());
        // The row fits an int here, being below rowCount(). The current column is kept; with no
        // current cell, column -1 becomes 0.
        if (row < result->rowCount())
            m_grid->goToSourceRow(int(row), qMax(0, m_grid->currentIndex().column()));
    }

private:
    std::unique_ptr<GridPrintData> m_rows;
    // Turns null when the grid is destroyed, so positionAt() then does nothing.
    QPointer<DbGrid> m_grid;
};

} // namespace

// The window is the QObject parent, so this object is deleted with it at the latest.
DbGridPrint::DbGridPrint(QWidget *window, DbPrintSource source)
    : QObject(window), m_window(window), m_source(std::move(source))
{
    setObjectName(QStringLiteral("gpPrint"));
    gp = new TOlkGridPrint(this);
    gp->setObjectName(QStringLiteral("gp"));
    configure();

    // Without a grid there is no menu to extend: the submenu and its actions stay null, and run()
    // returns without printing.
    if (!m_source.grid)
        return;
    QMenu *menu = m_source.grid->pmdbg;
    Nyomtats1 = menu->addMenu(menuText("Nyomtats1", "Nyomtatás"));
    Nyomtats1->setObjectName(QStringLiteral("Nyomtats1"));
    Nyomtats1->menuAction()->setObjectName(QStringLiteral("Nyomtats1Action"));
    // One name serves as both translation key and object name. With this as the connection's
    // context, no slot is called after this object is gone.
    auto add = [this](const char *name, const char *text, auto slot) {
        QAction *action = Nyomtats1->addAction(menuText(name, text));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    Nyomtats2 = add("Nyomtats2", "&Nyomtatás", [this] { Nyomtats2Click(); });
    Nyomtatsibelltsok1 =
        add("Nyomtatsibelltsok1", "Nyomtatási &beállítások", [this] { doSetupPrint(); });
    Preview1 = add("Preview1", "&Előnézet", [this] { Preview1Click(); });
    Nyomtatbelltsa1 = add("Nyomtatbelltsa1", "Ny&omtató beállítása", [this] { doPrinterSetup(); });
}

DbGridPrint::~DbGridPrint()
{
    // An application-wide filter must not outlive its object; removing one that is not installed
    // does nothing.
    qApp->removeEventFilter(this);
    if (PrintingDlg && !gp->IsPrinting())
        PrintingDlg->onAbort = nullptr;
}

void DbGridPrint::configure()
{
    gp->Preset.setRootkey(rkCURRENT_USER);
    gp->Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
    gp->Preset.Source = psRegistry;
    gp->PrintOptions = {poFooter, poTitle, poHeader, poPageNumber, poDate, poPageBorder};

    const QString times = QStringLiteral("Times New Roman");
    const QString sans = QStringLiteral("MS Sans Serif");
    gp->Title.Font = {GridFont::fontOfHeight(times, 21, true, true), ColorRef::clWindowText};
    gp->Title.Margins = {5, 5, 5, 5};
    gp->Title.Caption = QStringLiteral("Quib - GridPrint");
    gp->Title.DistanceFromText = 5;

    gp->Footer.Font = {GridFont::fontOfHeight(times, 11, true, true), ColorRef::clWindowText};
    gp->Footer.Margins.Left = 5;
    gp->Footer.Margins.Right = 5;
    gp->Footer.Margins.Top = 5;
    gp->Footer.Margins.Bottom = 0;
    gp->Footer.DistanceFromText = 3;
    // Only the starting text: run() puts the window's caption here when the source supplies one.
    gp->Footer.Text = QStringLiteral("Quib by Orvalink");

    // The header's brush colour 0 is black, so its text takes the window background colour to
    // stand out from it.
    gp->Header.Font = {GridFont::fontOfHeight(sans, 12), ColorRef::clWindow};
    gp->Header.Margins.Left = 2;
    gp->Header.Margins.Right = 2;
    gp->Header.Margins.Top = 1;
    gp->Header.Margins.Bottom = 1;
    gp->Header.BorderType = cbtBorderGrid;
    gp->Header.Brush.Color = 0;

    gp->Cell.Font = {GridFont::fontOfHeight(sans, 11), ColorRef::clWindowText};
    // A copy, so the header's margins have to be set before this line.
    gp->Cell.Margins = gp->Header.Margins;
    gp->Cell.BorderType = cbtBorderGrid;

    gp->PageMargins = {5, 5, 5, 5};
    gp->Border.Width = 5;

    gp->OnBeforePrint = [this](QPainter *) { gpBeforePrint(); };
    gp->OnAfterPrint = [this](QPainter *) { gpAfterPrint(); };
    gp->OnProgress = [this](int row, int maxRows, int rowsPerPage) {
        gpProgress(row, maxRows, rowsPerPage);
    };
    // The laid out pages go to the printer after the progress dialog closed:
    // the status bar tells how far they are.
    gp->OnSendProgress = [this](int page, int pageCount) {
        // Tells run() that the status bar text is its to clear afterwards.
        m_sending = true;
        // page counts from 1 and is the page now being sent, so page 3 of 8 shows 2 * 100 / 8 = 25
        // %. qMax() keeps a page count of 0 from dividing by zero.
        if (QuibMain)
            QuibMain->setStatusText(menuText("msgSending", "Nyomtatás (%1 %)")
                                        .arg(qint64(page - 1) * 100 / qMax(1, pageCount)));
    };
}

QPrinter *DbGridPrint::currentPrinter()
{
    if (QuibMain)
        return QuibMain->printer();
    // Made on first use and shared by every DbGridPrint, so what the setup dialog changes in it
    // holds for later prints too.
    static QPrinter fallback(QPrinter::HighResolution);
    return &fallback;
}

bool DbGridPrint::isPrinting() const
{
    return gp->IsPrinting();
}

// Builds the row source that run() lends to gp, and hands its ownership to the caller. Null means
// there is nothing to print: no grid, no model, no open result or no statement text to run.
std::unique_ptr<GridPrintData> DbGridPrint::printData() const
{
    DbGrid *grid = m_source.grid;
    TableExportSource source;
    if (!grid || !grid->model() || !m_source.rows || !m_source.rows(&source))
        return nullptr;
    QList<GridPrintColumn> columns;
    QAbstractItemModel *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        GridPrintColumn column;
        column.title = model->headerData(c, Qt::Horizontal).toString();
        column.width = grid->columnWidth(c);
        column.visible = !grid->isColumnHidden(c);
        column.alignment = grid->columnAlignment(c);
        // Grid columns and statement fields are matched by position. With 5 columns and 4 fields,
        // column 4 has no field and its type keeps the default.
        column.hasField = c < source.fields.size();
        if (column.hasField)
            column.fieldType = source.fields.at(c).type;
        columns << column;
    }
    // Values print as the grid shows them, on one line.
    auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegate());
    const QLocale locale = grid->locale();
    // The delegate is captured as a plain pointer, so it must live as long as the returned data;
    // the locale is a copy. A value "a\nb" prints as "a b".
    GridValueText valueText = [delegate, locale](const QVariant &value) {
        QString text = delegate ? delegate->displayText(value, locale) : plainValueText(value);
        text.replace(QChar::LineSeparator, QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    };
    // As the table export reads them: the statement again, unless it is no
    // plain query and the result must not run again.
    std::unique_ptr<GridPrintData> rows;
    // A plain query runs again even if heldRows is set, while any other statement uses the held
    // rows when there are some. With none held, it runs again as well.
    if (!SqlText::isCursorQuery(source.sql) && source.heldRows) {
        auto held = std::make_unique<ModelPrintData>(source.heldRows, columns);
        held->setValueText(valueText);
        rows = std::move(held);
    } else if (!source.sql.isEmpty()) {
        auto cursor = std::make_unique<CursorPrintData>(source.connection, source.sql,
                                                        source.params, columns);
        cursor->setValueText(valueText);
        rows = std::move(cursor);
    } else {
        return nullptr;
    }
    // The wrapper adds positionAt(), through which the grid follows the print.
    return std::make_unique<GridRows>(std::move(rows), grid);
}

// Returns without a message when a print is already running, the printer or window is missing, the
// edited record could not be finished, or there are no rows to print.
void DbGridPrint::run(bool preview, QPrinter *printer)
{
    // gpProgress() processes events, so a command can arrive here while gp is still working; this
    // check keeps a second print from starting inside the first.
    if (gp->IsPrinting() || !printer || !m_window)
        return;
    // The record being edited is written first: the print shows the table.
    if (!m_source.grid || !m_source.grid->finishEdit())
        return;
    std::unique_ptr<GridPrintData> data = printData();
    if (!data)
        return;
    // gp gets a bare pointer to data owned by this call. It is reset below, before data is freed
    // on return.
    gp->Grid = data.get();
    gp->SetPrinter(printer);
    if (m_source.caption)
        gp->Footer.Text = m_source.caption();
    // In an MDI area the surrounding sub-window is disabled, so its title bar goes with the
    // content.
    QWidget *frame = m_window;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
        frame = sub;
    // Events are handled during the print, and an enabled window would let the user change the
    // grid while it is being read.
    frame->setEnabled(false);
    // Installed on the application because Esc may arrive at a widget of this window or of the
    // progress dialog.
    qApp->installEventFilter(this);
    if (preview)
        gp->PreviewGrid();
    else
        gp->PrintGrid();
    qApp->removeEventFilter(this);
    // Also called here so that the dialog is hidden and its callback cleared however gp came back;
    // a second call changes nothing.
    gpAfterPrint();
    gp->Grid = nullptr;
    frame->setEnabled(true);
    if (QuibMain && m_sending)
        QuibMain->setStatusText(QString());
    m_sending = false;
}

void DbGridPrint::doPrintGrid()
{
    run(false, currentPrinter());
}

bool DbGridPrint::doSetupPrint()
{
    // Handed over each time, since the current printer can be another one than at the last print.
    gp->SetPrinter(currentPrinter());
    return gp->ShowSetupDialog();
}

void DbGridPrint::Preview1Click()
{
    run(true, currentPrinter());
}

// With a main window, its own printer setup is used. Otherwise the dialog works on the fallback
// printer and writes the accepted choices into it.
void DbGridPrint::doPrinterSetup()
{
    gp->SetPrinter(currentPrinter());
    if (QuibMain) {
        QuibMain->setupPrinter();
        return;
    }
    QPrintDialog dialog(currentPrinter(), m_window);
    dialog.setObjectName(QStringLiteral("psd"));
    dialog.exec();
}

void DbGridPrint::printDocument(QPrinter *printer)
{
    // The constructor is relied on to set the global DAVidarPrintDlg, which is used right after.
    // The dialog is kept for later calls.
    if (!DAVidarPrintDlg)
        new TDAVidarPrintDlg(QuibMain);
    if (DAVidarPrintDlg->exec() != QDialog::Accepted || !printer)
        return;
    if (DAVidarPrintDlg->rgPrint->itemIndex() == TDAVidarPrintDlg::Table) {
        run(false, printer);
        return;
    }
    QTextDocument document;
    // A callback that was not supplied gives an empty text here, and an empty document name below.
    document.setPlainText(m_source.sqlText ? m_source.sqlText() : QString());
    document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    printer->setDocName(m_source.pageTitle ? m_source.pageTitle() : QString());
    // A print into a PDF file leaves the old file when it fails on the way.
    PrintFile file(printer);
    QString error;
    // begin() has to come before the printing and finish() after it; a failure of either ends in
    // the same message with its error text.
    if (file.begin(&error)) {
        document.print(printer);
        if (file.finish(&error))
            return;
    }
    ShowMessageDialog(Message(135, {error}), MsgDlgType::Error, mbOK);
}

void DbGridPrint::doAbortPrint()
{
    gp->AbortPrint();
}

bool DbGridPrint::eventFilter(QObject *watched, QEvent *event)
{
    // Esc stops the print and still does what it does where it was pressed.
    if (event->type() == QEvent::KeyPress && gp->IsPrinting() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Qt passes key events to QWindow objects too; the cast makes those null and they are
        // skipped. Esc in some other window of the program does not stop this print.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && m_window &&
            (widget == m_window || m_window->isAncestorOf(widget) ||
             (PrintingDlg && (widget == PrintingDlg || PrintingDlg->isAncestorOf(widget)))))
            doAbortPrint();
    }
    return QObject::eventFilter(watched, event);
}

void DbGridPrint::gpBeforePrint()
{
    if (!PrintingDlg)
        new TPrintingDlg(QuibMain);
    // The labels show this text until the first gpProgress() call brings numbers.
    const QString unknown = MessageTable::instance().text(368);
    PrintingDlg->lblMaxPages->setText(unknown);
    PrintingDlg->lblCurrPage->setText(unknown);
    PrintingDlg->lblTotal->setText(unknown);
    // The dialog is shared, so its abort is pointed at this object's print each time.
    PrintingDlg->onAbort = [this] { doAbortPrint(); };
    // Shown without exec(), which would hold up the print until the dialog closed.
    PrintingDlg->show();
    PrintingDlg->raise();
}

// Pages are rounded up. With 95 rows at 20 a page, row 41 is on page (41 + 19) / 20 = 3 of (95 +
// 19) / 20 = 5, and the total reads 41 * 100 / 95 = 43 %. No rows at all give 0 %.
void DbGridPrint::gpProgress(int row, int maxRows, int rowsPerPage)
{
    if (PrintingDlg) {
        // A page holds at least one row, even when not one fits.
        const qint64 perPage = qMax(1, rowsPerPage);
        const MessageTable &messages = MessageTable::instance();
        PrintingDlg->lblMaxPages->setText(
            messages.format(417, {QVariant((maxRows + perPage - 1) / perPage)}));
        PrintingDlg->lblCurrPage->setText(
            messages.format(417, {QVariant((row + perPage - 1) / perPage)}));
        PrintingDlg->lblTotal->setText(
            QString::number(maxRows > 0 ? qint64(row) * 100 / maxRows : 0) + QStringLiteral(" %"));
    }
    // Lets the dialog repaint and the abort get through; without it, neither happens until gp
    // returns.
    QApplication::processEvents();
}

void DbGridPrint::gpAfterPrint()
{
    if (!PrintingDlg)
        return;
    PrintingDlg->onAbort = nullptr;
    // Hidden, not deleted: the next print shows the same dialog again.
    PrintingDlg->hide();
}
