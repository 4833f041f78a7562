#pragma once

#include <QDialog>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;
class QTimer;
class TQuibMain;

// The update check: fetches the update list from the update server, shows
// the newest version, its date and the maker's news, and opens itself only
// when the server offers a newer version than the running one. Made once at
// start-up; it checks by itself every 901 seconds while the computer is
// online, until the user closes it, and the help menu's "Quib frissítés
// keresése" checks at once.
class TQuibUpgrade : public QDialog
{
    Q_OBJECT

public:
    // Seconds between two automatic checks.
    static constexpr int CheckTicks = 901;

    explicit TQuibUpgrade(QWidget *parent = nullptr);
    ~TQuibUpgrade() override;

    // The update server's root (setting "UpgradeURL"); empty while none is
    // set, and then nothing is ever requested.
    static QUrl serverRoot();
    static QUrl listAddress(const QUrl &root);
    static QUrl downloadAddress(const QUrl &root);

    // Starts fetching the update list; a check still running is dropped.
    void CheckForUpgrade();
    // One second of the timer.
    void tmrUpgradeTimer();
    // "Bezárás": no automatic checks any more in this run.
    void Button1Click();
    // "Letöltés": the download and the home page in browser windows.
    void Button2Click();
    // Escape and the title bar's close button close it as "Bezárás" does.
    void reject() override;

    int ticks() const { return m_ticks; }
    bool userClosed() const { return m_userClosed; }
    bool isChecking() const { return m_reply; }

    QLabel *Label1 = nullptr;
    QLabel *lblSite = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDate = nullptr;
    QListWidget *lbNews = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QTimer *tmrUpgrade = nullptr;

Q_SIGNALS:
    // A check has ended, whatever its outcome.
    void checkFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void NMHTTP1Success(const QByteArray &body);
    void replyFinished();

    QNetworkAccessManager *NMHTTP1 = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    int m_ticks = 0;
    bool m_userClosed = false;
};

// The one update dialog of the running program (null before it exists).
extern TQuibUpgrade *QuibUpgrade;

// Makes the update dialog and connects "Quib frissítés keresése".
void RegisterUpgradeCommands(TQuibMain *main);
