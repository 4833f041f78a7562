#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The small progress window of an SQL run on the worker thread: which window
// and which page run, and a bar that moves with each step of the run. One is
// made for each run and goes when the run ends.
class TDAVidarThreadInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TDAVidarThreadInfo(QWidget *parent = nullptr);

    // One step of the bar (10 of 100); from the end it starts again at 0.
    void StepProgress();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
};
