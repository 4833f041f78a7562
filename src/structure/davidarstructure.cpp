/*
 * Asks which structure window a table goes to, in one modal dialog that is made on first use and
 * found again through the global DAVidarStructure. A caller gets it from davidarStructureDialog,
 * fills it with setWindows and reads chosenWindow after the user's choice. The combo box rows and
 * m_windows are filled in step, so one row number serves both.
 */
#include "davidarstructure.h"

#include "mdistructure.h"

#include "dbbrowser/dbformparts.h"
#include "frame/quibmain.h"
#include "frame/translate.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarStructure *DAVidarStructure = nullptr;

TDAVidarStructure *davidarStructureDialog()
{
    // The constructor enters itself in the global, so the result of new needs no assignment here.
    if (!DAVidarStructure)
        new TDAVidarStructure(QuibMain);
    return DAVidarStructure;
}

TDAVidarStructure::TDAVidarStructure(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarStructure)
        DAVidarStructure = this;
    setObjectName(QStringLiteral("DAVidarStructure"));
    setWindowTitle(QStringLiteral("Tábla másolása struktúra ablakba"));
    setModal(true);

    celWindow = new QComboBox(this);
    celWindow->setObjectName(QStringLiteral("celWindow"));
    OKBtn = DbForm::okButton(this, "OKBtn");
    CancelBtn = DbForm::cancelButton(this, "CancelBtn");

    auto *form = new QFormLayout;
    form->addRow(DbForm::label(this, "Label1", "A cél ablak:", celWindow), celWindow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({OKBtn, CancelBtn}));
    setFixedSize(400, 110);

    TranslateComponentTexts(this, true);
}

TDAVidarStructure::~TDAVidarStructure()
{
    if (DAVidarStructure == this)
        DAVidarStructure = nullptr;
}

void TDAVidarStructure::setWindows(const QList<TmdiStructure *> &windows, int preselect)
{
    celWindow->clear();
    m_windows.clear();
    for (TmdiStructure *window : windows) {
        celWindow->addItem(window->windowTitle());
        m_windows.append(window);
    }
    // A preselect past the last row chooses nothing: with two windows, 2 becomes -1.
    celWindow->setCurrentIndex(preselect < celWindow->count() ? preselect : -1);
}

TmdiStructure *TDAVidarStructure::chosenWindow() const
{
    const int i = celWindow->currentIndex();
    // The QPointer turns null by itself when its window is destroyed.
    return i >= 0 && i < m_windows.size() ? m_windows[i].data() : nullptr;
}
