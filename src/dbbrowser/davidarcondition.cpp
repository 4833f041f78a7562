/*
 * Edits one condition in a modal dialog with two modes: comparing a column with a column or a
 * value, or joining two groups. pr0Click rebuilds the operator list and the operand combos
 * whenever the mode changes, so a record's values go in only after it has run. prepare comes
 * before showing, because the group combos and their painters read the list it stores in m_list,
 * which the dialog does not own. After showNew or ShowCondition returns, input reads the widgets
 * back, and remember feeds the operands into the histories that fill the combos in column mode.
 */
#include "davidarcondition.h"

#include "dbformparts.h"
#include "grouppaint.h"

#include "frame/translate.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TDAVidarCondition *DAVidarCondition = nullptr;

namespace {

// Both values are item positions in pr0, so they must follow the order of its setItems call.
constexpr int kColumnMode = 0;
constexpr int kGroupMode = 1;

const QStringList &columnOperators()
{
    // The empty first entry is selected on entering column mode, so a fresh condition starts
    // without an operator.
    static const QStringList items{QString(),
                                   QStringLiteral("="),
                                   QStringLiteral("<="),
                                   QStringLiteral(">="),
                                   QStringLiteral("!="),
                                   QStringLiteral("<>"),
                                   QStringLiteral("like"),
                                   QStringLiteral("between")};
    return items;
}

const QStringList &groupOperators()
{
    static const QStringList items{QStringLiteral("and"), QStringLiteral("and not"),
                                   QStringLiteral("or"), QStringLiteral("or not")};
    return items;
}

void setHistory(QComboBox *combo, const QStringList &history)
{
    // Clearing an editable combo also clears its edit field, and filling an empty one selects the
    // first item. The text is therefore saved, the selection dropped and the text put back.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(history);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

} // namespace

TDAVidarCondition::TDAVidarCondition(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarCondition)
        DAVidarCondition = this;
    setObjectName(QStringLiteral("DAVidarCondition"));
    setWindowTitle(QStringLiteral("Kikötés szerkesztése, hozzáadása"));
    setModal(true);

    pr0 = new RadioGroup(this);
    pr0->setObjectName(QStringLiteral("pr0"));
    pr0->setTitle(QStringLiteral(" Paraméter 1. "));
    pr0->setItems({QStringLiteral("Oszlop vagy érték"), QStringLiteral("Csoport")});

    // The painter turns the item's text back into a group number and looks it up in m_list at
    // paint time, so it follows the list of the latest prepare. With no list, or a text that is
    // not a number, it draws with a null group.
    auto groupPainter = [this](DrawnComboBox *combo) {
        return [this, combo](QPainter *painter, const QRect &rect, int row, bool selected) {
            bool ok = false;
            const int number = combo->itemText(row).toInt(&ok);
            DrawnList::paintGroup(painter, rect, ok && m_list ? m_list->group(number) : nullptr,
                                  selected);
        };
    };
    auto combo = [this](const char *name) {
        auto *out = new DrawnComboBox(this);
        out->setObjectName(QString::fromLatin1(name));
        out->setInsertPolicy(QComboBox::NoInsert);
        out->setMinimumWidth(260);
        return out;
    };
    cbp0 = combo("cbp0");
    cbp1 = combo("cbp1");
    cbp2 = new QComboBox(this);
    cbp2->setObjectName(QStringLiteral("cbp2"));
    cbp2->setEditable(true);
    cbp2->setInsertPolicy(QComboBox::NoInsert);
    cbp2->setEnabled(false);
    kcs = combo("kcs");
    // kcs shows groups in both modes and gets its painter once. cbp0 and cbp1 get theirs on
    // entering group mode, since setListMode takes it away again.
    kcs->setPainter(18, groupPainter(kcs));
    m_groupPainters[0] = groupPainter(cbp0);
    m_groupPainters[1] = groupPainter(cbp1);

    muv = new QComboBox(this);
    muv->setObjectName(QStringLiteral("muv"));
    connect(muv, &QComboBox::currentIndexChanged, this, &TDAVidarCondition::muvChange);

    auto check = [this](const char *name, const char *text) {
        auto *out = new QCheckBox(QString::fromUtf8(text), this);
        out->setObjectName(QString::fromLatin1(name));
        return out;
    };
    n0 = check("n0", "NOT");
    n1 = check("n1", "NOT");
    activ = check("activ", "Kikötés engedélyezve");
    activ->setChecked(true);

    auto picker = [this](const char *name, QComboBox *target) {
        auto *out = new QToolButton(this);
        out->setObjectName(QString::fromLatin1(name));
        out->setText(QStringLiteral("..."));
        out->setToolTip(QStringLiteral("Tábla és oszlop kiválasztása"));
        connect(out, &QToolButton::clicked, this, [this, target] { pick(target); });
        return out;
    };
    ts0 = picker("ts0", cbp0);
    ts1 = picker("ts1", cbp1);
    ts2 = picker("ts2", cbp2);
    ts2->setEnabled(false);

    Button1 = DbForm::button(this, "Button1", "Alapállapot");
    connect(Button1, &QPushButton::clicked, this, &TDAVidarCondition::Button1Click);
    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    auto label = [this](const char *name, const char *text, QWidget *buddy) {
        return DbForm::label(this, name, text, buddy);
    };
    auto *grid = new QGridLayout;
    grid->addWidget(label("Label4", "Csoport:", kcs), 0, 0);
    grid->addWidget(kcs, 0, 1, 1, 2);
    grid->addWidget(pr0, 1, 0, 1, 3);
    grid->addWidget(n0, 2, 0);
    grid->addWidget(cbp0, 2, 1);
    grid->addWidget(ts0, 2, 2);
    grid->addWidget(label("Label1", "Művelet", muv), 3, 0);
    grid->addWidget(muv, 3, 1);
    grid->addWidget(label("Label2", "Paraméter 2.", cbp1), 4, 1);
    grid->addWidget(n1, 5, 0);
    grid->addWidget(cbp1, 5, 1);
    grid->addWidget(ts1, 5, 2);
    grid->addWidget(label("Label3", "Paraméter 3. - opcionális", cbp2), 6, 1);
    grid->addWidget(cbp2, 7, 1);
    grid->addWidget(ts2, 7, 2);
    grid->addWidget(activ, 8, 1);
    grid->setColumnStretch(1, 1);
    QHBoxLayout *buttons = DbForm::buttonRow({btnOK, btnCancel});
    buttons->insertWidget(0, Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(440, 400);

    // The signal is not connected yet, so the first fill is called by hand. m_mode is still -1
    // here, which makes pr0Click treat the mode as new.
    pr0->setItemIndex(kColumnMode);
    pr0Click();
    connect(pr0, &RadioGroup::itemIndexChanged, this, &TDAVidarCondition::pr0Click);
    connect(kcs, &QComboBox::activated, this, &TDAVidarCondition::kcsChange);

    TranslateComponentTexts(this, true);
}

TDAVidarCondition::~TDAVidarCondition()
{
    // Only the instance the global points to clears it, so destroying a second dialog leaves the
    // first one reachable.
    if (DAVidarCondition == this)
        DAVidarCondition = nullptr;
}

bool TDAVidarCondition::groupMode() const
{
    return pr0->itemIndex() == kGroupMode;
}

int TDAVidarCondition::chosenGroup() const
{
    bool ok = false;
    const int number = kcs->currentText().toInt(&ok);
    return ok && kcs->currentIndex() >= 0 ? number : -1;
}

void TDAVidarCondition::setListMode(DrawnComboBox *combo, const QStringList &history)
{
    // Leaves the operand blank with the history offered in its list. The index is reset because
    // filling an empty combo would select the oldest or newest entry, whichever comes first.
    combo->clearPainter();
    combo->setEditable(true);
    combo->clear();
    combo->addItems(history);
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

void TDAVidarCondition::pr0Click()
{
    const int mode = pr0->itemIndex();
    // Choosing the mode that is already active must not wipe the operands.
    if (mode == m_mode)
        return;
    m_mode = mode;
    n0->setChecked(false);
    n1->setChecked(false);
    {
        // Clearing and refilling would call muvChange for intermediate states; it is called once
        // at the end instead.
        const QSignalBlocker blocker(muv);
        muv->clear();
        if (mode == kGroupMode) {
            muv->addItems(groupOperators());
            muv->setCurrentIndex(0);
        } else {
            muv->addItems(columnOperators());
            muv->setCurrentIndex(0);
        }
    }
    cbp2->setEnabled(false);
    if (mode == kGroupMode) {
        for (int i = 0; i < 2; ++i) {
            DrawnComboBox *combo = i == 0 ? cbp0 : cbp1;
            combo->setEditable(false);
            combo->setPainter(18, m_groupPainters[i]);
        }
        fillGroupOperands();
        // fillGroupOperands keeps a selection it finds again by text. A value "3" picked from the
        // history would come back as group 3, so both operands are cleared here.
        cbp0->setCurrentIndex(-1);
        cbp1->setCurrentIndex(-1);
        ts0->setEnabled(false);
        ts1->setEnabled(false);
        ts2->setEnabled(false);
    } else {
        setListMode(cbp0, FColumnHistory);
        setListMode(cbp1, FValueHistory);
        // Unlike the first two operands, the third keeps its text when column mode is entered.
        setHistory(cbp2, FValueHistory);
        ts0->setEnabled(true);
        ts1->setEnabled(true);
    }
    muvChange();
}

void TDAVidarCondition::muvChange()
{
    // Only between needs a third operand. Disabling cbp2 leaves its text in place, so switching
    // back to between shows it again.
    const bool between = muv->currentText() == QLatin1String("between");
    cbp2->setEnabled(between);
    ts2->setEnabled(between);
}

void TDAVidarCondition::fillGroupOperands()
{
    if (!groupMode())
        return;
    const int own = chosenGroup();
    for (DrawnComboBox *combo : {cbp0, cbp1}) {
        // The selection is carried over by text because positions shift. With groups 1, 2 and 3
        // and group 2 chosen in kcs, the combos offer 1 and 3: an operand that was 3 stays
        // selected, one that was 2 is not found and becomes -1.
        const QString selected = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        const QSignalBlocker blocker(combo);
        combo->clear();
        if (m_list)
            for (int number : m_list->groupNumbers())
                if (number != own)
                    combo->addItem(QString::number(number));
        combo->setCurrentIndex(selected.isEmpty() ? -1 : combo->findText(selected));
    }
}

void TDAVidarCondition::kcsChange()
{
    // An operand that is the newly chosen group itself loses its selection.
    fillGroupOperands();
}

void TDAVidarCondition::Button1Click()
{
    // Empties the condition but leaves the mode and the chosen group alone. The edit text is set
    // only on editable combos, as cbp0 and cbp1 are plain lists in group mode.
    for (QComboBox *combo :
         {static_cast<QComboBox *>(cbp0), static_cast<QComboBox *>(cbp1), cbp2}) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    }
    n0->setChecked(false);
    n1->setChecked(false);
    activ->setChecked(false);
    muv->setCurrentIndex(-1);
    muvChange();
}

void TDAVidarCondition::pick(QComboBox *target)
{
    if (!pickColumn)
        return;
    const QString column = pickColumn();
    // An empty result leaves the typed operand as it was. The picker buttons are off in group
    // mode, where setEditText would have no effect.
    if (!column.isEmpty())
        target->setEditText(column);
}

void TDAVidarCondition::prepare(const ConditionList *list, int currentGroupNo)
{
    // Stored before the combos are filled, because fillGroupOperands reads it. The list must
    // outlive its use here, painting included.
    m_list = list;
    const QSignalBlocker blocker(kcs);
    kcs->clear();
    if (list)
        for (int number : list->groupNumbers())
            kcs->addItem(QString::number(number));
    // A number that is not in the list gives -1, so no group is selected.
    kcs->setCurrentIndex(kcs->findText(QString::number(currentGroupNo)));
    fillGroupOperands();
}

int TDAVidarCondition::showNew()
{
    return exec();
}

int TDAVidarCondition::ShowCondition(int Index)
{
    if (!m_list || Index < 0 || Index >= m_list->count())
        return QDialog::Rejected;
    const tkikot record = m_list->at(Index);
    // A filled Param1Group is what marks a group condition; remember uses the same test.
    const bool group = !record.Param1Group.isEmpty();
    pr0->setItemIndex(group ? kGroupMode : kColumnMode);
    // The mode's fresh state, even when the mode stays.
    m_mode = -1;
    pr0Click();
    if (group) {
        // The group must be among the items fillGroupOperands offered. One that is missing from
        // the list, or is the group chosen in kcs, leaves the operand unselected.
        cbp0->setCurrentIndex(cbp0->findText(record.Param1Group));
        cbp1->setCurrentIndex(cbp1->findText(record.Param2Group));
    } else {
        cbp0->setEditText(record.Param1);
        cbp1->setEditText(record.Param2);
        cbp2->setEditText(record.Param3);
    }
    // These come after pr0Click, which unchecks both NOT boxes and resets the operator.
    n0->setChecked(record.Not1);
    n1->setChecked(record.Not2);
    activ->setChecked(record.Enabled);
    // The search is case-sensitive: "like" is found, while "LIKE" gives -1 and leaves no operator
    // selected.
    muv->setCurrentIndex(muv->findText(record.Operation));
    muvChange();
    return exec();
}

ConditionInput TDAVidarCondition::input() const
{
    ConditionInput out;
    out.groupMode = groupMode();
    // A group operand counts only when an item is selected, whereas in column mode typed text
    // counts even if no item matches it.
    if (out.groupMode) {
        out.operand1 = cbp0->currentIndex() >= 0 ? cbp0->currentText() : QString();
        out.operand2 = cbp1->currentIndex() >= 0 ? cbp1->currentText() : QString();
    } else {
        out.operand1 = cbp0->currentText();
        out.operand2 = cbp1->currentText();
        out.operand3 = cbp2->currentText();
    }
    out.not1 = n0->isChecked();
    out.not2 = n1->isChecked();
    out.operation = muv->currentText();
    out.enabled = activ->isChecked();
    out.group = chosenGroup();
    return out;
}

void TDAVidarCondition::remember(const tkikot &record)
{
    // Group operands are numbers of the current list and do not belong in the histories.
    if (!record.Param1Group.isEmpty())
        return;
    ConditionHistory::add(FColumnHistory, record.Param1);
    ConditionHistory::add(FValueHistory, record.Param2);
    ConditionHistory::add(FValueHistory, record.Param3);
    for (QComboBox *combo :
         {static_cast<QComboBox *>(cbp0), static_cast<QComboBox *>(cbp1), cbp2}) {
        const QStringList &history = combo == cbp0 ? FColumnHistory : FValueHistory;
        for (const QString &text : history)
            if (combo->findText(text, Qt::MatchFixedString) < 0 && combo->isEditable())
                combo->addItem(text);
    }
}
