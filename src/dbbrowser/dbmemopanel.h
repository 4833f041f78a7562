#pragma once

#include "platform/dbtypes.h"

#include <QByteArray>
#include <QImage>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QLabel;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;

// The memo panel of a database grid (pnldbm): the long value of the current
// column of the current record in one of three editors, at most one shown:
// `dbm` for text, `dbr` for formatted text, `dbim` for a picture. A binary
// value shows in `dbim` when its bytes are a PNG, JPEG, GIF or BMP picture,
// otherwise in `dbm` as a read-only hex dump with its size, so the editor of
// a binary column follows the record. The value can be cleared, loaded from
// a file and saved to one as it is (bytes), and text handed to an editor
// window. Bytes are never written back as text.
class DbMemoPanel : public QWidget
{
    Q_OBJECT

public:
    enum Editor { NoEditor, MemoEditor, RichEditor, PictureEditor };

    explicit DbMemoPanel(QWidget *parent = nullptr);

    // The editor a field type is shown in (dbgColEnter's table).
    static Editor editorFor(DbFieldType type, bool unknownAsBlob);
    // Whether values of the type are bytes rather than text.
    static bool isBinary(DbFieldType type);

    // Binds the panel to a column of model (shown when the type has an
    // editor; hidden and unbound otherwise). editable: the model takes
    // changes (setData) at that column.
    Editor bind(QAbstractItemModel *model, int column, DbFieldType type, bool unknownAsBlob,
                bool editable);
    void unbind();
    // The record whose value is shown (-1: none).
    void setCurrentRow(int row);
    Editor shownEditor() const { return m_editor; }
    int boundColumn() const { return m_column; }
    DbFieldType boundType() const { return m_type; }
    bool isEditable() const { return m_editable; }

    // The field's value as bytes (text in UTF-8).
    QByteArray fieldBytes() const;
    // Clears the field / loads a file's bytes into it / writes them to a
    // file; false with errorString().
    bool clearField();
    bool loadFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    QString errorString() const { return m_error; }

    // The button handlers: clear, load and save ask for the file through
    // chooseFile; a failure shows the error.
    void SpeedButton10Click();
    void SpeedButton3Click();
    void SpeedButton11Click();

    // Hands the text to a new plain-text editor window whose caption is
    // caption; source (the window holding this panel) is disabled until the
    // editor closes, which writes changed text back into dbm. False when no
    // editor window could be made.
    bool editInEditorWindow(QWidget *source, const QString &caption);

    // Asks for a file name to load (save false) or save (save true); empty
    // when cancelled. The file dialogs odMemo and sdMemo unless replaced.
    std::function<QString(bool save)> chooseFile;

    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton11 = nullptr;
    QToolButton *SpeedButton10 = nullptr;
    QToolButton *btnMemoEdit = nullptr;
    QPlainTextEdit *dbm = nullptr;
    QTextEdit *dbr = nullptr;
    QLabel *dbim = nullptr;
    // What a binary value is: the picture's kind, size and bytes.
    QLabel *lblValueInfo = nullptr;

Q_SIGNALS:
    // btnMemoEdit: hand the text to an editor window.
    void editRequested();
    // The panel was shown or hidden by a binding.
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString defaultChooser(bool save);
    // Shows one editor (or none) and hides the others.
    void showEditor(Editor editor);
    // A binary column's value: a picture, a hex dump, or text it holds.
    void showBinaryValue(const QVariant &value);
    // The picture scaled down into dbim, never up.
    void fitPicture();
    // Follows model's changes of rows while the panel is bound to it.
    void watch(QAbstractItemModel *model);
    void showValue();
    bool writeValue(const QVariant &value);
    void memoEdited();
    void updateButtons();

    QPointer<QAbstractItemModel> m_model;
    int m_column = -1;
    int m_row = -1;
    DbFieldType m_type = DbFieldType::Unknown;
    Editor m_editor = NoEditor;
    // The editor the column's type asks for; a binary column's shown editor
    // follows its value.
    Editor m_typeEditor = NoEditor;
    QImage m_picture;
    bool m_editable = false;
    bool m_showing = false;
    bool m_writing = false;
    QString m_error;
};
