#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The properties of a new archive: its file name, the packing method and an
// optional password. The archive window fills `fname`, shows the dialog
// modally and reads the fields back, whichever way the dialog was closed.
// Made once and kept for the whole run.
class TZIPOptions : public QDialog
{
    Q_OBJECT

public:
    explicit TZIPOptions(QWidget *parent = nullptr);
    ~TZIPOptions() override;

    void cbCryptClick();
    void SpeedButton1Click();

    // OK, Escape and the title bar's close button all close the dialog as OK
    // does, once the two passwords agree.
    void accept() override;
    void reject() override;

    QLineEdit *fname = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *cbMethod = nullptr;
    QCheckBox *cbCrypt = nullptr;
    QLineEdit *psw1 = nullptr;
    QLineEdit *psw2 = nullptr;
    QPushButton *OKBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // False, after saying why, while the password fields do not allow closing.
    bool passwordsAccepted();
};

// The one options dialog of the program (set by the first one made).
extern TZIPOptions *ZIPOptions;
