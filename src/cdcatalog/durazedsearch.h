#pragma once

#include "cataloguesearch.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioGroup;

// "Keresés...": the fragment of the names to find and an optional filter by
// size or by date. Made once and kept for the whole run, so it offers the
// last search again.
class TDURazedSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TDURazedSearch(QWidget *parent = nullptr);
    ~TDURazedSearch() override;

    // The program's dialog, made on first use when start-up did not.
    static TDURazedSearch *instance();

    // What the dialog holds now.
    CatalogueSearch::Criteria criteria() const;

    // "Keresés": a size filter needs its size; else the dialog closes with OK.
    void accept() override;

    QLineEdit *filename = nullptr;
    RadioGroup *rg = nullptr;
    QComboBox *sizecomp = nullptr;
    QLineEdit *Filesize = nullptr;
    QComboBox *datecomp = nullptr;
    QDateEdit *filedate = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Only the chosen filter's controls can be used.
    void rgClick();
};
