#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QPushButton;
class TmdiStructure;

// "Tábla másolása struktúra ablakba": the structure window a table goes to,
// for the database browser's table-to-structure command and for copying a
// table. Made once and kept for the whole run.
class TDAVidarStructure : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarStructure(QWidget *parent = nullptr);
    ~TDAVidarStructure() override;

    // One item per window, its caption shown; item preselect chosen (-1: none).
    void setWindows(const QList<TmdiStructure *> &windows, int preselect);
    // The window of the chosen item; null when none is chosen or it is gone.
    TmdiStructure *chosenWindow() const;

    QComboBox *celWindow = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    QList<QPointer<TmdiStructure>> m_windows;
};

extern TDAVidarStructure *DAVidarStructure;
TDAVidarStructure *davidarStructureDialog();
