/*
 * Lets the user look up, add, change and delete HTML tag records in a dialog. Picking an entry in
 * either combo box loads the record into the edit fields and remembers its position in
 * SelectedIndex. The buttons work on a copy of the shared list, sort it, store it back with
 * SetCurrentHTMLTags and refill both boxes. Changes reach the disk only through doHTMLsave, which
 * the owner of the dialog calls; TagsModified carries the need for it until then.
 */
#include "adminhtmltags.h"

#include "frame/htmltaglist.h"
#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The tags are listed as they are written, with the closing tag when there is one.
class BlueItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so the colour must be set after it to
        // last.
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Text, Qt::blue);
    }
};

// The record with tag "B" shows as "<B> ... </B>" when it has a closing tag and as "<B>"
// otherwise.
QString tagDisplay(const HTMLTagRecord &r)
{
    if (r.HasClosingTag)
        return QLatin1Char('<') + r.Tag + QStringLiteral("> ... </") + r.Tag + QLatin1Char('>');
    return QLatin1Char('<') + r.Tag + QLatin1Char('>');
}

QString recordQuestion(int id, const HTMLTagRecord &r)
{
    return MessageTable::instance().format(
        id, {QStringLiteral("\r"), QString(r.Name + QLatin1Char('\r')), r.Tag});
}

} // namespace

TAdminHTMLTags::TAdminHTMLTags(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAdminHTMLTags"));
    setWindowTitle(QStringLiteral("HTML tag-ok hozzáadása, törlése, módosítása"));
    auto *layout = new QVBoxLayout(this);
    auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    megnszer = new QComboBox(this);
    megnszer->setObjectName(QStringLiteral("megnszer"));
    tagszer = new QComboBox(this);
    tagszer->setObjectName(QStringLiteral("tagszer"));
    // The delegate colours the entries of the drop-down list; the palette set below colours the
    // closed box.
    tagszer->setItemDelegate(new BlueItemDelegate(tagszer));
    QPalette blue = tagszer->palette();
    blue.setColor(QPalette::ButtonText, Qt::blue);
    blue.setColor(QPalette::Text, Qt::blue);
    tagszer->setPalette(blue);
    layout->addWidget(label("lblmegnszer", "HTML tag keresés megnevezés szerint"));
    layout->addWidget(megnszer);
    layout->addWidget(label("lbltagszer", "HTML tag keresés jelölés szerint"));
    layout->addWidget(tagszer);

    auto *form = new QFormLayout;
    megn = new QLineEdit(this);
    megn->setObjectName(QStringLiteral("megn"));
    // The same limit of 255 is applied again with left(255) when a record is made from the fields.
    megn->setMaxLength(255);
    jel = new QLineEdit(this);
    jel->setObjectName(QStringLiteral("jel"));
    jel->setMaxLength(255);
    lez = new QCheckBox(QStringLiteral("Tartozik hozzá lezáró tag"), this);
    lez->setObjectName(QStringLiteral("lez"));
    form->addRow(label("lblmegn", "Megnevezés"), megn);
    form->addRow(label("lbljel", "Jelölés"), jel);
    form->addRow(QString(), lez);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog an auto-default button takes over Enter when it gets the focus. With that
        // switched off, the default moves only where the code calls setDefault, as the add and
        // modify handlers do.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    Button2 = button("Button2", "&Hozzáad");
    Button1 = button("Button1", "&Módosít");
    Button3 = button("Button3", "&Töröl");
    OKBtn = button("OKBtn", "&Bezárás");
    Button2->setDefault(true);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // textEdited reports typing but not setText, so writing the upper-case text back does not call
    // this again. setText moves the caret to the end, hence the saved position.
    connect(jel, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = jel->cursorPosition();
        jel->setText(text.toUpper());
        jel->setCursorPosition(at);
    });
    // activated fires for a choice by the user, even of the entry already shown, and not for
    // setCurrentIndex, so selectBoth cannot loop back into tagszerChange.
    connect(megnszer, &QComboBox::activated, this,
            [this](int index) { tagszerChange(megnszer, index); });
    connect(tagszer, &QComboBox::activated, this,
            [this](int index) { tagszerChange(tagszer, index); });
    connect(Button2, &QPushButton::clicked, this, &TAdminHTMLTags::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TAdminHTMLTags::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TAdminHTMLTags::Button3Click);
    // Closing does not write the list; that is left to doHTMLsave.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    TranslateComponentTexts(this, true);
}

void TAdminHTMLTags::showEvent(QShowEvent *event)
{
    // Filled at each show, since the shared list may have changed while the dialog was hidden.
    FillTagLists();
    QDialog::showEvent(event);
}

// Both boxes take the records in list order, so one index means the same record in either box and
// in CurrentHTMLTags. The methods that use SelectedIndex rely on this. Afterwards neither box has
// a selection, and callers that want one set it again.
void TAdminHTMLTags::FillTagLists()
{
    const QSignalBlocker b1(megnszer);
    const QSignalBlocker b2(tagszer);
    megnszer->clear();
    tagszer->clear();
    for (const HTMLTagRecord &r : CurrentHTMLTags()) {
        megnszer->addItem(r.Name);
        tagszer->addItem(tagDisplay(r), r.Tag); // the tag itself as item data
    }
    megnszer->setCurrentIndex(-1);
    tagszer->setCurrentIndex(-1);
}

void TAdminHTMLTags::selectBoth(int index)
{
    const QSignalBlocker b1(megnszer);
    const QSignalBlocker b2(tagszer);
    megnszer->setCurrentIndex(index);
    tagszer->setCurrentIndex(index);
}

void TAdminHTMLTags::tagszerChange(QComboBox *changed, int index)
{
    Q_UNUSED(changed);
    const QList<HTMLTagRecord> records = CurrentHTMLTags();
    // The index comes from a box filled earlier, while the list is fetched afresh, so it is
    // checked against the present size.
    if (index < 0 || index >= records.size())
        return;
    selectBoth(index);
    SelectedIndex = index;
    megn->setText(records[index].Name);
    jel->setText(records[index].Tag);
    lez->setChecked(records[index].HasClosingTag);
}

// The list is taken by value, so the caller's copy keeps its order. The returned index is looked
// up by equality after sorting: with equal records it is that of the first, which holds the same
// contents.
int TAdminHTMLTags::storeSorted(QList<HTMLTagRecord> records, const HTMLTagRecord &record)
{
    SortHTMLTags(records);
    SetCurrentHTMLTags(records);
    TagsModified = true;
    FillTagLists();
    return int(records.indexOf(record));
}

void TAdminHTMLTags::Button2Click()
{
    Button2->setDefault(true);
    // A record needs both a name and a tag; without them the click does nothing and the fields
    // stay as they are.
    if (megn->text().isEmpty() || jel->text().isEmpty())
        return;
    const HTMLTagRecord record{megn->text().left(255), jel->text().left(255), lez->isChecked()};
    QList<HTMLTagRecord> records = CurrentHTMLTags();
    records.append(record);
    // The lists show the new record where sorting put it.
    SelectedIndex = storeSorted(records, record);
    // storeSorted refilled the boxes and so cleared their selection.
    selectBoth(SelectedIndex);
    megn->clear();
    jel->clear();
    megn->setFocus();
}

void TAdminHTMLTags::Button1Click()
{
    Button1->setDefault(true);
    QList<HTMLTagRecord> records = CurrentHTMLTags();
    if (SelectedIndex < 0 || SelectedIndex >= records.size())
        return;
    if (jel->text().isEmpty())
        return; // a record without a tag would match every line
    // The question shows the stored record, not the new contents of the fields, so the user sees
    // what is about to be replaced.
    if (ShowMessageDialog(recordQuestion(29, records[SelectedIndex]), MsgDlgType::Confirmation,
                          mbYes | mbNo) != mrYes)
        return;
    const HTMLTagRecord record{megn->text().left(255), jel->text().left(255), lez->isChecked()};
    records[SelectedIndex] = record;
    // A new name may move the record in the sorted list, so the selection follows it to its new
    // place.
    SelectedIndex = storeSorted(records, record);
    selectBoth(SelectedIndex);
}

void TAdminHTMLTags::Button3Click()
{
    QList<HTMLTagRecord> records = CurrentHTMLTags();
    if (SelectedIndex < 0 || SelectedIndex >= records.size())
        return;
    if (ShowMessageDialog(recordQuestion(28, records[SelectedIndex]), MsgDlgType::Confirmation,
                          mbYes | mbNo) != mrYes)
        return;
    // Only the local copy has shrunk at this point; the shared list changes with the
    // SetCurrentHTMLTags call below.
    records.removeAt(SelectedIndex);
    SortHTMLTags(records);
    SetCurrentHTMLTags(records);
    TagsModified = true;
    FillTagLists();
}

bool TAdminHTMLTags::doHTMLsave(const QString &folder)
{
    if (!TagsModified)
        return true;
    // Declining also returns true, so the caller can go on. TagsModified stays set, and the next
    // call asks again.
    if (ShowMessageDialog(MessageTable::instance().text(5), MsgDlgType::Confirmation,
                          mbYes | mbNo) != mrYes)
        return true;
    QString error;
    if (!WriteHTMLTagFile(HTMLTagList::fileIn(folder), CurrentHTMLTags(), &error)) {
        ShowMessageDialog(MessageTable::instance().format(0, {error}), MsgDlgType::Error, mbOK);
        return false;
    }
    // Reached only after a successful write, so a failed one can be tried again with the same
    // changes.
    TagsModified = false;
    return true;
}
