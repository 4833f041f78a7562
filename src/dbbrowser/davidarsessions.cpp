/*
 * Asks the user which open database window should share its session with a new one. The
 * constructor builds the modal dialog once and registers the first instance in a global pointer,
 * which the destructor clears. Each chooseOwner call refills the combo and a parallel list in the
 * same order, runs the dialog, and turns the chosen index back into a window.
 */
#include "davidarsessions.h"

#include "dbformparts.h"
#include "mdidavidar.h"

#include "frame/translate.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

TDAVidarSessions *DAVidarSessions = nullptr;

TDAVidarSessions::TDAVidarSessions(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarSessions)
        DAVidarSessions = this;
    setObjectName(QStringLiteral("DAVidarSessions"));
    setWindowTitle(QStringLiteral("Session választása"));
    setModal(true);

    cbWindows = new QComboBox(this);
    cbWindows->setObjectName(QStringLiteral("cbWindows"));
    Label1 = DbForm::label(this, "Label1", "Melyik adatbázis session-jét használja az új ablak?",
                           cbWindows);
    Label1->setWordWrap(true);
    btnOK = DbForm::okButton(this);
    btnNew = DbForm::cancelButton(this, "btnNew", "Új session létrehozása");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cbWindows);
    layout->addSpacing(4);
    layout->addLayout(DbForm::buttonRow({btnOK, btnNew}));
    // As high as its controls: no empty band above the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Label1->setMinimumWidth(310);

    TranslateComponentTexts(this, true);
}

TDAVidarSessions::~TDAVidarSessions()
{
    if (DAVidarSessions == this)
        DAVidarSessions = nullptr;
}

TmdiDAVidar *TDAVidarSessions::chooseOwner(const QList<TmdiDAVidar *> &owners)
{
    cbWindows->clear();
    m_windows.clear();
    for (TmdiDAVidar *window : owners) {
        cbWindows->addItem(window->databaseTitle());
        m_windows << window;
    }
    if (m_windows.isEmpty())
        return nullptr;
    cbWindows->setCurrentIndex(0);
    if (exec() != QDialog::Accepted || cbWindows->currentText().isEmpty())
        return nullptr;
    // exec() runs an event loop, so a listed window may be destroyed meanwhile; its QPointer is
    // then null. value() also gives null for an index out of range, so the caller gets a living
    // window or nullptr.
    return m_windows.value(cbWindows->currentIndex());
}
