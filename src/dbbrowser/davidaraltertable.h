#pragma once

#include "columnchange.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Oszlop típusának megváltoztatása": a column's new name, type and length.
// Made once and kept for the whole run; the two check boxes keep their state
// between uses.
class TDAVidarAlterTable : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarAlterTable(QWidget *parent = nullptr);
    ~TDAVidarAlterTable() override;

    // Fills the dialog with the column (its name, type and length) of table.
    void setColumn(const QString &table, const ColumnChange::ColumnEntry &column);
    // What the dialog holds now.
    ColumnChange::Request request() const;
    // Fills, shows and, on OK, hands back the request; false on Cancel.
    bool ask(const QString &table, const ColumnChange::ColumnEntry &column,
             ColumnChange::Request *out);

    // OK: a type or length that could be more than a type is refused here,
    // with the dialog kept open.
    void accept() override;

    QLabel *mname = nullptr;
    QLabel *mtip = nullptr;
    QLabel *mlength = nullptr;
    QLineEdit *uname = nullptr;
    QLineEdit *utip = nullptr;
    QLineEdit *ulength = nullptr;
    QCheckBox *copyvalues = nullptr;
    QCheckBox *delcol = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    QString m_table;
};

// The text of a refused type or length; empty for the other outcomes.
QString ColumnChangeProblemText(ColumnChange::Problem problem);

// The one change dialog of the program (set by the first one made).
extern TDAVidarAlterTable *DAVidarAlterTable;
