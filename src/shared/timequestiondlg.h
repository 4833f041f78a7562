#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// A yes/no question that answers itself when its count-down ends. The
// seconds left show on the No button whichever answer is the default.
class TTimeQuestionDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TTimeQuestionDlg(QWidget *parent = nullptr);
    ~TTimeQuestionDlg() override;

    // Sets the question and the count-down and starts the timer.
    // defaultButton 1 answers Yes when the time is up, anything else No.
    void startCountdown(const QString &text, int seconds, int defaultButton);

    int defaultButton() const { return DefaultButton; }
    int secondsLeft() const { return SecondsLeft; }

    // One second of the count-down (the timer's handler).
    void Timer1Timer();

    // Any ending stops the count-down; Esc and the close box answer No.
    void done(int result) override;
    void reject() override;

    QLabel *Label1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QPushButton *ButtonYes = nullptr;
    QPushButton *ButtonNo = nullptr;
    QTimer *Timer1 = nullptr;

private:
    int DefaultButton = 2;
    int SecondsLeft = 0;
};

// Asks text and returns 1 for Yes, 2 for No (also for Esc and the close box).
// After seconds the question answers defaultButton (1 Yes, otherwise No).
// Questions may nest: each one is captioned with its depth.
int AskTimed(const QString &text, int seconds, int defaultButton);

// How many timed questions are open, and the open question at depth 1 (the
// outermost) to QuestionDepth() (the innermost); nullptr outside that range.
int QuestionDepth();
TTimeQuestionDlg *OpenQuestion(int depth);
