/*
 * Routes files to the window that can show them and writes documents and project files back to
 * disk. Opening goes through the main window's PendingFiles: a chooser fills the list, and
 * OpenPendingFiles expands projects, then offers each file to the optional handlers before falling
 * back to a text editor. Saving goes through writeEditor for editor windows and through the
 * child's own save commands for the others. An editor's window title doubles as its file path, and
 * its file name flag tells whether that path was really given. Dialogs and loading run the event
 * loop, so windows can disappear between two steps.
 */
#include "documentdispatcher.h"

#include "mdichild.h"
#include "messagetable.h"
#include "options.h"
#include "platform/savefile.h"
#include "projectfile.h"
#include "quibmain.h"
#include "translate.h"

#include "shared/filedialogs.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>

namespace {
const QString kCrCr = QStringLiteral("\r\r");
const QString kBreak = QStringLiteral("\n\r\n\r");

QString lowerSuffix(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot stays in the result: "A.TXT" gives ".txt" and "a.tar.gz" gives ".gz". A name without
    // a dot, or with its only dot in front like ".profile", has no extension.
    return dot <= 0 ? QString() : name.mid(dot).toLower();
}

int ask(int id, MsgDlgButtons buttons, const QVariantList &args = {})
{
    return ShowMessageDialog(MessageTable::instance().format(id, args), MsgDlgType::Confirmation,
                             buttons);
}

void tell(int id, MsgDlgType type, const QVariantList &args = {})
{
    ShowMessageDialog(MessageTable::instance().format(id, args), type, mbOK);
}

// The extension is one of the ";"-separated list, compared whole.
bool listedExtension(const QString &extension, const QString &list)
{
    if (extension.isEmpty())
        return false;
    const QStringList items = list.toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        // Items need their dot, as extensions carry one: in ".txt; .log" the second item matches
        // ".log" after trimming, while a bare "log" matches nothing.
        if (item.trimmed() == extension)
            return true;
    }
    return false;
}
} // namespace

DocumentDispatcher::DocumentDispatcher(TQuibMain *main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("DocumentDispatcher"));
    openDialogIn = [this](int filterIndex, const QString &folder, bool multiple) {
        const QStringList filters = fileFilters();
        QFileDialog dialog(m_main, dialogTitle(QStringLiteral("od")), folder);
        FileDialogs::prepare(&dialog);
        dialog.setObjectName(QStringLiteral("od"));
        dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        // Filter indexes count from 1, so 12 picks element 11, the last filter. An index outside
        // the list gives an empty string instead of failing.
        dialog.selectNameFilter(filters.value(filterIndex - 1));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    // openDialogIn is looked up at the time of the call, so replacing it changes this chooser too.
    openDialog = [this](int filterIndex) { return openDialogIn(filterIndex, QString(), true); };
    saveDialog = [this](const QString &proposed, int filterIndex, bool confirmOverwrite) {
        const QStringList filters = fileFilters();
        QFileDialog dialog(m_main, dialogTitle(QStringLiteral("sd")));
        FileDialogs::prepare(&dialog);
        dialog.setObjectName(QStringLiteral("sd"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(filterIndex - 1));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
        dialog.selectFile(proposed);
        // An empty result is how callers recognise a cancelled dialog.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
}

QString DocumentDispatcher::dialogTitle(const QString &name)
{
    QString title;
    if (name == QLatin1String("od"))
        title = QStringLiteral("Dokumentum megnyitása");
    else if (name == QLatin1String("sd"))
        title = QStringLiteral("Dokumentum mentése");
    else if (name == QLatin1String("od2"))
        title = QStringLiteral("Állomány megnyitása a HEX-editorban");
    // The key is built from the dialog's name, as in "QuibMain.od.Title"; the title chosen above
    // goes along as the text to translate.
    return TranslateText(QStringLiteral("QuibMain.") + name + QStringLiteral(".Title"), title);
}

QStringList DocumentDispatcher::fileFilters()
{
    // The order is part of the interface: callers pass positions counted from 1, such as 5 for
    // projects and 12 for all files. Inserting an entry in between shifts them.
    return {
        QStringLiteral("HTM állományok (*.htm *.html)"),
        QStringLiteral("Szöveges állományok (*.txt *.log)"),
        QStringLiteral("RTF formátum (*.rtf)"),
        QStringLiteral("CSV állomány (*.csv)"),
        QStringLiteral("Quib projekt állomány (*.qprj)"),
        QStringLiteral("Quib session állomány (*.qbs)"),
        QStringLiteral("SQL állomány (*.sql)"),
        QStringLiteral("Adatbázis struktúra (*.qst)"),
        QStringLiteral("DURazed állomány (*.cdq)"),
        QStringLiteral("Quib Archív állomány (*.qbz *.zip *.jar)"),
        QStringLiteral("Ismert állományok (*.htm *.html *.txt *.log *.rtf *.csv *.qprj *.qbs "
                       "*.sql *.cdq *.qst *.qbz *.zip *.jar)"),
        QStringLiteral("Minden állomány (*)"),
    };
}

bool DocumentDispatcher::isArchiveExtension(const QString &extension)
{
    // The comparison is case sensitive and expects the dot, which is the form lowerSuffix
    // delivers.
    return extension == QLatin1String(".qbz") || extension == QLatin1String(".zip") ||
           extension == QLatin1String(".jar");
}

// Appends the listed files that exist to into. An unreadable project is reported and adds nothing;
// a missing file gets its own message and the rest still go in.
void DocumentDispatcher::OpenProjectFile(const QString &fileName, QStringList *into)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(0, MsgDlgType::Error, {file.errorString()});
        return;
    }
    for (const QString &name : ProjectFileNames(file.readAll())) {
        if (QFileInfo::exists(name))
            into->append(name);
        else
            tell(12, MsgDlgType::Error, {QString(kBreak + name)});
    }
}

// When askRtf is set the user's answer replaces rtf. The result tells whether the new editor is
// rich text, so false can mean a plain editor as well as none at all.
bool DocumentDispatcher::NewEditorWindow(bool askRtf, bool rtf)
{
    if (!newEditor)
        return false;
    bool rich = rtf;
    if (askRtf)
        rich = ask(13, mbYes | mbNo) == mrYes;
    MdiChild *editor = newEditor(rich);
    return editor && editor->isRichText();
}

void DocumentDispatcher::OpenPendingFiles()
{
    // Projects are replaced by the documents they list, appended at the end.
    QStringList files;
    QStringList fromProjects;
    for (const QString &entry : std::as_const(m_main->PendingFiles)) {
        if (lowerSuffix(entry) == QLatin1String(".qprj"))
            OpenProjectFile(entry, &fromProjects);
        else
            files.append(entry);
    }
    // Pending "a.qprj" (listing x.txt and y.txt) and "b.txt" therefore open as b.txt, x.txt,
    // y.txt. The appended names do not pass the project test again, so a project inside a project
    // is not expanded.
    files += fromProjects;
    m_main->PendingFiles.clear();

    // Both answers outlive a single file: mrAll here stops the question about new windows for the
    // rest of the run, and sqlAnswer is handed to each database open so that an answer can carry
    // over.
    int editorAnswer = mrNo;
    int sqlAnswer = mrNone;
    // A local guard is needed because this object is a child of the main window and is destroyed
    // with it; after that not even m_main may be read.
    QPointer<TQuibMain> main = m_main;
    for (const QString &entry : std::as_const(files)) {
        if (!main)
            return;
        const QString ext = lowerSuffix(entry);
        if (addToQuickList)
            addToQuickList(entry);
        if (ext == QLatin1String(".cdq")) {
            tell(14, MsgDlgType::Information);
            continue;
        }
        // From here on a handler that returns true has taken the file. One that is unset or
        // returns false lets it fall through to the next test and in the end to the editor.
        if (isArchiveExtension(ext) && openArchive && openArchive(entry))
            continue;
        // An SQL file goes to the database only while the setting is on; otherwise it is treated
        // as text. Session files are offered there regardless of the setting.
        const bool sqlInDb =
            ext == QLatin1String(".sql") && Options && Options->cbSQLOpen->isChecked();
        if ((sqlInDb || ext == QLatin1String(".qbs")) && openDatabaseFile &&
            openDatabaseFile(entry, ext == QLatin1String(".qbs"), &sqlAnswer))
            continue;
        if (ext == QLatin1String(".qst") && openStructure && openStructure(entry))
            continue;
        // With the setting on, a file without an extension also counts as unknown, since
        // listedExtension refuses an empty one.
        if (Options && Options->cbUnknownType->isChecked() &&
            !listedExtension(ext, Options->edFileExts->text()) && openInBrowser &&
            openInBrowser(QUrl::fromLocalFile(entry)))
            continue;
        if (!newEditor)
            continue;

        // The editor.
        MdiChild *active = m_main->activeChild();
        int answer = mrYes;
        // The question arises only when an editor is active that could be reused. Otherwise, or
        // after an earlier "all", answer stays mrYes and the file gets its own window.
        if (active && editorAnswer != mrAll && active->isEditorWindow()) {
            answer = ask(16, mbYes | mbNo | mbAll);
            editorAnswer = answer;
        }
        if (answer == mrCancel)
            continue;
        // "No" skips this and loads into the active editor. For an .rtf file the user is asked
        // whether the new editor should be rich text; other files get a plain one.
        if (answer == mrYes || answer == mrAll)
            NewEditorWindow(ext == QLatin1String(".rtf"), false);
        QApplication::processEvents();
        if (!main)
            return;
        // Asked afresh, because a new window may have been made and the events just processed may
        // have changed or closed the active one.
        MdiChild *editor = m_main->activeChild();
        if (!editor || !editor->isEditorWindow())
            continue;
        if (editor->isDocumentModified() && ask(7, mbYes | mbNo, {kCrCr}) == mrYes)
            saveEditor(editor);
        QString error;
        QPointer<MdiChild> loading = editor;
        const bool loaded = editor->loadDocument(entry, &error);
        // A long file loads while the window runs: the program may be ending
        // or the user may have closed this window meanwhile.
        if (!main || m_main->isClosed())
            return;
        if (!loading || loading->isClosing())
            continue;
        if (!loaded) {
            tell(0, MsgDlgType::Error, {error});
            // The failing file and all behind it go back to the list: if b fails in a, b, c, then
            // b and c remain pending. The early return also skips the closing steps below.
            m_main->PendingFiles = files.mid(files.indexOf(entry));
            return;
        }
        m_main->setWindowTitle(QStringLiteral("Quib™ by Orvalink®"));
        editor->setWindowTitle(entry);
        editor->setHasFileName(true);
        // Loading may have marked the text as changed; the flag is reset except for editors with a
        // source form.
        if (!editor->hasSourceForm())
            editor->setDocumentModified(false);
        if (!editor->isRichText() && Options && Options->cbmdiStructure->isChecked() && restructure)
            restructure(editor);
    }
    if (pendingFilesOpened)
        pendingFilesOpened();
    m_main->RefreshWindowList();
}

void DocumentDispatcher::doOpen()
{
    openChosen(openDialog(12));
}

void DocumentDispatcher::doOpen(const QString &folder)
{
    openChosen(openDialogIn(12, folder, true));
}

void DocumentDispatcher::openChosen(const QStringList &chosen)
{
    // A cancelled dialog must not wipe what is still pending.
    if (chosen.isEmpty())
        return;
    m_main->PendingFiles = chosen;
    OpenPendingFiles();
}

void DocumentDispatcher::doNewWindow()
{
    NewEditorWindow(true, false);
}

// Nothing about the window changes until the write has succeeded, so after a failure it keeps its
// title and its modified flag.
bool DocumentDispatcher::writeEditor(MdiChild *editor, const QString &fileName)
{
    QString error;
    if (!editor->writeDocument(fileName, &error)) {
        tell(0, MsgDlgType::Error, {error});
        return false;
    }
    if (!editor->hasSourceForm())
        editor->setDocumentModified(false);
    editor->setWindowTitle(fileName);
    m_main->RefreshWindowList();
    return true;
}

bool DocumentDispatcher::saveEditor(MdiChild *editor)
{
    // For a named editor the title is the path to write to; for an unnamed one it is only the
    // proposal in the save dialog.
    QString name = editor->windowTitle();
    const bool named = editor->hasFileName();
    if (!named) {
        name = saveDialog(name, 12, true);
        if (name.isEmpty())
            return false;
    }
    if (!writeEditor(editor, name))
        return false;
    // Only a file that was written joins the recent files.
    if (!named && addToQuickList)
        addToQuickList(name);
    // Set only after a successful write, so an editor whose first save failed asks for a name
    // again next time.
    editor->setHasFileName(true);
    if (Options && Options->cbSaveMsg->isChecked())
        tell(1, MsgDlgType::Information, {name});
    return true;
}

bool DocumentDispatcher::doSave()
{
    MdiChild *child = m_main->activeChild();
    // True here means that nothing stands in the way, not that something was written; false is
    // left for a cancelled or failed save.
    if (!child || m_main->ClosingWithoutSave)
        return true;
    if (child->isEditorWindow())
        return saveEditor(child);
    return child->saveCommand(false);
}

void DocumentDispatcher::doSaveAs()
{
    MdiChild *child = m_main->activeChild();
    if (!child)
        return;
    if (!child->isEditorWindow()) {
        child->saveCommand(true);
        return;
    }
    // The name is asked for even when the editor has one, and the current title is proposed.
    const QString name = saveDialog(child->windowTitle(), 12, true);
    if (name.isEmpty() || !writeEditor(child, name))
        return;
    child->setHasFileName(true);
    if (addToQuickList)
        addToQuickList(name);
}

void DocumentDispatcher::doSaveAll()
{
    int overwriteAnswer = mrNone;
    // One table is passed to all the non-editor windows, so that answers given for one can serve
    // the next.
    QHash<int, int> answers;
    const QList<MdiChild *> children = m_main->childWindows();
    for (const QPointer<MdiChild> child : children) {
        if (!child)
            continue;
        if (!child->isEditorWindow()) {
            child->saveAllCommand(answers);
            continue;
        }
        // mrNone means not asked yet, so the question comes at most once, at the first unnamed
        // editor. "Yes to all" writes such editors under their titles; any other answer leads to a
        // save dialog for each.
        if (!child->hasFileName() && overwriteAnswer == mrNone)
            overwriteAnswer = ask(8, mbNo | mbYesToAll);
        if (child->hasFileName() || overwriteAnswer == mrYesToAll) {
            writeEditor(child, child->windowTitle());
            continue;
        }
        const QString name = saveDialog(child->windowTitle(), 12, true);
        if (name.isEmpty() || !writeEditor(child, name))
            continue;
        child->setHasFileName(true);
        if (addToQuickList)
            addToQuickList(name);
    }
}

void DocumentDispatcher::doSaveProjekt()
{
    const QString name = saveDialog(QString(), 5, false);
    if (name.isEmpty())
        return;
    const bool withSessions = ask(11, mbYes | mbNo) == mrYes;
    QStringList names;
    for (MdiChild *child : m_main->childWindows()) {
        const QString listed = child->isEditorWindow() ? child->windowTitle()
                               : withSessions          ? child->projectFileName()
                                                       : QString();
        // The existence test drops unsaved editors, whose title is no file on disk, and windows
        // that gave no name.
        if (!listed.isEmpty() && QFileInfo::exists(listed))
            names.append(listed);
    }
    const QByteArray content = ProjectFileContents(names);
    QSaveFile file(name);
    // The tests run in order, so a file that did not open or was only partly written is never
    // committed. QSaveFile writes to a temporary file until then, which leaves an older project of
    // that name intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !CommitSaveFile(file)) {
        tell(0, MsgDlgType::Error, {QString(name + QStringLiteral(": ") + file.errorString())});
        return;
    }
    if (addToQuickList)
        addToQuickList(name);
}

void DocumentDispatcher::doPrintDocument()
{
    MdiChild *child = m_main->activeChild();
    if (!child)
        return;
    // Printer setup comes before the printer is fetched, and a false result ends the command with
    // nothing printed.
    if (!m_main->setupPrinter())
        return;
    QPrinter *printer = m_main->printer();
    printer->setDocName(child->windowTitle());
    child->printDocument(printer);
}
