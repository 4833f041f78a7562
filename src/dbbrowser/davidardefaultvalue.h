#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Default érték": asks for a column's default value. It starts empty each
// time it is shown, with the cursor in its edit.
class TDAVidarDefaultValue : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarDefaultValue(QWidget *parent = nullptr);
    ~TDAVidarDefaultValue() override;

    QLineEdit *edDefaultValue = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The one default value dialog of the program (set by the first one made).
extern TDAVidarDefaultValue *DAVidarDefaultValue;
