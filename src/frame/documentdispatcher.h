#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class MdiChild;
class TQuibMain;

// The one road by which files reach the tools: names put into the main
// window's PendingFiles are opened by their extension; and the save, save as,
// save all, save project and print commands act on the child windows. The
// tools register how they open their files; a kind whose tool is missing
// opens in the editor.
class DocumentDispatcher : public QObject
{
    Q_OBJECT

public:
    explicit DocumentDispatcher(TQuibMain *main);

    // --- what the tools register ---
    std::function<MdiChild *(bool rtf)> newEditor;
    std::function<void(MdiChild *editor)> restructure;
    std::function<bool(const QString &file)> openArchive;
    // An ".sql" page (session false) or an ".qbs" session file (session true);
    // askInActive is the remembered answer to "open in the active window?".
    std::function<bool(const QString &file, bool session, int *askInActive)> openDatabaseFile;
    std::function<bool(const QString &file)> openStructure;
    // A local file reaches the browser as QUrl::fromLocalFile of its name.
    std::function<bool(const QUrl &url)> openInBrowser;
    std::function<void(const QString &file)> addToQuickList;
    // Runs once every pending file has been dealt with (the restructuring
    // dialog forgets its "do not ask again" there).
    std::function<void()> pendingFilesOpened;

    // --- dialogs, replaceable by tests ---
    // The chosen files, or empty when cancelled.
    std::function<QStringList(int filterIndex)> openDialog;
    // The same dialog opening in folder (empty: where it was last), letting
    // the user choose several files or just one.
    std::function<QStringList(int filterIndex, const QString &folder, bool multiple)> openDialogIn;
    // The chosen name, or empty when cancelled.
    std::function<QString(const QString &proposed, int filterIndex, bool confirmOverwrite)>
        saveDialog;

    static QStringList fileFilters();
    // The filter of catalogue files (1-based, as the dialogs take it).
    static constexpr int CatalogueFilter = 9;
    // Whether a file of this extension (lower case, with its dot) opens in the
    // archive window: our ".qbz" archives are ZIP files, so ZIP and JAR files too.
    static bool isArchiveExtension(const QString &extension);
    // The main window's file dialogs are made per use: "od" (open), "sd"
    // (save) and "od2" (open in the hex viewer). Their titles still come from
    // the language file under the main window's keys ("QuibMain.od.Title").
    static QString dialogTitle(const QString &name);

    // --- the commands ---
    void OpenPendingFiles();
    void OpenProjectFile(const QString &fileName, QStringList *into);
    bool NewEditorWindow(bool askRtf, bool rtf);
    void doOpen();
    // The open command with its dialog in folder.
    void doOpen(const QString &folder);
    void doNewWindow();
    // False when the user cancelled or writing failed.
    bool doSave();
    bool saveEditor(MdiChild *editor);
    void doSaveAs();
    void doSaveAll();
    void doSaveProjekt();
    void doPrintDocument();

private:
    void openChosen(const QStringList &chosen);
    bool writeEditor(MdiChild *editor, const QString &fileName);
    TQuibMain *m_main;
};
