/*
 * Lets the user edit a condition group's name, colour and connective, and offers a colour chooser
 * that also works by itself. The colour list is its own storage: each colour is a row whose text
 * is the decimal colour number, and the one row that is not a number opens the colour dialog.
 * setGroup() loads the fields and groupName(), groupColor() and connective() read them back from
 * the widgets, with no copy in between. Colours added while the dialog is in use stay in the list
 * for as long as the object lives.
 */
#include "davidaraddgroup.h"

#include "dbformparts.h"
#include "shared/drawnlist.h"

#include "frame/messagetable.h"
#include "frame/translate.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QVBoxLayout>

TDAVidarAddGroup *DAVidarAddGroup = nullptr;

namespace {

// The colours offered first, and the tooltip background after "Egyéni...".
constexpr int kColors[] = {128,      32768, 32896, 8388608, 8388736,  8421376,  8421504,
                           12632256, 255,   65280, 65535,   16711680, 16711935, 16776960};
constexpr int kTooltipColor = -2147483624;

// Packs red into the lowest byte, then green, then blue: pure red is 255 and pure blue 16711680.
// This is the number format of the rows in the colour list.
int colorValue(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace

std::optional<int> ChooseColor(int initial, QWidget *parent)
{
    // Zero and negative numbers, such as kTooltipColor, start the dialog from white.
    const QColor chosen = QColorDialog::getColor(
        initial > 0 ? DrawnList::colorOf(initial) : QColor(Qt::white), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return colorValue(chosen);
}

TDAVidarAddGroup::TDAVidarAddGroup(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarAddGroup)
        DAVidarAddGroup = this;
    setObjectName(QStringLiteral("DAVidarAddGroup"));
    setWindowTitle(QStringLiteral("Csoport szerkesztése, módosítása"));
    setModal(true);
    // Set here as a default that can be replaced; colChange() treats an empty function like a
    // cancelled dialog.
    pickColor = [this](int initial) { return ChooseColor(initial, this); };

    megn = new QLineEdit(this);
    megn->setObjectName(QStringLiteral("megn"));

    col = new DrawnComboBox(this);
    col->setObjectName(QStringLiteral("col"));
    for (int color : kColors)
        col->addItem(QString::number(color));
    col->addItem(Message(350));
    col->addItem(QString::number(kTooltipColor));
    // The painter reads the row's text at each drawing, so rows added or changed later need no
    // drawing code of their own.
    col->setPainter(16, [this](QPainter *painter, const QRect &rect, int row, bool selected) {
        Q_UNUSED(selected)
        painter->fillRect(rect, Qt::white);
        painter->setPen(QPen(Qt::black, 1));
        bool isNumber = false;
        const int value = col->itemText(row).toInt(&isNumber);
        if (isNumber) {
            painter->setBrush(DrawnList::colorOf(value));
            // The outline is drawn one pixel beyond the rectangle at the right and bottom, so -3
            // there matches the 2 at the left and top.
            painter->drawRect(rect.adjusted(2, 2, -3, -3));
        } else {
            painter->drawText(rect.left() + 2, rect.top() + 2 + painter->fontMetrics().ascent(),
                              Message(350));
        }
    });
    // activated comes only from a choice by the user. Setting the index in code, as setGroup()
    // does, therefore does not open the colour dialog.
    connect(col, &QComboBox::activated, this, &TDAVidarAddGroup::colChange);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("?"));
    SpeedButton1->setToolTip(QStringLiteral("Véletlen szín"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TDAVidarAddGroup::SpeedButton1Click);

    muv = new QComboBox(this);
    muv->setObjectName(QStringLiteral("muv"));
    muv->addItems({QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("and not"),
                   QStringLiteral("or not")});
    muv->setCurrentIndex(0);

    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    using DbForm::label;
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(col, 1);
    colorRow->addWidget(SpeedButton1);
    auto *form = new QFormLayout;
    form->addRow(label(this, "Label1", "Csoport megnevezése", megn), megn);
    form->addRow(label(this, "Label2", "Színe:", col), colorRow);
    form->addRow(label(this, "Label3", "Csoport művelet:", muv), muv);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    setFixedSize(340, 160);

    TranslateComponentTexts(this, true);
}

TDAVidarAddGroup::~TDAVidarAddGroup()
{
    // Only the registered dialog clears the pointer; destroying a second one leaves the first in
    // use.
    if (DAVidarAddGroup == this)
        DAVidarAddGroup = nullptr;
}

void TDAVidarAddGroup::showEvent(QShowEvent *event)
{
    // Each showing starts afresh, so its first random colour gets a new row instead of overwriting
    // the last one from an earlier showing.
    FRandomColorAdded = false;
    QDialog::showEvent(event);
}

void TDAVidarAddGroup::setGroup(const QString &name, int color, const QString &connective)
{
    megn->setText(name);
    // A connective that is not in the list gives index -1, and connective() then returns an empty
    // text.
    muv->setCurrentIndex(muv->findText(connective));
    // Colour 0 stands for no colour and clears the selection; groupColor() turns that back into 0,
    // because an empty text is not a number.
    col->setCurrentIndex(color == 0 ? -1 : appendColor(color));
}

QString TDAVidarAddGroup::groupName() const
{
    return megn->text();
}

int TDAVidarAddGroup::groupColor() const
{
    bool isNumber = false;
    const int value = col->currentText().toInt(&isNumber);
    return isNumber ? value : 0;
}

QString TDAVidarAddGroup::connective() const
{
    return muv->currentText();
}

// Looks the colour up by its decimal text, so the number must be written just as the rows are,
// without padding or separators.
int TDAVidarAddGroup::appendColor(int color)
{
    const QString text = QString::number(color);
    const int row = col->findText(text);
    if (row >= 0)
        return row;
    col->addItem(text);
    return col->count() - 1;
}

void TDAVidarAddGroup::colChange(int index)
{
    bool isNumber = false;
    col->itemText(index).toInt(&isNumber);
    if (isNumber)
        return;
    // "Egyéni...": the colour dialog; on cancel the second colour.
    const std::optional<int> chosen = pickColor ? pickColor(0) : std::nullopt;
    if (!chosen) {
        // Moves off the custom row, so that the dialog is not left with an entry that has no
        // colour. Row 1 is 32768, the second entry of kColors, so the order of that table matters
        // here.
        col->setCurrentIndex(1);
        return;
    }
    col->addItem(QString::number(*chosen));
    col->setCurrentIndex(col->count() - 1);
}

void TDAVidarAddGroup::SpeedButton1Click()
{
    // A light colour: full blue, green and red drawn from 100 to 249.
    QRandomGenerator *random = QRandomGenerator::global();
    // bounded(150) gives 0 to 149. With the lowest draws the number is 16711680 + 25600 + 100 =
    // 16737380.
    const int green = 100 + int(random->bounded(150));
    const int red = 100 + int(random->bounded(150));
    const QString text = QString::number((255 << 16) | (green << 8) | red);
    // The first press in a showing adds a row and later presses rewrite the last row, so that
    // repeated tries do not fill the list.
    if (FRandomColorAdded) {
        col->setItemText(col->count() - 1, text);
    } else {
        col->addItem(text);
        FRandomColorAdded = true;
    }
    col->setCurrentIndex(col->count() - 1);
    col->update();
}
