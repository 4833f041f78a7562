/*
 * Dialog that asks which tables go into the generated SQL script and with which options. setTables
 * fills a sortable list with every table checked, and each item carries its index in the model.
 * After the dialog is accepted, chosenTables and options give the caller what
 * StructureScript::Lines takes. As the indexes are those of the model passed to setTables, it must
 * be called again when the tables change. One instance is kept in a global pointer that the
 * constructor sets and the destructor clears.
 */
#include "structuretablelist.h"

#include "structuremodel.h"

#include "dbbrowser/dbformparts.h"
#include "frame/quibmain.h"
#include "frame/translate.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TStructureTableList *StructureTableList = nullptr;

TStructureTableList *structureTableListDialog()
{
    // The constructor registers the new dialog in StructureTableList, so the pointer is set by the
    // time it is returned. QuibMain owns it as parent.
    if (!StructureTableList)
        new TStructureTableList(QuibMain);
    return StructureTableList;
}

TStructureTableList::TStructureTableList(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!StructureTableList)
        StructureTableList = this;
    setObjectName(QStringLiteral("StructureTableList"));
    setWindowTitle(QStringLiteral("Script generálása a következő táblákra"));
    setModal(true);

    lvTL = new QTreeWidget(this);
    lvTL->setObjectName(QStringLiteral("lvTL"));
    lvTL->setRootIsDecorated(false);
    lvTL->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTL->setColumnCount(2);
    lvTL->setHeaderLabels({QStringLiteral("Tábla neve"), QStringLiteral("Megjegyzés")});
    lvTL->header()->setObjectName(QStringLiteral("lvTLHeader"));
    lvTL->setColumnWidth(0, 150);
    lvTL->setColumnWidth(1, 210);
    lvTL->setSortingEnabled(true);
    lvTL->sortByColumn(0, Qt::AscendingOrder);

    drops = new QCheckBox(QStringLiteral("DROP TABLE elhelyezése"), this);
    drops->setObjectName(QStringLiteral("drops"));
    drops->setChecked(true);
    dropscasc = new QCheckBox(QStringLiteral("DROP TABLE CASCADE "), this);
    dropscasc->setObjectName(QStringLiteral("dropscasc"));
    dropscasc->setChecked(true);
    comments = new QCheckBox(QStringLiteral("Commentek a táblákra, oszlopokra"), this);
    comments->setObjectName(QStringLiteral("comments"));
    comments->setChecked(true);
    // clicked comes only from the user, not from setChecked in code, so a caller that sets drops
    // itself must also see to dropscasc.
    connect(drops, &QCheckBox::clicked, this, &TStructureTableList::dropsClick);

    // Builds a text-only button. The object name is plain Latin-1, while the caption is read as
    // UTF-8 so that it may hold accented letters.
    auto tool = [this](const char *name, const char *caption) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    SpeedButton1 = tool("SpeedButton1", "Minden jelölve");
    SpeedButton2 = tool("SpeedButton2", "Minden törölve");
    connect(SpeedButton1, &QToolButton::clicked, this, &TStructureTableList::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TStructureTableList::SpeedButton2Click);
    btnOK = DbForm::okButton(this, "btnOK");
    btnCancel = DbForm::cancelButton(this, "btnCancel");

    auto *marks = new QHBoxLayout;
    marks->addWidget(SpeedButton1);
    marks->addWidget(SpeedButton2);
    marks->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvTL, 1);
    layout->addLayout(marks);
    layout->addWidget(drops);
    layout->addWidget(dropscasc);
    layout->addWidget(comments);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    resize(384, 466);

    // Runs last, when the list header, boxes and buttons have their texts and can be translated.
    TranslateComponentTexts(this, true);
}

TStructureTableList::~TStructureTableList()
{
    // Another instance may be the registered one; its pointer must survive this destructor.
    if (StructureTableList == this)
        StructureTableList = nullptr;
}

void TStructureTableList::setTables(const StructureModel &model)
{
    // With sorting on, each new item would be sorted in while the list is still being filled, so
    // sorting is off until the end.
    lvTL->setSortingEnabled(false);
    lvTL->clear();
    for (int i = 0; i < model.tables.size(); ++i) {
        auto *item = new QTreeWidgetItem(lvTL, {model.tables[i].Name, model.tables[i].Description});
        // Sorting separates the row from the table's place in the model. The index kept here is
        // the only way back, and it also tells tables of the same name apart.
        item->setData(0, Qt::UserRole, i);
        // Item flags are replaced as a whole: without ItemIsUserCheckable the user could not
        // change the box, and leaving out the editable and drag flags keeps the names fixed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    lvTL->setSortingEnabled(true);
    // The user may have sorted by another column at an earlier showing; each filling goes back to
    // names in ascending order.
    lvTL->sortByColumn(0, Qt::AscendingOrder);
}

QSet<int> TStructureTableList::chosenTables() const
{
    // The first item of a table decides.
    QSet<int> chosen;
    // Tables already met, checked or not. Without it a later item of the same table could still
    // add it after the first one had left it out.
    QSet<int> seen;
    for (int i = 0; i < lvTL->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvTL->topLevelItem(i);
        // Reads the model index back from the item, so the result does not depend on how the list
        // is sorted at the moment.
        const int table = item->data(0, Qt::UserRole).toInt();
        if (seen.contains(table))
            continue;
        seen.insert(table);
        if (item->checkState(0) == Qt::Checked)
            chosen.insert(table);
    }
    return chosen;
}

StructureScript::Options TStructureTableList::options() const
{
    // The three values are passed on as the boxes stand; dropsClick is what keeps cascade off when
    // there are no drops.
    StructureScript::Options o;
    o.drops = drops->isChecked();
    o.dropsCascade = dropscasc->isChecked();
    o.comments = comments->isChecked();
    return o;
}

void TStructureTableList::dropsClick()
{
    // Cascade makes sense only along with DROP, so its box follows that one. Turning drops off
    // also clears it, and turning drops on again enables it but leaves it unchecked: the earlier
    // mark is not remembered.
    dropscasc->setEnabled(drops->isChecked());
    if (!dropscasc->isEnabled())
        dropscasc->setChecked(false);
}

void TStructureTableList::SpeedButton1Click()
{
    // Sets the boxes of all rows, whatever is selected in the list; selection plays no part in
    // chosenTables.
    for (int i = 0; i < lvTL->topLevelItemCount(); ++i)
        lvTL->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TStructureTableList::SpeedButton2Click()
{
    // With every box cleared chosenTables gives an empty set, for which StructureScript::Lines
    // returns no lines.
    for (int i = 0; i < lvTL->topLevelItemCount(); ++i)
        lvTL->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}
