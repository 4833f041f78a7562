/*
 * Lets the user tick the tables a column goes to, in one modal dialog made on first use and
 * reached through davidarStructureCopyTableDialog. A caller fills the list with setTables, then
 * asks ticked for each row number, so the order of the texts passed in is what ties a row to its
 * table.
 */
#include "davidarstructurecopytable.h"

#include "dbbrowser/dbformparts.h"
#include "frame/quibmain.h"
#include "frame/translate.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarStructureCopyTable *DAVidarStructureCopyTable = nullptr;

TDAVidarStructureCopyTable *davidarStructureCopyTableDialog()
{
    if (!DAVidarStructureCopyTable)
        new TDAVidarStructureCopyTable(QuibMain);
    return DAVidarStructureCopyTable;
}

TDAVidarStructureCopyTable::TDAVidarStructureCopyTable(QWidget *parent)
    : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarStructureCopyTable)
        DAVidarStructureCopyTable = this;
    setObjectName(QStringLiteral("DAVidarStructureCopyTable"));
    setWindowTitle(QStringLiteral("Oszlop másolása"));
    setModal(true);

    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    OKBtn = DbForm::okButton(this, "OKBtn");
    CancelBtn = DbForm::cancelButton(this, "CancelBtn");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DbForm::label(this, "Label1", "Kérem válassza ki a céltáblát:", lista));
    layout->addWidget(lista, 1);
    layout->addLayout(DbForm::buttonRow({OKBtn, CancelBtn}));
    resize(340, 320);

    TranslateComponentTexts(this, true);
}

TDAVidarStructureCopyTable::~TDAVidarStructureCopyTable()
{
    // Another instance than the one entered in the global leaves it untouched.
    if (DAVidarStructureCopyTable == this)
        DAVidarStructureCopyTable = nullptr;
}

void TDAVidarStructureCopyTable::setTables(const QStringList &texts)
{
    lista->clear();
    for (const QString &text : texts) {
        // Giving lista as parent appends the item and hands it to the list, whose clear deletes it
        // on the next fill.
        auto *item = new QListWidgetItem(text, lista);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool TDAVidarStructureCopyTable::ticked(int i) const
{
    const QListWidgetItem *item = lista->item(i);
    // A row outside the list has no item and counts as not ticked.
    return item && item->checkState() == Qt::Checked;
}
