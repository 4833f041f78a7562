#pragma once

#include "replacelist.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class RadioGroup;
class TmdiEditor;

// The batch replace window: replaces a text line by line in the active
// editor or in every editor, or applies a replace-list file to every editor;
// it can ask before each changed line, logs the changed lines and can be
// stopped while it runs.
class TEditorReplaceAll : public QDialog
{
    Q_OBJECT

public:
    explicit TEditorReplaceAll(QWidget *parent = nullptr);

    // "Csere": starts the run that `rgReplaceKind` names.
    void doReplace();
    // "Megállítás": the running loop ends at its next check.
    void doStop();
    void UpdateReplaceControls();
    bool stopped() const { return Stopped; }

    // Chooses the replace-list file ("...") and checks it.
    void doLoadReplaceFile();
    // Checks the list file: an unreadable file is reported, its warnings come
    // in one box.
    void checkReplaceList();
    // Sorts the log by a column, ascending, ignoring letter case.
    void lvlogColumnClick(int column);
    // "Mentés": asks where to save the log (in the data folder by default).
    void Ments1Click();
    // Writes the log to fileName, reporting a failure; false when it failed.
    bool saveLogTo(const QString &fileName);
    const QList<ReplaceLogRow> &logRows() const { return m_log; }

    QTabWidget *PageControl1 = nullptr;
    QComboBox *mit = nullptr;
    QComboBox *mire = nullptr;
    QLabel *allnev = nullptr;
    QProgressBar *pb = nullptr;
    QProgressBar *pb2 = nullptr;
    QProgressBar *pb1 = nullptr;
    QCheckBox *cbCase = nullptr;
    QCheckBox *cbOrig = nullptr;
    QCheckBox *cbAsk = nullptr;
    QCheckBox *cblog = nullptr;
    QLineEdit *sep = nullptr;
    QLineEdit *filename = nullptr;
    QToolButton *btnLoad = nullptr;
    RadioGroup *rgReplaceKind = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnSTOP = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTreeWidget *lvlog = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Ments1 = nullptr;

Q_SIGNALS:
    // A document of a run is done (tests stop or change windows here).
    void documentDone(TmdiEditor *editor);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void ReplaceInCurrentDocument();
    void ReplaceInAllDocuments();
    void ReplaceFromListInAllDocuments();
    // One pass of find/repl over the editor's lines (lines is its
    // document's); stopCheck shows the progress and stops inside.
    void replaceInEditor(TmdiEditor *editor, DocumentLines &lines, const QString &find,
                         const QString &repl, bool fromList, bool stopCheck);
    QList<QPointer<TmdiEditor>> editorSnapshot() const;
    void clearLog();
    void addLogRow(const ReplaceLogRow &row);
    void finishRun();
    QChar separator() const;

    int LogSortColumn = 0;
    bool Stopped = true;
    QList<ReplaceLogRow> m_log;
};

// The one instance, made by RegisterSearchCommands; gone with the main window.
extern QPointer<TEditorReplaceAll> EditorReplaceAll;
