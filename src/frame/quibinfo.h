#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QTimer;

// The about box, which is also the splash shown while the program starts:
// the program's version, the operating system and the database layer's
// drivers over a picture. As a splash it goes on its own timer and ignores
// clicks and Escape; as the about box any click closes it.
class TQuibInfo : public QDialog
{
    Q_OBJECT

public:
    // arguments: the command line without the program name.
    explicit TQuibInfo(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TQuibInfo() override;

    // The main window calls this once it is shown: the splash closes when
    // the timer fires.
    void StartSplashTimer();
    // The about command: the box as about box, modal, closed by a click.
    void showAbout();
    bool isSplash() const { return IsSplash; }

    // The version box of "/test", built from the running system.
    static QString OperatingSystemVersionText();
    // The texts the value labels get.
    static QString ProgramVersionText();
    static QString OperatingSystemText();
    static QString DatabaseDriversText();

    QLabel *lblVer = nullptr;
    QLabel *lblOpr = nullptr;
    QLabel *lblBDE = nullptr;
    QTimer *Timer1 = nullptr;

public Q_SLOTS:
    void Timer1Timer();
    void Image1Click();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fillInformation();
    void closeBox();

    bool IsSplash = true;
    bool m_filled = false;
};

// The one about box of the running program (null before it exists).
extern TQuibInfo *QuibInfo;
