#pragma once

#include "htmlformat.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The options of HTML restructuring: which colouring steps run, indentation,
// line breaking, blank-line removal, and whether to ask again.
class TEditorFormat : public QDialog
{
    Q_OBJECT

public:
    explicit TEditorFormat(QWidget *parent = nullptr);

    HtmlFormat::Options options() const;
    // Checks or clears every step (the page-source download runs them all).
    void setAllSteps(bool checked);

    QLabel *fn = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QCheckBox *CheckBox6 = nullptr;
    QCheckBox *nomore = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
