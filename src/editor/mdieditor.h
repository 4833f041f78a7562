#pragma once

#include "textfileformat.h"

#include "frame/mdichild.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QTextEdit;
class QToolButton;
class TQuibMain;
class TextLoader;
class TmdiEditor;

// Tells the editor tools (HTML structure, status line) that the caret or the
// selection of an editor moved.
class EditorNotifier : public QObject
{
    Q_OBJECT

public:
    static EditorNotifier *instance();

Q_SIGNALS:
    void selectionChanged(TmdiEditor *editor);
};

// The child window that holds one text document, plain or rich text, in one
// rich-text control `re`. The caption is the document's file name. In
// rich-text mode a format bar shows above the text. An editor that edits a
// memo of another window (`SourceForm`) writes the text back there instead
// of saving it to a file.
class TmdiEditor : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiEditor(QWidget *parent = nullptr);
    ~TmdiEditor() override;

    // While its file loads the window offers no editing commands.
    int childKind() const override { return m_loader ? General : RTFMode ? RichEditor : Editor; }
    int formTag() const override { return 1; }
    QString listFileName() const override;
    // A modified document asks whether to save it; a save that is cancelled
    // or fails keeps the window open.
    bool queryClose() override;
    bool isEditorWindow() const override { return true; }
    // The frame's close: a modified document is saved as the save command
    // saves it; false when the user cancelled the save dialog or the write
    // failed. A memo editor writes back to its source instead.
    bool saveForFrameClose() override;

    // LoadFile; a window gone before its file was in reports nothing.
    bool loadDocument(const QString &fileName, QString *error) override;
    bool writeDocument(const QString &fileName, QString *error) override;
    bool isDocumentModified() const override;
    void setDocumentModified(bool modified) override;
    bool hasFileName() const override { return HasFileName; }
    void setHasFileName(bool has) override { HasFileName = has; }
    bool hasSourceForm() const override { return m_memo; }
    bool isRichText() const override { return RTFMode; }
    void printDocument(QPrinter *printer) override;
    // The caret's line and column and the tag of its line.
    void showStatus() override { reSelectionChange(); }

    // Switches between plain and rich text; rich text turns word wrap on.
    void SetRTFMode(bool rtf);

    // Replaces the text with the file's content: in rich-text mode an RTF
    // file is read as rich text, anything else as text (UTF-8 when valid,
    // else windows-1250). The caption becomes the file name. Returns once the
    // whole file is in (see StartLoading). False, with errorString(), when
    // the file cannot be opened or read (the text is then unchanged; a read
    // that fails after the first page leaves an empty untitled document) or
    // when the load did not end (see waitForLoad).
    bool LoadFile(const QString &fileName);
    // LoadFile without waiting: the first page of a long plain text shows at
    // once and the rest comes in pieces while the window runs. Until the
    // whole file is in, the editor is read-only, offers no editing commands
    // and shows that it is loading; the loading leaves it unmodified.
    bool StartLoading(const QString &fileName);
    bool isLoading() const { return m_loader != nullptr; }
    // Serves events until the running load ends. True when the whole file is
    // in (or nothing was loading); false when the window closed, another
    // file was asked for or the program is ending meanwhile.
    bool waitForLoad();
    // Writes the document (RTF in rich-text mode, text in the encoding it was
    // read in otherwise) through a temporary file renamed over the target;
    // a document still loading is waited for. On success the caption becomes
    // the file name and the modified flag is cleared (kept for a memo
    // editor); on failure the window and the old file stay as they were.
    bool SaveToFile(const QString &fileName);
    QString errorString() const { return m_error; }
    // The file the document was last read from or written to; empty for a
    // new document.
    QString FileName() const { return m_fileName; }
    TextFileFormat textFormat() const { return m_format; }

    // Adds one line of literal text at the end (never read as markup).
    void appendLine(const QString &line);

    // Memo editing: source has a text control named "dbm" that receives the
    // text when the editor closes modified. The source stays disabled while
    // the editor is open and is enabled again however the editor closes.
    void setSourceForm(QWidget *source);

    // Brings the format bar in line with the selection and tells the tools.
    void reSelectionChange();
    // Word wrap follows `sortordeles`.
    void doLineBreaks();

    QTextEdit *re = nullptr;
    QWidget *pnlRTF = nullptr;
    QComboBox *tbFontList = nullptr;
    QComboBox *tbFontSize = nullptr;
    QToolButton *tbBold = nullptr;
    QToolButton *tbItalic = nullptr;
    QToolButton *tbUnderLined = nullptr;
    QToolButton *tbLeftAlign = nullptr;
    QToolButton *tbCenterAlign = nullptr;
    QToolButton *tbRightAlign = nullptr;
    QToolButton *tbFontColor = nullptr;
    QCheckBox *sortordeles = nullptr;

    QWidget *pnlLoading = nullptr;
    QLabel *lblLoading = nullptr;
    QProgressBar *pbLoading = nullptr;

    // The caption is a name the user chose or confirmed: saving asks no more.
    bool HasFileName = false;
    bool RTFMode = false;
    QPointer<QWidget> SourceForm;

    // Files up to this size load in one go; a longer one shows this much first.
    static constexpr qsizetype FirstPageBytes = 64 * 1024;

Q_SIGNALS:
    // A load ended: complete, or stopped before the whole file was in.
    void loadEnded(bool complete);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createFormatBar();
    void createLoadingBar();
    // The loader's document takes the first page's place.
    void loadDone();
    // Stops a running load; the first page stays.
    void stopLoading();
    void endLoading(bool complete);
    // Tells the frame the kind when this window is the one it shows.
    void reportKindIfActive();
    void tbFontListChange(const QString &name);
    void tbFontSizeChange(const QString &size);
    bool reKeyDown(QKeyEvent *event, bool shortcutOverride);
    void scrollOneLine(bool down);
    // Runs the save command on this window (not on whichever is active).
    bool saveThroughFrame();
    // A modified memo's text into the source's "dbm".
    void writeBackToSource();
    // Writes a modified memo back and enables its source, once.
    void releaseSource();
    QString documentText() const;

    TextFileFormat m_format;
    QString m_fileName;
    QString m_error;
    bool m_memo = false;
    bool m_sourceReleased = false;
    TextLoader *m_loader = nullptr;
    // Counts the loads, so that a waiter knows whether its own one ended.
    int m_loadNumber = 0;
    bool m_lastLoadComplete = true;
    // Why the last load could not read the whole file.
    QString m_loadError;
    // The first page as shown: its length and the document's revision then.
    int m_firstPageLength = 0;
    int m_firstPageRevision = 0;
};

// A new editor child window of main in the given mode, made active.
TmdiEditor *NewEditorWindowIn(TQuibMain *main, bool rtf);
