/*
 * Shows one field of the current record in a plain text editor, a rich text editor or a picture
 * label, and writes edits back to the model. bind() chooses the column and setCurrentRow() the
 * record; showValue() carries the value to the widgets and writeValue() carries it back. Two flags
 * keep these directions apart: m_showing while widgets are being filled, m_writing while the panel
 * itself changes the model. For binary columns the editor follows the value found, so m_editor can
 * differ from m_typeEditor, the column's own editor.
 */
#include "dbmemopanel.h"

#include "binaryvalue.h"

#include "editor/mdieditor.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/savefile.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *memoButton(QWidget *parent, const char *name, int image, const char *text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(fullimage(image));
    button->setAutoRaise(true);
    button->setToolTip(QString::fromUtf8(text));
    // A click leaves the keyboard focus, and with it the cursor, in the text.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

DbMemoPanel::DbMemoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnldbm"));
    // Held as a function object so that another way of choosing files can take its place. An empty
    // one, like an empty name from it, counts as a cancelled choice.
    chooseFile = [this](bool save) { return defaultChooser(save); };

    SpeedButton3 = memoButton(this, "SpeedButton3", ImgDocumentOpen, "Betöltés");
    connect(SpeedButton3, &QToolButton::clicked, this, &DbMemoPanel::SpeedButton3Click);
    SpeedButton11 = memoButton(this, "SpeedButton11", ImgSave, "Mentés");
    connect(SpeedButton11, &QToolButton::clicked, this, &DbMemoPanel::SpeedButton11Click);
    SpeedButton10 = memoButton(this, "SpeedButton10", ImgClear, "Törlés");
    connect(SpeedButton10, &QToolButton::clicked, this, &DbMemoPanel::SpeedButton10Click);
    btnMemoEdit =
        memoButton(this, "btnMemoEdit", ImgEditor, "Szöveg szerkesztése a szövegszerkesztőben");
    // The button only emits the signal; the editor window is opened by editInEditorWindow().
    connect(btnMemoEdit, &QToolButton::clicked, this, &DbMemoPanel::editRequested);

    dbm = new QPlainTextEdit(this);
    dbm->setObjectName(QStringLiteral("dbm"));
    dbm->setLineWrapMode(QPlainTextEdit::NoWrap);
    dbm->setTabChangesFocus(false);
    dbm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dbm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Columns of text (and of a hex dump) line up.
    dbm->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(dbm, &QPlainTextEdit::textChanged, this, &DbMemoPanel::memoEdited);
    dbr = new QTextEdit(this);
    dbr->setObjectName(QStringLiteral("dbr"));
    dbr->setAcceptRichText(true);
    connect(dbr, &QTextEdit::textChanged, this, &DbMemoPanel::memoEdited);
    dbim = new QLabel(this);
    dbim->setObjectName(QStringLiteral("dbim"));
    dbim->setAlignment(Qt::AlignCenter);
    dbim->setBackgroundRole(QPalette::Base);
    dbim->setAutoFillBackground(true);
    dbim->setMinimumSize(40, 40);
    // The picture is fitted into the room it gets, not the room made for it.
    dbim->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The picture has to be fitted again when the label changes size, not just the panel.
    dbim->installEventFilter(this);
    lblValueInfo = new QLabel(this);
    lblValueInfo->setObjectName(QStringLiteral("lblValueInfo"));
    lblValueInfo->setTextFormat(Qt::PlainText);
    lblValueInfo->setContentsMargins(4, 1, 4, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(1);
    for (QToolButton *button : {SpeedButton3, SpeedButton11, SpeedButton10, btnMemoEdit})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(lblValueInfo);
    layout->addWidget(dbm, 1);
    layout->addWidget(dbr, 1);
    layout->addWidget(dbim, 1);
    dbm->hide();
    dbr->hide();
    dbim->hide();
    lblValueInfo->hide();
    // An explicit hide() makes isHidden() true from the start, which bind() and unbind() rely on
    // to tell whether shownChanged is due.
    hide();
    updateButtons();
}

bool DbMemoPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbim && event->type() == QEvent::Resize && !m_picture.isNull())
        fitPicture();
    return QWidget::eventFilter(watched, event);
}

QString DbMemoPanel::defaultChooser(bool save)
{
    const QString filter = QStringLiteral("Minden állomány (*)");
    if (save)
        return FileDialogs::saveFileName(this, QStringLiteral("Állomány mentése"), QString(),
                                         filter);
    return FileDialogs::openFileName(this, QStringLiteral("Állomány betöltése"), QString(), filter);
}

// Chooses by column type alone. NoEditor means that the panel does not handle the type, and bind()
// then hides it.
DbMemoPanel::Editor DbMemoPanel::editorFor(DbFieldType type, bool unknownAsBlob)
{
    switch (type) {
    case DbFieldType::Memo:
    case DbFieldType::Blob:
    case DbFieldType::OraBlob:
    case DbFieldType::OraClob:
        return MemoEditor;
    case DbFieldType::Unknown:
        return unknownAsBlob ? MemoEditor : NoEditor;
    case DbFieldType::FmtMemo:
        return RichEditor;
    case DbFieldType::Graphic:
        return PictureEditor;
    default:
        return NoEditor;
    }
}

// Whatever is not one of the three text types counts as binary, even types without an editor, such
// as a number. That is why showValue() also asks for an m_typeEditor.
bool DbMemoPanel::isBinary(DbFieldType type)
{
    return type != DbFieldType::Memo && type != DbFieldType::OraClob &&
           type != DbFieldType::FmtMemo;
}

// Takes no row: the one from the last setCurrentRow() stays in force, also across unbind(). An
// unusable model, column or type unbinds the panel and returns NoEditor.
DbMemoPanel::Editor DbMemoPanel::bind(QAbstractItemModel *model, int column, DbFieldType type,
                                      bool unknownAsBlob, bool editable)
{
    const Editor editor = model && column >= 0 ? editorFor(type, unknownAsBlob) : NoEditor;
    if (editor == NoEditor) {
        unbind();
        return NoEditor;
    }
    // isHidden() asks about the panel's own state, so the answer holds even while the window
    // around it is not on screen.
    const bool wasShown = !isHidden();
    watch(model);
    m_column = column;
    m_type = type;
    m_typeEditor = editor;
    m_editable = editable;
    showEditor(editor);
    // Bytes shown as text would come back changed: they are only loaded and saved.
    dbm->setReadOnly(!editable || isBinary(type));
    dbr->setReadOnly(!editable);
    show();
    showValue();
    updateButtons();
    // Emitted last, when the panel is complete, and only if it was hidden before; binding another
    // column sends nothing.
    if (!wasShown)
        Q_EMIT shownChanged(true);
    return editor;
}

void DbMemoPanel::unbind()
{
    const bool wasShown = !isHidden();
    // Disconnected first, so that no change in the old model can bring a value back.
    watch(nullptr);
    m_column = -1;
    m_typeEditor = NoEditor;
    m_editable = false;
    // Clearing the editors fires textChanged, which must not pass for typing.
    m_showing = true;
    dbm->clear();
    dbr->clear();
    dbim->clear();
    m_picture = QImage();
    lblValueInfo->clear();
    m_showing = false;
    showEditor(NoEditor);
    hide();
    updateButtons();
    if (wasShown)
        Q_EMIT shownChanged(false);
}

// Keeps the panel connected to one model at a time. The same model again returns at once, as a
// second set of connections would show each change twice.
void DbMemoPanel::watch(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!model)
        return;
    // A record inserted or removed before the current one, or the rows read
    // again, leave the row number as it was but put another record under it:
    // what the panel shows (and writes into) must be that record's value.
    const auto reshow = [this] {
        // setData() from writeValue() makes the model report a change. Showing the value again
        // then would reset the rich text, and its cursor, at each key pressed.
        if (m_writing)
            return;
        showValue();
        updateButtons();
    };
    // Rows read on behind the current one change nothing in front of it.
    const auto reshowFrom = [this, reshow](const QModelIndex &parent, int first) {
        // With row 5 shown, an insertion at 3 or 5 puts another record there, but one at 6 does
        // not. A valid parent means nested rows, which are not the panel's.
        if (!parent.isValid() && first <= m_row)
            reshow();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, reshowFrom);
    connect(model, &QAbstractItemModel::rowsRemoved, this, reshowFrom);
    connect(model, &QAbstractItemModel::rowsMoved, this, reshow);
    connect(model, &QAbstractItemModel::modelReset, this, reshow);
    connect(model, &QAbstractItemModel::layoutChanged, this, reshow);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, reshow](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // The change is a rectangle of cells and matters only if the shown cell lies
                // inside it.
                if (m_row >= topLeft.row() && m_row <= bottomRight.row() &&
                    m_column >= topLeft.column() && m_column <= bottomRight.column())
                    reshow();
            });
}

void DbMemoPanel::setCurrentRow(int row)
{
    // The same row needs no reload, since the model's signals cover changes beneath it.
    if (row == m_row)
        return;
    m_row = row;
    showValue();
    updateButtons();
}

// Reads the model, not the widgets. Byte arrays come back as they are and other values as UTF-8
// text; a null field and an empty one both give an empty array.
QByteArray DbMemoPanel::fieldBytes() const
{
    if (!m_model || m_column < 0 || m_row < 0)
        return {};
    const QVariant value = m_model->index(m_row, m_column).data(Qt::EditRole);
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.toString().toUtf8();
}

void DbMemoPanel::showEditor(Editor editor)
{
    m_editor = editor;
    dbm->setVisible(editor == MemoEditor);
    dbr->setVisible(editor == RichEditor);
    dbim->setVisible(editor == PictureEditor);
    // Dropped so that a later resize does not fit an old picture again.
    if (editor != PictureEditor)
        m_picture = QImage();
    // Hidden on every switch, so a caller that wants the line shown has to do it after this call.
    lblValueInfo->hide();
}

// Scales from the original in m_picture, so a label that shrinks and grows again loses no detail.
// A picture is never enlarged: in a room of 200 × 200, one of 800 × 600 becomes 200 × 150 and one
// of 100 × 50 stays as it is.
void DbMemoPanel::fitPicture()
{
    const QSize room = dbim->contentsRect().size();
    QPixmap shown = QPixmap::fromImage(m_picture);
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    dbim->setPixmap(shown);
}

// Picks the editor from the value itself, in this order: text, recognised picture, no value, and a
// hex dump for the rest.
void DbMemoPanel::showBinaryValue(const QVariant &value)
{
    // Text kept in a binary column (SQLite lets any column hold it) is text.
    if (!value.isNull() && value.metaType().id() != QMetaType::QByteArray) {
        showEditor(MemoEditor);
        const QString text = value.toString();
        if (dbm->toPlainText() != text)
            dbm->setPlainText(text);
        return;
    }
    const QByteArray bytes = value.toByteArray();
    // The bytes decide, so a picture in a general blob column is shown as one too.
    const BinaryValue::Picture picture = BinaryValue::picture(bytes);
    if (!picture.format.isEmpty()) {
        showEditor(PictureEditor);
        m_picture = picture.image;
        lblValueInfo->setText(QStringLiteral("%1, %2 × %3, %4")
                                  .arg(picture.format)
                                  .arg(picture.image.width())
                                  .arg(picture.image.height())
                                  .arg(BinaryValue::sizeText(bytes.size())));
        lblValueInfo->show();
        fitPicture();
        return;
    }
    // No value: the column's own editor, empty.
    if (value.isNull()) {
        showEditor(m_typeEditor);
        dbm->clear();
        dbim->clear();
        return;
    }
    showEditor(MemoEditor);
    // For display only: memoEdited() writes nothing for binary columns, so the dump cannot replace
    // the bytes.
    dbm->setPlainText(BinaryValue::hexDump(bytes));
}

// Each way out has to reset m_showing, otherwise later typing would be ignored.
void DbMemoPanel::showValue()
{
    m_showing = true;
    if (isBinary(m_type) && m_typeEditor != NoEditor && m_model && m_column >= 0 && m_row >= 0) {
        showBinaryValue(m_model->index(m_row, m_column).data(Qt::EditRole));
        m_showing = false;
        return;
    }
    // Reached when there is no current record, for instance at row -1. The last value may have
    // switched the editor, so the column's own comes back and is emptied below.
    if (isBinary(m_type) && m_typeEditor != NoEditor)
        showEditor(m_typeEditor);
    const QByteArray bytes = fieldBytes();
    switch (m_editor) {
    case MemoEditor: {
        // Bytes that are not text show as far as they read as text. The same
        // text again keeps the cursor where the user types.
        const QString text = QString::fromUtf8(bytes);
        if (dbm->toPlainText() != text)
            dbm->setPlainText(text);
        break;
    }
    case RichEditor:
        // What memoEdited() stores is toHtml() output, which starts with "<"; text that starts
        // otherwise is taken as plain.
        if (bytes.startsWith("<"))
            dbr->setHtml(QString::fromUtf8(bytes));
        else
            dbr->setPlainText(QString::fromUtf8(bytes));
        break;
    case PictureEditor: {
        QPixmap picture;
        if (!bytes.isEmpty() && picture.loadFromData(bytes))
            dbim->setPixmap(picture);
        else
            dbim->clear();
        break;
    }
    case NoEditor:
        break;
    }
    m_showing = false;
}

// The one way into the model for typing, clearing and loading. On failure m_error holds the
// message for the user; on success it is empty.
bool DbMemoPanel::writeValue(const QVariant &value)
{
    m_error.clear();
    if (!m_model || m_column < 0 || m_row < 0 || !m_editable) {
        m_error = QStringLiteral("A mező nem módosítható.");
        return false;
    }
    m_writing = true;
    const bool written = m_model->setData(m_model->index(m_row, m_column), value, Qt::EditRole);
    m_writing = false;
    if (!written) {
        m_error = QStringLiteral("A mező nem módosítható.");
        return false;
    }
    return true;
}

// Runs at each change of the text, so the model follows the typing and there is no separate step
// to take it over.
void DbMemoPanel::memoEdited()
{
    if (m_showing || !m_editable)
        return;
    if (m_editor == MemoEditor && !isBinary(m_type))
        writeValue(dbm->toPlainText());
    else if (m_editor == RichEditor)
        writeValue(dbr->toHtml());
}

bool DbMemoPanel::clearField()
{
    // An invalid QVariant stands for no value, which is different from an empty text.
    if (!writeValue(QVariant()))
        return false;
    // writeValue() held back the reshow that the model's signal would have caused, so the new
    // value is shown here.
    showValue();
    return true;
}

bool DbMemoPanel::loadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails midway; without this check a part of
    // the file would be stored as the whole.
    if (file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        return false;
    }
    // A binary column takes the bytes unchanged, a text column takes them decoded as UTF-8.
    const QVariant value = isBinary(m_type) ? QVariant(bytes) : QVariant(QString::fromUtf8(bytes));
    // PostgreSQL's text ends at a NUL: refused now, not cut when written.
    const auto *rows = qobject_cast<DbRowModel *>(m_model);
    // Another kind of model makes the cast null and skips the check.
    if (!isBinary(m_type) && rows && rows->database() &&
        rows->database()->dialect() == SqlDialect::PostgreSQL) {
        m_error = DbPg::textValueError({value});
        if (!m_error.isEmpty())
            return false;
    }
    if (!writeValue(value))
        return false;
    showValue();
    return true;
}

bool DbMemoPanel::saveFile(const QString &fileName)
{
    m_error.clear();
    QSaveFile file(fileName);
    const QByteArray bytes = fieldBytes();
    // The chain stops at the first failure, and a short write counts as one. QSaveFile writes
    // beside the target until it is committed, so an existing file survives a failed save. The
    // bytes come from the field, so a value shown as a hex dump is saved in its real form.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        m_error = fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

void DbMemoPanel::SpeedButton10Click()
{
    if (!clearField())
        ShowMessageDialog(Message(0, {m_error}), MsgDlgType::Error, mbOK);
}

void DbMemoPanel::SpeedButton3Click()
{
    const QString fileName = chooseFile ? chooseFile(false) : QString();
    // A cancelled choice and a name that does not exist both end here without a message.
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return;
    if (!loadFile(fileName))
        ShowMessageDialog(Message(0, {m_error}), MsgDlgType::Error, mbOK);
}

void DbMemoPanel::SpeedButton11Click()
{
    const QString fileName = chooseFile ? chooseFile(true) : QString();
    if (fileName.isEmpty())
        return;
    if (!saveFile(fileName))
        ShowMessageDialog(Message(0, {m_error}), MsgDlgType::Error, mbOK);
}

bool DbMemoPanel::editInEditorWindow(QWidget *source, const QString &caption)
{
    // The button's state, kept by updateButtons(), is the rule for what may be edited in a window,
    // and it holds for calls from elsewhere too.
    if (!btnMemoEdit->isEnabled() || !QuibMain)
        return false;
    TmdiEditor *editor = NewEditorWindowIn(QuibMain, false);
    if (!editor)
        return false;
    editor->re->setPlainText(dbm->toPlainText());
    // Comes after the text is set, so that the copy does not count as an edit.
    editor->re->document()->setModified(false);
    editor->setWindowTitle(caption);
    editor->setSourceForm(source);
    return true;
}

// Has to run after a change of binding, row or value, because the value can change m_editor.
// Saving needs only a current record, so it works on read-only fields as well.
void DbMemoPanel::updateButtons()
{
    const bool bound = m_model && m_column >= 0 && m_row >= 0;
    SpeedButton3->setEnabled(bound && m_editable);
    SpeedButton10->setEnabled(bound && m_editable);
    SpeedButton11->setEnabled(bound);
    // Only text goes to an editor window: it writes back text.
    btnMemoEdit->setEnabled(bound && m_editable && m_editor == MemoEditor && !isBinary(m_type));
}
