#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class DbGrid;
class GridPrintData;
class QAction;
class QMenu;
class QPrinter;
class QWidget;
class TOlkGridPrint;
struct TableExportSource;

// What a database window hands to its grid printing.
struct DbPrintSource
{
    // The grid whose visible columns are printed, with their titles and
    // widths; its menu gets the "Nyomtatás" submenu.
    DbGrid *grid = nullptr;
    // The statement giving exactly the grid's rows (as the table export
    // reads them); false when nothing is open.
    std::function<bool(TableExportSource *source)> rows;
    // The window's caption: the printed footer's text.
    std::function<QString()> caption;
    // The SQL editor's text, and the title of the selected SQL page.
    std::function<QString()> sqlText;
    std::function<QString()> pageTitle;
};

// A database window's printing: its grid-print component "gp" with the
// window's settings, the commands of the grid menu's "Nyomtatás" submenu,
// the main menu's print command for the window, and the progress dialog
// while a print runs. The window is disabled during a print and refuses to
// close (isPrinting()); Esc, like "Megszakítás", stops the print.
class DbGridPrint : public QObject
{
    Q_OBJECT

public:
    DbGridPrint(QWidget *window, DbPrintSource source);
    ~DbGridPrint() override;

    TOlkGridPrint *gp = nullptr;
    QMenu *Nyomtats1 = nullptr;
    QAction *Nyomtats2 = nullptr;
    QAction *Nyomtatsibelltsok1 = nullptr;
    QAction *Preview1 = nullptr;
    QAction *Nyomtatbelltsa1 = nullptr;

    // Prints the grid on the current printer.
    void doPrintGrid();
    // The setup dialog; its result.
    bool doSetupPrint();
    void Nyomtats2Click() { doPrintGrid(); }
    void Preview1Click();
    // "Ny&omtató beállítása": the printer setup.
    void doPrinterSetup();
    // The main menu's print command, after the printer setup: asks whether
    // the query's text or the table is printed, and prints it on printer.
    void printDocument(QPrinter *printer);
    void doAbortPrint();
    // True while a print or a preview runs: the window must not close.
    bool isPrinting() const;

    // The printer the commands use (the program's current one).
    static QPrinter *currentPrinter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void configure();
    void run(bool preview, QPrinter *printer);
    std::unique_ptr<GridPrintData> printData() const;
    void gpBeforePrint();
    void gpProgress(int row, int maxRows, int rowsPerPage);
    void gpAfterPrint();

    QPointer<QWidget> m_window;
    DbPrintSource m_source;
    // The status bar shows how far the pages went to the printer.
    bool m_sending = false;
};
