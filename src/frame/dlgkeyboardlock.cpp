/*
 * Hides the program's child windows behind a modal password dialog and brings them back once the
 * password is right. Billentyzr1Click runs the dialog, and showEvent records each child's state
 * before minimising it. The button, the title bar's close and Escape all test passwordMatches
 * first and then leave through unlock, which restores the recorded states, empties the list and
 * ends the modal loop.
 */
#include "dlgkeyboardlock.h"

#include "fullimage.h"
#include "mdichild.h"
#include "options.h"
#include "quibmain.h"
#include "translate.h"

#include "platform/passwordhash.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

TdlgKeyboardLock *dlgKeyboardLock = nullptr;

namespace {

QString storedLockPassword()
{
    // Without the options form the password counts as unset, so the lock command does nothing.
    return Options ? Options->StoredLockPsw : QString();
}

void applyState(QMdiSubWindow *sub, Qt::WindowStates state)
{
    // The states are flags that can be combined, so the order decides: a window both minimised and
    // maximised comes back minimised.
    if (state & Qt::WindowMinimized)
        sub->showMinimized();
    else if (state & Qt::WindowMaximized)
        sub->showMaximized();
    else
        sub->showNormal();
}

} // namespace

TdlgKeyboardLock::TdlgKeyboardLock(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    dlgKeyboardLock = this;
    setObjectName(QStringLiteral("dlgKeyboardLock"));
    setWindowTitle(QStringLiteral("Quib - Billentyűzár"));

    auto *Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(fullimage(ImgLock).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *Label1 = new QLabel(QStringLiteral("Kérem adja meg a nyitó jelszót:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(16);
    Edit1->setFont(courier);
    Label1->setBuddy(Edit1);

    OKBtn = new QPushButton(QStringLiteral("Rendben"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TdlgKeyboardLock::OKBtnClick);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(Edit1, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(300);

    TranslateComponentTexts(this, true);
}

TdlgKeyboardLock::~TdlgKeyboardLock()
{
    // A later dialog may have taken over the global pointer; only its present holder clears it.
    if (dlgKeyboardLock == this)
        dlgKeyboardLock = nullptr;
}

void TdlgKeyboardLock::Billentyzr1Click()
{
    // The visibility test keeps a second command from starting another exec inside the running
    // one.
    if (storedLockPassword().isEmpty() || !dlgKeyboardLock || dlgKeyboardLock->isVisible())
        return;
    dlgKeyboardLock->exec();
}

bool TdlgKeyboardLock::passwordMatches() const
{
    const QString stored = storedLockPassword();
    // With no stored password there is nothing to verify against, so only an empty field matches.
    if (stored.isEmpty())
        return Edit1->text().isEmpty();
    return PasswordHash::verify(Edit1->text(), stored);
}

void TdlgKeyboardLock::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when the dialog is restored.
    // Going on would record the children as minimised and lose the states unlock has to give back.
    if (event->spontaneous())
        return;
    Edit1->clear();
    Edit1->setFocus();
    SavedWindows.clear();
    if (!QuibMain)
        return;
    MdiChild *active = QuibMain->activeChild();
    const QList<MdiChild *> children = QuibMain->childWindows();
    // All states are recorded before the first window is minimised, because minimising one changes
    // which window is active and can change the state of others.
    for (MdiChild *child : children) {
        QMdiSubWindow *sub = child->subWindow();
        if (!sub)
            continue;
        SavedWindows.append({child, sub->windowState(), child == active});
    }
    // The active window goes first: minimising it makes the area activate
    // another one, which would bring a window minimised before back.
    QList<MdiChild *> order = children;
    // Without an active child nothing is removed, and the order stays as it was.
    if (order.removeOne(active))
        order.prepend(active);
    for (MdiChild *child : std::as_const(order)) {
        if (QMdiSubWindow *sub = child->subWindow())
            sub->showMinimized();
    }
}

void TdlgKeyboardLock::OKBtnClick()
{
    if (passwordMatches()) {
        unlock();
        return;
    }
    Edit1->clear();
    Edit1->setFocus();
}

void TdlgKeyboardLock::unlock()
{
    // A window closed while locked is simply left out.
    QMdiArea *area = QuibMain ? QuibMain->mdi() : nullptr;
    // States come first and activation second: showing the other windows can move the activation,
    // so the window that was active is picked only after all have their states back.
    for (const SavedWindowState &saved : std::as_const(SavedWindows)) {
        if (QMdiSubWindow *sub = saved.form ? saved.form->subWindow() : nullptr)
            applyState(sub, saved.state);
    }
    for (const SavedWindowState &saved : std::as_const(SavedWindows)) {
        QMdiSubWindow *sub = saved.form ? saved.form->subWindow() : nullptr;
        if (!saved.active || !sub)
            continue;
        sub->show();
        if (area)
            area->setActiveSubWindow(sub);
    }
    SavedWindows.clear();
    // Called on the base class to end exec directly; going through reject would ask for the
    // password again.
    QDialog::done(QDialog::Accepted);
}

void TdlgKeyboardLock::closeEvent(QCloseEvent *event)
{
    // A dialog that is not showing locks nothing, so closing it needs no password.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // An ignored close event leaves the dialog up and the typed text in place, unlike OKBtnClick,
    // which clears a wrong password.
    if (!passwordMatches()) {
        event->ignore();
        return;
    }
    unlock();
    event->accept();
}

void TdlgKeyboardLock::reject()
{
    // Escape: like the title bar's close, only with the password.
    if (passwordMatches())
        unlock();
}
