#pragma once

#include "platform/secret.h"
#include "utilities/cryptjob.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QToolButton;

// The encryption dialog: encrypts or decrypts one file with a password and
// names the output. The work runs on a thread of its own with its progress
// shown, so the window keeps painting; the dialog cannot be closed and no
// second job starts while one runs.
class TFileCrypt : public QDialog
{
    Q_OBJECT

public:
    explicit TFileCrypt(QWidget *parent = nullptr);
    ~TFileCrypt() override;

    // True while a job runs.
    bool isBusy() const { return !m_thread.isNull(); }

    QLineEdit *filename = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *psw = nullptr;
    QLineEdit *psw2 = nullptr;
    QCheckBox *cbLeave = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    // Supplies the provider labels and the key-derivation format.
    TSecret Secret1;

Q_SIGNALS:
    // A job ended and its message was shown (the message's number).
    void jobFinished(int message);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Run;

    void SpeedButton1Click();
    void Button1Click();
    void Button2Click();
    void startJob(bool encrypt);
    void finishJob(const std::shared_ptr<Run> &run);
    void showProgress();
    void setBusy(bool busy);

    QPointer<QThread> m_thread;
    std::shared_ptr<Run> m_run;
    QTimer m_progressTimer;
};

// The dialog of the encryption command, created with the main window.
extern TFileCrypt *FileCrypt;
