#pragma once

#include <QDialog>
#include <QPointer>

class DrawnComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TmdiStructure;

// "Adattábla létrehozása, módosítása": a table's name, description,
// database and whether it is shown. The picker at the top offers the tables
// of the structure window when no table is selected there. Made once and
// kept for the whole run.
class TStructureTable : public QDialog
{
    Q_OBJECT

public:
    explicit TStructureTable(QWidget *parent = nullptr);
    ~TStructureTable() override;

    // The window whose tables the picker offers.
    void setWindow(TmdiStructure *window) { m_window = window; }
    // The table index chosen in the picker, -1 when none.
    int chosenTable() const;

    void FormShow();
    void cbtablesChange();

    DrawnComboBox *cbtables = nullptr;
    QLineEdit *edDB = nullptr;
    QLineEdit *edTablename = nullptr;
    QLineEdit *edMegn = nullptr;
    QCheckBox *cbVis = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<TmdiStructure> m_window;
};

// The one table dialog of the program, made on first use.
extern TStructureTable *StructureTable;
TStructureTable *structureTableDialog();
