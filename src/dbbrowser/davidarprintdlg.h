#pragma once

#include <QDialog>

class QPushButton;
class RadioGroup;

// "DAVidar nyomtatás": whether the print command prints the window's query
// text or its table. Made once and kept for the whole run.
class TDAVidarPrintDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarPrintDlg(QWidget *parent = nullptr);
    ~TDAVidarPrintDlg() override;

    enum Choice { Query = 0, Table = 1 };

    RadioGroup *rgPrint = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

extern TDAVidarPrintDlg *DAVidarPrintDlg;
