/*
 * Dialog for the data of one table: database, name, description and visibility. One instance is
 * kept in a global pointer, which the constructor sets and the destructor clears. On each show the
 * picker is refilled with the table indexes of the structure window, and picking one copies that
 * table's data into the fields. Nothing here writes back to the model; callers read the fields and
 * chosenTable().
 */
#include "structuretable.h"

#include "mdistructure.h"
#include "structureforms.h"

#include "dbbrowser/dbformparts.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/drawnlist.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TStructureTable *StructureTable = nullptr;

TStructureTable *structureTableDialog()
{
    // The result of new is not stored here because the constructor puts itself into
    // StructureTable. QuibMain, as the parent, owns the dialog.
    if (!StructureTable)
        new TStructureTable(QuibMain);
    return StructureTable;
}

TStructureTable::TStructureTable(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!StructureTable)
        StructureTable = this;
    setObjectName(QStringLiteral("StructureTable"));
    setWindowTitle(QStringLiteral("Adattábla létrehozása, módosítása"));
    setModal(true);

    cbtables = StructureForm::recordPicker(this, "cbtables");
    // The window is looked up at each call, not captured now: setWindow may change it later, and
    // the QPointer turns null when the window is destroyed.
    StructureForm::paintTables(cbtables, [this]() -> const StructureModel * {
        return m_window ? &m_window->model() : nullptr;
    });
    connect(cbtables, &QComboBox::activated, this, &TStructureTable::cbtablesChange);

    edDB = new QLineEdit(this);
    edDB->setObjectName(QStringLiteral("edDB"));
    edTablename = StructureForm::upperCaseEdit(this, "edTablename");
    edMegn = new QLineEdit(this);
    edMegn->setObjectName(QStringLiteral("edMegn"));
    cbVis = new QCheckBox(QStringLiteral("Megjelenítés"), this);
    cbVis->setObjectName(QStringLiteral("cbVis"));
    cbVis->setChecked(true);
    OKBtn = DbForm::okButton(this, "OKBtn");
    CancelBtn = DbForm::cancelButton(this, "CancelBtn");

    auto *form = new QFormLayout;
    form->addRow(cbtables);
    form->addRow(DbForm::label(this, "Label1", "Adatbázis", edDB), edDB);
    form->addRow(DbForm::label(this, "Label2", "Tábla neve", edTablename), edTablename);
    form->addRow(DbForm::label(this, "Label3", "Megnevezés", edMegn), edMegn);
    form->addRow(QString(), cbVis);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({OKBtn, CancelBtn}));
    setFixedSize(420, 190);

    // Must come after the child widgets have been made, so that their captions exist to be
    // translated.
    TranslateComponentTexts(this, true);
}

TStructureTable::~TStructureTable()
{
    // Only the registered instance clears the pointer; a second dialog going away leaves it alone.
    if (StructureTable == this)
        StructureTable = nullptr;
}

int TStructureTable::chosenTable() const
{
    // A disabled picker counts as no choice, even if an entry is current.
    if (!cbtables->isEnabled() || cbtables->currentIndex() < 0)
        return -1;
    // The entries are the plain table indexes FormShow wrote, so the text is the index itself.
    return cbtables->currentText().toInt();
}

void TStructureTable::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TStructureTable::FormShow()
{
    // Refilling changes the current entry several times; blocked signals keep listeners from
    // acting on a half-filled list.
    const QSignalBlocker block(cbtables);
    cbtables->clear();
    const int count = m_window ? int(m_window->model().tables.size()) : 0;
    for (int i = 0; i < count; ++i)
        cbtables->addItem(QString::number(i));
    // A combo box makes the first entry added to an empty list current, so the choice has to be
    // taken back after filling.
    cbtables->setCurrentIndex(-1);
    edTablename->setFocus();
}

void TStructureTable::cbtablesChange()
{
    const int t = chosenTable();
    // The list dates from the last show, so the index is checked against the model as it is now.
    // With no valid table the fields are emptied and cbVis is unchecked.
    if (!m_window || t < 0 || t >= m_window->model().tables.size()) {
        edTablename->clear();
        edMegn->clear();
        edDB->clear();
        cbVis->setChecked(false);
        return;
    }
    const ttabla &table = m_window->model().tables[t];
    edTablename->setText(table.Name);
    edMegn->setText(table.Description);
    edDB->setText(table.Database);
    cbVis->setChecked(table.Visible);
}
