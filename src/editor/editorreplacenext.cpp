/*
 * Asks whether one found match may be replaced and returns the answer as a modal result. The
 * constructor ties a result code to each of the four buttons; ask fills Label2 and then gets the
 * code from answerHook, if set, or from the modal loop. The same dialog serves repeated questions,
 * since each call overwrites the text.
 */
#include "editorreplacenext.h"

#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TEditorReplaceNext> EditorReplaceNext;

TEditorReplaceNext::TEditorReplaceNext(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditorReplaceNext"));
    setWindowTitle(QStringLiteral("Kérdés"));
    Label1 = new QLabel(QStringLiteral("Cserélhető a kijelölt szöveg ezzel:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    // The replacement is the user's own text, so markup in it has to appear as typed.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setMinimumWidth(320);

    auto button = [this](const char *name, const QString &caption, int result) {
        return ModalResultButton(this, name, caption, result);
    };
    btnYes = button("btnYes", QStringLiteral("&Csere"), mrYes);
    btnNo = button("btnNo", QStringLiteral("&Következő"), mrNo);
    btnAll = button("btnAll", QStringLiteral("Összeset"), mrYesToAll);
    btnAbort = button("btnAbort", QStringLiteral("&Mégsem"), mrAbort);
    btnYes->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnYes, btnNo, btnAll, btnAbort})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    TranslateComponentTexts(this, true);
}

int TEditorReplaceNext::ask(const QString &replacement)
{
    // Filled before the hook is tried, because the hook may read it from the dialog.
    Label2->setText(replacement);
    if (answerHook)
        return answerHook(*this);
    // Escape and the window button give 0: the same match is asked again.
    return exec();
}
