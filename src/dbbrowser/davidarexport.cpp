/*
 * Collects what to export and how, in one fixed dialog that turns its widgets into a
 * TableExportOptions and a list of column positions. prepare() is called for a dataset before
 * showing, then options() and selectedColumns() are read once the dialog is accepted. prepare()
 * renews only the field list and the table name, so the other choices carry over from one export
 * to the next. The ids of the radio buttons are cast straight to the enums of TableExportOptions,
 * which ties the order of the captions to the order of those enums.
 */
#include "davidarexport.h"

#include "dbformparts.h"

#include "frame/translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TDAVidarExport *DAVidarExport = nullptr;

namespace {

QCheckBox *checkBox(QWidget *parent, const char *name, const char *text)
{
    auto *box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Zero means no limit of its own and full width. The limit is an upper one only: a
    // one-character edit can still be emptied, and options() then passes on an empty string.
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        edit->setMaximumWidth(40);
    }
    return edit;
}

} // namespace

using DbForm::label;

TDAVidarExport::TDAVidarExport(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    if (!DAVidarExport)
        DAVidarExport = this;
    setObjectName(QStringLiteral("DAVidarExport"));
    setWindowTitle(QStringLiteral("Tábla exportálása"));
    setModal(true);

    fields = new QListWidget(this);
    fields->setObjectName(QStringLiteral("fields"));

    fejlec = checkBox(this, "fejlec", "Fejléc készítése");
    mezodefs = checkBox(this, "mezodefs", "Mező definíciók a fejlécbe");
    blobs = checkBox(this, "blobs", "Szöveggé nem konvertálható mezők exportálása");
    // toggled also fires when code changes the box, so a programmatic tick marks the fields just
    // as a click does.
    connect(blobs, &QCheckBox::toggled, this, &TDAVidarExport::blobsClick);
    boolBox = checkBox(this, "bool", "A Boolean mező számmá konvertálása");

    auto *formatBox = new QGroupBox(QStringLiteral(" Formátum "), this);
    formatBox->setObjectName(QStringLiteral("forma"));
    forma = new QButtonGroup(this);
    auto *formatGrid = new QGridLayout(formatBox);
    // The index becomes the button's id, which options() casts to Format and formaClick() compares
    // with Insert. Reordering these captions without the enum would export in the wrong format.
    const char *formats[] = {"CSV", "Fix széles", "HTML", "Insert", "Soronként"};
    for (int i = 0; i < 5; ++i) {
        auto *button = new QRadioButton(QString::fromUtf8(formats[i]), formatBox);
        button->setObjectName(QStringLiteral("forma%1").arg(i));
        forma->addButton(button, i);
        // Three buttons to a row: the fifth, with i = 4, lands in row 1, column 1.
        formatGrid->addWidget(button, i / 3, i % 3);
    }
    forma->button(0)->setChecked(true);
    // idClicked comes from user clicks only, so code that ticks a format button has to call
    // formaClick() itself to bring up the matching page.
    connect(forma, &QButtonGroup::idClicked, this, &TDAVidarExport::formaClick);

    edDatum = lineEdit(this, "edDatum");
    edDatum->setToolTip(
        QStringLiteral("Például: yyyy.mm.dd hh:nn:ss (üresen a mező saját szövege)"));

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    auto *fixedPage = new QWidget(pages);
    fixedPage->setObjectName(QStringLiteral("fixpage"));
    skit = lineEdit(fixedPage, "skit", 1);
    // Space for text and zero for numbers are only the starting values; both can be overtyped.
    skit->setText(QStringLiteral(" "));
    nkit = lineEdit(fixedPage, "nkit", 1);
    nkit->setText(QStringLiteral("0"));
    njobb = checkBox(fixedPage, "njobb", "Számformátumok jobbra igazítva");
    auto *fixedForm = new QFormLayout(fixedPage);
    fixedForm->addRow(label(fixedPage, "Label2", "Kitöltő karakter szövegnél:", skit), skit);
    fixedForm->addRow(label(fixedPage, "Label3", "Kitöltő karakter számnál:", nkit), nkit);
    fixedForm->addRow(njobb);
    // formaClick() picks pages by number, so this page has to stay at index 0 and the INSERT page
    // at index 1.
    pages->addTab(fixedPage, QStringLiteral("Fix széles vagy HTML formátumnál"));

    auto *insertPage = new QWidget(pages);
    insertPage->setObjectName(QStringLiteral("insertpage"));
    edtblname = lineEdit(insertPage, "edtblname");
    cbcols = checkBox(insertPage, "cbcols", "Oszlopnevek elhelyezése az insert mondatba");
    edsorv = lineEdit(insertPage, "edsorv");
    edsorv->setToolTip(QStringLiteral("A „|” jel sortörést jelent"));
    edSep = lineEdit(insertPage, "edSep", 1);
    // Text values are always SQL literals in apostrophes: a double quote
    // would make the server read a column name.
    edSep->setText(QStringLiteral("'"));
    // The edit is there to show the rule: options() does not read it.
    edSep->setEnabled(false);
    edSep->setToolTip(QStringLiteral("A szövegek mindig aposztrófok között, a belső aposztrófok "
                                     "megkettőzve kerülnek az insert mondatba"));
    cblnbreak = checkBox(insertPage, "cblnbreak", "Sortördelés oszloponként");
    cbOEM = checkBox(insertPage, "cbOEM", "OEM karakterkonverzió");
    cbdelete = checkBox(insertPage, "cbdelete", "Delete parancs az első sorba");
    auto *insertGrid = new QGridLayout(insertPage);
    insertGrid->addWidget(label(insertPage, "Label4", "Táblanév:", edtblname), 0, 0);
    insertGrid->addWidget(edtblname, 0, 1, 1, 3);
    insertGrid->addWidget(label(insertPage, "Label5", "Sor vége:", edsorv), 1, 0);
    insertGrid->addWidget(edsorv, 1, 1);
    insertGrid->addWidget(label(insertPage, "Label6", "Mezőhatároló:", edSep), 1, 2);
    insertGrid->addWidget(edSep, 1, 3);
    insertGrid->addWidget(cbcols, 2, 0, 1, 4);
    insertGrid->addWidget(cblnbreak, 3, 0, 1, 4);
    insertGrid->addWidget(cbOEM, 4, 0, 1, 4);
    insertGrid->addWidget(cbdelete, 5, 0, 1, 4);
    insertGrid->setRowStretch(6, 1);
    pages->addTab(insertPage, QStringLiteral("Insertnél"));

    auto *memoPage = new QWidget(pages);
    memoPage->setObjectName(QStringLiteral("memopage"));
    auto *memoBox = new QGroupBox(memoPage);
    memoBox->setObjectName(QStringLiteral("rgMEMO"));
    rgMEMO = new QButtonGroup(this);
    auto *memoLayout = new QVBoxLayout(memoBox);
    // As with the formats, the index is the id that options() casts to MemoMode, so the order here
    // has to follow that enum.
    const char *memoModes[] = {"Szövegként", "Soronként (első sor a sorok száma lesz)",
                               "Külön állományba szövegként", "Külön állományba binárisan"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QRadioButton(QString::fromUtf8(memoModes[i]), memoBox);
        button->setObjectName(QStringLiteral("rgMEMO%1").arg(i));
        rgMEMO->addButton(button, i);
        memoLayout->addWidget(button);
    }
    rgMEMO->button(0)->setChecked(true);
    auto *memoPageLayout = new QVBoxLayout(memoPage);
    memoPageLayout->addWidget(memoBox);
    memoPageLayout->addStretch(1);
    pages->addTab(memoPage, QStringLiteral("Memo"));

    OKBtn = new QPushButton(QStringLiteral("Rendben"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    Button1 = new QPushButton(QStringLiteral("Mégsem"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(label(this, "Label1", "Dátumformátum:", edDatum));
    dateRow->addWidget(edDatum, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(fejlec);
    right->addWidget(mezodefs);
    right->addWidget(blobs);
    right->addWidget(boolBox);
    right->addWidget(formatBox);
    right->addLayout(dateRow);
    right->addWidget(pages, 1);
    auto *top = new QHBoxLayout;
    // The options take two thirds: the three page tabs must show whole.
    top->addWidget(fields, 1);
    top->addLayout(right, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    setFixedSize(700, 440);
    // The setChecked() call on the first format button emitted no idClicked, so the page for the
    // starting format is chosen by hand.
    formaClick(0);

    TranslateComponentTexts(this, true);
}

TDAVidarExport::~TDAVidarExport()
{
    if (DAVidarExport == this)
        DAVidarExport = nullptr;
}

// Rebuilds the list in dataset order, one row for each field, as selectedColumns() returns row
// numbers as column positions. Sorting the list or leaving out a row would make it name the wrong
// columns.
void TDAVidarExport::prepare(const QList<DbField> &dataset, const QString &tableName)
{
    fields->clear();
    m_failed.clear();
    for (const DbField &field : dataset) {
        QString typeName;
        const bool failed = DbTypes::fieldTypeInfo(field.type, &typeName) == DbValueClass::Failed;
        auto *item = new QListWidgetItem(
            field.name + QStringLiteral(" (") + typeName + QLatin1Char(')'), fields);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Ticked when blobs is on or the type is recognised. A field of a Failed type thus starts
        // unticked with blobs off, but the user can still tick it by hand.
        item->setCheckState(blobs->isChecked() || !failed ? Qt::Checked : Qt::Unchecked);
        m_failed << failed;
    }
    edtblname->setText(tableName);
}

TableExportOptions TDAVidarExport::options() const
{
    TableExportOptions o;
    // checkedId() is -1 when no button is checked; the bounds turn that into 0, the first format,
    // and keep the cast within the five known values. The memo mode below is guarded in the same
    // way.
    o.format = TableExportOptions::Format(qBound(0, forma->checkedId(), 4));
    o.header = fejlec->isChecked();
    o.fieldDefs = mezodefs->isChecked();
    o.boolAsNumber = boolBox->isChecked();
    o.dateFormat = edDatum->text();
    o.textPad = skit->text();
    o.numberPad = nkit->text();
    o.numbersRight = njobb->isChecked();
    o.tableName = edtblname->text();
    o.listColumns = cbcols->isChecked();
    // Passed on as typed: a "|" standing for a line break is still a "|" here.
    o.lineEnd = edsorv->text();
    o.breakPerColumn = cblnbreak->isChecked();
    o.oem = cbOEM->isChecked();
    o.deleteFirst = cbdelete->isChecked();
    o.memoMode = TableExportOptions::MemoMode(qBound(0, rgMEMO->checkedId(), 3));
    return o;
}

// Returns an empty list when nothing is ticked, so the caller has to be ready for an export
// without columns.
QList<int> TDAVidarExport::selectedColumns() const
{
    QList<int> out;
    for (int row = 0; row < fields->count(); ++row) {
        if (fields->item(row)->checkState() == Qt::Checked)
            out << row;
    }
    return out;
}

QString TDAVidarExport::fileSuffix(TableExportOptions::Format format)
{
    switch (format) {
    case TableExportOptions::Csv:
        return QStringLiteral(".csv");
    case TableExportOptions::Html:
        return QStringLiteral(".html");
    case TableExportOptions::Insert:
        return QStringLiteral(".sql");
    // The two remaining formats, fixed width and line by line, are both plain text and share this
    // suffix; filterIndex() likewise gives them one common entry.
    default:
        return QStringLiteral(".txt");
    }
}

int TDAVidarExport::filterIndex(TableExportOptions::Format format)
{
    switch (format) {
    case TableExportOptions::Csv:
        return 4;
    case TableExportOptions::Html:
        return 1;
    case TableExportOptions::Insert:
        return 7;
    default:
        return 2;
    }
}

void TDAVidarExport::formaClick(int index)
{
    // The fixed width page serves every format except INSERT. The memo page is never brought up
    // from here; the user opens it.
    pages->setCurrentIndex(index == TableExportOptions::Insert ? 1 : 0);
}

void TDAVidarExport::blobsClick(bool checked)
{
    // Works one way only: switching blobs on ticks every field, including those the user had
    // unticked, while switching it off leaves the ticks as they are until the next prepare().
    if (!checked)
        return;
    for (int row = 0; row < fields->count(); ++row)
        fields->item(row)->setCheckState(Qt::Checked);
}
