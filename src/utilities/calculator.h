#pragma once

#include "utilities/calculatorengine.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The four-function calculator, driven from the keyboard: a key press works
// on the entry and the accumulator and moves the focus to the matching button
// as feedback; a click on a button does what its key does.
class TCalculator : public QWidget
{
    Q_OBJECT

public:
    explicit TCalculator(QWidget *parent = nullptr);

    // One key as the keyboard delivers it ('\r' for Enter, '\b' for Backspace).
    void KeyPress(QChar key);

    QLabel *l1 = nullptr;
    QLabel *l2 = nullptr;
    QLabel *mn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FormKeyPress(QKeyEvent *event);
    void showState();

    CalculatorEngine m_engine;
};

// The calculator window, created with the main window.
extern TCalculator *Calculator;
