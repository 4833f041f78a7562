/*
 * Asks for a column's new name, type and length and hands them back as a ColumnChange::Request; it
 * does not change the table itself. ask() drives it: setColumn() fills the fields, the modal loop
 * runs, and request() collects the answer from the widgets. accept() stands between OK and
 * closing, and builds the same request to have it checked by ColumnChange::check(). The labels
 * showing the old column also serve as its storage, so setColumn() must run before request() is of
 * use.
 */
#include "davidaraltertable.h"

#include "dbformparts.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarAlterTable *DAVidarAlterTable = nullptr;

// accept() takes an empty text as leave to close. A new Problem value that should keep the dialog
// open therefore needs a case of its own here; under default it would pass.
QString ColumnChangeProblemText(ColumnChange::Problem problem)
{
    switch (problem) {
    case ColumnChange::Problem::BadType:
        return TranslateKey(QStringLiteral("DAVidarAlterTable.BadType"),
                            QStringLiteral("A típus csak betűkből, számjegyekből, szóközökből és "
                                           "aláhúzásjelekből állhat!"));
    case ColumnChange::Problem::BadLength:
        return TranslateKey(QStringLiteral("DAVidarAlterTable.BadLength"),
                            QStringLiteral("A hossz egy szám, vagy két szám vesszővel elválasztva "
                                           "(például 10,2)!"));
    default:
        return {};
    }
}

TDAVidarAlterTable::TDAVidarAlterTable(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    // The first dialog made becomes the shared one; later ones leave the pointer alone.
    if (!DAVidarAlterTable)
        DAVidarAlterTable = this;
    setObjectName(QStringLiteral("DAVidarAlterTable"));
    setWindowTitle(QStringLiteral("Oszlop típusának megváltoztatása"));
    setModal(true);

    auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    // Makes a framed, read-only field for the old column, one for each of its name, type and
    // length.
    auto value = [this, &named](const char *name) {
        auto *label = new QLabel(this);
        named(label, name);
        // Plain text keeps a column name or type that contains markup characters from being
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumHeight(22);
        return label;
    };
    mname = value("mname");
    mtip = value("mtip");
    mlength = value("mlength");
    uname = new QLineEdit(this);
    named(uname, "uname");
    utip = new QLineEdit(this);
    named(utip, "utip");
    ulength = new QLineEdit(this);
    named(ulength, "ulength");
    copyvalues = new QCheckBox(QStringLiteral("Mezőértékek másolása"), this);
    named(copyvalues, "copyvalues");
    delcol = new QCheckBox(QStringLiteral("Eredeti oszlop törlése"), this);
    named(delcol, "delcol");

    // accept() checks the type and length before the dialog closes.
    btnOK = DbForm::okButton(this);
    btnOK->setText(QStringLiteral("Megváltoztat"));
    btnCancel = DbForm::cancelButton(this);

    auto *grid = new QGridLayout;
    const char *headings[] = {"Mező neve", "Típusa", "Hossza"};
    // Each heading appears twice: above the old values in row 0 as Label1 to Label3, and above the
    // input fields in row 2 as Label4 to Label6. For i = 1, "Típusa" is Label2 and Label5, both in
    // column 1.
    for (int i = 0; i < 3; ++i) {
        auto *heading = new QLabel(QString::fromUtf8(headings[i]), this);
        heading->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        grid->addWidget(heading, 0, i);
        auto *again = new QLabel(QString::fromUtf8(headings[i]), this);
        again->setObjectName(QStringLiteral("Label%1").arg(i + 4));
        grid->addWidget(again, 2, i);
    }
    grid->addWidget(mname, 1, 0);
    grid->addWidget(mtip, 1, 1);
    grid->addWidget(mlength, 1, 2);
    grid->addWidget(uname, 3, 0);
    grid->addWidget(utip, 3, 1);
    grid->addWidget(ulength, 3, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowMinimumHeight(2, 28);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(copyvalues);
    layout->addWidget(delcol);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    setFixedSize(440, 230);

    // Comes last, when the widgets exist and carry their names and built-in texts.
    TranslateComponentTexts(this, true);
}

TDAVidarAlterTable::~TDAVidarAlterTable()
{
    if (DAVidarAlterTable == this)
        DAVidarAlterTable = nullptr;
}

// Leaves the two check boxes alone, so a choice to copy values or delete the old column carries
// over to the next column.
void TDAVidarAlterTable::setColumn(const QString &table, const ColumnChange::ColumnEntry &column)
{
    // The table's name is not shown in the dialog; it is kept only for request().
    m_table = table;
    mname->setText(column.name);
    mtip->setText(column.type);
    mlength->setText(column.length);
    uname->setText(column.name);
    utip->setText(column.type);
    // The new length starts empty even though the old one is shown above it, so an untouched field
    // hands on an empty length, not the old one.
    ulength->clear();
}

ColumnChange::Request TDAVidarAlterTable::request() const
{
    ColumnChange::Request out;
    out.table = m_table;
    // The old name and type come from the labels, so their text must stay exactly as setColumn()
    // put it. The old length is not part of the request.
    out.oldName = mname->text();
    out.oldType = mtip->text();
    out.newName = uname->text();
    out.newType = utip->text();
    out.newLength = ulength->text();
    out.copyValues = copyvalues->isChecked();
    out.deleteOld = delcol->isChecked();
    return out;
}

void TDAVidarAlterTable::accept()
{
    // Checks what the widgets hold at this moment. When a text comes back, the base accept() is
    // not called, so exec() in ask() goes on running and the input stays for correction.
    const QString problem = ColumnChangeProblemText(ColumnChange::check(request()));
    if (!problem.isEmpty()) {
        ShowMessageDialog(problem, MsgDlgType::Error, mbOK);
        return;
    }
    QDialog::accept();
}

bool TDAVidarAlterTable::ask(const QString &table, const ColumnChange::ColumnEntry &column,
                             ColumnChange::Request *out)
{
    setColumn(table, column);
    uname->setFocus();
    // On Cancel *out is left as it was, so the caller must look at the result before using it.
    if (exec() != QDialog::Accepted)
        return false;
    *out = request();
    return true;
}
