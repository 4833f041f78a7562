#pragma once

#include "gridprintdata.h"
#include "gridprinttypes.h"

#include "platform/registry.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>

// A text of the grid-print component by its translation key, Hungarian built in.
QString OlkGridPrintText(const char *key, const char *builtIn);

class PageRecorder;
class PageSink;
class QPainter;
class QPrinter;
class TGridPrintPreview;
class TOlkGridPrintDlg;

// Where named presets are kept.
class TOlkPreset
{
public:
    QString Name() const { return m_name; }
    // Takes the name only when its registry key exists below
    // Rootkey\KeyPath (whatever the source); otherwise shows the error box
    // and keeps the old name. False then.
    bool setName(const QString &name);
    // The name of a preset just saved or loaded, without the check.
    void storeName(const QString &name) { m_name = name; }

    TRootKey Rootkey() const { return m_rootKey; }
    void setRootkey(TRootKey rootKey) { m_rootKey = rootKey; }
    QString KeyPath;
    TPresetSource Source = psRegistry;

    // The registry file and the key path below it that Rootkey stands for:
    // the current user's and the machine's keys are the registry's two
    // roots; the classes root is the current user's "Software\Classes", the
    // users' root the machine's "Users" and the current configuration the
    // machine's current hardware profile, as the platform aliases them.
    Registry::Root registryRoot() const;
    // The key of the preset name (KeyPath itself for an empty name).
    QString keyOf(const QString &name) const;

private:
    QString m_name;
    TRootKey m_rootKey = rkCURRENT_USER;
};

// Prints the records behind a grid as a ruled table: a title, a header row
// with the column titles, one row per record and a footer with the date, the
// page number and a text, with frames as the settings ask. Prints on the
// current printer or into a preview window, and keeps named presets of its
// settings in the registry, in the table USERPROF or with its owner.
//
// A print is laid out at the printer's resolution on the printer's page and
// recorded page by page before anything reaches the printer, so the preview
// and the paper agree page for page, and a print stopped half way leaves no
// half document behind.
class TOlkGridPrint : public QObject
{
    Q_OBJECT

public:
    explicit TOlkGridPrint(QObject *parent = nullptr);
    ~TOlkGridPrint() override;

    TOlkPreset Preset;
    // The grid whose records are printed (not owned).
    GridPrintData *Grid = nullptr;
    TPrintOptions PrintOptions{poHeader};
    TolkCell Header;
    TolkTitle Title;
    TolkFooter Footer;
    TolkCell Cell;
    TMargins PageMargins;
    GridPen Border;
    bool CountTextHeight = false;

    // Events; none carries a sender. A handler may change the values passed
    // by reference.
    std::function<void(QPainter *canvas)> OnBeforePrint;
    std::function<void(QPainter *canvas)> OnAfterPrint;
    std::function<void(QPainter *canvas, const QRect &titleRect, const QRect &marginRect,
                       QString &text)>
        OnTitlePrint;
    using CellPrintEvent =
        std::function<void(QPainter *canvas, int column, const QRect &cellRect,
                           const QRect &textRect, QString &text, TCellAlign &align)>;
    CellPrintEvent OnCellPrint;
    CellPrintEvent OnHeaderPrint;
    std::function<void(int row, int maxRows, int rowsPerPage)> OnProgress;
    std::function<void(QPainter *canvas, const QRect &footerRect, const QRect &textRect,
                       QString &leftText, QString &centerText, QString &rightText)>
        OnFooterPrint;
    // While a print's recorded pages go to the printer, before each page:
    // its number and the number of pages.
    std::function<void(int page, int pageCount)> OnSendProgress;
    std::function<void(QPainter *canvas, int pageNumber)> OnBeforeNewPage;
    std::function<void(QPainter *canvas, int pageNumber)> OnAfterNewPage;
    using PresetTransaction = std::function<void(const QString &presetName, const QString &presetId,
                                                 TPresetType kind, QVariant &value)>;
    PresetTransaction OnPresetSave;
    PresetTransaction OnPresetLoad;
    std::function<void(QStringList &presetNames)> OnPresetNames;
    std::function<void(const QString &presetName)> OnSavePresetName;

    // The connection that holds the table USERPROF, and the user key of the
    // preset rows in it (a number in text form).
    QSqlDatabase Dataset;
    QString UserID;

    // The printer every print, preview and setup uses from now on.
    void SetPrinter(QPrinter *printer);
    QPrinter *printer() const { return m_printer; }

    // Prints the grid's records on the printer.
    void PrintGrid();
    // Records the pages into a preview window and shows it modally.
    void PreviewGrid();
    // The running print stops after the row in progress.
    void AbortPrint() { m_abort = true; }
    bool IsPrinting() const { return m_printing; }
    // Whether the last print was stopped, and why the last print failed
    // (empty when it did not).
    bool wasAborted() const { return m_aborted; }
    QString errorString() const { return m_error; }
    // Rows that fit the data area of the page being printed.
    int RowsPerPage() const { return m_rowsPerPage; }

    // The setup dialog; true.
    bool ShowSetupDialog();
    // Stores every preset value under name; false (after an error box) when
    // the name is refused or the values could not be stored.
    bool SavePreset(const QString &name);
    // Applies the values stored under name; values not stored take their
    // defaults. False when a value could not be read.
    bool LoadPreset(const QString &name);
    // The names of the stored presets.
    QStringList presetNames();
    // The names of the preset values, in the order they are stored.
    static QStringList presetValueNames();
    // Whether name may name a preset: not empty, no "\" and no "/".
    static bool isValidPresetName(const QString &name);

    // The preview window while it is shown (nullptr otherwise).
    TGridPrintPreview *previewWindow() const;
    // The setup dialog while it is shown (nullptr otherwise).
    TOlkGridPrintDlg *setupDialog() const;

Q_SIGNALS:
    // The preview window was made and is about to be filled and shown.
    void previewCreated(TGridPrintPreview *preview);
    // The setup dialog was made and is about to be shown.
    void setupDialogCreated(TOlkGridPrintDlg *dialog);

private:
    struct Layout
    {
        QRect page, title, footer, header, data;
        int rowHeight = 0;
    };
    // The page drawing of one print: the recorder's painter and resolution.
    struct Canvas;

    // Lays out and draws every record into the pages of sink (after a count
    // of the records); pageAdded(n) follows each page begun. False when
    // nothing was printed (no grid, no open dataset, no record), and when
    // reading or storing failed (errorString()).
    bool RenderGrid(PageSink &sink, const std::function<void(int)> &pageAdded);
    // Starts and ends a run of the engine: the printing flag, the abort
    // flag and the grid's controls. False when a run is going on already.
    bool beginRun();
    void endRun();
    void CalcPageLayout(Canvas &canvas, Layout &layout);
    void DrawPageFrame(Canvas &canvas, Layout &layout);
    void DrawAlignedText(Canvas &canvas, const QRect &rect, TAlignment align,
                         const QString &text) const;
    void DrawCellText(Canvas &canvas, const QRect &rect, TCellAlign align, const QString &text,
                      int column) const;
    // One cell of the header row or of a data row: its frame, its text
    // rectangle, the event that may change text and alignment, the text.
    void DrawCell(Canvas &canvas, const TolkCell &style, const CellPrintEvent &event,
                  const QRect &cell, int column, QString text) const;
    int HeaderTextHeight(Canvas &canvas) const;
    // The printer's page: the sheet and its printable area in printer pixels.
    void setRecorderPage(PageRecorder &recorder) const;
    void reportError(const QString &error) const;

    QPrinter *m_printer = nullptr;
    QList<GridPrintColumn> m_columns;
    QList<int> m_visible;
    double m_widthSum = 0;
    int m_rowsPerPage = 0;
    int m_row = 0;
    int m_maxRows = 0;
    // The record the last walk ended on (-1: none).
    qint64 m_lastRow = -1;
    bool m_abort = false;
    bool m_aborted = false;
    bool m_printing = false;
    QString m_error;
    // The footer texts; they keep their values from page to page.
    QString m_footerLeft, m_footerCenter, m_footerRight;
    QPointer<TGridPrintPreview> m_preview;
    QPointer<TOlkGridPrintDlg> m_dialog;
};
