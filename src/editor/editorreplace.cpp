/*
 * Collects the texts, switches and range for a replacement and runs it over the active editor. The
 * click handler works out the range, closes this window and hands the search to
 * TextSearch::ReplaceInteractive, which calls back for the question at a match and once the user
 * answers yes to all. From that answer on the editor is minimized and marked busy until the run
 * ends. The question lets other events through, so the editor is watched by a guarded pointer
 * during the run.
 */
#include "editorreplace.h"

#include "editorreplacenext.h"
#include "mdieditor.h"
#include "searchtarget.h"
#include "textsearch.h"

#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"
#include "shared/stringutils.h"
#include "shared/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

// Turns null by itself when the window is deleted.
QPointer<TEditorReplace> EditorReplace;

TEditorReplace::TEditorReplace(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditorReplace"));
    setWindowTitle(QStringLiteral("Csere a dokumentumban"));

    auto combo = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        // Typed texts enter the lists only through AddToHistory in the click handler, not by
        // pressing Enter.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(260);
        return box;
    };
    auto *label1 = new QLabel(QStringLiteral("A cserélendő szó:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    mit = combo("mit");
    auto *label2 = new QLabel(QStringLiteral("Mire cseréljem:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    mire = combo("mire");
    label1->setBuddy(mit);
    label2->setBuddy(mire);
    teljszo = new QCheckBox(QStringLiteral("Teljes szóval megegyező"), this);
    teljszo->setObjectName(QStringLiteral("teljszo"));
    knbetu = new QCheckBox(QStringLiteral("Kis/nagy betű érzékeny"), this);
    knbetu->setObjectName(QStringLiteral("knbetu"));
    vezkod = new QCheckBox(QStringLiteral("Vezérlőkódok használata"), this);
    vezkod->setObjectName(QStringLiteral("vezkod"));
    rg = new RadioGroup(this);
    rg->setObjectName(QStringLiteral("rg"));
    rg->setTitle(QStringLiteral("A keresés helye"));
    // The index of the chosen item is passed to RangeFor and RangeRunsToEnd, so the order of these
    // items must agree with what those two expect.
    rg->setItems({QStringLiteral("Mindenhol"), QStringLiteral("A jelölt szövegben"),
                  QStringLiteral("A szöveg elejétől a kurzorig"),
                  QStringLiteral("A kurzortól a szöveg végéig")});
    rg->setItemIndex(0);
    EditorReplaceAllgomb = new QPushButton(QStringLiteral("Csere"), this);
    EditorReplaceAllgomb->setObjectName(QStringLiteral("EditorReplaceAllgomb"));
    EditorReplaceAllgomb->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(mit);
    layout->addWidget(label2);
    layout->addWidget(mire);
    auto *row = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    checks->addWidget(teljszo);
    checks->addWidget(knbetu);
    checks->addWidget(vezkod);
    checks->addStretch();
    row->addLayout(checks);
    row->addWidget(rg);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(EditorReplaceAllgomb);
    layout->addLayout(buttons);

    connect(EditorReplaceAllgomb, &QPushButton::clicked, this,
            &TEditorReplace::EditorReplaceAllgombClick);

    WindowPlacement::CentreOnParentAtFirstShow(this);
    TranslateComponentTexts(this, true);
}

void TEditorReplace::EditorReplaceAllgombClick()
{
    TmdiEditor *editor = ActiveSearchEditor();
    // m_busy is set during a run after yes to all; a second one must not start inside it.
    if (!editor || m_busy)
        return;
    QPointer<TmdiEditor> guard(editor);
    AddToHistory(mit, mit->currentText());
    AddToHistory(mire, mire->currentText());
    QString find = mit->currentText();
    QString repl = mire->currentText();
    // Only the local copies are expanded, so the history keeps the codes as they were typed.
    if (vezkod->isChecked()) {
        find = ExpandCharCodes(find);
        repl = ExpandCharCodes(repl);
    }

    QTextEdit *text = editor->re;
    const QTextCursor c = text->textCursor();
    // Taken before anything is replaced, from the selection as it is now. A selection from 10 to
    // 25 is passed as start 10 and length 15; without a selection both ends are the cursor and the
    // length is 0.
    const TextSearch::Span span =
        TextSearch::RangeFor(rg->itemIndex(), text->toPlainText().size(), c.selectionStart(),
                             c.selectionEnd() - c.selectionStart());
    SearchStart = span.start;
    SearchLength = span.length;
    close();

    // Made at the first replacement and used again for later ones; the main window is its parent.
    if (!EditorReplaceNext)
        EditorReplaceNext = new TEditorReplaceNext(QuibMain);

    // Empty until yes to all is answered. They are held out here so that the callback can start
    // both states and the code after the run can end them.
    std::unique_ptr<MinimizedWhileBusy> minimized;
    std::unique_ptr<EditorBusyScope> busyFlag;
    TextSearch::TextEditTarget target(text);
    // Brings the edited window to the front before asking, so that the match can be seen there.
    // The position passed in is not needed. If the editor is gone when the question returns, the
    // answer becomes an abort, whatever was chosen.
    auto ask = [&](qsizetype) {
        if (!m_busy && guard) {
            if (QMdiSubWindow *sub = guard->subWindow(); sub && QuibMain)
                QuibMain->mdi()->setActiveSubWindow(sub);
            text->setFocus();
        }
        const int answer = EditorReplaceNext->ask(repl);
        // The question runs its own event loop: the editor may have gone.
        return guard ? answer : int(TextSearch::AnswerAbort);
    };
    auto onYesToAll = [&] {
        minimized = std::make_unique<MinimizedWhileBusy>(editor);
        // Lets the minimized state appear before the long run of replacements begins.
        QApplication::processEvents();
        m_busy = true;
        busyFlag = std::make_unique<EditorBusyScope>();
    };
    const TextSearch::ReplaceResult result = TextSearch::ReplaceInteractive(
        target, find, repl, span, TextSearch::RangeRunsToEnd(rg->itemIndex()),
        {teljszo->isChecked(), knbetu->isChecked()}, ask, onYesToAll);

    // An empty find text is never searched for: it counts as not found.
    if (!result.found)
        ShowMessageDialog(MessageTable::instance().text(35), MsgDlgType::Information, mbOK);
    // The states end before the message, so the editor is no longer held minimized or busy while
    // the count is on screen. The count is shown only after yes to all; a replacement answered one
    // by one ends without it.
    if (result.yesToAll) {
        m_busy = false;
        busyFlag.reset();
        minimized.reset();
        ShowMessageDialog(MessageTable::instance().format(36, {QString::number(result.count)}),
                          MsgDlgType::Information, mbOK);
    }
}
