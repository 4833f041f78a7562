#pragma once

#include "tableinfo.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

// "Táblastruktúra": the columns, indexes, storage capabilities and stored
// columns of one table. Made once and kept for the whole run; shown without
// waiting, so it may be refilled while it is open. The first two pages can
// be printed.
class Ttsdlg : public QDialog
{
    Q_OBJECT

public:
    explicit Ttsdlg(QWidget *parent = nullptr);
    ~Ttsdlg() override;

    // Refills the pages. The column and index pages are emptied first; when
    // the table could not be read the other pages keep what they showed.
    void fill(const TableInfo::Contents &contents);
    // Prints the column and index pages on one page of printer.
    void printTo(QPrinter *printer);

    void SpeedButton1Click();
    void cbOnTopClick();

    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button1 = nullptr;
    QCheckBox *cbOnTop = nullptr;
    QTabWidget *pc = nullptr;
    QWidget *ts1 = nullptr;
    QTreeWidget *cols = nullptr;
    QWidget *TabSheet2 = nullptr;
    QTreeWidget *indtree = nullptr;
    QWidget *TabSheet1 = nullptr;
    QPlainTextEdit *TableTypeInfo = nullptr;
    QWidget *TabSheet3 = nullptr;
    QTreeWidget *lvPh = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};

// The one table information dialog of the program (set by the first one made).
extern Ttsdlg *tsdlg;
