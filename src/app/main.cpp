#include "cdcatalog/cdcatalogcommands.h"
#include "dbbrowser/dbbrowsercommands.h"
#include "dbbrowser/tablecommands.h"
#include "editor/editorcommands.h"
#include "editor/htmlcommands.h"
#include "editor/searchcommands.h"
#include "frame/commandserver.h"
#include "frame/dlgkeyboardlock.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/serverdebuglog.h"
#include "frame/startup.h"
#include "frame/translate.h"
#include "frame/windowlist.h"
#include "platform/appdirs.h"
#include "platform/signalwatcher.h"
#include "platform/singleinstance.h"
#include "shared/pathdialog.h"
#include "structure/structurecommands.h"
#include "utilities/archivecommands.h"
#include "utilities/systemcommands.h"
#include "utilities/utilitiescommands.h"
#include "web/browsercommands.h"
#include "web/newscommands.h"
#include "web/quibupgrade.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <functional>

int main(int argc, char **argv)
{
    // The web view shares its graphics context with the windows around it;
    // the attribute must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // No display name: the platform would append it to every window title,
    // and the main window's own caption already names the program.
    QApplication::setApplicationName(QStringLiteral("quib"));
    QApplication::setApplicationVersion(QStringLiteral(QUIB_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quib"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    // SIGTERM may come while a question is open (start-up's, or one that files
    // being opened ask, with more requests waiting behind it): each open
    // question is answered by its escape, one after another, and then the
    // program ends as its exit command does.
    bool terminateRequested = false;
    SignalWatcher signals;
    std::function<void()> terminate = [&terminateRequested, &app, &terminate] {
        terminateRequested = true;
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            QTimer::singleShot(20, &app, terminate);
            return;
        }
        if (QuibMain && QuibMain->isVisible()) {
            QuibMain->doQuit();
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
    };
    QObject::connect(&signals, &SignalWatcher::terminateRequested, &app,
                     [&terminate] { terminate(); });

    const QStringList arguments = app.arguments().mid(1);
    const StartupValues startup = readStartupValues();

    SingleInstance instance;
    if (startup.oneInstance) {
        switch (instance.start(instanceMessage(arguments, QDir::currentPath()))) {
        case SingleInstance::Role::Secondary:
            return 0;
        case SingleInstance::Role::Failed:
            qWarning("quib: cannot reach or become the running instance: %s",
                     qPrintable(instance.errorString()));
            break;
        case SingleInstance::Role::Primary:
            break;
        }
    }

    AppDirs::seedDataDir();
    SelectLanguage(startup.language, startup.languageFolder);
    InstallQtTranslations();

    TQuibMain main(arguments);
    QObject::connect(&instance, &SingleInstance::messageReceived, &main,
                     &TQuibMain::handleInstanceMessage);
    TWindowList windowList(&main);
    main.ss = new CommandServer(&main);
    TOptions::serverRestarter = [ss = main.ss](quint16 port, QString *error) {
        return ss->listen(port, error);
    };
    TOptions options(&main);
    TPathDialog pathDialog(&main);
    new TServerDebugLog(&main); // lives in a dock the main window owns
    TdlgKeyboardLock keyboardLock(&main);
    RegisterEditorCommands(&main);
    RegisterHtmlCommands(&main);
    RegisterSearchCommands(&main);
    main.saveTagList = [] {
        if (HtmlCommands::instance())
            HtmlCommands::instance()->doHTMLsave();
    };
    RegisterDbBrowserCommands(&main);
    RegisterUtilitiesCommands(&main);
    RegisterSystemCommands(&main);
    RegisterArchiveCommands(&main);
    RegisterTableCommands(&main);
    RegisterBrowserCommands(&main);
    RegisterNewsCommands(&main);
    RegisterCdCatalogCommands(&main);
    RegisterStructureCommands(&main);
    RegisterUpgradeCommands(&main);
    main.archiveCommandLine = &HandleArchiveCommandLine;

    if (terminateRequested)
        return 0;
    if (!arguments.isEmpty() &&
        arguments.first().compare(QLatin1String("/hide"), Qt::CaseInsensitive) == 0)
        main.showMinimized();
    else
        main.show();
    const int result = app.exec();
    TOptions::serverRestarter = nullptr;
    ClearTranslations(true);
    return result;
}
