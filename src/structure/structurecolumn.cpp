/*
 * Builds and runs the shared dialog in which a structure column's name, description, type and size
 * are edited. The window whose model feeds the pickers is set through setWindow, and each show
 * refills the table picker from that model, so the window has to be set before the dialog opens.
 * Choosing a table then fills the column picker, and choosing a column copies its values into the
 * fields. Both pickers hold record indexes as their item texts, which is how a chosen row leads
 * back to the model. Nothing here writes to the model: OK checks the size and closes, and the
 * caller reads the fields.
 */
#include "structurecolumn.h"

#include "mdistructure.h"
#include "structureforms.h"
#include "structurevocabulary.h"

#include "dbbrowser/dbformparts.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/drawnlist.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

TStructureColumn *StructureColumn = nullptr;

TStructureColumn *structureColumnDialog()
{
    // The result of new is not stored here because the constructor registers itself in
    // StructureColumn. If the dialog is destroyed, its destructor resets the pointer and the next
    // call makes a new one.
    if (!StructureColumn)
        new TStructureColumn(QuibMain);
    return StructureColumn;
}

TStructureColumn::TStructureColumn(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!StructureColumn)
        StructureColumn = this;
    setObjectName(QStringLiteral("StructureColumn"));
    setWindowTitle(QStringLiteral("Oszlop hozzáadása, módosítása"));
    setModal(true);

    cbtables = StructureForm::recordPicker(this, "cbtables");
    // The window is looked up at every call, not captured, so one dialog serves whichever
    // structure window is set. m_window is a QPointer and turns null when its window is destroyed,
    // which makes this return null.
    auto model = [this]() -> const StructureModel * {
        return m_window ? &m_window->model() : nullptr;
    };
    StructureForm::paintTables(cbtables, model);
    cbcols = StructureForm::recordPicker(this, "cbcols");
    StructureForm::paintColumns(cbcols, model);
    // activated comes from a choice by the user, not from setCurrentIndex, so filling the pickers
    // in code does not run these handlers.
    connect(cbtables, &QComboBox::activated, this, &TStructureColumn::cbtablesChange);
    connect(cbcols, &QComboBox::activated, this, &TStructureColumn::cbcolsChange);

    edColName = StructureForm::upperCaseEdit(this, "edColName");
    edMegn = new QLineEdit(this);
    edMegn->setObjectName(QStringLiteral("edMegn"));
    auto comboBox = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        // Without NoInsert, pressing Enter would add the typed text to the list as a new item.
        box->setInsertPolicy(QComboBox::NoInsert);
        // The box completes by its own rule (edTypeKeyUp), not Qt's.
        box->setCompleter(nullptr);
        box->setMaxVisibleItems(16);
        // Typing goes to the inner line edit, not to the combo box, so the filter has to sit
        // there; eventFilter compares against the same object.
        box->lineEdit()->installEventFilter(this);
        return box;
    };
    edType = comboBox("edType");
    edSize = new QLineEdit(this);
    edSize->setObjectName(QStringLiteral("edSize"));
    edSize->setText(QStringLiteral("0"));
    cbREQ = new QCheckBox(QStringLiteral("Szükséges"), this);
    cbREQ->setObjectName(QStringLiteral("cbREQ"));
    cbPKEY = new QCheckBox(QStringLiteral("Elsődleges kulcs"), this);
    cbPKEY->setObjectName(QStringLiteral("cbPKEY"));

    pnlSpec = new QGroupBox(this);
    pnlSpec->setObjectName(QStringLiteral("pnlSpec"));
    edDefault = comboBox("edDefault");
    edDefault->setParent(pnlSpec);
    edMin = new QLineEdit(pnlSpec);
    edMin->setObjectName(QStringLiteral("edMin"));
    edMax = StructureForm::upperCaseEdit(pnlSpec, "edMax");
    edColName->installEventFilter(this);
    edMax->installEventFilter(this);

    OKBtn = DbForm::okButton(this, "OKBtn");
    CancelBtn = DbForm::cancelButton(this, "CancelBtn");

    auto *pickers = new QHBoxLayout;
    pickers->addWidget(cbtables, 1);
    pickers->addWidget(cbcols, 1);
    auto *form = new QFormLayout;
    form->addRow(DbForm::label(this, "Label1", "Oszlop neve:", edColName), edColName);
    form->addRow(DbForm::label(this, "Label2", "Oszlop megnevezése:", edMegn), edMegn);
    form->addRow(DbForm::label(this, "Label3", "Oszlop típusa:", edType), edType);
    form->addRow(DbForm::label(this, "Label4", "Méret:", edSize), edSize);
    auto *flags = new QHBoxLayout;
    flags->addWidget(cbREQ);
    flags->addWidget(cbPKEY);
    flags->addStretch(1);
    form->addRow(QString(), flags);
    auto *spec = new QFormLayout(pnlSpec);
    spec->addRow(DbForm::label(pnlSpec, "Label5", "Alapértelmezett érték:", edDefault), edDefault);
    spec->addRow(DbForm::label(pnlSpec, "Label6", "Minimum érték:", edMin), edMin);
    spec->addRow(DbForm::label(pnlSpec, "Label7", "Maximum érték:", edMax), edMax);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pickers);
    layout->addLayout(form);
    layout->addWidget(pnlSpec);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({OKBtn, CancelBtn}));
    setFixedSize(460, 330);

    reloadLists();
    edType->setCurrentIndex(-1);
    edDefault->setCurrentIndex(-1);
    TranslateComponentTexts(this, true);
}

TStructureColumn::~TStructureColumn()
{
    // A further instance that did not become the shared one must leave the pointer alone when it
    // goes.
    if (StructureColumn == this)
        StructureColumn = nullptr;
}

void TStructureColumn::reloadLists()
{
    auto reload = [](QComboBox *box, const QStringList &items) {
        // The text is saved first because clear() empties the edit field too. Setting index -1
        // also empties it, so a text that is not in the list is put back last.
        const QString text = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        box->setCurrentIndex(at);
        if (at < 0)
            box->setEditText(text);
    };
    reload(edType, StructureVocabulary::TypeNames());
    reload(edDefault, StructureVocabulary::DefaultValues());
}

void TStructureColumn::setSize(const QString &size)
{
    edSize->setText(size);
    // Remembered so that accept() can tell an untouched size from one the user typed.
    m_filledSize = size;
}

void TStructureColumn::setType(const QString &text)
{
    const int at = edType->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    edType->setCurrentIndex(at);
    if (at < 0)
        edType->setEditText(text);
}

int TStructureColumn::chosenColumn() const
{
    if (!cbcols->isEnabled() || cbcols->currentIndex() < 0)
        return -1;
    // The item's text is the column's index in the model, not its row in the picker: row 0 may
    // hold "7", and then 7 is returned. A disabled picker counts as no choice.
    return cbcols->currentText().toInt();
}

void TStructureColumn::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TStructureColumn::FormShow()
{
    // The dialog outlives a single use, so the vocabulary lists are read again at every show.
    reloadLists();
    const QSignalBlocker blockTables(cbtables);
    const QSignalBlocker blockColumns(cbcols);
    cbcols->clear();
    cbtables->clear();
    const int count = m_window ? int(m_window->model().tables.size()) : 0;
    for (int i = 0; i < count; ++i)
        cbtables->addItem(QString::number(i));
    // Adding the first item to an empty box selects it, so the choice is removed again to open
    // with no table picked.
    cbtables->setCurrentIndex(-1);
    edColName->setFocus();
}

void TStructureColumn::cbtablesChange()
{
    const QSignalBlocker block(cbcols);
    cbcols->clear();
    edColName->clear();
    edMegn->clear();
    edType->setCurrentIndex(-1);
    edType->clearEditText();
    // Fields are already cleared at this point, so with no window or no valid table they stay
    // empty and the column picker has no items.
    const int t = cbtables->currentIndex() < 0 ? -1 : cbtables->currentText().toInt();
    if (!m_window || t < 0 || t >= m_window->model().tables.size())
        return;
    const StructureModel &model = m_window->model();
    const qint32 tableId = model.tables[t].Id;
    // Shadows and other tables' columns are skipped, so rows and indexes drift apart. If columns 0
    // and 2 belong to the table and 1 is a shadow, the items are "0" and "2", and the second row
    // means column 2.
    for (int c = 0; c < model.columns.size(); ++c) {
        if (!model.columns[c].IsShadow && model.columns[c].TableId == tableId)
            cbcols->addItem(QString::number(c));
    }
    cbcols->setCurrentIndex(-1);
}

void TStructureColumn::cbcolsChange()
{
    const int c = chosenColumn();
    // The index comes from item text filled earlier, so it is checked against the model's present
    // size before use.
    if (!m_window || c < 0 || c >= m_window->model().columns.size())
        return;
    const tcols &column = m_window->model().columns[c];
    edColName->setText(column.Name);
    edMegn->setText(column.Description);
    cbREQ->setChecked(column.Required);
    cbPKEY->setChecked(column.PrimaryKey);
    // A type typed freely (not in the list) leaves the box as it was.
    const int at = edType->findText(column.Type, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        edType->setCurrentIndex(at);
    // Goes through setSize, not edSize directly, so that a stored size such as "-1" still passes
    // accept() while unchanged.
    setSize(column.Size);
}

void TStructureColumn::edColNameExit()
{
    // A description already present is kept, so a later change of the name does not alter it.
    if (edMegn->text().isEmpty())
        edMegn->setText(edColName->text());
}

void TStructureColumn::edTypeKeyUp(QComboBox *box, int key)
{
    StructureForm::completeTyped(box, key);
}

bool TStructureColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == edColName || watched == edMax))
        edColNameExit();
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A held key sends repeated releases; skipping those runs the completion once, at the real
        // release, when the typed character is already in the text.
        if (!key->isAutoRepeat()) {
            if (watched == edType->lineEdit())
                edTypeKeyUp(edType, key->key());
            else if (watched == edDefault->lineEdit())
                edTypeKeyUp(edDefault, key->key());
        }
    }
    // Events are passed on after being looked at, so the fields still handle their own keys and
    // focus.
    return QDialog::eventFilter(watched, event);
}

void TStructureColumn::accept()
{
    // What the user types as a size is digits, or digits, a comma and digits;
    // a size the command filled in stays as it came.
    static const QRegularExpression sizeRule(QStringLiteral("^(\\d*|\\d+,\\d+)$"));
    const QString size = edSize->text().trimmed();
    // An empty size, "10" and "10,2" pass; "10,", ",2" and "1,2,3" do not. A filled "-1" passes
    // while unchanged, but editing it to "-2" brings the warning. Returning before
    // QDialog::accept() keeps the dialog open with the other entries intact.
    if (size != m_filledSize && !sizeRule.match(size).hasMatch()) {
        ShowMessageDialog(TranslateText(QStringLiteral("StructureColumn.msgSize"),
                                        QStringLiteral("A méret csak számjegyekből, vagy két "
                                                       "vesszővel elválasztott számból állhat.")),
                          MsgDlgType::Warning, mbOK);
        edSize->setFocus();
        return;
    }
    QDialog::accept();
}
