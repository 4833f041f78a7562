/*
 * Shows the colour converter window and connects its edit fields to the conversion functions. An
 * action copies the fields into a ColorFields structure, lets ConvertColorFields or PreviewColor
 * change it, and writes it back through setFields, so the widgets hold the only lasting state. The
 * coloured panel follows a hexadecimal conversion, a key released in a decimal field, or a click
 * on the panel itself.
 */
#include "dechexconvert.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/windowplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>

// Points to the window made last; the constructor sets it and the destructor clears it.
TDecHexConvert *DecHexConvert = nullptr;

namespace {

// Hexadecimal fields show what is typed in upper case.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The text is changed in place and the edit field takes it over. The answer is Acceptable for
    // whatever is typed, so returnPressed still fires, and wrong digits are found at conversion.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit *field(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    return edit;
}

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TDecHexConvert::TDecHexConvert(QWidget *parent) : QWidget(parent, Qt::Window)
{
    DecHexConvert = this;
    setObjectName(QStringLiteral("DecHexConvert"));
    setWindowTitle(QStringLiteral("Dec<->HEX"));

    d1 = field(this, "d1", 48);
    d2 = field(this, "d2", 48);
    d3 = field(this, "d3", 48);
    h1 = field(this, "h1", 48);
    h2 = field(this, "h2", 48);
    h3 = field(this, "h3", 48);
    for (QLineEdit *h : {h1, h2, h3})
        h->setValidator(new UpperCaseValidator(h));
    // The filter catches key releases in the decimal fields for a live preview; eventFilter tells
    // the watched objects apart.
    for (QLineEdit *d : {d1, d2, d3})
        d->installEventFilter(this);
    htmlhex = field(this, "htmlhex", 104);

    spanel = new QFrame(this);
    spanel->setObjectName(QStringLiteral("spanel"));
    spanel->setFrameShape(QFrame::Panel);
    spanel->setFrameShadow(QFrame::Sunken);
    // The preview colour is the panel's Window palette colour, which is painted only while the
    // background is filled automatically.
    spanel->setAutoFillBackground(true);
    spanel->setFixedHeight(24);
    // A QFrame has no clicked signal, so clicks on it arrive through the event filter.
    spanel->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("Átszámítás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button2 = new QPushButton(QStringLiteral("Bezárás"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Másol"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("Mezők törlése"));
    connect(Button1, &QPushButton::clicked, this, &TDecHexConvert::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    connect(Button3, &QPushButton::clicked, this, &TDecHexConvert::copyHtml);
    connect(SpeedButton1, &QToolButton::clicked, this, &TDecHexConvert::clearFields);
    // Enter in any field converts, as the default button of a dialog would.
    for (QLineEdit *edit : {d1, d2, d3, h1, h2, h3, htmlhex})
        connect(edit, &QLineEdit::returnPressed, this, &TDecHexConvert::Button1Click);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label(this, "Label1", "Decimális érték"), 0, 0);
    grid->addWidget(d1, 0, 1);
    grid->addWidget(d2, 0, 2);
    grid->addWidget(d3, 0, 3);
    grid->addWidget(SpeedButton1, 0, 4);
    grid->addWidget(label(this, "Label2", "Hexadecimális érték"), 1, 0);
    grid->addWidget(h1, 1, 1);
    grid->addWidget(h2, 1, 2);
    grid->addWidget(h3, 1, 3);
    grid->addWidget(label(this, "Label3", "HTML formátum"), 2, 0);
    grid->addWidget(htmlhex, 2, 1, 1, 2);
    grid->addWidget(Button3, 2, 3, 1, 2);
    grid->addWidget(label(this, "Label4", "Szín:"), 3, 0);
    grid->addWidget(spanel, 3, 1, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 4, 0, 1, 5);
    // The size hint is taken once the grid holds all its widgets, and the window keeps this size.
    setFixedSize(sizeHint());

    WindowPlacement::CentreOnParentAtFirstShow(this);
    TranslateComponentTexts(this, true);
}

TDecHexConvert::~TDecHexConvert()
{
    // A newer window may have taken over the pointer; then it must stay.
    if (DecHexConvert == this)
        DecHexConvert = nullptr;
}

ColorFields TDecHexConvert::fields() const
{
    // The values are matched by position, so their order must follow the declaration of
    // ColorFields: d1 to d3, h1 to h3, then htmlhex.
    return {d1->text(), d2->text(), d3->text(),     h1->text(),
            h2->text(), h3->text(), htmlhex->text()};
}

void TDecHexConvert::setFields(const ColorFields &f)
{
    // Only changed fields are written, so the caret stays where the user types.
    auto put = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    put(d1, f.d1);
    put(d2, f.d2);
    put(d3, f.d3);
    // The hexadecimal fields show capitals, so comparing with upper-case text avoids a needless
    // rewrite. The HTML field keeps its case as typed.
    put(h1, f.h1.toUpper());
    put(h2, f.h2.toUpper());
    put(h3, f.h3.toUpper());
    put(htmlhex, f.htmlhex);
}

void TDecHexConvert::Button1Click()
{
    ColorFields f = fields();
    bool previewDue = false;
    const bool ok = ConvertColorFields(f, &previewDue);
    // Written back even after a failure, so the parts converted before the bad value are shown:
    // with 255 in d1 and "x" in d2, h1 becomes "FF" and the message follows.
    setFields(f);
    if (!ok) {
        ShowMessageDialog(MessageTable::instance().text(37), MsgDlgType::Error, mbOK);
        return;
    }
    // Set only when hexadecimal values were read. After a decimal conversion the panel is left as
    // it is, since typing in those fields already updates it.
    if (previewDue)
        doPreview();
}

void TDecHexConvert::doPreview()
{
    ColorFields f = fields();
    const std::optional<QColor> color = PreviewColor(f);
    // PreviewColor fills empty decimal fields with "0", and this makes it visible: typing 255 into
    // d1 alone puts 0 into d2 and d3 and turns the panel red.
    setFields(f);
    // Without a valid colour the panel keeps the last one.
    if (!color)
        return;
    QPalette palette = spanel->palette();
    palette.setColor(QPalette::Window, *color);
    spanel->setPalette(palette);
}

QColor TDecHexConvert::previewColor() const
{
    // Reads back what doPreview stored in the palette, so no separate colour field has to be kept
    // in step.
    return spanel->palette().color(QPalette::Window);
}

void TDecHexConvert::copyHtml()
{
    // The selection shows the user what was copied; the clipboard gets the whole text of the
    // field.
    htmlhex->selectAll();
    QApplication::clipboard()->setText(htmlhex->text());
}

void TDecHexConvert::clearFields()
{
    // The HTML field is kept, so the next conversion splits it again: "#FF8000" brings back FF,
    // 80, 00 and 255, 128, 0. The panel keeps its colour too.
    for (QLineEdit *edit : {d1, d2, d3, h1, h2, h3})
        edit->clear();
}

bool TDecHexConvert::eventFilter(QObject *watched, QEvent *event)
{
    // At the release of a key the field already holds the typed character, which the press put in,
    // so the preview sees the new text.
    if (event->type() == QEvent::KeyRelease && (watched == d1 || watched == d2 || watched == d3))
        doPreview();
    else if (event->type() == QEvent::MouseButtonRelease && watched == spanel)
        doPreview();
    // The events are observed, not consumed: the base class returns false, and the fields and the
    // panel handle them as usual.
    return QWidget::eventFilter(watched, event);
}
