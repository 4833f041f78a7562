/*
 * Builds a modal dialog in code and guards how it closes. The constructor makes the widgets and
 * wires their signals, showEvent resets everything but the file name, and the caller reads the
 * public widgets afterwards. Both accept and reject go through passwordsAccepted, which either
 * lets QDialog::accept run or shows a warning and leaves the dialog open. The dialog therefore
 * never reports a cancelled result.
 */
#include "zipoptions.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/olkarchive.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TZIPOptions *ZIPOptions = nullptr;

namespace {

constexpr int kMaxPassword = 255;
// The save dialog's entry for archives.
constexpr int kArchiveFilter = 10;

QLineEdit *passwordEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 35")); // "#"
    edit->setMaxLength(kMaxPassword);
    return edit;
}

} // namespace

TZIPOptions::TZIPOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // A second instance leaves the pointer alone, and the destructor clears it only for the
    // instance it points to.
    if (!ZIPOptions)
        ZIPOptions = this;
    setObjectName(QStringLiteral("ZIPOptions"));
    setWindowTitle(QStringLiteral("Archív állomány tulajdonságai"));
    setModal(true);

    auto *Label1 = new QLabel(QStringLiteral("Archív állomány:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    fname = new QLineEdit(this);
    fname->setObjectName(QStringLiteral("fname"));
    Label1->setBuddy(fname);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setAutoRaise(true);
    connect(SpeedButton1, &QToolButton::clicked, this, &TZIPOptions::SpeedButton1Click);

    auto *Label2 = new QLabel(QStringLiteral("Tömörítés mértéke:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbMethod = new QComboBox(this);
    cbMethod->setObjectName(QStringLiteral("cbMethod"));
    // The index is the method number the archive library takes.
    cbMethod->addItems({QStringLiteral("Csak összefüzés"), QStringLiteral("Leggyorsabb"),
                        QStringLiteral("Normál"), QStringLiteral("Maximális"),
                        QStringLiteral("Bináris összefüzés")});
    Label2->setBuddy(cbMethod);

    cbCrypt = new QCheckBox(QStringLiteral("Állományok titkosítása:"), this);
    cbCrypt->setObjectName(QStringLiteral("cbCrypt"));
    connect(cbCrypt, &QCheckBox::toggled, this, &TZIPOptions::cbCryptClick);

    auto *Label3 = new QLabel(QStringLiteral("Jelszó:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    psw1 = passwordEdit(this, "psw1");
    Label3->setBuddy(psw1);
    auto *Label4 = new QLabel(QStringLiteral("Mégegyszer:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    psw2 = passwordEdit(this, "psw2");
    Label4->setBuddy(psw2);

    OKBtn = new QPushButton(QStringLiteral("Rendben"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    // Bound to the override, so a click passes the password check before the dialog can close.
    connect(OKBtn, &QPushButton::clicked, this, &TZIPOptions::accept);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    nameRow->addWidget(fname, 1);
    nameRow->addWidget(SpeedButton1);
    grid->addLayout(nameRow, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(cbMethod, 2, 1);
    grid->addWidget(cbCrypt, 3, 0, 1, 2);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(psw1, 4, 1);
    grid->addWidget(Label4, 5, 0);
    grid->addWidget(psw2, 5, 1);
    grid->setRowStretch(6, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addStretch(1);
    grid->addLayout(buttons, 7, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setFixedSize(313, 221);

    // Comes after the children have been created, named and given their Hungarian texts, so the
    // whole dialog is there to be translated.
    TranslateComponentTexts(this, true);
}

TZIPOptions::~TZIPOptions()
{
    if (ZIPOptions == this)
        ZIPOptions = nullptr;
}

void TZIPOptions::showEvent(QShowEvent *event)
{
    // Every showing starts the same way; only the name is the caller's.
    cbCrypt->setChecked(false);
    // The passwords stay in the fields after closing, so the caller can read them until the next
    // showing clears them.
    psw1->clear();
    psw2->clear();
    // setChecked emits toggled only on a change. On the first showing the box is already clear, so
    // without this direct call both password fields would stay enabled.
    cbCryptClick();
    cbMethod->setCurrentIndex(OlkArchive::Maximum);
    QDialog::showEvent(event);
}

void TZIPOptions::cbCryptClick()
{
    psw1->setEnabled(cbCrypt->isChecked());
    psw2->setEnabled(cbCrypt->isChecked());
}

void TZIPOptions::SpeedButton1Click()
{
    if (!QuibMain || !QuibMain->Documents || !QuibMain->Documents->saveDialog)
        return;
    QString chosen = QuibMain->Documents->saveDialog(fname->text(), kArchiveFilter, true);
    if (chosen.isEmpty())
        return;
    // A name with any suffix is kept: "docs" becomes "docs.qbz", while "docs.zip" stays as it is.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".qbz");
    fname->setText(chosen);
}

// Reports one problem at a time, the first that applies, and changes no field, so the user can
// correct the input and try again.
bool TZIPOptions::passwordsAccepted()
{
    // Text typed before the box was cleared may still be in the disabled fields. It is ignored
    // here, so a reader of the fields has to look at cbCrypt first.
    if (!cbCrypt->isChecked())
        return true;
    QString problem;
    // Comparing first means the emptiness test needs only psw1: two empty fields are equal and
    // fall through to it, while one empty field already counts as a difference.
    if (psw1->text() != psw2->text())
        problem = TranslateKey(QStringLiteral("ZIPOptions.PasswordsDiffer"),
                               QStringLiteral("A megadott jelszavak nem azonosak!"));
    else if (psw1->text().isEmpty())
        problem = TranslateKey(QStringLiteral("ZIPOptions.PasswordEmpty"),
                               QStringLiteral("Kérem adja meg a jelszót!"));
    else if (cbMethod->currentIndex() == OlkArchive::BinaryJoin)
        problem = TranslateKey(QStringLiteral("ZIPOptions.JoinNotEncrypted"),
                               QStringLiteral("Bináris összefüzéskor az állományok nem "
                                              "titkosíthatók!"));
    if (problem.isEmpty())
        return true;
    ShowMessageDialog(problem, MsgDlgType::Warning, mbOK);
    return false;
}

void TZIPOptions::accept()
{
    if (passwordsAccepted())
        QDialog::accept();
}

// QDialog sends Escape and the close button here. Forwarding to accept gives them the same check
// and the same Accepted result.
void TZIPOptions::reject()
{
    accept();
}
