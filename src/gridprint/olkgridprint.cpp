/*
 * Finds and checks the place of named presets, and runs the print, the preview and the setup
 * dialog of a grid. A print or a preview is one run: beginRun resets the counters and disables the
 * grid's controls, RenderGrid records the pages, and endRun puts the grid back. PrintGrid sends
 * the recorded pages to the printer inside that run, while PreviewGrid ends the run before it
 * shows its window. The text of a failure stays in m_error and is reported after the run has
 * ended.
 */
#include "olkgridprint.h"

#include "gridprintpreview.h"
#include "olkgridprintdlg.h"
#include "olkprintpreview.h"
#include "pagerecorder.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QPrinter>

QString OlkGridPrintText(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("OlkGridPrint.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

// --- presets' place ---------------------------------------------------------------------

Registry::Root TOlkPreset::registryRoot() const
{
    switch (m_rootKey) {
    case rkLOCAL_MACHINE:
    case rkUSERS:
    case rkCURRENT_CONFIG:
        return Registry::LocalMachine;
    case rkCURRENT_USER:
    case rkCLASSES_ROOT:
        break;
    }
    return Registry::CurrentUser;
}

QString TOlkPreset::keyOf(const QString &name) const
{
    QString prefix;
    switch (m_rootKey) {
    case rkCLASSES_ROOT:
        prefix = QStringLiteral("Software\\Classes");
        break;
    case rkUSERS:
        prefix = QStringLiteral("Users");
        break;
    case rkCURRENT_CONFIG:
        prefix = QStringLiteral("System\\CurrentControlSet\\Hardware Profiles\\Current");
        break;
    case rkCURRENT_USER:
    case rkLOCAL_MACHINE:
        break;
    }
    QStringList parts;
    // Empty parts are skipped, so they add no stray backslash. Under rkUSERS with KeyPath "App"
    // and the name "A4" the key is "Users\App\A4"; under rkCURRENT_USER with an empty KeyPath it
    // is just "A4".
    for (const QString &part : {prefix, KeyPath, name}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char('\\'));
}

bool TOlkPreset::setName(const QString &name)
{
    Registry registry(registryRoot());
    const QString key = keyOf(name);
    // For an empty name keyOf returns KeyPath itself, which may well exist, so the name has to be
    // checked too before the key counts as a preset.
    if (!key.isEmpty() && TOlkGridPrint::isValidPresetName(name) && registry.keyExists(key)) {
        m_name = name;
        return true;
    }
    ShowMessageDialog(OlkGridPrintText("msgNoPreset", "Nincs ilyen mentett séma! (%1)").arg(name),
                      MsgDlgType::Error, mbOK);
    return false;
}

// --- the component ------------------------------------------------------------------------

TOlkGridPrint::TOlkGridPrint(QObject *parent) : QObject(parent) {}

TOlkGridPrint::~TOlkGridPrint()
{
    delete m_preview;
    delete m_dialog;
}

TGridPrintPreview *TOlkGridPrint::previewWindow() const
{
    return m_preview;
}

TOlkGridPrintDlg *TOlkGridPrint::setupDialog() const
{
    return m_dialog;
}

void TOlkGridPrint::SetPrinter(QPrinter *printer)
{
    m_printer = printer;
}

bool TOlkGridPrint::isValidPresetName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char('/'));
}

void TOlkGridPrint::reportError(const QString &error) const
{
    if (!error.isEmpty())
        ShowMessageDialog(MessageTable::instance().format(0, {error}), MsgDlgType::Error, mbOK);
}

bool TOlkGridPrint::beginRun()
{
    // PrintGrid handles events while it sends pages, so a second request can arrive in the middle
    // of a run. It is turned away here, before it can reset the state of the run in progress.
    if (m_printing || !Grid || !Grid->isOpen())
        return false;
    m_printing = true;
    m_abort = false;
    m_aborted = false;
    m_error.clear();
    m_lastRow = -1;
    m_row = 0;
    m_maxRows = 0;
    m_rowsPerPage = 0;
    Grid->setControlsEnabled(false);
    return true;
}

void TOlkGridPrint::endRun()
{
    m_aborted = m_abort;
    if (Grid) {
        Grid->setControlsEnabled(true);
        if (m_lastRow >= 0)
            Grid->positionAt(m_lastRow);
    }
    m_printing = false;
}

void TOlkGridPrint::setRecorderPage(PageRecorder &recorder) const
{
    if (!m_printer)
        return;
    const QRect paper = m_printer->paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = m_printer->pageRect(QPrinter::DevicePixel).toRect();
    recorder.setPage(paper.size(), page, m_printer->logicalDpiX(), m_printer->logicalDpiY());
}

void TOlkGridPrint::PrintGrid()
{
    if (!m_printer || !beginRun())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PageRecorder recorder;
    setRecorderPage(recorder);
    bool ok = RenderGrid(recorder, {});
    // The pages go to the printer only once every one of them is ready.
    if (ok && !m_abort) {
        m_printer->setDocName(Title.Caption);
        const QRect page = m_printer->pageRect(QPrinter::DevicePixel).toRect();
        // The sheet is shifted by the printer's unprintable edge: when the printable area starts
        // at (100, 50), the sheet begins at (-100, -50).
        const QRectF sheet(QPointF(-page.x(), -page.y()), recorder.documentSheet());
        QString error;
        const int pageCount = recorder.pageCount();
        ok = recorder.print(
            m_printer, 1, pageCount, sheet,
            [this, pageCount](int page, int) {
                if (OnSendProgress)
                    OnSendProgress(page, pageCount);
                // Pending events run here so that a click can reach AbortPrint; the flag is read
                // right afterwards and returned as the answer whether to go on.
                QCoreApplication::processEvents();
                return !m_abort;
            },
            &error);
        // A stop through AbortPrint is not a failure, so it leaves no text in m_error and no error
        // box follows.
        if (!ok && !m_abort)
            m_error = error;
    }
    QApplication::restoreOverrideCursor();
    endRun();
    reportError(m_error);
}

void TOlkGridPrint::PreviewGrid()
{
    if (!m_printer || !beginRun())
        return;
    auto *preview = new TGridPrintPreview(QApplication::activeWindow());
    m_preview = preview;
    Q_EMIT previewCreated(preview);
    preview->pp->setupForPrinter(m_printer);
    RenderGrid(*preview->pp, [preview](int page) {
        if (preview->cbPage->findText(QString::number(page)) < 0)
            preview->cbPage->addItem(QString::number(page));
    });
    // Ending the run first means that the grid's controls are on again and IsPrinting() is false
    // while the preview window is open.
    endRun();
    reportError(m_error);
    if (m_preview)
        m_preview->exec();
    delete m_preview;
}

bool TOlkGridPrint::ShowSetupDialog()
{
    auto *dialog = new TOlkGridPrintDlg(this, QApplication::activeWindow());
    m_dialog = dialog;
    dialog->fillPresetNames();
    dialog->ComponentToDialog();
    Q_EMIT setupDialogCreated(dialog);
    // "Mentés" takes the dialog's values; "Mégsem" leaves the settings as
    // they were.
    if (dialog->exec() == QDialog::Accepted && m_dialog)
        m_dialog->DialogToComponent();
    // m_dialog becomes null by itself if the dialog was destroyed during its modal loop, and the
    // delete then does nothing.
    delete m_dialog;
    return true;
}
