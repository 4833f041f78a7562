/*
 * Builds a fixed-size modal box that names a disc's serial number and offers three answers. Each
 * button carries a result code, and ask() puts the serial into Label2, runs the box and hands that
 * code back. Leaving the box without a button passes through reject(), which gives the same code
 * as the Cancel button.
 */
#include "durazedunknowndisc.h"

#include "durazedui.h"

#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using DURazedUi::namedLabel;

const QSize kUnknownDiscSize(470, 165);

} // namespace

TDURazedUnknownDisc::TDURazedUnknownDisc(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DURazedUnknownDisc"));
    setWindowTitle(QStringLiteral("Lemez ismeretlen"));
    setModal(true);

    auto *Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("media-optical")).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *Label1 = namedLabel(this, "Label1", QStringLiteral("A "));
    Label2 = namedLabel(this, "Label2", QString());
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    auto *Label3 =
        namedLabel(this, "Label3", QStringLiteral("szériaszámú lemez még nincs archiválva,"));
    auto *Label4 = namedLabel(
        this, "Label4",
        QStringLiteral("vagy azonosító bejegyzése elveszett. (Más op. rendszeren lett archiválva, "
                       "esetleg a registry megsérült)"));
    // The box has a fixed width, so this long sentence has to wrap to be readable.
    Label4->setWordWrap(true);
    for (QLabel *label : {Label1, Label2, Label3, Label4})
        label->setAlignment(Qt::AlignHCenter);

    // The buttons carry the names of the answers they give, as message
    // boxes do.
    auto button = [this](const char *name, const char *caption, int result) {
        return ModalResultButton(this, name, QString::fromUtf8(caption), result, false);
    };
    archiveButton = button("OK", "Archiválom", mrOk);
    // Enter gives this answer when no other button has the focus.
    archiveButton->setDefault(true);
    skipButton = button("Cancel", "Nem archiválom", mrCancel);
    pickButton = button("Ignore", "Már archiváltam, kiválasztom", mrIgnore);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addWidget(Label3);
    texts->addWidget(Label4);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {archiveButton, skipButton, pickButton})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    setFixedSize(kUnknownDiscSize);
    TranslateComponentTexts(this, true);
}

// Escape and the close button both arrive here. QDialog's own reject() would end with Rejected,
// which is 0, so the result is set to mrCancel to keep ask() to its three answers.
void TDURazedUnknownDisc::reject()
{
    done(mrCancel);
}

int TDURazedUnknownDisc::ask(const QString &serial)
{
    TDURazedUnknownDisc dialog(QuibMain);
    // Set after the constructor has run, so its translation pass meets an empty Label2 and not a
    // serial. The serial ABCD-1234 shows as "[ABCD-1234]".
    dialog.Label2->setText(QLatin1Char('[') + serial + QLatin1Char(']'));
    // Tests answer it as they answer message boxes.
    if (MessageDialogHook *hook = CurrentMessageDialogHook())
        return hook->answer(dialog);
    return dialog.exec();
}
