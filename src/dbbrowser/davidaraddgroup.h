#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class DrawnComboBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Csoport szerkesztése, módosítása": the name, colour and connective of a
// condition group. Made once and kept for the whole run; it keeps what was
// last typed and chosen.
class TDAVidarAddGroup : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarAddGroup(QWidget *parent = nullptr);
    ~TDAVidarAddGroup() override;

    // Fills the dialog with a group to edit; a colour that the list lacks is
    // added to it.
    void setGroup(const QString &name, int color, const QString &connective);
    QString groupName() const;
    // The chosen colour; 0 when none (or "Egyéni...") is chosen.
    int groupColor() const;
    QString connective() const;
    // Adds a colour to the list unless it is there (a colour chosen for a
    // new group elsewhere); its row.
    int appendColor(int color);

    // The colour dialog: the chosen colour, nullopt when cancelled. Tests
    // put their own in its place.
    std::function<std::optional<int>(int initial)> pickColor;

    void SpeedButton1Click();
    void colChange(int index);

    QLineEdit *megn = nullptr;
    DrawnComboBox *col = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *muv = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FRandomColorAdded = false;
};

// The main window's colour dialog: the colour chosen, nullopt on cancel.
std::optional<int> ChooseColor(int initial, QWidget *parent);

// The one group dialog of the program (set by the first one made).
extern TDAVidarAddGroup *DAVidarAddGroup;
