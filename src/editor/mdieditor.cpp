/*
 * Runs an editor window for plain text, rich text and memo fields borrowed from another window.
 * Opening a long text file shows its first page read-only while a TextLoader prepares the whole
 * document; loadDone then swaps that document in, and endLoading reports the outcome through
 * loadEnded. Saving and printing first wait for that signal in a nested event loop, during which
 * the window may be destroyed or given another file. The rich text mode has to be set before
 * loading, since it decides how the bytes are read. A memo's source window stays disabled until
 * its text is handed back or the editor goes.
 */
#include "mdieditor.h"

#include "documentswap.h"
#include "platform/savefile.h"
#include "richtextcommands.h"
#include "textloader.h"

#include "frame/documentdispatcher.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/printfile.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/rtfreader.h"
#include "shared/rtfwriter.h"
#include "shared/stringutils.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// The buttons take no focus, so a click leaves the keyboard in the text being formatted.
QToolButton *formatButton(QWidget *parent, const char *name, int image, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(fullimage(image));
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The find dialog's "next" button while that dialog is on screen.
QAbstractButton *visibleFindNextButton()
{
    const QString dialogName = QStringLiteral("EditorSearch");
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The dialog may be a top-level window itself or sit somewhere inside one, so both places
        // are searched.
        QWidget *dialog =
            top->objectName() == dialogName ? top : top->findChild<QWidget *>(dialogName);
        if (dialog && dialog->isVisible()) {
            if (auto *next = dialog->findChild<QAbstractButton *>(QStringLiteral("kovetkezo")))
                return next;
        }
    }
    return nullptr;
}

// Top of a laid-out line in document coordinates.
qreal lineTop(const QTextDocument *doc, const QTextBlock &block, int lineIndex)
{
    // A line's y counts from the top of its block, so the block's own top is added. The block must
    // be laid out and lineIndex must exist in it.
    return doc->documentLayout()->blockBoundingRect(block).top() +
           block.layout()->lineAt(lineIndex).y();
}

} // namespace

EditorNotifier *EditorNotifier::instance()
{
    static EditorNotifier notifier;
    return &notifier;
}

TmdiEditor::TmdiEditor(QWidget *parent) : MdiChild(parent)
{
    setObjectName(QStringLiteral("mdiEditor"));
    setWindowTitle(QStringLiteral("Névtelen"));
    setWindowIcon(fullimage(ImgEditor));
    resize(644, 421);

    createFormatBar();

    re = new QTextEdit(this);
    re->setObjectName(QStringLiteral("re"));
    QFont font(QStringLiteral("Lucida Console"));
    font.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    // Shaping is only needed by scripts that require it (Qt still shapes
    // those); skipping it for the rest lays long texts out a quarter faster.
    font.setStyleStrategy(QFont::PreferNoShaping);
    re->setFont(font);
    re->setAcceptRichText(false);
    re->setLineWrapMode(QTextEdit::NoWrap);
    re->setTabChangesFocus(false);
    re->installEventFilter(this);
    // Both signals are needed: the caret can move without a selection, and a selection can change
    // in ways the caret position alone does not tell. Until SetRTFMode(true) the slot just
    // notifies and leaves the format bar alone.
    connect(re, &QTextEdit::cursorPositionChanged, this, &TmdiEditor::reSelectionChange);
    connect(re, &QTextEdit::selectionChanged, this, &TmdiEditor::reSelectionChange);

    createLoadingBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlRTF);
    layout->addWidget(re, 1);
    layout->addWidget(pnlLoading);
    pnlRTF->hide();
    pnlLoading->hide();
    setFocusProxy(re);

    // Runs after all child widgets exist, so that their texts can be reached too.
    TranslateComponentTexts(this, true);
    reportKind();
}

// Covers a window destroyed without passing through queryClose. The source is enabled again, but
// the text is not written back here.
TmdiEditor::~TmdiEditor()
{
    // The decoding thread ends before anything it could touch goes.
    delete std::exchange(m_loader, nullptr);
    // Never leave the memo's window disabled, however this window goes.
    if (m_memo && !m_sourceReleased && SourceForm)
        SourceForm->setEnabled(true);
}

void TmdiEditor::createFormatBar()
{
    pnlRTF = new QWidget(this);
    pnlRTF->setObjectName(QStringLiteral("pnlRTF"));
    auto *bar = new QHBoxLayout(pnlRTF);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(2);

    tbFontList = new QComboBox(pnlRTF);
    tbFontList->setObjectName(QStringLiteral("tbFontList"));
    tbFontList->setFixedWidth(145);
    tbFontList->setToolTip(QStringLiteral("Betűtípus"));
    tbFontList->setFocusPolicy(Qt::ClickFocus);
    // textActivated comes from a user's choice, so reSelectionChange can set the index without
    // reformatting the selection.
    connect(tbFontList, &QComboBox::textActivated, this, &TmdiEditor::tbFontListChange);

    tbFontSize = new QComboBox(pnlRTF);
    tbFontSize->setObjectName(QStringLiteral("tbFontSize"));
    tbFontSize->setEditable(true);
    // A typed size applies to the selection without becoming a new entry of the list.
    tbFontSize->setInsertPolicy(QComboBox::NoInsert);
    tbFontSize->setToolTip(QStringLiteral("Betűméret"));
    tbFontSize->setFixedWidth(56);
    for (const char *size : {"8", "9", "10", "11", "12", "14", "16", "20", "24", "36", "48", "72"})
        tbFontSize->addItem(QString::fromLatin1(size));
    // A size picked from the list, or any size typed and confirmed with Enter.
    connect(tbFontSize, &QComboBox::textActivated, this, &TmdiEditor::tbFontSizeChange);
    connect(tbFontSize->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { tbFontSizeChange(tbFontSize->currentText()); });

    tbBold = formatButton(pnlRTF, "tbBold", ImgBold, true);
    tbItalic = formatButton(pnlRTF, "tbItalic", ImgItalic, true);
    tbUnderLined = formatButton(pnlRTF, "tbUnderLined", ImgUnderline, true);
    tbLeftAlign = formatButton(pnlRTF, "tbLeftAlign", ImgAlignLeft, true);
    tbCenterAlign = formatButton(pnlRTF, "tbCenterAlign", ImgAlignCenter, true);
    tbRightAlign = formatButton(pnlRTF, "tbRightAlign", ImgAlignRight, true);
    tbFontColor = formatButton(pnlRTF, "tbFontColor", ImgFontColor, false);

    // Every button acts and then shows the selection's real state again: a
    // command that did not apply leaves no button pressed by mistake.
    auto command = [this](QToolButton *button, auto action) {
        connect(button, &QToolButton::clicked, this, [this, action] {
            action(this);
            reSelectionChange();
        });
    };
    command(tbBold, &RichTextCommands::doBold);
    command(tbItalic, &RichTextCommands::doItalic);
    command(tbUnderLined, &RichTextCommands::doUnderlined);
    command(tbLeftAlign, [](TmdiEditor *e) { RichTextCommands::doAlign(e, Qt::AlignLeft); });
    command(tbCenterAlign, [](TmdiEditor *e) { RichTextCommands::doAlign(e, Qt::AlignHCenter); });
    command(tbRightAlign, [](TmdiEditor *e) { RichTextCommands::doAlign(e, Qt::AlignRight); });
    command(tbFontColor, &RichTextCommands::doFontColor);

    sortordeles = new QCheckBox(QStringLiteral("A hosszú sorok tördelése"), pnlRTF);
    sortordeles->setObjectName(QStringLiteral("sortordeles"));
    sortordeles->setFocusPolicy(Qt::NoFocus);
    connect(sortordeles, &QCheckBox::toggled, this, &TmdiEditor::doLineBreaks);

    bar->addWidget(tbFontList);
    bar->addWidget(tbFontSize);
    bar->addSpacing(6);
    for (QToolButton *b : {tbBold, tbItalic, tbUnderLined})
        bar->addWidget(b);
    bar->addSpacing(6);
    for (QToolButton *b : {tbLeftAlign, tbCenterAlign, tbRightAlign})
        bar->addWidget(b);
    bar->addSpacing(6);
    bar->addWidget(tbFontColor);
    bar->addSpacing(10);
    bar->addWidget(sortordeles);
    bar->addStretch(1);
    // The size hint is taken after the last widget is added, so the bar is tall enough for its
    // contents and at least 26 pixels.
    pnlRTF->setFixedHeight(qMax(26, pnlRTF->sizeHint().height()));
}

void TmdiEditor::createLoadingBar()
{
    pnlLoading = new QWidget(this);
    pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
    auto *bar = new QHBoxLayout(pnlLoading);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(6);
    lblLoading = new QLabel(
        QStringLiteral("Az állomány betöltése folyamatban, addig csak olvasható."), pnlLoading);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    pbLoading = new QProgressBar(pnlLoading);
    pbLoading->setObjectName(QStringLiteral("pbLoading"));
    pbLoading->setRange(0, 100);
    pbLoading->setFixedWidth(160);
    pbLoading->setFormat(QStringLiteral("%p%"));
    bar->addWidget(lblLoading, 1);
    bar->addWidget(pbLoading);
}

QString TmdiEditor::listFileName() const
{
    return windowTitle();
}

// Switches the window between plain and rich text without converting the text it holds. The flag
// is set first because reSelectionChange at the end reads it to decide whether to fill the format
// bar.
void TmdiEditor::SetRTFMode(bool rtf)
{
    RTFMode = rtf;
    if (rtf) {
        {
            // Refilling the list changes its current index; no slot should take that for a choice.
            const QSignalBlocker blocker(tbFontList);
            tbFontList->clear();
            tbFontList->addItems(QFontDatabase::families());
        }
        re->setAcceptRichText(true);
        {
            const QSignalBlocker blocker(sortordeles);
            sortordeles->setChecked(true);
        }
        // Called by hand because the checkbox signal is blocked above; wrapping is thus applied
        // exactly once, whether or not the box was already checked.
        doLineBreaks();
        pnlRTF->show();
    } else {
        re->setAcceptRichText(false);
        pnlRTF->hide();
    }
    reportKind();
    reSelectionChange();
}

void TmdiEditor::doLineBreaks()
{
    re->setLineWrapMode(sortordeles->isChecked() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    re->viewport()->update();
}

// Tells the rest of the program about the change in either mode, then makes the format bar mirror
// the selection in rich text mode. It also runs after each button command, so the controls show
// the result and not the click.
void TmdiEditor::reSelectionChange()
{
    Q_EMIT EditorNotifier::instance()->selectionChanged(this);
    if (!RTFMode)
        return;
    const QTextCursor cursor = re->textCursor();
    using RichTextCommands::Style;
    const QList<QWidget *> controls{tbBold,        tbItalic,     tbUnderLined, tbLeftAlign,
                                    tbCenterAlign, tbRightAlign, tbFontList,   tbFontSize};
    // The blockers live until the function returns, so none of the updates below is reported as a
    // change made by the user. The reserve keeps the vector from reallocating while they are
    // added.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(controls.size());
    for (QWidget *w : controls)
        blockers.emplace_back(w);
    tbBold->setChecked(RichTextCommands::selectionHas(cursor, Style::Bold));
    tbItalic->setChecked(RichTextCommands::selectionHas(cursor, Style::Italic));
    tbUnderLined->setChecked(RichTextCommands::selectionHas(cursor, Style::Underline));
    // Alignment belongs to a paragraph, so the one holding the caret stands for the whole
    // selection.
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    tbLeftAlign->setChecked(align == Qt::AlignLeft || align == Qt::AlignLeading);
    tbCenterAlign->setChecked(align == Qt::AlignHCenter);
    tbRightAlign->setChecked(align == Qt::AlignRight || align == Qt::AlignTrailing);
    // Properties the text does not set itself are filled in from the document's default font, so
    // the lists have a family and a size to show.
    const QFont font = cursor.charFormat().font().resolve(re->document()->defaultFont());
    // A font the system lacks shows as the one that stands in for it.
    int index = tbFontList->findText(font.family());
    if (index < 0)
        index = tbFontList->findText(QFontInfo(font).family());
    // If neither name is in the list, the index is -1 and the box shows no family.
    tbFontList->setCurrentIndex(index);
    qreal points = font.pointSizeF();
    // A font sized in pixels has no point size, so it is converted at 96 pixels per inch: 16
    // pixels show as 12 points.
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / 96.0;
    tbFontSize->setEditText(QString::number(qRound(points)));
}

void TmdiEditor::tbFontListChange(const QString &name)
{
    RichTextCommands::setSelectionFont(this, name);
}

void TmdiEditor::tbFontSizeChange(const QString &size)
{
    // Without a selection there is nothing to resize, so even an invalid entry passes without a
    // message.
    if (!RTFMode || !re->textCursor().hasSelection())
        return;
    bool ok = false;
    // Blanks around the number are accepted, fractions are not: " 12 " gives 12, while "12.5"
    // fails like any other text.
    const int points = size.trimmed().toInt(&ok);
    // Qt fonts take sizes from 1 point up to what RTF can hold.
    if (!ok || points < 1 || points > 1638) {
        ShowMessageDialog(NotAnIntegerText(size),
                          MsgDlgType::Error, mbOK);
        // Puts the selection's real size back in place of the rejected entry.
        reSelectionChange();
        return;
    }
    RichTextCommands::setSelectionSize(this, points);
}

bool TmdiEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == re) {
        switch (event->type()) {
        // Qt sends this before it tries the shortcuts. Accepting it makes the key arrive as an
        // ordinary KeyPress, where the action is then carried out.
        case QEvent::ShortcutOverride:
            // Keys the editor itself handles win over menu shortcuts.
            if (reKeyDown(static_cast<QKeyEvent *>(event), true)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (reKeyDown(static_cast<QKeyEvent *>(event), false))
                return true;
            break;
        case QEvent::KeyRelease:
            // Sent for each released key, even when neither caret nor selection changed; the
            // format bar is not refreshed here.
            Q_EMIT EditorNotifier::instance()->selectionChanged(this);
            break;
        default:
            break;
        }
    }
    return MdiChild::eventFilter(watched, event);
}

// Serves both key events with one set of rules. With shortcutOverride it just answers whether the
// key is wanted; without it the action runs, so one key press acts once. Alt+Z scrolls down and
// Alt+Q up.
bool TmdiEditor::reKeyDown(QKeyEvent *event, bool shortcutOverride)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::AltModifier && (key == Qt::Key_Z || key == Qt::Key_Q)) {
        if (!shortcutOverride)
            scrollOneLine(key == Qt::Key_Z);
        return true;
    }
    if (key == Qt::Key_F3 && (modifiers & Qt::ControlModifier)) {
        QAbstractButton *next = visibleFindNextButton();
        // With no find dialog on screen, Ctrl+F3 is not claimed and stays free for a menu
        // shortcut.
        if (!next)
            return false;
        if (!shortcutOverride)
            next->click();
        return true;
    }
    return false;
}

// Moves the view by the distance between the line at its top edge and the neighbouring one,
// leaving the caret alone. With tops at 40 and 56, scrolling down adds 16 to the bar. Measuring
// real lines keeps the step right when heights differ, and a wrapped paragraph moves by one screen
// line.
void TmdiEditor::scrollOneLine(bool down)
{
    QScrollBar *bar = re->verticalScrollBar();
    const QTextDocument *doc = re->document();
    const QTextCursor atTop = re->cursorForPosition(QPoint(0, 0));
    const QTextBlock block = atTop.block();
    const QTextLayout *layout = block.layout();
    // Without laid-out lines there is nothing to measure, so the step is one line of the widget's
    // font.
    if (!layout || layout->lineCount() == 0) {
        bar->setValue(bar->value() + (down ? 1 : -1) * re->fontMetrics().lineSpacing());
        return;
    }
    // The caret position counts from the start of the document, the layout from the start of its
    // block, hence the subtraction.
    const int lineIndex =
        qMax(0, layout->lineForTextPosition(atTop.position() - block.position()).lineNumber());
    const qreal top = lineTop(doc, block, lineIndex);
    qreal other = top;
    if (down) {
        if (lineIndex + 1 < layout->lineCount()) {
            other = lineTop(doc, block, lineIndex + 1);
        } else {
            const QTextBlock next = block.next();
            // On the last line there is no lower neighbour, and the view stays where it is.
            if (!next.isValid() || !next.layout() || next.layout()->lineCount() == 0)
                return;
            other = lineTop(doc, next, 0);
        }
        bar->setValue(bar->value() + qRound(other - top));
        return;
    }
    if (lineIndex > 0) {
        other = lineTop(doc, block, lineIndex - 1);
    } else {
        const QTextBlock previous = block.previous();
        if (!previous.isValid() || !previous.layout() || previous.layout()->lineCount() == 0) {
            // On the first line the view goes to the very top, which also uncovers any margin
            // above it.
            bar->setValue(0);
            return;
        }
        // The line above the first line of a block is the last line of the previous one, which
        // matters when that block is wrapped.
        other = lineTop(doc, previous, previous.layout()->lineCount() - 1);
    }
    bar->setValue(bar->value() - qRound(top - other));
}

QString TmdiEditor::documentText() const
{
    // The raw text keeps every character as typed (no-break spaces included);
    // only the paragraph ends become line ends.
    QString text = re->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Loads to the end before returning, while events keep being handled. True means that this file is
// completely in the window.
bool TmdiEditor::LoadFile(const QString &fileName)
{
    if (!StartLoading(fileName))
        return false;
    // The window can be destroyed during the wait, so m_error is touched only if it still exists.
    // An empty m_loadError means the load was stopped or replaced, not that reading failed.
    QPointer<TmdiEditor> self(this);
    if (waitForLoad())
        return true;
    if (self)
        m_error = !m_loadError.isEmpty()
                      ? m_loadError
                      : fileName + QStringLiteral(": ") +
                            TranslateKey(QStringLiteral("mdiEditor.LoadStopped"),
                                         QStringLiteral("a betöltés félbemaradt."));
    return false;
}

// Takes one of three routes: rich text is read whole, a text that fits the first page is decoded
// at once, and a longer one shows its first page while the loader does the rest. True can
// therefore mean that loading has merely begun.
bool TmdiEditor::StartLoading(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    QByteArray bytes;
    bool whole = false;
    if (file->open(QIODevice::ReadOnly)) {
        // A file longer than the first page goes on loading after this.
        bytes = file->read(FirstPageBytes + 1);
        whole = bytes.size() <= FirstPageBytes || (RTFMode && IsRtf(bytes));
        // Brings in the rest of a long rich text file, which is not loaded in steps.
        if (whole && file->error() == QFileDevice::NoError)
            bytes += file->readAll();
    }
    // Checked before stopLoading, so a file that cannot be read leaves the shown text and any load
    // in progress untouched.
    if (file->error() != QFileDevice::NoError) {
        m_error = fileName + QStringLiteral(": ") + file->errorString();
        return false;
    }
    stopLoading();
    // Lets waitForLoad see that the load it waited for has been replaced by another.
    ++m_loadNumber;
    m_loadError.clear();
    if (RTFMode && IsRtf(bytes)) {
        ReadRtf(bytes, re->document());
        m_format = TextFileFormat();
    } else if (whole) {
        DecodedTextFile decoded = DecodeTextFile(bytes);
        m_format = decoded.format;
        re->setPlainText(decoded.text);
    } else {
        // The first page until the whole text is in; it decides nothing.
        DecodedTextFile firstPage = DecodeTextFileStart(bytes, FirstPageBytes);
        m_format = firstPage.format;
        re->setPlainText(firstPage.text);
        re->document()->setModified(false);
        // characterCount includes the final paragraph end, which is not part of the text, hence
        // the minus one. Length and revision are noted after the last change made here, so a
        // different revision in loadDone means that something else edited the page.
        m_firstPageLength = re->document()->characterCount() - 1;
        m_firstPageRevision = re->document()->revision();
        // The loader takes over the open file and the bytes already read, so the page must be
        // decoded before this line.
        m_loader = new TextLoader(std::move(file), std::move(bytes), this);
        connect(m_loader, &TextLoader::progress, pbLoading, &QProgressBar::setValue);
        // Connected before start, so that no signal can be missed.
        connect(m_loader, &TextLoader::finished, this, &TmdiEditor::loadDone);
        re->setReadOnly(true);
        pbLoading->setValue(0);
        pnlLoading->show();
        m_loader->start();
        reportKindIfActive();
    }
    re->moveCursor(QTextCursor::Start);
    m_fileName = fileName;
    setWindowTitle(fileName);
    return true;
}

// Replaces the first page with the finished document, or empties the window when the loader has
// none to give. Caret, selection and scroll position are carried over, so the reader's place
// survives the swap.
void TmdiEditor::loadDone()
{
    std::unique_ptr<QTextDocument> whole = m_loader->takeDocument();
    if (!whole) {
        // The file could not be read to its end. Its first page alone must
        // never be taken for the file (and saved over it).
        m_loadError = m_fileName + QStringLiteral(": ") + m_loader->errorString();
        re->clear();
        m_format = TextFileFormat();
        m_fileName.clear();
        setWindowTitle(QStringLiteral("Névtelen"));
        endLoading(false);
        return;
    }
    m_format = m_loader->format();
    QTextDocument *firstPage = re->document();
    bool modified = false;
    if (firstPage->revision() != m_firstPageRevision) {
        // A command that works on every window changed the first page while
        // the rest loaded: the page as it is now goes in front of the rest.
        QString changed = firstPage->toRawText();
        changed.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QTextCursor head(whole.get());
        // Selects the original first page in the whole text, so that inserting replaces it. If
        // 1000 characters had become 1010, the first 1000 give way to the 1010 and the rest
        // follows unchanged.
        head.setPosition(std::min(m_firstPageLength, whole->characterCount() - 1),
                         QTextCursor::KeepAnchor);
        head.insertText(changed);
        modified = true;
    }
    TakeViewSettings(whole.get(), firstPage);
    whole->setUndoRedoEnabled(firstPage->isUndoRedoEnabled());
    // Caret and scroll values must be read before setDocument, which starts the new document with
    // a fresh cursor.
    const QTextCursor caret = re->textCursor();
    const int top = re->verticalScrollBar()->value();
    const int left = re->horizontalScrollBar()->value();
    // Whatever still holds the first page (a command between two steps of
    // its own) finds it alive as long as the window lives.
    firstPage->setParent(this);
    // The editor widget becomes the owner, so the unique_ptr can let go. The old page was moved to
    // the window first, because setDocument deletes a current document that belongs to the widget.
    whole->setParent(re);
    QTextDocument *shown = whole.release();
    re->setDocument(shown);
    // The text counts as unmodified unless edits to the first page were merged into it.
    shown->setModified(modified);
    // The reader keeps the caret, selection and view of the first page.
    const int last = shown->characterCount() - 1;
    QTextCursor cursor(shown);
    // Anchor first, then position, so a selection made backwards stays backwards. Both are limited
    // to the new text's end.
    cursor.setPosition(std::min(caret.anchor(), last));
    cursor.setPosition(std::min(caret.position(), last), QTextCursor::KeepAnchor);
    re->setTextCursor(cursor);
    // Comes after setTextCursor, which may scroll to bring the caret into view.
    re->verticalScrollBar()->setValue(top);
    re->horizontalScrollBar()->setValue(left);
    endLoading(true);
}

void TmdiEditor::stopLoading()
{
    if (m_loader)
        endLoading(false);
}

// The common end of a load, finished or stopped; m_loader must be set. It is nulled first, so code
// called from here on already finds the window not loading.
void TmdiEditor::endLoading(bool complete)
{
    TextLoader *loader = std::exchange(m_loader, nullptr);
    // Cuts off signals still on their way, which would otherwise reach loadDone or the progress
    // bar after this load is over.
    loader->disconnect(this);
    if (loader->isDone())
        loader->deleteLater(); // its own signal is still being delivered
    else
        delete loader;
    m_lastLoadComplete = complete;
    re->setReadOnly(false);
    pnlLoading->hide();
    reportKindIfActive();
    // Sent last, because waiting code then reads the state set above.
    Q_EMIT loadEnded(complete);
}

// Returns true at once when nothing is loading. Otherwise it runs a nested event loop, so the user
// can go on working, close this window or open another file in it. Callers must check that the
// window still exists after a false result.
bool TmdiEditor::waitForLoad()
{
    if (!m_loader)
        return true;
    const int number = m_loadNumber;
    QPointer<TmdiEditor> self(this);
    QEventLoop loop;
    connect(this, &TmdiEditor::loadEnded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Returns at once when the program is ending.
    loop.exec();
    // The window is tested first, since members may not be read once it is gone. The load number
    // rules out success when a different file was started meanwhile.
    return self && number == m_loadNumber && !m_loader && m_lastLoadComplete;
}

// A load in a background window makes no report, so it does not speak for the active one.
void TmdiEditor::reportKindIfActive()
{
    if (QuibMain && QuibMain->activeChild() == this)
        reportKind();
}

void TmdiEditor::closeEvent(QCloseEvent *event)
{
    // The base class decides first; if the close is refused, loading goes on.
    MdiChild::closeEvent(event);
    // Nothing of a half-loaded text is kept: it was never modified.
    if (event->isAccepted())
        stopLoading();
}

bool TmdiEditor::SaveToFile(const QString &fileName)
{
    if (isLoading()) {
        // Only the whole text is written.
        QPointer<TmdiEditor> self(this);
        if (!waitForLoad()) {
            if (self)
                m_error = fileName + QStringLiteral(": ") +
                          TranslateKey(QStringLiteral("mdiEditor.SaveBeforeLoaded"),
                                       QStringLiteral("a dokumentum betöltése nem fejeződött be, "
                                                      "nem menthető."));
            return false;
        }
    }
    // Encoding works on a copy of the format, which it may change. m_format takes the result after
    // the write succeeds, so a failed save leaves it as it was.
    TextFileFormat format = m_format;
    const QByteArray bytes =
        RTFMode ? WriteRtf(*re->document()) : EncodeTextFile(documentText(), &format);
    QSaveFile file(fileName);
    // The steps run in order and the first failure ends them, so an incomplete write is not
    // committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        m_error = fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (!RTFMode)
        m_format = format;
    m_fileName = fileName;
    setWindowTitle(fileName);
    // A memo stays modified even after being saved to a file, because writeBackToSource relies on
    // that flag to hand the text back.
    if (!m_memo)
        re->document()->setModified(false);
    if (QuibMain)
        QuibMain->RefreshWindowList();
    return true;
}

bool TmdiEditor::loadDocument(const QString &fileName, QString *error)
{
    // If the window went away during the wait, its m_error is out of reach, and the caller gets
    // false with an empty error.
    QPointer<TmdiEditor> self(this);
    const bool ok = LoadFile(fileName);
    if (error)
        *error = ok || !self ? QString() : m_error;
    return ok;
}

bool TmdiEditor::writeDocument(const QString &fileName, QString *error)
{
    QPointer<TmdiEditor> self(this);
    const bool ok = SaveToFile(fileName);
    if (error)
        *error = ok || !self ? QString() : m_error;
    return ok;
}

bool TmdiEditor::isDocumentModified() const
{
    return re->document()->isModified();
}

void TmdiEditor::setDocumentModified(bool modified)
{
    re->document()->setModified(modified);
}

void TmdiEditor::printDocument(QPrinter *printer)
{
    // Only the whole text is printed.
    if (isLoading() && !waitForLoad())
        return;
    printer->setDocName(windowTitle());
    // A print into a file that fails on the way leaves the old file.
    PrintFile file(printer);
    QString error;
    // A failed begin skips printing; a failure there or in finish leads to the same message below.
    if (file.begin(&error)) {
        re->print(printer);
        if (file.finish(&error))
            return;
    }
    ShowMessageDialog(Message(135, {error}), MsgDlgType::Error, mbOK);
}

void TmdiEditor::appendLine(const QString &line)
{
    QTextCursor cursor(re->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has a first paragraph, and a new block there would leave a blank
    // line on top. After "a", appending "b" gives two lines.
    if (!re->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
}

// A non-null source makes this window a memo editor. The source is disabled, so the user cannot
// change its text while it is edited here; releaseSource enables it again.
void TmdiEditor::setSourceForm(QWidget *source)
{
    SourceForm = source;
    m_memo = source != nullptr;
    m_sourceReleased = false;
    if (source)
        source->setEnabled(false);
}

void TmdiEditor::writeBackToSource()
{
    // An unmodified memo leaves the source untouched. The flag is not cleared here, so a later
    // call writes the text again.
    if (!SourceForm || !re->document()->isModified())
        return;
    if (QWidget *dbm = SourceForm->findChild<QWidget *>(QStringLiteral("dbm"))) {
        // The field may be a multi-line editor with a "plainText" property or a widget that has
        // "text" instead.
        const char *property =
            dbm->metaObject()->indexOfProperty("plainText") >= 0 ? "plainText" : "text";
        dbm->setProperty(property, documentText());
    }
}

// Takes effect once for each setSourceForm call. The text goes back before the source is enabled,
// so the user meets the updated field.
void TmdiEditor::releaseSource()
{
    if (!m_memo || m_sourceReleased)
        return;
    m_sourceReleased = true;
    writeBackToSource();
    if (!SourceForm)
        return;
    SourceForm->setEnabled(true);
    // The user goes back to the window the memo came from, not to whichever
    // window the area would activate once this one is gone.
    if (QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(SourceForm->parentWidget()))
        QTimer::singleShot(0, sub, [sub] {
            // Runs after the current event has been handled, when the source may have been hidden
            // or taken out of the area.
            if (sub && sub->isVisible() && sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        });
}

bool TmdiEditor::saveThroughFrame()
{
    if (QuibMain && QuibMain->Documents)
        return QuibMain->Documents->saveEditor(this);
    // Without the frame's save command only a confirmed name can be written.
    return HasFileName && !m_fileName.isEmpty() && SaveToFile(m_fileName);
}

// Asks whether to save a modified document; "no" lets the text go. A memo is not asked about,
// since its text returns to its source. The source is released after the last point where closing
// can be refused, so a window that stays open keeps it disabled.
bool TmdiEditor::queryClose()
{
    // Skips the question when the frame closes without saving; a memo is still written back.
    const bool closingWithoutSave = QuibMain && QuibMain->ClosingWithoutSave;
    if (!m_memo && !closingWithoutSave && re->document()->isModified()) {
        const int answer =
            ShowMessageDialog(MessageTable::instance().format(499, {QStringLiteral("\r\r")}),
                              MsgDlgType::Confirmation, mbYes | mbNo);
        // A cancelled or failed save keeps the window and its text.
        if (answer == mrYes && !saveThroughFrame())
            return false;
    }
    releaseSource();
    return true;
}

// Saves a modified document without asking first. False means it could not be saved.
bool TmdiEditor::saveForFrameClose()
{
    if (m_memo) {
        // Written back while the source still stands; it is enabled again
        // when this window really goes.
        writeBackToSource();
        return true;
    }
    if (!re->document()->isModified())
        return true;
    return saveThroughFrame();
}

// The window is created without a parent and handed to the frame before its mode is set. Loading
// must come after this, because StartLoading looks at the mode to recognise rich text.
TmdiEditor *NewEditorWindowIn(TQuibMain *main, bool rtf)
{
    auto *editor = new TmdiEditor;
    main->addChild(editor);
    editor->SetRTFMode(rtf);
    return editor;
}
