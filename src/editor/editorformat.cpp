/*
 * Builds the dialog that asks how HTML is to be restructured, and turns its check boxes into an
 * HtmlFormat::Options value. The boxes are created with all steps switched on; options() reads
 * their state at the time of the call, so it can be used after the dialog has closed as long as
 * the object exists.
 */
#include "editorformat.h"

#include "frame/translate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TEditorFormat::TEditorFormat(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TEditorFormat"));
    setWindowTitle(QStringLiteral("Tördelés, behúzás, színezés"));
    auto *layout = new QVBoxLayout(this);
    fn = new QLabel(this);
    fn->setObjectName(QStringLiteral("fn"));
    fn->setAlignment(Qt::AlignCenter);
    fn->setWordWrap(true);
    layout->addWidget(fn);

    // Makes one check box and adds it to the layout at once, so the order of the calls below is
    // the order on screen. The captions hold accented letters and are read as UTF-8, the object
    // names as Latin-1.
    auto box = [this, layout](const char *name, const char *caption, bool checked) {
        auto *check = new QCheckBox(QString::fromUtf8(caption), this);
        check->setObjectName(QString::fromLatin1(name));
        check->setChecked(checked);
        layout->addWidget(check);
        return check;
    };
    CheckBox1 = box("CheckBox1", "HTML tagok színezése (sötétkék)", true);
    CheckBox3 = box("CheckBox3", "Változók színezése (világoskék)", true);
    CheckBox2 = box("CheckBox2", "Értékek színezése (bordó)", true);
    for (QCheckBox *check : {CheckBox1, CheckBox3, CheckBox2})
        check->setToolTip(QStringLiteral("A dokumentum színezése"));
    CheckBox4 = box("CheckBox4", "Behúzás", true);
    CheckBox5 = box("CheckBox5", "Tördelés", true);
    CheckBox6 = box("CheckBox6", "Üres sorok törlése", true);
    nomore = box("nomore", "Ne kérdezze meg többet", false);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    OKBtn = buttons->addButton(QStringLiteral("Rendben"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Mégsem"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Keeps the dialog at the size its contents ask for: it follows a longer text in fn and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TranslateComponentTexts(this, true);
}

// The numbers of the boxes do not follow the order of the fields: CheckBox3 gives variables and
// CheckBox2 gives values. nomore is not part of the result and has to be read from its own field.
HtmlFormat::Options TEditorFormat::options() const
{
    HtmlFormat::Options o;
    o.tags = CheckBox1->isChecked();
    o.variables = CheckBox3->isChecked();
    o.values = CheckBox2->isChecked();
    o.indent = CheckBox4->isChecked();
    o.breakLines = CheckBox5->isChecked();
    o.deleteBlank = CheckBox6->isChecked();
    return o;
}

// Leaves nomore as it is, since that is not a step.
void TEditorFormat::setAllSteps(bool checked)
{
    for (QCheckBox *check : {CheckBox1, CheckBox3, CheckBox2, CheckBox4, CheckBox5, CheckBox6})
        check->setChecked(checked);
}
