#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "Oszlop másolása": the tables a column is copied to, ticked in a list.
// Made once and kept for the whole run.
class TDAVidarStructureCopyTable : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarStructureCopyTable(QWidget *parent = nullptr);
    ~TDAVidarStructureCopyTable() override;

    // The list holds texts, none ticked.
    void setTables(const QStringList &texts);
    // Whether item i is ticked.
    bool ticked(int i) const;

    QListWidget *lista = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

extern TDAVidarStructureCopyTable *DAVidarStructureCopyTable;
TDAVidarStructureCopyTable *davidarStructureCopyTableDialog();
