#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class DrawnComboBox;
class QPushButton;

// "Tábla és oszlop kiválasztása": one table and one of its columns, picked
// for an operand of a condition. Made once and kept for the whole run.
class TDAVidarSelectTable : public QDialog
{
    Q_OBJECT

public:
    // The column entries of a table (name "|" type "|" length).
    using ColumnEntries = std::function<QStringList(const QString &table)>;

    explicit TDAVidarSelectTable(QWidget *parent = nullptr);
    ~TDAVidarSelectTable() override;

    // Empties both lists and fills the table list (sorted); choosing a table
    // fills the column list through columns.
    void setSource(const QStringList &tables, ColumnEntries columns);
    // Shows the dialog; on OK with a table and a column chosen, "table.column";
    // else empty.
    QString choose();
    // The chosen table, a full stop and the column entry up to its first "|";
    // empty while either is missing.
    QString chosenColumn() const;

    void cbtablesChange();

    DrawnComboBox *cbtables = nullptr;
    DrawnComboBox *cbcols = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    ColumnEntries m_columns;
};

// The one picker of the program (set by the first one made).
extern TDAVidarSelectTable *DAVidarSelectTable;
