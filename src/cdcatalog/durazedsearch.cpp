/*
 * Collects what to search for in a catalogue: a name fragment and, by choice, a size or a date to
 * compare with. The radio group's index is the filter, and rgClick() enables the controls that
 * belong to it. accept() refuses a size comparison without a size, and criteria() turns the
 * controls into the search's criteria at any time. The shared dialog keeps its controls between
 * uses, so instance() returns it with the last entries still in place.
 */
#include "durazedsearch.h"

#include "durazedui.h"

#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"
#include "shared/windowplacement.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

using DURazedUi::namedLabel;

QString searchText(const char *key, const char *builtIn)
{
    return DURazedUi::text("DURazedSearch", key, builtIn);
}

TDURazedSearch *theSearchDialog = nullptr;
const QSize kSearchDialogSize(500, 250);

QComboBox *namedList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // Filling an empty combo box selects its first item; -1 takes that back, so no comparison is
    // chosen until the user picks one.
    box->setCurrentIndex(-1);
    return box;
}

} // namespace

TDURazedSearch::TDURazedSearch(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    if (!theSearchDialog)
        theSearchDialog = this;
    setObjectName(QStringLiteral("DURazedSearch"));
    setWindowTitle(QStringLiteral("Keresés..."));
    setModal(true);

    auto *Label1 = namedLabel(this, "Label1", QStringLiteral("A keresendő állomány töredéke:"));
    filename = new QLineEdit(this);
    filename->setObjectName(QStringLiteral("filename"));
    Label1->setBuddy(filename);

    rg = new RadioGroup(this);
    rg->setObjectName(QStringLiteral("rg"));
    rg->setTitle(QStringLiteral(" Keresési szűrők "));
    // The order matters: the index is compared with CatalogueSearch::BySize and ByDate, and the
    // rows of the grid below follow it too.
    rg->setItems({QStringLiteral("Csak a töredék"), QStringLiteral("Az állomány mérete"),
                  QStringLiteral("Az állomány dátuma")});
    rg->setItemIndex(0);

    sizecomp = namedList(this, "sizecomp",
                         {QStringLiteral("egyenlő"), QStringLiteral("nagyobb, mint"),
                          QStringLiteral("kisebb, mint")});
    Filesize = new QLineEdit(this);
    Filesize->setObjectName(QStringLiteral("Filesize"));
    // Eighteen digits at the most keep the number inside a qint64, whose largest value has
    // nineteen, so toLongLong() in criteria() cannot overflow. An empty field is allowed here and
    // is dealt with in accept().
    Filesize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), this));
    Filesize->setAlignment(Qt::AlignRight);
    auto *Label2 = namedLabel(this, "Label2", QStringLiteral("byte"));
    datecomp = namedList(this, "datecomp",
                         {QStringLiteral("egyenlő"), QStringLiteral("korábbi, mint"),
                          QStringLiteral("későbbi, mint")});
    filedate = new QDateEdit(QDate::currentDate(), this);
    filedate->setObjectName(QStringLiteral("filedate"));
    filedate->setCalendarPopup(true);
    const QLocale locale = DURazedUi::dateLocale();
    filedate->setLocale(locale);
    filedate->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));

    // The filters' controls stand beside their items: the group's radio
    // buttons move into a grid with them.
    auto *items = rg->itemLayout();
    QList<QWidget *> radios;
    // takeAt() shortens the layout, so index 0 is always the next item. Deleting the layout item
    // does not delete its widget; the radio buttons still belong to their parent and are placed
    // again below.
    while (items->count() > 0) {
        QLayoutItem *item = items->takeAt(0);
        if (item->widget())
            radios.append(item->widget());
        delete item;
    }
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    for (int row = 0; row < radios.size(); ++row)
        grid->addWidget(radios.at(row), row, 0);
    // Row 0 holds the plain fragment search and has no controls; size is row 1 and date is row 2.
    grid->addWidget(sizecomp, 1, 1);
    grid->addWidget(Filesize, 1, 2);
    grid->addWidget(Label2, 1, 3);
    grid->addWidget(datecomp, 2, 1);
    grid->addWidget(filedate, 2, 2, 1, 2);
    grid->setColumnStretch(2, 1);
    items->addLayout(grid);
    // The dialog has a fixed size, so minimum widths keep the layout from squeezing these controls
    // below their texts.
    for (QComboBox *box : {sizecomp, datecomp})
        box->setMinimumWidth(box->sizeHint().width());
    filedate->setMinimumWidth(filedate->sizeHint().width() + 8);
    for (QWidget *radio : std::as_const(radios))
        radio->setMinimumWidth(radio->sizeHint().width());
    connect(rg, &RadioGroup::itemIndexChanged, this, &TDURazedSearch::rgClick);

    Button1 = new QPushButton(QStringLiteral("&Keresés"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Mégsem"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &TDURazedSearch::accept);
    connect(Button2, &QPushButton::clicked, this, &TDURazedSearch::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(filename);
    layout->addSpacing(6);
    layout->addWidget(rg);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(kSearchDialogSize);

    TranslateComponentTexts(this, true);
    // The index was set before the signal was connected, so the first enabling has to be done by
    // hand.
    rgClick();
    WindowPlacement::CentreOnParentAtFirstShow(this);
}

TDURazedSearch::~TDURazedSearch()
{
    if (theSearchDialog == this)
        theSearchDialog = nullptr;
}

TDURazedSearch *TDURazedSearch::instance()
{
    if (!theSearchDialog)
        new TDURazedSearch(QuibMain); // registers itself
    return theSearchDialog;
}

// Selecting the old fragment lets the user type a new one over it at once, or press Enter to
// search for it again.
void TDURazedSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    filename->setFocus();
    filename->selectAll();
}

// Enables one pair of controls or none: with the first item chosen both comparisons fail and all
// four are disabled. Their values are kept for when the filter is chosen again.
void TDURazedSearch::rgClick()
{
    const int filter = rg->itemIndex();
    for (QWidget *control : std::initializer_list<QWidget *>{sizecomp, Filesize})
        control->setEnabled(filter == CatalogueSearch::BySize);
    for (QWidget *control : std::initializer_list<QWidget *>{datecomp, filedate})
        control->setEnabled(filter == CatalogueSearch::ByDate);
}

// Fills in size and date whatever the filter, so `filter` tells which of them counts. A comparison
// never chosen is passed on as -1, and an empty size as 0.
CatalogueSearch::Criteria TDURazedSearch::criteria() const
{
    CatalogueSearch::Criteria criteria;
    criteria.fragment = filename->text();
    // No chosen item gives -1, which is turned into 0, the search by fragment alone.
    criteria.filter = std::max(0, rg->itemIndex());
    criteria.sizeComparison = sizecomp->currentIndex();
    criteria.size = Filesize->text().toLongLong();
    criteria.dateComparison = datecomp->currentIndex();
    criteria.date = CatalogueSearch::dateText(filedate->date());
    return criteria;
}

// The size is demanded only when its filter and a comparison are both chosen; without a comparison
// the dialog closes normally. On refusal it stays open with the cursor in the size field. An empty
// fragment is not refused, and the date needs no test because a QDateEdit holds a date.
void TDURazedSearch::accept()
{
    if (rg->itemIndex() == CatalogueSearch::BySize && sizecomp->currentIndex() >= 0 &&
        Filesize->text().isEmpty()) {
        ShowMessageDialog(Message(0, {searchText("NoSize", "Kérem adja meg az állomány méretét!")}),
                          MsgDlgType::Error, mbOK);
        Filesize->setFocus();
        return;
    }
    QDialog::accept();
}
