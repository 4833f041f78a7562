/*
 * Converts documents by the rules of a table file, either from the dialog (accents to HTML texts
 * or back) or directly by doOEMConvert. Each path reads and parses the whole table first, then
 * applies it to a document one rule at a time. Events are processed between the rules, so windows
 * can close and buttons can be clicked in the middle of a run. Hence the guarded pointers that are
 * tested after each such pause, and m_running, which keeps a second run of the dialog from
 * starting inside the first.
 */
#include "editorekezethtml.h"

#include "accentconvert.h"
#include "mdieditor.h"
#include "searchtarget.h"

#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Turns null by itself when the dialog is deleted.
QPointer<TEditorEkezetHTML> EditorEkezetHTML;

TEditorEkezetHTML::TEditorEkezetHTML(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditorEkezetHTML"));
    setWindowTitle(QStringLiteral("Ékezet / HTML kód"));
    setModal(false);
    setMinimumWidth(320);

    mitmire = new RadioGroup(this);
    mitmire->setObjectName(QStringLiteral("mitmire"));
    mitmire->setTitle(QStringLiteral("Konvertálás"));
    mitmire->setItems({QStringLiteral("HTML -> Ékezet"), QStringLiteral("Ékezet -> HTML")});
    mitmire->setItemIndex(0);
    allnev = new QLabel(QStringLiteral("Állomány"), this);
    allnev->setObjectName(QStringLiteral("allnev"));
    allnev->setAlignment(Qt::AlignCenter);
    allnev->setTextFormat(Qt::PlainText);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setTextVisible(false);
    pb->setMaximumHeight(14);
    pb->setValue(0);
    OKBtn = new QPushButton(QStringLiteral("Csere az &aktuális dokumentumban"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    EditorReplaceAllinall = new QPushButton(QStringLiteral("Csere &minden dokumentumban"), this);
    EditorReplaceAllinall->setObjectName(QStringLiteral("EditorReplaceAllinall"));
    CancelBtn = new QPushButton(QStringLiteral("Mégsem"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mitmire);
    layout->addWidget(allnev);
    layout->addWidget(pb);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(EditorReplaceAllinall);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TEditorEkezetHTML::OKBtnClick);
    connect(EditorReplaceAllinall, &QPushButton::clicked, this,
            &TEditorEkezetHTML::EditorReplaceAllinallClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TEditorEkezetHTML::reject);

    // Comes last, when all the child widgets exist and have their object names.
    TranslateComponentTexts(this, true);
}

// A missing table gives false without a word; one that exists but cannot be read is reported with
// its name and the error. rules is written only on success.
bool TEditorEkezetHTML::loadTable(QList<ConversionRule> *rules)
{
    const QString name = HtmlKonvertFileName();
    if (!QFileInfo::exists(name))
        return false;
    QByteArray bytes;
    QString error;
    if (!ReadConversionTable(name, &bytes, &error)) {
        ShowMessageDialog(name + QStringLiteral("\n") + error, MsgDlgType::Error, mbOK);
        return false;
    }
    *rules = ParseHtmlKonvert(bytes);
    return true;
}

void TEditorEkezetHTML::convert(TmdiEditor *editor, const QList<ConversionRule> &rules)
{
    // The editor and its document are watched separately, because the view can be given another
    // document while the editor stays open.
    QPointer<TmdiEditor> guard(editor);
    MinimizedWhileBusy minimized(editor);
    QTextDocument *doc = editor->re->document();
    QPointer<QTextDocument> docGuard(doc);
    // Index 1 is the second item, "Ékezet -> HTML"; the preset index 0 converts the other way.
    const bool toHtml = mitmire->itemIndex() == 1;
    // Destroyed before minimized, as locals go in reverse order, so the busy state ends first.
    const EditorBusyScope busy;
    // The callback below sets the bar to a line number, so the number of blocks is its full
    // length.
    pb->setMaximum(doc->blockCount());
    allnev->setText(editor->windowTitle());
    // One rule at a time so that the window stays live between rules; a
    // window closed meanwhile ends the conversion.
    for (const ConversionRule &rule : rules) {
        QApplication::processEvents();
        if (!guard || !docGuard)
            break;
        // Only one rule is passed in each call, so the bar shows the progress of that rule and not
        // of the whole table.
        ConvertDocument(doc, {rule}, toHtml, [this](int line) { pb->setValue(line); });
    }
    pb->setValue(0);
}

void TEditorEkezetHTML::OKBtnClick()
{
    // convert() processes events, so a click can arrive here while a conversion is still on the
    // stack; it is dropped.
    if (m_running)
        return;
    TmdiEditor *editor = ActiveSearchEditor();
    QList<ConversionRule> rules;
    // The editor is tested first: without one the table is not opened and no error about it
    // appears.
    if (!editor || !loadTable(&rules))
        return;
    m_running = true;
    convert(editor, rules);
    m_running = false;
    // Replaces the window title that convert() left in the label.
    allnev->setText(MessageTable::instance().text(362));
}

void TEditorEkezetHTML::EditorReplaceAllinallClick()
{
    if (m_running || !QuibMain || QuibMain->childWindows().isEmpty())
        return;
    QList<ConversionRule> rules;
    if (!loadTable(&rules))
        return;
    // The editors are collected before the first conversion, since child windows can close while
    // events are processed. A closed editor leaves a null entry, which the loop below skips.
    QList<QPointer<TmdiEditor>> editors;
    for (MdiChild *child : QuibMain->childWindows()) {
        if (auto *editor = qobject_cast<TmdiEditor *>(child))
            editors.append(editor);
    }
    m_running = true;
    for (const QPointer<TmdiEditor> &editor : editors) {
        if (editor)
            convert(editor, rules);
        // Lets a pending close of the next editor take effect before that entry is tested.
        QApplication::processEvents();
    }
    m_running = false;
    allnev->setText(MessageTable::instance().text(362));
}

// Does nothing, and says nothing, when no editor is active or the table is missing.
void doOEMConvert()
{
    TmdiEditor *editor = ActiveSearchEditor();
    const QString name = OemKonvertFileName();
    if (!editor || !QFileInfo::exists(name))
        return;
    QByteArray bytes;
    QString error;
    QList<ConversionRule> rules;
    if (!ReadConversionTable(name, &bytes, &error)) {
        ShowMessageDialog(name + QStringLiteral("\n") + error, MsgDlgType::Error, mbOK);
        return;
    }
    // The whole table is checked before anything changes, so a bad code
    // never leaves the document half converted.
    if (!ParseOemKonvert(bytes, &rules, &error)) {
        // For a bad code, error fills the place of the line number in the message.
        ShowMessageDialog(TranslateKey(QStringLiteral("EditorEkezetHTML.BadOemCode"),
                                       QStringLiteral("%1\nÉrvénytelen hexadecimális kód "
                                                      "(sor: %2)."))
                              .arg(name, error),
                          MsgDlgType::Error, mbOK);
        return;
    }
    QPointer<TmdiEditor> guard(editor);
    MinimizedWhileBusy minimized(editor);
    const EditorBusyScope busy;
    for (const ConversionRule &rule : std::as_const(rules)) {
        QApplication::processEvents();
        if (!guard)
            break;
        // The document is asked for again for each rule, so the conversion follows the one the
        // editor holds at that time.
        ConvertDocument(editor->re->document(), {rule}, true);
    }
}
