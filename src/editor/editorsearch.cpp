/*
 * Finds a text in the active editor and selects it or sets the cursor beside it. keresgombClick
 * works out the range, stores it in SearchStart and SearchLength and looks for the first match;
 * kovetkezoClick goes on from the cursor within that range. Both leave the work to findAndPlace.
 * The two buttons take turns: a match enables kovetkezo and disables keresgomb, and a changed
 * option or a failed further search turns this back.
 */
#include "editorsearch.h"

#include "mdieditor.h"
#include "searchtarget.h"
#include "textsearch.h"

#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

QPointer<TEditorSearch> EditorSearch;

namespace {

// Shows the window that holds text in front, on the tab page that holds it,
// and gives the text the focus.
void bringForward(QTextEdit *text)
{
    MdiChild *child = nullptr;
    // Climbs from the text through its parents up to and including the child window, switching
    // each tab widget on the way, so nested tabs are opened too.
    for (QWidget *w = text; w && !child; w = w->parentWidget()) {
        child = qobject_cast<MdiChild *>(w);
        // QTabWidget keeps its pages in an inner QStackedWidget. A widget whose parent is such a
        // stack, and whose grandparent is a tab widget, is therefore the page to show.
        auto *pages = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (auto *tabs = pages ? qobject_cast<QTabWidget *>(pages->parentWidget()) : nullptr)
            tabs->setCurrentWidget(w);
    }
    if (child && QuibMain && child->subWindow()) {
        QMdiSubWindow *sub = child->subWindow();
        // Activating alone would leave a minimized window small, so it is restored first.
        if (sub->isMinimized())
            sub->showNormal();
        QuibMain->mdi()->setActiveSubWindow(sub);
    }
    text->setFocus();
}

} // namespace

TEditorSearch::TEditorSearch(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("EditorSearch"));
    setWindowTitle(QStringLiteral("Keresés"));
    setModal(false);

    auto *label = new QLabel(QStringLiteral("A keresendő szó:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    mit = new QComboBox(this);
    mit->setObjectName(QStringLiteral("mit"));
    mit->setEditable(true);
    mit->setInsertPolicy(QComboBox::NoInsert);
    mit->setMinimumWidth(260);
    label->setBuddy(mit);
    teljszo = new QCheckBox(QStringLiteral("Teljes szóval megegyező"), this);
    teljszo->setObjectName(QStringLiteral("teljszo"));
    knbetu = new QCheckBox(QStringLiteral("Kis/nagy betű érzékeny"), this);
    knbetu->setObjectName(QStringLiteral("knbetu"));
    rg = new RadioGroup(this);
    rg->setObjectName(QStringLiteral("rg"));
    rg->setTitle(QStringLiteral("A keresés helye"));
    rg->setItems({QStringLiteral("Mindenhol"), QStringLiteral("A jelölt szövegben"),
                  QStringLiteral("A szöveg elejétől a kurzorig"),
                  QStringLiteral("A kurzortól a szöveg végéig")});
    rg->setItemIndex(0);
    hova = new RadioGroup(this);
    hova->setObjectName(QStringLiteral("hova"));
    hova->setTitle(QStringLiteral("Kurzor"));
    hova->setItems({QStringLiteral("A találat kijelölése"), QStringLiteral("A találat elé"),
                    QStringLiteral("A találat mögé")});
    hova->setItemIndex(0);
    keresgomb = new QPushButton(QStringLiteral("Keresés"), this);
    keresgomb->setObjectName(QStringLiteral("keresgomb"));
    keresgomb->setDefault(true);
    kovetkezo = new QPushButton(QStringLiteral("Következő (CTRL+F3)"), this);
    kovetkezo->setObjectName(QStringLiteral("kovetkezo"));
    // There is nothing to continue from until findAndPlace has found a first match.
    kovetkezo->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(mit);
    layout->addWidget(teljszo);
    layout->addWidget(knbetu);
    auto *groups = new QHBoxLayout;
    groups->addWidget(rg);
    groups->addWidget(hova);
    layout->addLayout(groups);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(keresgomb);
    buttons->addWidget(kovetkezo);
    layout->addLayout(buttons);

    connect(keresgomb, &QPushButton::clicked, this, &TEditorSearch::keresgombClick);
    connect(kovetkezo, &QPushButton::clicked, this, &TEditorSearch::kovetkezoClick);
    connect(mit, &QComboBox::editTextChanged, this, &TEditorSearch::optionsChanged);
    connect(teljszo, &QCheckBox::toggled, this, &TEditorSearch::optionsChanged);
    connect(knbetu, &QCheckBox::toggled, this, &TEditorSearch::optionsChanged);
    connect(rg, &RadioGroup::itemIndexChanged, this, &TEditorSearch::optionsChanged);
    connect(hova, &RadioGroup::itemIndexChanged, this, &TEditorSearch::optionsChanged);

    TranslateComponentTexts(this, true);
}

// The stored range and the last match belong to the old settings, so a further search is barred
// until a new first search has run.
void TEditorSearch::optionsChanged()
{
    kovetkezo->setEnabled(false);
    keresgomb->setEnabled(true);
}

void TEditorSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    mit->setFocus();
}

// Ctrl+F3 is accepted even while kovetkezo is disabled, so it does not travel on to the parent.
// Only the Ctrl bit is tested; further modifiers do not matter.
void TEditorSearch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3 && (event->modifiers() & Qt::ControlModifier)) {
        if (kovetkezo->isEnabled())
            kovetkezo->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Looks for the text between from and end and places the cursor at the match. The callers must
// have made sure that there is an active text. On failure it returns false with the cursor and
// buttons untouched, so each caller decides what follows.
bool TEditorSearch::findAndPlace(qsizetype from, qsizetype end)
{
    QTextEdit *text = ActiveSearchText();
    const QString what = mit->currentText();
    const qsizetype p = TextSearch::Find(text->toPlainText(), what, from, end,
                                         {teljszo->isChecked(), knbetu->isChecked()});
    if (p < 0)
        return false;
    const TextSearch::Caret caret = TextSearch::PlaceMatch(p, what.size(), hova->itemIndex());
    QTextCursor c = text->textCursor();
    // The first call moves anchor and position together, the second moves only the position.
    // Anchor 10 and position 14 select characters 10 to 13; equal values give a bare cursor.
    c.setPosition(int(caret.anchor));
    c.setPosition(int(caret.position), QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    bringForward(text);
    kovetkezo->setEnabled(true);
    keresgomb->setEnabled(false);
    return true;
}

// Starts a new search from the option in rg, with the present selection as input for the range.
// The range is stored before the search, because the search may change the selection that it was
// computed from.
void TEditorSearch::keresgombClick()
{
    QTextEdit *text = ActiveSearchText();
    if (!text)
        return;
    AddToHistory(mit, mit->currentText());
    const QTextCursor c = text->textCursor();
    const TextSearch::Span span =
        TextSearch::RangeFor(rg->itemIndex(), text->toPlainText().size(), c.selectionStart(),
                             c.selectionEnd() - c.selectionStart());
    SearchStart = span.start;
    SearchLength = span.length;
    if (!findAndPlace(span.start, span.end()))
        ShowMessageDialog(MessageTable::instance().text(33), MsgDlgType::Information, mbOK);
}

// The starting point comes from the present cursor, not from a stored match, so moving the cursor
// between two clicks moves the search as well.
void TEditorSearch::kovetkezoClick()
{
    QTextEdit *text = ActiveSearchText();
    if (!text || !kovetkezo->isEnabled())
        return;
    const QTextCursor c = text->textCursor();
    const qsizetype from =
        TextSearch::NextStart(hova->itemIndex(), c.selectionStart(),
                              c.selectionEnd() - c.selectionStart(), mit->currentText().size());
    // A range that runs to the end uses the present length, so text added since the first search
    // is covered. Otherwise the stored end holds: start 5 and length 20 give 25.
    const qsizetype end = TextSearch::RangeRunsToEnd(rg->itemIndex()) ? text->toPlainText().size()
                                                                      : SearchStart + SearchLength;
    // After the last match the buttons change back, so that the next search begins anew with
    // keresgomb.
    if (!findAndPlace(from, end)) {
        ShowMessageDialog(MessageTable::instance().text(34), MsgDlgType::Information, mbOK);
        kovetkezo->setEnabled(false);
        keresgomb->setEnabled(true);
    }
}
