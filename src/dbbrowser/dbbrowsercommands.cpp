/*
 * Connects the main window's database commands to the database windows. RegisterDbBrowserCommands
 * runs once at start: it creates the shared dialogs, installs the login handler and binds each
 * command name to a small function. Those functions work on the active database window and do
 * nothing when there is none, or open a new one. Files come in through the document dispatcher,
 * which calls OpenDatabaseFile back for sessions and SQL pages.
 */
#include "dbbrowsercommands.h"

#include "davidaraddgroup.h"
#include "davidaraltertable.h"
#include "davidarcondition.h"
#include "davidarconnect.h"
#include "davidardatetime.h"
#include "davidardefaultvalue.h"
#include "davidarlogin.h"
#include "davidarlov.h"
#include "davidarmasterdetail.h"
#include "davidarprintdlg.h"
#include "davidarselecttable.h"
#include "davidarsessions.h"
#include "davidarsqlproperty.h"
#include "davidarstoredparameters.h"
#include "mdidavidar.h"
#include "printingdlg.h"
#include "tsdlg.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "platform/dbengine.h"
#include "platform/dbsession.h"
#include "shared/messagedialog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

constexpr int kSessionFilter = 6;
constexpr int kSqlFilter = 7;

void openWithFilter(int filterIndex)
{
    if (!QuibMain || !QuibMain->Documents || !QuibMain->Documents->openDialog)
        return;
    const QStringList chosen = QuibMain->Documents->openDialog(filterIndex);
    if (chosen.isEmpty())
        return;
    // The chosen names are handed over through PendingFiles, which must be set before
    // OpenPendingFiles is called.
    QuibMain->PendingFiles = chosen;
    QuibMain->OpenPendingFiles();
}

// The save command with one half of a database window's save switched off.
void saveOnly(bool sql)
{
    if (!QuibMain || !QuibMain->Documents)
        return;
    // The flag of the other half is switched off: saving SQL clears SaveSessionEnabled, saving a
    // session clears SaveSQLEnabled. doSave must finish before the flag is set back to true, as
    // the flags are shared state of the main window.
    bool &other = sql ? QuibMain->SaveSessionEnabled : QuibMain->SaveSQLEnabled;
    other = false;
    QuibMain->Documents->doSave();
    other = true;
}

// Takes a pointer to a member function, so commands that only differ in the method they call share
// the checks for a main window and an active database window.
void onActive(void (TmdiDAVidar::*handler)())
{
    if (!QuibMain || QuibMain->childWindows().isEmpty())
        return;
    if (TmdiDAVidar *window = activeDatabaseWindow())
        (window->*handler)();
}

} // namespace

void m6TableInfoClick()
{
    if (!QuibMain || QuibMain->childWindows().isEmpty())
        return;
    TmdiDAVidar *window = activeDatabaseWindow();
    if (!window)
        return;
    const QString table = window->chosenTable();
    // Both conditions share one message: without a connection or a chosen table there is nothing
    // to read, and the dialog is not opened.
    if (!window->isConnected() || table.isEmpty()) {
        ShowMessageDialog(Message(21), MsgDlgType::Error, mbOK);
        return;
    }
    window->doTableInfo();
    if (!tsdlg)
        return;
    tsdlg->setWindowTitle(Message(320, {window->databaseTitle(), table}));
    tsdlg->show();
    tsdlg->raise();
    tsdlg->activateWindow();
}

TmdiDAVidar *activeDatabaseWindow()
{
    return QuibMain ? qobject_cast<TmdiDAVidar *>(QuibMain->activeChild()) : nullptr;
}

TmdiDAVidar *doDBNewWindow()
{
    // SessionChoice::Ask may bring up a question inside the constructor, so the window is only
    // added to the main window after the answer.
    auto *window = new TmdiDAVidar(TmdiDAVidar::SessionChoice::Ask);
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    // The session question may have just closed: the main window becomes
    // active again after this, and must then give the new window the focus,
    // not the one that had it before the question.
    if (QMdiSubWindow *sub = window->subWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    window->focusEditor();
    return window;
}

void RunSQL(const QString &Text, bool UseEditor, const QVariantList &Params)
{
    if (TmdiDAVidar *window = activeDatabaseWindow())
        window->RunSQL(Text, UseEditor, Params);
}

bool OpenDatabaseFile(const QString &fileName, bool session, int *askInActive)
{
    if (session) {
        auto *window = new TmdiDAVidar(TmdiDAVidar::SessionChoice::Private);
        if (QuibMain)
            QuibMain->addChild(window);
        else
            window->show();
        QPointer<TmdiDAVidar> guard = window;
        // Lets the new window finish its pending show and layout events before the session is
        // loaded; user input stays queued. The window could be destroyed by those events, hence
        // the guarded pointer.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (guard)
            guard->LoadSession(fileName);
        return true;
    }
    TmdiDAVidar *window = activeDatabaseWindow();
    // The question is skipped once the batch has answered "yes to all". With three files and that
    // answer at the first, the other two open in the active window unasked; after a plain yes or
    // no, the next file asks again.
    if (window && (!askInActive || *askInActive != mrYesToAll)) {
        const int answer =
            ShowMessageDialog(Message(15), MsgDlgType::Confirmation, mbYes | mbNo | mbYesToAll);
        if (askInActive)
            *askInActive = answer;
        // No, or closing the question, does not cancel the file: it goes to a new window instead.
        if (answer != mrYes && answer != mrYesToAll)
            window = nullptr;
    }
    if (!window)
        window = doDBNewWindow();
    window->addPageFromFile(fileName);
    return true;
}

void RegisterDbBrowserCommands(TQuibMain *main)
{
    // The results of new are not stored here. As in TDAVidarSessions, the constructor puts the
    // object in its global pointer, and main, as parent, deletes it. The checks keep a second
    // registration from making duplicates.
    if (!DAVidarConnect)
        new TDAVidarConnect(main);
    if (!DAVidarSessions)
        new TDAVidarSessions(main);
    if (!DAVidarSQLProperty)
        new TDAVidarSQLProperty(main);
    if (!DAVidarLogin)
        new TDAVidarLogin(main);
    if (!DAVidarAddGroup)
        new TDAVidarAddGroup(main);
    if (!DAVidarCondition)
        new TDAVidarCondition(main);
    if (!DAVidarSelectTable)
        new TDAVidarSelectTable(main);
    if (!DAVidarAlterTable)
        new TDAVidarAlterTable(main);
    if (!tsdlg)
        new Ttsdlg(main);
    if (!DAVidarLOV)
        new TDAVidarLOV(main);
    if (!DAVidarDateTime)
        new TDAVidarDateTime(main);
    if (!DAVidarMasterDetail)
        new TDAVidarMasterDetail(main);
    if (!DAVidarStoredParameters)
        new TDAVidarStoredParameters(main);
    if (!DAVidarDefaultValue)
        new TDAVidarDefaultValue(main);
    if (!PrintingDlg)
        new TPrintingDlg(main);
    if (!DAVidarPrintDlg)
        new TDAVidarPrintDlg(main);
    // Session folders of a program that was killed go at the next start.
    DbSession::removeLeftOverFolders();
    // The dialog pointer is read at each request and not captured, because the dialog may be gone
    // by then; the handler then returns false.
    DbEngine::instance().setLoginHandler(
        [](const DbLoginRequest &request, QString *userName, QString *password) {
            return DAVidarLogin && DAVidarLogin->ask(request, userName, password);
        });

    auto on = [main](const char *name, auto slot) {
        // A name the main window does not know gives no action and is skipped. With main as
        // context object, the connection ends when main is destroyed.
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m6DBNewWindow", [] { doDBNewWindow(); });
    on("m6SQLRun", [] { RunSQL(QString(), true); });
    on("m6mdiNWSQLPage", [] { onActive(&TmdiDAVidar::doAddPage); });
    on("m6MasterDetail", [] { onActive(&TmdiDAVidar::CreateMasterDetailWindow); });
    on("m6DelSQLPage", [] { onActive(&TmdiDAVidar::doDelPage); });
    on("m6SQLPageProperties", [] { onActive(&TmdiDAVidar::doEditPage); });
    on("m6SQLLoad", [] { openWithFilter(kSqlFilter); });
    on("m6SQLSave", [] { saveOnly(true); });
    on("m6SessionLoad", [] { openWithFilter(kSessionFilter); });
    on("m6SessionSave", [] { saveOnly(false); });
    on("m6TableInfo", [] { m6TableInfoClick(); });

    if (main->Documents)
        main->Documents->openDatabaseFile = &OpenDatabaseFile;
}
