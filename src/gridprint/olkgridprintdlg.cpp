/*
 * Builds the modal window in which the settings of a grid print are edited, and copies them
 * between the component and the controls. One builder makes the title, footer, header and cell
 * tabs and leaves the controls of each in a Band; the page tab fills only part of a Band. The
 * constructor does not load the settings, so ComponentToDialog has to run before the window is
 * shown, and DialogToComponent is left to the caller once the dialog is accepted. The preset
 * buttons hand the typed name straight to the component. Several settings are stored as list
 * positions, so the order of the list entries matters.
 */
#include "olkgridprintdlg.h"

#include "colorswatch.h"
#include "olkgridprint.h"

#include "frame/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

// The dialog constructed last; its destructor sets this back to null.
TOlkGridPrintDlg *OlkGridPrintDlg = nullptr;

namespace {

// The font is written only when the user confirms. On a cancel the caller's font stays as it was
// and the result is false.
bool askFont(QWidget *parent, QFont *font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, *font, parent);
    if (ok)
        *font = chosen;
    return ok;
}

// The position in this array is the value of GridPen::Style: the combo boxes are filled in this
// order and penFromDialog stores the index, so "Nincs vonal" is 5. Reordering the entries would
// change the meaning of pens that were set earlier.
const char *const kLineStyles[] = {"Vonal",
                                   "Szaggatott",
                                   "Szaggatott, pontozott",
                                   "Szaggatott, kettős pontozott",
                                   "Pontozott",
                                   "Nincs vonal",
                                   "Belső keret"};

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

QLabel *label(QWidget *parent, const QString &name, const char *text)
{
    auto *l = new QLabel(utf8(text), parent);
    l->setObjectName(name);
    return l;
}

QComboBox *list(QWidget *parent, const QString &name, std::initializer_list<const char *> items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const char *item : items)
        combo->addItem(utf8(item));
    return combo;
}

QSpinBox *number(QWidget *parent, const QString &name)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // A spin box stops at 99 unless told otherwise. With the lower end at 0, a negative margin,
    // width or distance from the component is shown as 0 and is also written back as 0.
    spin->setRange(0, INT_MAX);
    spin->setMinimumWidth(64);
    return spin;
}

ColorSwatch *swatch(QWidget *parent, const QString &name)
{
    auto *s = new ColorSwatch(parent);
    s->setObjectName(name);
    return s;
}

QGroupBox *group(QWidget *parent, const QString &name, const char *title)
{
    auto *g = new QGroupBox(utf8(title), parent);
    g->setObjectName(name);
    return g;
}

// The title's and the footer's alignment lists: left, centre, right.
constexpr TAlignment kTextAligns[] = {taLeftJustify, taCenter, taRightJustify};

// Gives the position of align in kTextAligns, which is also its position in the combo box. A value
// that is not among the three is shown as centred, position 1.
int textAlignIndex(TAlignment align)
{
    for (int i = 0; i < 3; ++i) {
        if (kTextAligns[i] == align)
            return i;
    }
    return 1;
}

void penToDialog(const GridPen &pen, const TOlkGridPrintDlg::Band &band)
{
    // A style outside the list moves to the nearer end: with seven entries 9 becomes 6 and -1
    // becomes 0. The moved value is what penFromDialog returns later.
    band.borderStyle->setCurrentIndex(qBound(0, pen.Style, band.borderStyle->count() - 1));
    band.borderColor->setColor(pen.Color);
    band.borderWidth->setValue(pen.Width);
}

GridPen penFromDialog(const TOlkGridPrintDlg::Band &band)
{
    return GridPen{band.borderStyle->currentIndex(), band.borderColor->color(),
                   band.borderWidth->value()};
}

void marginsToDialog(const TMargins &margins, const TOlkGridPrintDlg::Band &band)
{
    // Left, top, right, bottom in the dialog's order.
    band.margins[0]->setValue(margins.Left);
    band.margins[1]->setValue(margins.Top);
    band.margins[2]->setValue(margins.Right);
    band.margins[3]->setValue(margins.Bottom);
}

// Reads the boxes in the order in which createMarginGroup makes them and marginsToDialog fills
// them; the index is the only link between a box and its side.
TMargins marginsFromDialog(const TOlkGridPrintDlg::Band &band)
{
    TMargins margins;
    margins.Left = band.margins[0]->value();
    margins.Top = band.margins[1]->value();
    margins.Right = band.margins[2]->value();
    margins.Bottom = band.margins[3]->value();
    return margins;
}

// The title's and the footer's common settings.
template<typename TextBand>
void textBandToDialog(const TextBand &band, TOlkGridPrintDlg::Band &controls)
{
    controls.border->setChecked(band.Border == tbtBorder);
    penToDialog(band.Pen, controls);
    marginsToDialog(band.Margins, controls);
    // The distance box is made only for the title and the footer, so this template cannot serve
    // the header or cell band.
    controls.distance->setValue(band.DistanceFromText);
    controls.brushColor->setColor(band.Brush.Color);
    // The Band keeps the font itself, because the labels show only parts of it. They are not
    // refreshed here; ComponentToDialog calls showFont afterwards.
    controls.font = band.Font.font;
    controls.fontColor->setColor(band.Font.Color);
    controls.align->setCurrentIndex(textAlignIndex(band.Align));
}

template<typename TextBand>
void textBandFromDialog(const TOlkGridPrintDlg::Band &controls, TextBand &band)
{
    // Unchecking the group box disables the pen's controls but keeps their values. The pen is
    // therefore stored along with tbtNone and is still there when the border is switched on again.
    band.Border = controls.border->isChecked() ? tbtBorder : tbtNone;
    band.Pen = penFromDialog(controls);
    band.Margins = marginsFromDialog(controls);
    band.DistanceFromText = controls.distance->value();
    band.Brush.Color = controls.brushColor->color();
    band.Font = GridFont{controls.font, controls.fontColor->color()};
    // With nothing selected the index is -1, which the bound turns into 0, left.
    band.Align = kTextAligns[qBound(0, controls.align->currentIndex(), 2)];
}

} // namespace

// changeFont asks through this pointer, so another function can take the place of the modal font
// dialog. A replacement has to return false when the font it was given is not to be used.
bool (*TOlkGridPrintDlg::chooseFont)(QWidget *parent, QFont *font) = &askFont;

TOlkGridPrintDlg::TOlkGridPrintDlg(TOlkGridPrint *gridPrint, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_gridPrint(gridPrint)
{
    OlkGridPrintDlg = this;
    setObjectName(QStringLiteral("OlkGridPrintDlg"));
    setWindowTitle(QStringLiteral("Nyomtatási tulajdonságok"));
    setModal(true);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The pages are made without a parent; addTab hands them to the tab widget, which deletes them
    // together with the dialog.
    auto addPage = [this](QWidget *page, const char *name, const char *title) {
        page->setObjectName(QLatin1String(name));
        pages->addTab(page, utf8(title));
    };
    addPage(createPresetPage(), "tsSema", "Sémák");
    addPage(createPagePage(), "tsPage", "Oldal");
    // The two flags choose the kind of border: the title and the footer get a group box that is
    // checked on or off, the header and the cells a list of border types instead.
    addPage(createBandPage(title, QStringLiteral("Title"), false, true, "Button1"), "tsTitle",
            "Címsor");
    addPage(createBandPage(footer, QStringLiteral("Footer"), false, true, "Button2"), "tsFooter",
            "Lábléc");
    addPage(createBandPage(header, QStringLiteral("Header"), true, false, "Button3"), "tsHeader",
            "Fejléc");
    addPage(createBandPage(cell, QStringLiteral("Cell"), true, false, "Button4"), "tsCell",
            "Adatok");

    OKBtn = new QPushButton(QStringLiteral("Mentés"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégsem"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // Has to come after the last control is made, so that the whole window is covered, and before
    // the size is fixed, because a translated text can be longer or shorter than the built-in one.
    TranslateComponentTexts(this, true);
    setFixedSize(sizeHint());
}

TOlkGridPrintDlg::~TOlkGridPrintDlg()
{
    // Another dialog made later may have taken the pointer over, and its entry must not be cleared
    // from here.
    if (OlkGridPrintDlg == this)
        OlkGridPrintDlg = nullptr;
}

QWidget *TOlkGridPrintDlg::createPresetPage()
{
    // This local name hides the Band member page, which is not needed here. createPagePage does
    // need that member and so calls its widget something else.
    auto *page = new QWidget;
    cbSema = new QComboBox(page);
    cbSema->setObjectName(QStringLiteral("cbSema"));
    cbSema->setEditable(true);
    // A name typed and confirmed with Enter is not added to the list. The entries come only from
    // fillPresetNames, so the list shows what the component reports and not mere input.
    cbSema->setInsertPolicy(QComboBox::NoInsert);
    cbSema->setMinimumContentsLength(24);
    QLabel *caption = label(page, QStringLiteral("lblSema"), "Sémák:");
    caption->setBuddy(cbSema);
    btnLoad = new QPushButton(QStringLiteral("Betöltés"), page);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnSave = new QPushButton(QStringLiteral("Mentés"), page);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    connect(btnLoad, &QPushButton::clicked, this, &TOlkGridPrintDlg::LoadPresetClick);
    connect(btnSave, &QPushButton::clicked, this, &TOlkGridPrintDlg::SavePresetClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(caption);
    layout->addWidget(cbSema);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

// The page Band receives border and margin controls only: no distance, brush, font, alignment or
// border type. Code that goes through several bands has to leave it out wherever it touches one of
// those.
QWidget *TOlkGridPrintDlg::createPagePage()
{
    auto *widget = new QWidget;
    QGroupBox *border = createBorderGroup(page, QStringLiteral("Page"),
                                          QStringLiteral("PageBorderWidth"), false, false);
    QGroupBox *margins = createMarginGroup(page, QStringLiteral("Page"), nullptr);

    QGroupBox *options = group(widget, QStringLiteral("gbPrintOptions"), " Beállítások ");
    PrintOptions = new QListWidget(options);
    PrintOptions->setObjectName(QStringLiteral("PrintOptions"));
    // The entries are reached by position, in the order of the listed arrays in ComponentToDialog
    // and DialogToComponent. A new entry needs its option at the same place in both arrays, and
    // the loop bounds there and the row count in the height below have to grow with it.
    for (const char *item : {"Címsor nyomtatása", "Fejléc nyomtatása", "Lábléc nyomtatása",
                             "Oldal keretezése", "Adatcellák keretezése"}) {
        auto *entry = new QListWidgetItem(utf8(item), PrintOptions);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The checkable flag alone shows no box; an item gets one when a check state is set, so
        // even the unchecked state has to be given.
        entry->setCheckState(Qt::Unchecked);
    }
    PrintOptions->setFixedHeight(PrintOptions->sizeHintForRow(0) * 5 +
                                 2 * PrintOptions->frameWidth() + 4);
    CountTextHeight = new QCheckBox(QStringLiteral("Számított szövegmagasság"), options);
    CountTextHeight->setObjectName(QStringLiteral("CountTextHeight"));
    auto *optionLayout = new QVBoxLayout(options);
    optionLayout->addWidget(PrintOptions);
    optionLayout->addWidget(CountTextHeight);

    auto *top = new QHBoxLayout;
    top->addWidget(border);
    top->addWidget(margins);
    auto *layout = new QVBoxLayout(widget);
    layout->addLayout(top);
    layout->addWidget(options);
    layout->addStretch(1);
    return widget;
}

// Fills the border controls of band and returns the box without a parent; the layout of the
// calling page adopts it. The width's name is passed in whole because it follows no single
// pattern: "PageBorderWidth" and "TitleBorderWidth", but "FooterBorderSize".
QGroupBox *TOlkGridPrintDlg::createBorderGroup(Band &band, const QString &prefix,
                                               const QString &widthName, bool withType,
                                               bool checkable)
{
    QGroupBox *box = group(nullptr, QString(), checkable ? "Szegély" : " Szegély ");
    if (checkable) {
        // A checkable box is itself the on/off setting that textBandFromDialog reads, and is named
        // like one, for example "TitleBorder". Otherwise it is only a frame around the pen's
        // controls, for example "gbPageBorder".
        box->setObjectName(prefix + QLatin1String("Border"));
        box->setCheckable(true);
    } else {
        box->setObjectName(QStringLiteral("gb") + prefix + QLatin1String("Border"));
    }
    band.border = box;
    band.borderStyle = new QComboBox(box);
    band.borderStyle->setObjectName(prefix + QLatin1String("BorderStyle"));
    for (const char *style : kLineStyles)
        band.borderStyle->addItem(utf8(style));
    band.borderColor = swatch(box, prefix + QLatin1String("BorderColor"));
    band.borderWidth = number(box, widthName);
    auto *form = new QFormLayout(box);
    form->addRow(
        label(box, QStringLiteral("lbl") + prefix + QLatin1String("BorderStyle"), "Vonal:"),
        band.borderStyle);
    form->addRow(label(box, QStringLiteral("lbl") + prefix + QLatin1String("BorderColor"), "Szín:"),
                 band.borderColor);
    form->addRow(label(box, QStringLiteral("lbl") + widthName, "Vastagság:"), band.borderWidth);
    // Only the header and cell bands get this list; in the others borderType must not be used.
    // DialogToComponent casts the position to TCellBorderType, so "Keret" stands for the value 1
    // and the order has to follow the enum.
    if (withType) {
        band.borderType = list(box, prefix + QLatin1String("BorderType"),
                               {"Nincs szegély", "Keret", "Keret rácsvonalakkal", "Csak aláhúzás"});
        form->addRow(
            label(box, QStringLiteral("lbl") + prefix + QLatin1String("BorderType"), "Szegélyezés"),
            band.borderType);
    }
    return box;
}

QGroupBox *TOlkGridPrintDlg::createMarginGroup(Band &band, const QString &prefix,
                                               const char *distanceText)
{
    QGroupBox *box =
        group(nullptr, QStringLiteral("gb") + prefix + QLatin1String("Margins"), " Margók (mm) ");
    auto *grid = new QGridLayout(box);
    const char *const sides[] = {"Left", "Top", "Right", "Bottom"};
    const char *const texts[] = {"Bal", "Felül", "Jobb", "Lent"};
    for (int i = 0; i < 4; ++i) {
        const QString name = prefix + QLatin1String("Margin") + QLatin1String(sides[i]);
        band.margins[i] = number(box, name);
        // Two sides share a row, each with a label and a box: i = 2, right, goes to row 1, columns
        // 0 and 1, and i = 3, bottom, to row 1, columns 2 and 3.
        grid->addWidget(label(box, QStringLiteral("lbl") + name, texts[i]), i / 2, (i % 2) * 2);
        grid->addWidget(band.margins[i], i / 2, (i % 2) * 2 + 1);
    }
    // The distance goes below the four sides, in row 2. Its label spans three columns, so the box
    // lines up with the right-hand ones in column 3.
    if (distanceText) {
        const QString name = prefix + QLatin1String("DistanceFromText");
        band.distance = number(box, name);
        grid->addWidget(label(box, QStringLiteral("lbl") + name, distanceText), 2, 0, 1, 3);
        grid->addWidget(band.distance, 2, 3);
    }
    return box;
}

QGroupBox *TOlkGridPrintDlg::createFontGroup(Band &band, const QString &prefix,
                                             const char *buttonName)
{
    QGroupBox *box =
        group(nullptr, QStringLiteral("gb") + prefix + QLatin1String("Font"), " Betűtípus ");
    band.fontName = label(box, prefix + QLatin1String("FontName"), "ismeretlen");
    band.fontSize = label(box, prefix + QLatin1String("FontSize"), "ismeretlen");
    band.fontColor = swatch(box, prefix + QLatin1String("FontColor"));
    band.fontStyle = label(box, prefix + QLatin1String("FontStyle"), "ismeretlen");
    band.fontButton = new QPushButton(QStringLiteral("Változtatás"), box);
    band.fontButton->setObjectName(QLatin1String(buttonName));
    // The band is captured by reference and has to live as long as the button can be clicked. The
    // callers pass members of this dialog, so a local Band would not do here.
    connect(band.fontButton, &QPushButton::clicked, this, [this, &band] { changeFont(band); });
    QFont bold = band.fontName->font();
    bold.setBold(true);
    band.fontName->setFont(bold);
    auto *grid = new QGridLayout(box);
    grid->addWidget(band.fontName, 0, 0, 1, 2);
    grid->addWidget(band.fontSize, 1, 0);
    grid->addWidget(band.fontColor, 1, 1, Qt::AlignLeft);
    grid->addWidget(band.fontStyle, 2, 0, 1, 2);
    grid->addWidget(band.fontButton, 3, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    return box;
}

// Builds the tab of the title, the footer, the header or the cells. The prefix has two uses: it
// begins the object names, and the exact spellings "Title" and "Footer" also bring in the extra
// controls. With another spelling the caption, date and page number controls would not be made,
// although ComponentToDialog uses them unconditionally.
QWidget *TOlkGridPrintDlg::createBandPage(Band &band, const QString &prefix, bool withType,
                                          bool checkable, const char *fontButton)
{
    auto *widget = new QWidget;
    const bool isTitle = prefix == QLatin1String("Title");
    const bool isFooter = prefix == QLatin1String("Footer");
    QGroupBox *border = createBorderGroup(
        band, prefix, prefix + QLatin1String(isTitle ? "BorderWidth" : "BorderSize"), withType,
        checkable);
    QGroupBox *margins = createMarginGroup(band, prefix,
                                           isTitle ? "Távolság a fejléctől"
                                                   : (isFooter ? "Távolság a celláktól" : nullptr));
    QGroupBox *background =
        group(nullptr, QStringLiteral("gb") + prefix + QLatin1String("Brush"), " Háttér ");
    band.brushColor = swatch(background, prefix + QLatin1String("BrushColor"));
    auto *backgroundLayout = new QHBoxLayout(background);
    backgroundLayout->addWidget(band.brushColor);
    backgroundLayout->addStretch(1);
    QGroupBox *font = createFontGroup(band, prefix, fontButton);

    // The first three entries are the same in both lists. The two further ones exist for cells
    // only, whose alignment is stored as TCellAlign by position, 3 being "A táblázatnak
    // megfelelően".
    if (withType)
        band.align = list(widget, prefix + QLatin1String("Align"),
                          {"Balra", "Középre", "Jobbra", "A táblázatnak megfelelően",
                           "Az adattípusnak megfelelően"});
    else
        band.align = list(widget, prefix + QLatin1String("Align"), {"Balra", "Középre", "Jobbra"});
    auto *alignRow = new QFormLayout;
    alignRow->addRow(
        label(widget, QStringLiteral("lbl") + prefix + QLatin1String("Align"), "Igazítás"),
        band.align);
    if (isTitle) {
        TitleCaption = new QLineEdit(widget);
        TitleCaption->setObjectName(QStringLiteral("TitleCaption"));
        alignRow->addRow(label(widget, QStringLiteral("lblTitleCaption"), "Cím"), TitleCaption);
    }

    auto *left = new QVBoxLayout;
    left->addWidget(border);
    left->addWidget(background);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(margins);
    right->addWidget(font);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(widget);
    // Joining the columns to the layout set on widget gives the group boxes, made without a
    // parent, their parent and owner.
    layout->addLayout(columns);
    layout->addLayout(alignRow);
    if (isTitle) {
        TitleOnAllPages = new QCheckBox(QStringLiteral("Cimsor minden lapra"), widget);
        TitleOnAllPages->setObjectName(QStringLiteral("TitleOnAllPages"));
        layout->addWidget(TitleOnAllPages);
    }
    if (isFooter) {
        FooterDate = new QCheckBox(QStringLiteral("Dátum nyomtatása"), widget);
        FooterDate->setObjectName(QStringLiteral("FooterDate"));
        FooterPagenum = new QCheckBox(QStringLiteral("Oldalszám nyomtatása"), widget);
        FooterPagenum->setObjectName(QStringLiteral("FooterPagenum"));
        layout->addWidget(FooterDate);
        layout->addWidget(FooterPagenum);
    }
    layout->addStretch(1);
    return widget;
}

void TOlkGridPrintDlg::showFont(Band &band)
{
    band.fontName->setText(band.font.family());
    // Only the label is rounded: a font of 10.5 points is shown as 11, while band.font keeps 10.5
    // and is what goes back to the component.
    band.fontSize->setText(QString::number(qRound(band.font.pointSizeF())));
    band.fontStyle->setText(FontStyleText(band.font));
}

void TOlkGridPrintDlg::changeFont(Band &band)
{
    // The question works on a copy, so a refusal leaves band.font and the labels alone whatever
    // the chooser did to its argument. An accepted font stays in the dialog until
    // DialogToComponent runs.
    QFont font = band.font;
    if (!chooseFont(this, &font))
        return;
    band.font = font;
    showFont(band);
}

void TOlkGridPrintDlg::fillPresetNames()
{
    // clear() empties the edit field as well, and filling an empty combo box selects its first
    // entry. The text is therefore kept here and put back at the end, or the user's name would be
    // replaced by the first preset's.
    const QString typed = cbSema->currentText();
    cbSema->clear();
    cbSema->addItems(m_gridPrint->presetNames());
    cbSema->setEditText(typed);
}

void TOlkGridPrintDlg::LoadPresetClick()
{
    m_gridPrint->LoadPreset(cbSema->currentText());
}

void TOlkGridPrintDlg::SavePresetClick()
{
    // The list is read again only after a successful save, so that a new name appears in it. After
    // a refusal SavePreset has already shown its message, and the typed name stays in place to be
    // corrected.
    if (m_gridPrint->SavePreset(cbSema->currentText()))
        fillPresetNames();
}

// Needs the tabs to be complete, as it touches controls on each page it fills. DialogToComponent
// is its mirror: a setting handled in only one of the two would either be shown and never stored,
// or be overwritten by a control that was never filled.
void TOlkGridPrintDlg::ComponentToDialog()
{
    TOlkGridPrint &gp = *m_gridPrint;
    penToDialog(gp.Border, page);
    marginsToDialog(gp.PageMargins, page);
    // Position i is row i of the list, so row 3, "Oldal keretezése", is poPageBorder. The date and
    // the page number are print options too, but have their check boxes on the footer tab and are
    // copied separately.
    const TPrintOption listed[] = {poTitle, poHeader, poFooter, poPageBorder, poDataBorder};
    for (int i = 0; i < 5; ++i)
        PrintOptions->item(i)->setCheckState(gp.PrintOptions.contains(listed[i]) ? Qt::Checked
                                                                                 : Qt::Unchecked);
    CountTextHeight->setChecked(gp.CountTextHeight);

    textBandToDialog(gp.Title, title);
    TitleOnAllPages->setChecked(gp.Title.TitleToAllPage);
    TitleCaption->setText(gp.Title.Caption);
    textBandToDialog(gp.Footer, footer);
    FooterDate->setChecked(gp.PrintOptions.contains(poDate));
    FooterPagenum->setChecked(gp.PrintOptions.contains(poPageNumber));

    // The header and the cells share one settings type. They have a border type in place of the
    // check box and no distance, so they are copied here and not through textBandToDialog.
    for (auto [band, cells] : {std::pair{&header, &gp.Header}, std::pair{&cell, &gp.Cell}}) {
        penToDialog(cells->Pen, *band);
        // The enum value is used directly as the position. A value beyond the four entries, such
        // as 7, selects nothing; currentIndex() is then -1, and DialogToComponent turns that into
        // 0, "Nincs szegély".
        band->borderType->setCurrentIndex(cells->BorderType);
        band->brushColor->setColor(cells->Brush.Color);
        marginsToDialog(cells->Margins, *band);
        band->font = cells->Font.font;
        band->fontColor->setColor(cells->Font.Color);
        band->align->setCurrentIndex(cells->Align);
    }
    // Brings the labels in line with the fonts just copied. The page band is missing because it
    // has no font labels.
    for (Band *band : {&title, &footer, &header, &cell})
        showFont(*band);
}

// Writes the controls back whether they were changed or not, directly into the component and with
// no way to undo it, so it belongs after the dialog has been accepted. Values are not checked
// here; the limits come from the spin box ranges and from the bounds put on list positions.
void TOlkGridPrintDlg::DialogToComponent()
{
    TOlkGridPrint &gp = *m_gridPrint;
    gp.Border = penFromDialog(page);
    gp.PageMargins = marginsFromDialog(page);
    const TPrintOption listed[] = {poTitle, poHeader, poFooter, poPageBorder, poDataBorder};
    for (int i = 0; i < 5; ++i)
        gp.PrintOptions.set(listed[i], PrintOptions->item(i)->checkState() == Qt::Checked);
    gp.CountTextHeight = CountTextHeight->isChecked();

    textBandFromDialog(title, gp.Title);
    gp.Title.TitleToAllPage = TitleOnAllPages->isChecked();
    gp.Title.Caption = TitleCaption->text();
    textBandFromDialog(footer, gp.Footer);
    gp.PrintOptions.set(poDate, FooterDate->isChecked());
    gp.PrintOptions.set(poPageNumber, FooterPagenum->isChecked());

    for (auto [band, cells] : {std::pair{&header, &gp.Header}, std::pair{&cell, &gp.Cell}}) {
        cells->Pen = penFromDialog(*band);
        cells->BorderType = TCellBorderType(qMax(0, band->borderType->currentIndex()));
        cells->Brush.Color = band->brushColor->color();
        cells->Margins = marginsFromDialog(*band);
        cells->Font = GridFont{band->font, band->fontColor->color()};
        // As with the border type, an empty selection of -1 becomes 0, "Balra", so the cast does
        // not receive a negative number.
        cells->Align = TCellAlign(qMax(0, band->align->currentIndex()));
    }
}
