#pragma once

#include "frame/mdichild.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ArchiveStatus;
class ArchiveWorker;
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;
class TFileDrag;
class TZIPOptions;
struct OlkEntry;
struct OlkStatus;

// The archive window "RodUruvi": lists the entries of one archive (".qbz"),
// adds files to it and extracts entries from it. A new archive starts as a
// temporary file in a folder of the window's own and goes with the window
// unless it is saved under a name.
//
// Adding, extracting, listing and saving run on a worker thread; the window
// stays usable, shows the progress in the main window's status bar and
// refuses to start a second operation while one runs. The stop command ends
// the running operation; closing the window stops it and waits for it.
class TmdiZIP : public MdiChild
{
    Q_OBJECT

public:
    // A name to pack, and the folder its stored name is made relative to.
    struct AddItem
    {
        QString file;
        QString base;
    };

    explicit TmdiZIP(QWidget *parent = nullptr);
    ~TmdiZIP() override;

    int childKind() const override { return Archive; }
    int formTag() const override { return 8; }
    QString listFileName() const override { return ArchiveName; }
    // Save: only a temporary archive is saved, under a name the user picks.
    // Save as: always.
    bool saveCommand(bool saveAs) override;

    // A new archive: temporary (empty Name) or Name + ".qbz"; the options
    // dialog settles its name, method and password.
    void NewArchive(const QString &Name);
    // Lists Archive (empty DestDir), or extracts its entries into DestDir:
    // the selected rows only when SelectedOnly, with their stored folders
    // when WithPaths.
    void OpenArchive(const QString &Archive, bool DeleteOld, const QString &DestDir,
                     bool SelectedOnly, bool WithPaths);
    // Adds the files the user picks, or with FromCommandLine the names given
    // after "/zip" (the first of which also names the archive).
    void AddFiles(bool FromCommandLine, const QStringList &commandLineNames = {});
    // Files dropped on the window.
    void fdDrop(const QStringList &files);
    // Appends every file under Folder to list, named relative to base; links
    // to folders are not followed (they could lead round in a circle).
    static void AddDirectory(const QString &Folder, QList<AddItem> &list, const QString &base);
    // Asks for the target folder and extracts the archive there.
    void ExtractFiles(bool FromCommandLine);
    // Copies the archive to NewName and shows the copy; a temporary archive
    // is deleted once the copy has been checked.
    void SaveArchiveAs(const QString &NewName);
    void lvFilesColumnClick(int column);
    // The stop command: ends the running operation; nothing while idle.
    void m7StopClick();

    QString archiveName() const { return ArchiveName; }
    bool isTemporary() const { return IsTemporary; }
    int archiveMethod() const { return ArchiveMethod; }
    int addedFileCount() const { return AddedFileCount; }
    int sortColumn() const { return SortColumn; }
    int sortDirection() const { return SortDirection; }
    bool isBusy() const { return m_busy; }
    // The 1-based archive entry number a row stands for.
    static int entryNumber(const QTreeWidgetItem *item);

    QTreeWidget *lvFiles = nullptr;
    TFileDrag *fd = nullptr;

Q_SIGNALS:
    // An operation started by a command has ended: also when it failed, was
    // cancelled in one of its dialogs or stopped. (A command refused because
    // another operation runs emits nothing; the running one will.)
    void operationFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct ListResult;
    struct AddResult;
    struct ExtractResult;
    using Then = std::function<void()>;

    struct Notice
    {
        QString text;
        int type; // MsgDlgType
    };

    static TZIPOptions *optionsDialog();
    bool beginOperation(int stepMessage, bool withPanel, int maximum);
    // Ends the operation: the list is usable again, the problems collected
    // and the notices are shown, operationFinished follows. False when the
    // window went while a box was open.
    bool endOperation();
    void onStep(int step, int total, const QString &name);
    void onProgress(int percent);

    void addNames(const QStringList &names, bool fromCommandLine);
    void finishAdd(bool fromCommandLine, bool existedBefore);
    void listArchive(const QString &archive, bool deleteOld, bool keepTemporary, Then then);
    void applyListing(const ListResult &result, const QString &archive, bool deleteOld,
                      bool keepTemporary);
    // False when nothing was started (nothing to extract, password dialog
    // cancelled, window gone or busy).
    bool extractArchive(const QString &archive, const QString &destDir, bool selectedOnly,
                        bool withPaths, Then then);
    void fillList(const std::vector<OlkEntry> &entries);
    void setArchiveCaption();
    void removeArchiveFile(const QString &fileName);
    // False when cancelled or when the window went meanwhile.
    bool askPassword(QString *password);
    static QString problemText(const OlkStatus &status);
    static void quitAfterCommandLine();

    QString ArchiveName;
    QString TempPath;
    bool IsTemporary = false;
    int ArchiveMethod;
    QString ArchivePassword;
    int AddedFileCount = 0;
    bool StopRequested = false;
    int SortColumn = -1;
    int SortDirection = 1;

    ArchiveWorker *m_worker = nullptr;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QPointer<ArchiveStatus> m_status;
    bool m_busy = false;
    int m_stepMessage = 0;
    QStringList m_problems;
    QList<Notice> m_notices;
};
