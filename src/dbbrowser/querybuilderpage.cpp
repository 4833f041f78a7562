/*
 * Puts the builder's lists and the condition editor on one page and turns their state into
 * statement lines. Marks on tables and columns go to m_builder, conditions and their groups live
 * in FConditions, and prepareLines() joins the two into the text handed to the host's callbacks.
 * Group lists hold group numbers as text and the condition list holds record indexes; names and
 * colours are looked up when a row is painted. After a change to FConditions, refillGroupChecks()
 * and RefreshConditionList() bring the views back in line with it. The dialogs are shared through
 * global pointers and created on first use.
 */
#include "querybuilderpage.h"

#include "davidaraddgroup.h"
#include "davidarcondition.h"
#include "davidarselecttable.h"
#include "grouppaint.h"
#include "querytext.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Colours of a painted condition: maroon for its operation, navy for the "and" of a between, green
// for the connective to the next row.
const QColor kMaroon(0x80, 0, 0);
const QColor kNavy(0, 0, 0x80);
const QColor kGreen(0, 0x80, 0);

void showError(const QString &text)
{
    ShowMessageDialog(text, MsgDlgType::Error, mbOK);
}

// Two problems have keyed texts of their own; for the rest the enum value itself serves as the
// number in the message table, so those values must not be renumbered.
QString problemText(ConditionProblem problem)
{
    switch (problem) {
    case ConditionProblem::None:
        return {};
    case ConditionProblem::NotOneExpression:
        return TranslateKey(QStringLiteral("mdiDAVidar.OperandNotOneExpression"),
                            QStringLiteral("Az érték egyetlen kifejezés lehet: nem tartalmazhat "
                                           "pontosvesszőt és megjegyzést (--, /*)!"));
    case ConditionProblem::Cycle:
        return TranslateKey(QStringLiteral("mdiDAVidar.GroupCycle"),
                            QStringLiteral("Egy csoport más csoportokon keresztül sem "
                                           "hivatkozhat önmagára!"));
    default:
        return Message(int(problem));
    }
}

QToolButton *toolButton(QWidget *parent, const char *name, const char *hint,
                        QStyle::StandardPixmap icon, bool checkable = false)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    // The style greys a disabled icon, which leaves its dark grey icons as
    // they were: a disabled button draws its icon faded.
    const QIcon standard = parent->style()->standardIcon(icon);
    QIcon shown;
    // The faded copy is made at each of these sizes, so the disabled icon has the same sizes to
    // choose from as the normal one.
    for (const int side : {16, 22, 24, 32}) {
        const QPixmap normal = standard.pixmap(QSize(side, side));
        QPixmap faded(normal.size());
        // size() counts device pixels, so without the same ratio the copy would be drawn at the
        // wrong scale on a high density screen.
        faded.setDevicePixelRatio(normal.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, normal);
        // Ended by hand, because the painter would otherwise still be active on the pixmap when
        // the icon takes it.
        painter.end();
        shown.addPixmap(normal, QIcon::Normal);
        shown.addPixmap(faded, QIcon::Disabled);
    }
    button->setIcon(shown);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

// A check list of the builder: items 18 pixels high with the list's image
// and the text 20 pixels from the left.
QListView *checkList(QWidget *parent, const char *name, CheckListModel *model,
                     QStyle::StandardPixmap image)
{
    auto *list = new QListView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setModel(model);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QIcon icon = parent->style()->standardIcon(image);
    // The row's text is read from the model at paint time, so a moved or renewed entry needs no
    // change in the delegate.
    auto *delegate = new DrawnItemDelegate(
        18,
        [model, icon](QPainter *painter, const QRect &rect, int row, bool selected) {
            DrawnList::paintImageText(painter, rect, icon, model->text(row), selected);
        },
        list);
    delegate->setCheckable(true);
    list->setItemDelegate(delegate);
    return list;
}

} // namespace

TQueryBuilderPage::TQueryBuilderPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ts2"));

    clbtables = checkList(this, "clbtables", m_builder.tables(), QStyle::SP_FileDialogListView);
    clbcols = checkList(this, "clbcols", m_builder.columns(), QStyle::SP_FileIcon);
    // The link runs both ways without a loop: clicked comes from the mouse, while the
    // setCurrentIndex() calls below move the current row without emitting it.
    connect(clbtables, &QListView::clicked, this,
            [this](const QModelIndex &index) { m_builder.clbtablesClick(index.row()); });
    connect(&m_builder, &QueryBuilder::currentTableChanged, this,
            [this](int row) { clbtables->setCurrentIndex(m_builder.tables()->index(row)); });
    connect(&m_builder, &QueryBuilder::currentColumnChanged, this,
            [this](int row) { clbcols->setCurrentIndex(m_builder.columns()->index(row)); });
    auto *left = new QSplitter(Qt::Vertical, this);
    left->setObjectName(QStringLiteral("Splitter1"));
    left->addWidget(clbtables);
    left->addWidget(clbcols);

    wherek = new QTabWidget(this);
    wherek->setObjectName(QStringLiteral("wherek"));
    ws0 = createOrderPage();
    ws1 = createConditionPage();
    wherek->addTab(ws0, QStringLiteral("Összefüggés, sorrend, végrehajtás"));
    wherek->addTab(ws1, QStringLiteral("Kikötések, kikötés csoportok"));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter2"));
    split->addWidget(left);
    split->addWidget(wherek);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // Sets the first enabled state of the condition buttons. It uses wh, kcs and those buttons, so
    // it must come after both pages have been created.
    RefreshConditionList();
}

QWidget *TQueryBuilderPage::createOrderPage()
{
    // Made without a parent; addTab() in the constructor takes it over.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ws0"));
    SpeedButton1 = toolButton(page, "SpeedButton1", "Fel", QStyle::SP_ArrowUp);
    SpeedButton2 = toolButton(page, "SpeedButton2", "Le", QStyle::SP_ArrowDown);
    connect(SpeedButton1, &QToolButton::clicked, this, &TQueryBuilderPage::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TQueryBuilderPage::SpeedButton2Click);
    btnPrepare = new QPushButton(QStringLiteral("Generálás"), page);
    btnPrepare->setObjectName(QStringLiteral("btnPrepare"));
    connect(btnPrepare, &QPushButton::clicked, this, &TQueryBuilderPage::doPrepare);
    btnPrepareAndRun = new QPushButton(QStringLiteral("Végrehajtás"), page);
    btnPrepareAndRun->setObjectName(QStringLiteral("btnPrepareAndRun"));
    connect(btnPrepareAndRun, &QPushButton::clicked, this, &TQueryBuilderPage::doPrepareAndRun);

    clbsor = checkList(page, "clbsor", m_builder.order(), QStyle::SP_FileIcon);
    muv2 = new QComboBox(page);
    muv2->setObjectName(QStringLiteral("muv2"));
    muv2->addItems({QStringLiteral("and"), QStringLiteral("or")});
    muv2->setCurrentIndex(0);

    clbk = new QListView(page);
    clbk->setObjectName(QStringLiteral("clbk"));
    clbk->setModel(&m_groupChecks);
    clbk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A row's text is just a group number, such as "3". The group is looked up on each paint, so a
    // new name or colour shows after a repaint; a text that is not a number is painted with a null
    // group.
    auto *groups = new DrawnItemDelegate(
        18,
        [this](QPainter *painter, const QRect &rect, int row, bool selected) {
            bool ok = false;
            const int number = m_groupChecks.text(row).toInt(&ok);
            DrawnList::paintGroup(painter, rect, ok ? FConditions.group(number) : nullptr,
                                  selected);
        },
        clbk);
    groups->setCheckable(true);
    clbk->setItemDelegate(groups);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addStretch(1);
    buttons->addWidget(btnPrepare);
    buttons->addWidget(btnPrepareAndRun);
    auto *joiner = new QHBoxLayout;
    auto *joinerLabel = new QLabel(QStringLiteral("Csoportok kapcsolata:"), page);
    joinerLabel->setObjectName(QStringLiteral("Label1"));
    joinerLabel->setBuddy(muv2);
    joiner->addWidget(joinerLabel);
    joiner->addWidget(muv2);
    joiner->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(clbsor, 2);
    layout->addLayout(joiner);
    layout->addWidget(clbk, 1);
    return page;
}

QWidget *TQueryBuilderPage::createConditionPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ws1"));
    btnEditWhere =
        toolButton(page, "btnEditWhere", "Kikötés szerkesztése", QStyle::SP_FileDialogContentsView);
    btnAddWhere = toolButton(page, "btnAddWhere", "Új kikötés", QStyle::SP_FileDialogNewFolder);
    btnDeleteWhere =
        toolButton(page, "btnDeleteWhere", "Kikötés törlése", QStyle::SP_DialogDiscardButton);
    btnShowAllGroup = toolButton(page, "btnShowAllGroup", "Az összes csoport megjelenítése",
                                 QStyle::SP_FileDialogDetailedView, true);
    kcs = new DrawnComboBox(page);
    kcs->setObjectName(QStringLiteral("kcs"));
    kcs->setToolTip(QStringLiteral("Kikötés csoportok"));
    kcs->setMinimumWidth(180);
    // The items are group numbers here too, and currentGroup() reads the chosen one back from the
    // item text, so nothing else may be added to this box.
    kcs->setPainter(18, [this](QPainter *painter, const QRect &rect, int row, bool selected) {
        bool ok = false;
        const int number = kcs->itemText(row).toInt(&ok);
        DrawnList::paintGroup(painter, rect, ok ? FConditions.group(number) : nullptr, selected);
    });
    btnEditGroup =
        toolButton(page, "btnEditGroup", "Csoport szerkesztése", QStyle::SP_FileDialogInfoView);
    btnAddGroup = toolButton(page, "btnAddGroup", "Új csoport", QStyle::SP_FileDialogNewFolder);
    btnDeleteGroup =
        toolButton(page, "btnDeleteGroup", "Csoport törlése", QStyle::SP_DialogDiscardButton);
    connect(btnEditWhere, &QToolButton::clicked, this, &TQueryBuilderPage::doEditWhere);
    connect(btnAddWhere, &QToolButton::clicked, this, &TQueryBuilderPage::doAddWhere);
    connect(btnDeleteWhere, &QToolButton::clicked, this, &TQueryBuilderPage::doDeleteWhere);
    connect(btnShowAllGroup, &QToolButton::clicked, this, &TQueryBuilderPage::doShowAllGroup);
    // activated is emitted for a choice by the user and not for setCurrentIndex(), so code that
    // moves the selection has to refresh the page itself.
    connect(kcs, &QComboBox::activated, this, &TQueryBuilderPage::kcsChange);
    connect(btnEditGroup, &QToolButton::clicked, this, &TQueryBuilderPage::doEditGroup);
    connect(btnAddGroup, &QToolButton::clicked, this, &TQueryBuilderPage::doAddGroup);
    connect(btnDeleteGroup, &QToolButton::clicked, this, &TQueryBuilderPage::doDeleteGroup);

    wh = new QListWidget(page);
    wh->setObjectName(QStringLiteral("wh"));
    // Twice as high as one line needs: paintCondition() puts the condition in the upper 16 pixels
    // and the connective to the next row in the lower 16.
    wh->setItemDelegate(new DrawnItemDelegate(
        32,
        [this](QPainter *painter, const QRect &rect, int row, bool selected) {
            paintCondition(painter, rect, row, selected);
        },
        wh));
    // A double click also works while the edit button is disabled, which is why doEditWhere()
    // checks the group and the row again.
    connect(wh, &QListWidget::itemDoubleClicked, this, &TQueryBuilderPage::doEditWhere);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             btnEditWhere, btnAddWhere, btnDeleteWhere, btnShowAllGroup, kcs, btnEditGroup,
             btnAddGroup, btnDeleteGroup})
        tools->addWidget(widget);
    tools->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(tools);
    layout->addWidget(wh, 1);
    return page;
}

void TQueryBuilderPage::setHost(Host host)
{
    m_host = std::move(host);
    // Read from the member, since the argument has just been moved from.
    m_builder.setFieldNames(m_host.fieldNames);
}

void TQueryBuilderPage::setTableNames(const QStringList &names)
{
    m_builder.setTableNames(names);
}

// Both halves of the statement get the same dialect, the names quoted by the builder and the
// conditions written by FConditions; setting just one would mix quoting styles in one statement.
void TQueryBuilderPage::setDialect(SqlDialect dialect)
{
    m_builder.setDialect(dialect);
    FConditions.setDialect(dialect);
}

// The number of the chosen group, not its row in the box; -1 when nothing is chosen, which the
// rest of the page takes as "show all groups".
int TQueryBuilderPage::currentGroup() const
{
    bool ok = false;
    const int number = kcs->currentText().toInt(&ok);
    return kcs->currentIndex() >= 0 && ok ? number : -1;
}

// Turns each checked group into one expression, in the order of the check list, and lets the
// builder join them with the text of muv2. Groups with an empty expression may be passed on, since
// statement() skips them.
QStringList TQueryBuilderPage::prepareLines()
{
    // Falls back to "and": with an empty joiner the bracketed groups would stand side by side with
    // nothing between them.
    if (muv2->currentText().isEmpty())
        muv2->setCurrentIndex(0);
    QStringList expressions;
    for (const QString &number : m_groupChecks.checkedTexts()) {
        QString text;
        // BuildWhereExpression() takes a position in FConditions, so the group number from the
        // list is translated first.
        FConditions.BuildWhereExpression(FConditions.groupIndex(number.toInt()), text);
        expressions << text;
    }
    return m_builder.editorLines(expressions, muv2->currentText());
}

void TQueryBuilderPage::doPrepare()
{
    const QStringList lines = prepareLines();
    if (m_host.writeStatement)
        m_host.writeStatement(lines);
}

void TQueryBuilderPage::doPrepareAndRun()
{
    // Written first, because run() gets no argument and so cannot be given the new lines directly.
    doPrepare();
    if (m_host.run)
        m_host.run();
}

void TQueryBuilderPage::AddColumnToQuery(const QString &Name)
{
    m_builder.AddColumnToQuery(Name);
}

void TQueryBuilderPage::SpeedButton1Click()
{
    // The builder returns the entry's new row, and selecting it lets repeated clicks carry the
    // same entry further. With nothing selected, -1 goes in and comes back, and the selection
    // stays empty.
    const int row = m_builder.SpeedButton1Click(clbsor->currentIndex().row());
    clbsor->setCurrentIndex(m_builder.order()->index(row));
}

void TQueryBuilderPage::SpeedButton2Click()
{
    const int row = m_builder.SpeedButton2Click(clbsor->currentIndex().row());
    clbsor->setCurrentIndex(m_builder.order()->index(row));
}

// Rebuilds the group check list from FConditions, so it has to run after the change there.
void TQueryBuilderPage::refillGroupChecks()
{
    QStringList numbers;
    for (int number : FConditions.groupNumbers())
        numbers << QString::number(number);
    m_groupChecks.setTexts(numbers);
    // Repainted by hand: when only a name or colour changed, the numbers in both lists are the
    // same as before and would not call for a repaint by themselves.
    clbk->viewport()->update();
    kcs->update();
}

void TQueryBuilderPage::doAddGroup()
{
    // The result of new is not kept because the constructor stores the dialog in the global, which
    // is read right after. Its parent is the window and not this page.
    if (!DAVidarAddGroup)
        new TDAVidarAddGroup(window());
    TDAVidarAddGroup *dialog = DAVidarAddGroup;
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString name = dialog->groupName();
    const int color = dialog->groupColor();
    const QString connective = dialog->connective();
    // An empty name, colour 0 or an empty connective ends the action without a message and without
    // a new group.
    if (name.isEmpty() || color == 0 || connective.isEmpty())
        return;
    // A result of 0 or more means that a matching group exists already, so nothing is added.
    if (FConditions.FindGroup(name, -1, -1, color) >= 0) {
        showError(Message(52));
        return;
    }
    const int index = FConditions.NewGroup(name, color, connective);
    if (index < 0)
        return;
    // NewGroup() returns a position in FConditions, while the box must hold the GroupNo found
    // there.
    kcs->addItem(QString::number(FConditions.at(index).GroupNo));
    refillGroupChecks();
    // The new item was added last, so the last row is the new group. kcsChange() is called by
    // hand, as this selection does not emit activated.
    kcs->setCurrentIndex(kcs->count() - 1);
    kcsChange();
}

void TQueryBuilderPage::doEditGroup()
{
    const int number = currentGroup();
    const tkikot *group = FConditions.group(number);
    if (!group)
        return;
    if (!DAVidarAddGroup)
        new TDAVidarAddGroup(window());
    TDAVidarAddGroup *dialog = DAVidarAddGroup;
    // The pointer into FConditions is used just to fill the dialog; after it closes the group is
    // addressed by its number.
    dialog->setGroup(group->GroupName, group->Color, group->Operation);
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString name = dialog->groupName();
    const int color = dialog->groupColor();
    const QString connective = dialog->connective();
    if (name.isEmpty() || color == 0 || connective.isEmpty())
        return;
    // The group's own number goes along here, where doAddGroup() passes -1 for a group that does
    // not exist yet.
    if (FConditions.FindGroup(name, -1, number, color) >= 0) {
        showError(Message(52));
        return;
    }
    FConditions.updateGroup(number, name, color, connective);
    refillGroupChecks();
    // The number stays the same, so the item in kcs needs no change, but the condition rows show
    // the group's name and colour and are rebuilt.
    RefreshConditionList();
}

void TQueryBuilderPage::doDeleteGroup()
{
    const int number = currentGroup();
    // The last remaining group cannot be deleted: with one item in the box the method returns
    // before asking. RefreshConditionList() disables the button by the same rule.
    if (number < 0 || kcs->count() < 2)
        return;
    if (ShowMessageDialog(Message(54, {QStringLiteral("\n\r")}), MsgDlgType::Confirmation,
                          mbYes | mbNo) != mrYes)
        return;
    FConditions.deleteGroup(number);
    kcs->removeItem(kcs->currentIndex());
    // Removing the current item makes the box move to a neighbour by itself. Clearing the
    // selection switches to the view of all groups instead, so that no other group seems to have
    // been picked.
    kcs->setCurrentIndex(-1);
    refillGroupChecks();
    kcsChange();
}

void TQueryBuilderPage::kcsChange()
{
    // Keeps the button in step with the box: pressed means that no single group is chosen.
    btnShowAllGroup->setChecked(kcs->currentIndex() < 0);
    RefreshConditionList();
}

// The button is checkable, so isChecked() already gives the state after the click. Releasing it
// picks the first group.
void TQueryBuilderPage::doShowAllGroup()
{
    if (btnShowAllGroup->isChecked())
        kcs->setCurrentIndex(-1);
    else
        kcs->setCurrentIndex(kcs->count() > 0 ? 0 : -1);
    // With an empty box the index is still -1 after a release, so the button is pressed again to
    // match.
    btnShowAllGroup->setChecked(kcs->currentIndex() < 0);
    RefreshConditionList();
}

// Rebuilds m_shown, which maps each row of wh to its index in FConditions, and fills wh with one
// item per entry. The two must be renewed together, because editing, deleting and painting all go
// from row to record through m_shown. Clearing wh also drops the current row.
void TQueryBuilderPage::RefreshConditionList()
{
    m_shown = FConditions.shownConditions(currentGroup());
    wh->clear();
    for (int index : std::as_const(m_shown))
        wh->addItem(QString::number(index));
    const bool hasGroup = currentGroup() >= 0;
    // A new condition needs a group to belong to, and editing needs a chosen group as well;
    // deleting works in the view of all groups too.
    btnAddWhere->setEnabled(hasGroup);
    btnEditWhere->setEnabled(hasGroup && !m_shown.isEmpty());
    btnDeleteWhere->setEnabled(!m_shown.isEmpty());
    btnShowAllGroup->setEnabled(kcs->count() > 0);
    btnEditGroup->setEnabled(hasGroup);
    btnDeleteGroup->setEnabled(hasGroup && kcs->count() > 1);
}

QString TQueryBuilderPage::pickColumn()
{
    if (!DAVidarSelectTable)
        new TDAVidarSelectTable(window());
    // The sources are set before each choice, so the dialog lists the tables the host reports at
    // that moment and not those of an earlier use.
    DAVidarSelectTable->setSource(m_host.pickerTables ? m_host.pickerTables() : QStringList(),
                                  m_host.columnEntries);
    return DAVidarSelectTable->choose();
}

// Shows the reason when the input is refused. replacing is the index of the record being edited,
// or -1 for a new one. It changes nothing in FConditions itself, so store() should follow only a
// true result.
bool TQueryBuilderPage::accepted(const ConditionInput &input, int replacing)
{
    const ConditionProblem problem = FConditions.check(input, m_host.columnType, replacing);
    if (problem == ConditionProblem::None)
        return true;
    showError(problemText(problem));
    return false;
}

void TQueryBuilderPage::store(const ConditionInput &input, int replacing)
{
    QStringList columns;
    const tkikot record = FConditions.makeCondition(input, m_host.columnType, &columns);
    // Columns used by the condition join the query unchecked: their tables get into the from list
    // without the columns being selected.
    for (const QString &column : std::as_const(columns))
        AddColumnToQuery(column);
    if (replacing >= 0)
        FConditions.replace(replacing, record);
    else
        FConditions.append(record);
    // Relies on the dialog existing, which holds because both callers go through conditionDialog()
    // before they get here.
    DAVidarCondition->remember(record);
    RefreshConditionList();
}

TDAVidarCondition *TQueryBuilderPage::conditionDialog()
{
    if (!DAVidarCondition)
        new TDAVidarCondition(window());
    // The dialog is global and not bound to one page, so the callback, the conditions and the
    // current group are set again on each use.
    DAVidarCondition->pickColumn = [this] { return pickColumn(); };
    DAVidarCondition->prepare(&FConditions, currentGroup());
    return DAVidarCondition;
}

void TQueryBuilderPage::doAddWhere()
{
    if (currentGroup() < 0)
        return;
    TDAVidarCondition *dialog = conditionDialog();
    if (dialog->showNew() != QDialog::Accepted)
        return;
    // The dialog is closed by the time the input is checked; refused input gives a message and no
    // record.
    const ConditionInput input = dialog->input();
    if (accepted(input, -1))
        store(input, -1);
}

void TQueryBuilderPage::doEditWhere()
{
    const int row = wh->currentRow();
    if (row < 0 || row >= m_shown.size() || currentGroup() < 0)
        return;
    // Taken before the dialog opens, and used for both the check and the replacement, so the
    // edited record keeps its place.
    const int index = m_shown.at(row);
    TDAVidarCondition *dialog = conditionDialog();
    if (dialog->ShowCondition(index) != QDialog::Accepted)
        return;
    const ConditionInput input = dialog->input();
    if (accepted(input, index))
        store(input, index);
}

void TQueryBuilderPage::doDeleteWhere()
{
    const int row = wh->currentRow();
    if (row < 0 || row >= m_shown.size())
        return;
    // The row is translated first: with m_shown holding 2 and 5, row 1 removes record 5. The
    // refresh must follow, since m_shown describes the records as they were before the removal.
    FConditions.removeAt(m_shown.at(row));
    RefreshConditionList();
}

// Draws one record in two bands of a 32 pixel row: the operands and operation from left to right
// in the upper half, the group's connective centred in the lower half when the next row belongs to
// the same group. x is the pen position that the two helpers share and move on.
void TQueryBuilderPage::paintCondition(QPainter *painter, const QRect &rect, int row,
                                       bool selected) const
{
    if (row < 0 || row >= m_shown.size())
        return;
    const tkikot &record = FConditions.at(m_shown.at(row));
    const tkikot *group = FConditions.group(record.ParentGroup);
    const bool allGroups = currentGroup() < 0;
    QColor background = Qt::white;
    // The grey of a selected row wins over the group's colour, which is used only while all groups
    // are shown; within a single group rows stay white.
    if (selected)
        background = QColor(0xC0, 0xC0, 0xC0);
    else if (allGroups && group)
        background = DrawnList::colorOf(group->Color);
    painter->fillRect(rect, background);

    QFont plain = painter->font();
    // A disabled condition is struck out. The bold font is copied after this, so its "not" is
    // struck out as well.
    plain.setStrikeOut(!record.Enabled);
    QFont bold = plain;
    bold.setBold(true);
    const int half = rect.height() / 2;
    int x = rect.left() + 2;
    auto write = [&](const QString &text, const QColor &color, const QFont &font) {
        // An empty text takes no room, not even the gap of 6 pixels.
        if (text.isEmpty())
            return;
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetrics metrics(font);
        // Centres the line in the upper half and turns its top into a baseline: with a half of 16,
        // a height of 14 and an ascent of 11 the baseline is 1 + 11 = 12 pixels below the row's
        // top.
        painter->drawText(x, rect.top() + (half - metrics.height()) / 2 + metrics.ascent(), text);
        x += metrics.horizontalAdvance(text) + 6;
    };
    auto square = [&](const tkikot *of) {
        if (!of)
            return;
        painter->setPen(Qt::black);
        painter->setBrush(DrawnList::colorOf(of->Color));
        // A 10 pixel square in a 16 pixel half starts 3 pixels down; moving on by 14 leaves a gap
        // of 4 before the text.
        painter->drawRect(QRect(x, rect.top() + (half - 10) / 2, 10, 10));
        x += 14;
    };
    const QString notText = QStringLiteral("not");
    // A filled Param1Group means that the operands are other groups, stored as numbers in text
    // form; otherwise Param1 to Param3 are plain expressions. A group that is not found gets
    // neither square nor name.
    if (!record.Param1Group.isEmpty()) {
        const tkikot *first = FConditions.group(record.Param1Group.toInt());
        const tkikot *second =
            record.Param2Group.isEmpty() ? nullptr : FConditions.group(record.Param2Group.toInt());
        square(first);
        if (record.Not1)
            write(notText, Qt::red, bold);
        write(first ? first->GroupName : QString(), Qt::black, plain);
        write(record.Operation, kMaroon, plain);
        if (second) {
            square(second);
            if (record.Not2)
                write(notText, Qt::red, bold);
            write(second->GroupName, Qt::black, plain);
        }
    } else {
        if (record.Not1)
            write(notText, Qt::red, bold);
        write(record.Param1, Qt::black, plain);
        if (!record.Param2.isEmpty()) {
            write(record.Operation, kMaroon, plain);
            if (record.Not2)
                write(notText, Qt::red, bold);
            write(record.Param2, Qt::black, plain);
            // The three operand form: a, between, b and c are written as "a between b and c", with
            // this "and" in navy to set it apart from a connective.
            if (record.Operation == QLatin1String("between")) {
                write(QStringLiteral("and"), kNavy, plain);
                write(record.Param3, Qt::black, plain);
            }
        }
    }
    // The connective to the next condition of the same group.
    const bool nextInGroup = row + 1 < m_shown.size() &&
                             FConditions.at(m_shown.at(row + 1)).ParentGroup == record.ParentGroup;
    // With all groups shown, neighbours from different groups get no connective, and neither does
    // the last row.
    if (nextInGroup && group) {
        // The connective belongs to the group, so it is not struck out with a disabled condition.
        bold.setStrikeOut(false);
        painter->setFont(bold);
        painter->setPen(kGreen);
        const QFontMetrics metrics(bold);
        const int width = metrics.horizontalAdvance(group->Operation);
        // Centred across the row: a text 30 pixels wide in a row of 300 starts 135 pixels from the
        // left.
        painter->drawText(rect.left() + (rect.width() - width) / 2,
                          rect.top() + 16 + metrics.ascent(), group->Operation);
    }
}
