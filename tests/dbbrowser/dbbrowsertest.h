#pragma once

#include "dbbrowser/davidarconnect.h"
#include "dbbrowser/davidarlogin.h"
#include "dbbrowser/dbbrowsercommands.h"
#include "dbbrowser/dbgrid.h"
#include "dbbrowser/dbgridprint.h"
#include "dbbrowser/dbmemopanel.h"
#include "dbbrowser/dbsearchbar.h"
#include "dbbrowser/dbtablepanel.h"
#include "dbbrowser/mdidavidar.h"
#include "dbbrowser/querybuilderpage.h"
#include "dbtestenv.h"
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/appdirs.h"
#include "platform/dbconfig.h"
#include "platform/dbengine.h"
#include "shared/drawnlist.h"
#include "shared/paneloc.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

// A control of a window, found by its name as a user finds it by its
// place; a missing control ends the test run with its name.
template<class T = QWidget> T *control(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("No control named %s", name);
    return found;
}

// Answers the modal dialogs that come up (connect, session choice, page
// properties, login), each with the next handler queued for its objectName.
// A dialog without a handler is rejected and recorded, so a test never hangs.
// The instance made last answers; the others wait until it goes.
class ModalAnswers : public QObject
{
public:
    ModalAnswers()
    {
        stack().append(this);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start();
    }
    ~ModalAnswers() override { stack().removeAll(this); }

    ModalAnswers &on(const QString &name, std::function<void(QWidget *)> handler)
    {
        m_handlers.push_back({name, std::move(handler)});
        return *this;
    }
    // A dialog of this name is let run as long as it shows (a progress
    // dialog on a busy machine), neither answered nor rejected.
    ModalAnswers &allow(const QString &name)
    {
        m_allowed << name;
        return *this;
    }
    QStringList unexpected() const { return m_unexpected; }
    QStringList seen() const { return m_seen; }
    int pending() const { return int(m_handlers.size()); }

private:
    static QList<ModalAnswers *> &stack()
    {
        static QList<ModalAnswers *> instances;
        return instances;
    }

    void poll()
    {
        if (stack().isEmpty() || stack().last() != this)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        // Message boxes are answered by MessageAnswers.
        if (modal->objectName().isEmpty())
            return;
        if (m_allowed.contains(modal->objectName()))
            return;
        m_last = modal;
        QTimer::singleShot(0, this, [this] { m_last = nullptr; });
        m_seen << modal->objectName();
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
            if (it->first != modal->objectName())
                continue;
            auto handler = std::move(it->second);
            m_handlers.erase(it);
            handler(modal);
            return;
        }
        m_unexpected << modal->objectName();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QList<QPair<QString, std::function<void(QWidget *)>>> m_handlers;
    QStringList m_unexpected;
    QStringList m_seen;
    QStringList m_allowed;
    QPointer<QWidget> m_last;
};

// A shown main window with its settings and the database commands, as the
// program starts them.
struct DbBrowserFrame
{
    // The settings read the seeded data folder (the HTML tag list).
    bool seeded = (AppDirs::seedDataDir(), true);
    // Dialogs no test expects are closed (and recorded) here.
    ModalAnswers unexpectedDialogs;
    TQuibMain main;
    TOptions options{&main};

    DbBrowserFrame()
    {
        main.resize(1200, 900);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        RegisterDbBrowserCommands(&main);
    }
    ~DbBrowserFrame()
    {
        // Windows go before the dialogs they use.
        main.ClosingWithoutSave = true;
        for (MdiChild *child : main.childWindows())
            delete child->subWindow();
    }
};

namespace DbBrowserTest {

// Fills the connect dialog for target (driver and parameters in the grid,
// user and password typed) and presses its connect button.
inline std::function<void(QWidget *)> connectTo(const DbTestEnv::Target &target,
                                                const QString &user = QString(),
                                                const QString &password = QString())
{
    return [target, user, password](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarConnect *>(widget);
        QVERIFY(dialog);
        dialog->cbAlias->setCurrentIndex(-1);
        dialog->cbAliasChange();
        dialog->cbDriver->setCurrentIndex(dialog->cbDriver->findText(target.driver));
        QStringList grid;
        QString typedUser = user;
        QString typedPassword = password;
        for (const QString &line : target.params) {
            const QString name = line.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
            if (name == QLatin1String("PASSWORD")) {
                if (typedPassword.isEmpty())
                    typedPassword = line.section(QLatin1Char('='), 1);
                continue;
            }
            if ((name == QLatin1String("USER NAME") || name == QLatin1String("USERNAME")) &&
                typedUser.isEmpty())
                typedUser = line.section(QLatin1Char('='), 1);
            grid << line;
        }
        dialog->fillGrid(grid);
        dialog->edUserName->setText(typedUser);
        dialog->edPassword->setText(typedPassword);
        dialog->btnConnect->click();
    };
}

// Connects window through the connect dialog; false when it did not connect.
inline bool connectWindow(TmdiDAVidar *window, const DbTestEnv::Target &target)
{
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarConnect"), connectTo(target));
    window->btnConnectClick();
    return window->isConnected() && answers.unexpected().isEmpty();
}

// A new window made as the menu command makes it, connected to target.
inline TmdiDAVidar *connectedWindow(const DbTestEnv::Target &target)
{
    TmdiDAVidar *window = doDBNewWindow();
    if (!window || !connectWindow(window, target))
        return nullptr;
    return window;
}

// Closes a child window as its title bar does; true when it went.
inline bool closeWindow(TmdiDAVidar *window)
{
    QPointer<TmdiDAVidar> guard = window;
    QMdiSubWindow *sub = window->subWindow();
    const bool closed = sub ? sub->close() : window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
}

// A fresh database on backend, filled by statements, and a new window
// connected to it; nullptr on failure. *target gets the database.
inline TmdiDAVidar *windowOnFreshDatabase(DbTestEnv &env, const QString &backend,
                                          const QStringList &statements,
                                          DbTestEnv::Target *target = nullptr)
{
    const DbTestEnv::Target fresh = env.fresh(backend);
    if (target)
        *target = fresh;
    if (fresh.driver.isEmpty() || !DbTestEnv::execAll(fresh, statements))
        return nullptr;
    return connectedWindow(fresh);
}

// Answers the next login question with OK, typing password when one is
// given (a file's connection always asks before connecting).
inline void answerLogin(ModalAnswers &modals, const QString &password = QString())
{
    modals.on(QStringLiteral("DAVidarLogin"), [password](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarLogin *>(w);
        QVERIFY(dialog);
        if (!password.isEmpty())
            dialog->edPassword->setText(password);
        dialog->btnOK->click();
    });
}

// The password the login question wants for target (empty for SQLite).
inline QString passwordOf(const DbTestEnv::Target &target)
{
    return DbConfig::paramValue(target.params, QStringLiteral("PASSWORD"));
}

inline void setOption(QCheckBox *TOptions::*box, bool on)
{
    (Options->*box)->setChecked(on);
}

} // namespace DbBrowserTest
