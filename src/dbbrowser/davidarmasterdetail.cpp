/*
 * Asks how a detail table hangs on its master and returns the answer as a Link. setup has to run
 * first: it hands over the database and the table names and resets the choices. Choosing a table
 * then loads its columns and indexes, and choosing a column looks for the index whose fields match
 * the master's. Combo signals drive these steps, so the code that fills the combos blocks them.
 */
#include "davidarmasterdetail.h"

#include "dbformparts.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "shared/messagedialog.h"
#include "shared/windowplacement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarMasterDetail *DAVidarMasterDetail = nullptr;

TDAVidarMasterDetail::TDAVidarMasterDetail(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarMasterDetail)
        DAVidarMasterDetail = this;
    setObjectName(QStringLiteral("DAVidarMasterDetail"));
    setWindowTitle(QStringLiteral("Szülő gyermek kapcsolat"));
    setModal(true);

    tblMASTER = DbForm::valueLabel(this, "tblMASTER");
    IDXMASTER = DbForm::valueLabel(this, "IDXMASTER");
    auto combo = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxVisibleItems(16);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return box;
    };
    tblDETAIL = combo("tblDETAIL");
    tblDETAILCOLUMN = combo("tblDETAILCOLUMN");
    tblDETAILINDEX = combo("tblDETAILINDEX");
    connect(tblDETAIL, &QComboBox::currentIndexChanged, this,
            &TDAVidarMasterDetail::tblDETAILChange);
    connect(tblDETAILCOLUMN, &QComboBox::currentIndexChanged, this,
            &TDAVidarMasterDetail::tblDETAILCOLUMNChange);

    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    auto *form = new QFormLayout;
    form->addRow(DbForm::label(this, "Label1", "Szülő tábla:"), tblMASTER);
    form->addRow(DbForm::label(this, "Label2", "Alapért. index:"), IDXMASTER);
    form->addRow(DbForm::label(this, "Label3", "Gyermek tábla:", tblDETAIL), tblDETAIL);
    form->addRow(DbForm::label(this, "Label4", "Csatoló oszlop:", tblDETAILCOLUMN),
                 tblDETAILCOLUMN);
    form->addRow(DbForm::label(this, "Label5", "Aktuális index:", tblDETAILINDEX), tblDETAILINDEX);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    setFixedSize(360, 210);

    TranslateComponentTexts(this, true);
    WindowPlacement::CentreOnParentAtFirstShow(this);
}

TDAVidarMasterDetail::~TDAVidarMasterDetail()
{
    if (DAVidarMasterDetail == this)
        DAVidarMasterDetail = nullptr;
}

QString TDAVidarMasterDetail::indexFieldsText(const QStringList &fields)
{
    return fields.join(QLatin1Char(';'));
}

void TDAVidarMasterDetail::setup(DbDatabase *db, const QStringList &tables,
                                 const QString &masterName, const QString &masterIndexText,
                                 bool queryMaster)
{
    m_db = db;
    // The indexes belong to the previous table, so they go even when a query master keeps the rows
    // of the index combo.
    m_indexes.clear();
    {
        // Filling an empty combo selects its first entry. Without the blockers that would load the
        // columns and indexes of a table nobody chose, and overwrite the index list a query master
        // keeps.
        const QSignalBlocker blockTables(tblDETAIL);
        const QSignalBlocker blockColumns(tblDETAILCOLUMN);
        tblDETAIL->clear();
        tblDETAIL->addItems(tables);
        tblDETAIL->setCurrentIndex(-1);
        tblDETAILCOLUMN->clear();
    }
    tblMASTER->setText(masterName);
    if (!queryMaster) {
        IDXMASTER->setText(masterIndexText);
        tblDETAILINDEX->clear();
    }
    // The blocked signals did not reach the handlers, so the OK button is brought up to date here.
    updateButtons();
}

void TDAVidarMasterDetail::tblDETAILChange()
{
    // addItem selects the first column of an empty list; unblocked, this would start the index
    // search, with its message, before the user picked a column.
    const QSignalBlocker blockColumns(tblDETAILCOLUMN);
    tblDETAILCOLUMN->clear();
    tblDETAILINDEX->clear();
    m_indexes.clear();
    // m_db turns null when the database object is destroyed. Then, or with the connection closed,
    // both lists stay empty and OK stays disabled.
    if (tblDETAIL->currentIndex() >= 0 && m_db && m_db->isOpen()) {
        const DbMetadata meta = m_db->metadata();
        const QString table = tblDETAIL->currentText();
        for (const DbField &field : meta.fields(table))
            tblDETAILCOLUMN->addItem(field.name);
        // The names are added in the order of m_indexes, so a row of the combo is also a position
        // in that list; the index search and link() rely on it.
        m_indexes = meta.indexes(table);
        for (const DbIndex &index : std::as_const(m_indexes))
            tblDETAILINDEX->addItem(index.name);
    }
    tblDETAILCOLUMN->setCurrentIndex(-1);
    tblDETAILINDEX->setCurrentIndex(-1);
    updateButtons();
}

void TDAVidarMasterDetail::tblDETAILCOLUMNChange()
{
    updateButtons();
    if (tblDETAILCOLUMN->currentIndex() < 0)
        return;
    tblDETAILINDEX->setCurrentIndex(-1);
    // Without an index of the master there is nothing to match.
    const QString wanted = IDXMASTER->text();
    if (wanted.isEmpty())
        return;
    // The first full match wins, and case and field order count: for the master text CUSTNO,
    // indexes on ID, on CUSTNO;DAY and on CUSTNO give i = 2.
    for (int i = 0; i < m_indexes.size(); ++i) {
        if (indexFieldsText(m_indexes.at(i).fields) == wanted) {
            tblDETAILINDEX->setCurrentIndex(i);
            return;
        }
    }
    // A missing match only informs: the column stays chosen and OK stays enabled, as the index is
    // optional.
    ShowMessageDialog(Message(127), MsgDlgType::Information, mbOK);
}

void TDAVidarMasterDetail::updateButtons()
{
    btnOK->setEnabled(tblDETAIL->currentIndex() >= 0 && tblDETAILCOLUMN->currentIndex() >= 0);
}

TDAVidarMasterDetail::Link TDAVidarMasterDetail::link() const
{
    Link link;
    if (tblDETAIL->currentIndex() >= 0)
        link.detailTable = tblDETAIL->currentText();
    if (tblDETAILCOLUMN->currentIndex() >= 0)
        link.linkColumn = tblDETAILCOLUMN->currentText();
    const int index = tblDETAILINDEX->currentIndex();
    if (index >= 0) {
        link.detailIndex = tblDETAILINDEX->currentText();
        // setup may have emptied m_indexes while the combo kept its rows, so the position is
        // checked before use.
        if (index < m_indexes.size())
            link.indexFields = m_indexes.at(index).fields;
    }
    return link;
}

bool TDAVidarMasterDetail::choose(Link *link)
{
    if (exec() != QDialog::Accepted)
        return false;
    *link = this->link();
    return !link->detailTable.isEmpty() && !link->linkColumn.isEmpty();
}
