#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// "Nyomtatás előkészítés...": the progress of a grid print, shown without
// blocking while the rows are laid out, with the button that stops it.
// Made once and kept for the whole run.
class TPrintingDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintingDlg(QWidget *parent = nullptr);
    ~TPrintingDlg() override;

    // What "Megszakítás" and Esc do while a print runs (nothing between
    // prints).
    std::function<void()> onAbort;

    QLabel *Image1 = nullptr;
    QLabel *lblMaxPages = nullptr;
    QLabel *lblCurrPage = nullptr;
    QLabel *lblTotal = nullptr;
    QPushButton *btnAbort = nullptr;

public Q_SLOTS:
    // Esc stops the print; the dialog stays until the print ends.
    void reject() override;

private:
    void btnAbortClick();
};

extern TPrintingDlg *PrintingDlg;
