#pragma once

#include "conditions.h"
#include "shared/drawnlist.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class DrawnComboBox;
class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class RadioGroup;

// "Kikötés szerkesztése, hozzáadása": one condition of a group, comparing a
// column with a column or a value ("Oszlop vagy érték") or joining two groups
// ("Csoport"). Made once and kept for the whole run: it keeps its last input
// and the operands used so far.
class TDAVidarCondition : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarCondition(QWidget *parent = nullptr);
    ~TDAVidarCondition() override;

    // Takes the groups of the active window and its current group (-1 for
    // none), as its group combo shows them.
    void prepare(const ConditionList *list, int currentGroupNo);
    // Shows the dialog as it was left; the dialog's result.
    int showNew();
    // Loads the condition at that list index and shows the dialog.
    int ShowCondition(int Index);
    // What the dialog holds.
    ConditionInput input() const;
    // Puts the operands of an accepted condition into the histories.
    void remember(const tkikot &record);

    // The table and column picker: "table.column", or empty when cancelled.
    std::function<QString()> pickColumn;

    // Operand lists: first operands and values used so far, for the run.
    QStringList FColumnHistory;
    QStringList FValueHistory;

    void pr0Click();
    void muvChange();
    void kcsChange();
    void Button1Click();

    RadioGroup *pr0 = nullptr;
    DrawnComboBox *cbp0 = nullptr;
    DrawnComboBox *cbp1 = nullptr;
    QComboBox *cbp2 = nullptr;
    QComboBox *muv = nullptr;
    QCheckBox *n0 = nullptr;
    QCheckBox *n1 = nullptr;
    QCheckBox *activ = nullptr;
    QToolButton *ts0 = nullptr;
    QToolButton *ts1 = nullptr;
    QToolButton *ts2 = nullptr;
    DrawnComboBox *kcs = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool groupMode() const;
    // The group number of the dialog's group combo (-1 when none).
    int chosenGroup() const;
    void setListMode(DrawnComboBox *combo, const QStringList &history);
    // Group mode: every group but the one chosen in the group combo.
    void fillGroupOperands();
    void pick(QComboBox *target);

    const ConditionList *m_list = nullptr;
    // How cbp0 and cbp1 draw the groups in group mode.
    DrawnList::Painter m_groupPainters[2];
    int m_mode = -1;
};

// The one condition dialog of the program (set by the first one made).
extern TDAVidarCondition *DAVidarCondition;
