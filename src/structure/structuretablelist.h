#pragma once

#include "structurescript.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QPushButton;
class QToolButton;
class QTreeWidget;
class StructureModel;

// "Script generálása a következő táblákra": the tables of a structure that
// go into the SQL script, ticked in a list sorted by name, and the script's
// options, which stay as the user left them. Made once and kept for the
// whole run.
class TStructureTableList : public QDialog
{
    Q_OBJECT

public:
    explicit TStructureTableList(QWidget *parent = nullptr);
    ~TStructureTableList() override;

    // One ticked item per table: its name and description.
    void setTables(const StructureModel &model);
    // The list indexes of the ticked tables.
    QSet<int> chosenTables() const;
    StructureScript::Options options() const;

    void dropsClick();
    void SpeedButton1Click();
    void SpeedButton2Click();

    QTreeWidget *lvTL = nullptr;
    QCheckBox *drops = nullptr;
    QCheckBox *dropscasc = nullptr;
    QCheckBox *comments = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

extern TStructureTableList *StructureTableList;
TStructureTableList *structureTableListDialog();
