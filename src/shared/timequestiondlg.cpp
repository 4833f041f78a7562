/*
 * Asks a modal yes/no question that presses its default button when the time runs out. AskTimed()
 * creates the dialog, enters it in a static list, starts the count-down and waits in exec(); that
 * runs an event loop, so another question can open on top meanwhile. The list's length gives the
 * depth shown in the caption. Buttons, Esc and the timer all end in done(), with 1 for Yes and 2
 * for No.
 */
#include "timequestiondlg.h"

#include "formtranslator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int QuestionCaptionMessage = 456;
constexpr int NoCountdownMessage = 457;

QString questionCaption(int depth)
{
    return SharedMessage(QuestionCaptionMessage, QStringLiteral("Új ablak nyitása (%s)"), {depth});
}

QString noCaption(int secondsLeft)
{
    return SharedMessage(NoCountdownMessage, QStringLiteral("&Nem (%s)"), {secondsLeft});
}

// The open questions, outermost first. A list rather than a fixed table, so
// nesting has no limit but the stack.
QList<QPointer<TTimeQuestionDlg>> &openQuestions()
{
    static QList<QPointer<TTimeQuestionDlg>> questions;
    return questions;
}

} // namespace

TTimeQuestionDlg::TTimeQuestionDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeQuestionDlg"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Label1 = new QLabel(Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The question often quotes a web address: never interpret it.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    auto *bevelLayout = new QVBoxLayout(Bevel1);
    bevelLayout->setContentsMargins(6, 4, 6, 4);
    bevelLayout->addWidget(Label1);

    ButtonYes = new QPushButton(QStringLiteral("&Igen"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setDefault(true);
    ButtonYes->setAutoDefault(true);
    ButtonNo = new QPushButton(QStringLiteral("&Nem"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonYes);
    buttons->addWidget(ButtonNo);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(Bevel1, 1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(ButtonYes, &QPushButton::clicked, this, [this] { done(1); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(2); });
    connect(Timer1, &QTimer::timeout, this, &TTimeQuestionDlg::Timer1Timer);

    resize(242, 55);
}

TTimeQuestionDlg::~TTimeQuestionDlg() = default;

void TTimeQuestionDlg::startCountdown(const QString &text, int seconds, int defaultButton)
{
    DefaultButton = defaultButton;
    Label1->setText(text);
    Timer1->setInterval(1000);
    SecondsLeft = seconds;
    // Zero or fewer seconds do not answer at once: the first tick, one second later, does.
    ButtonNo->setText(noCaption(SecondsLeft));
    const QSize hint = sizeHint();
    // Measured after the texts are set, so the fixed size fits the question; 242 by 55 is the
    // lower limit.
    setFixedSize(qMax(hint.width(), 242), qMax(hint.height(), 55));
    Timer1->start();
}

void TTimeQuestionDlg::Timer1Timer()
{
    // Starting from 3, the button shows 3, 2 and 1, and the third tick answers.
    --SecondsLeft;
    if (SecondsLeft > 0) {
        ButtonNo->setText(noCaption(SecondsLeft));
        return;
    }
    Timer1->stop();
    // Clicking takes the same path as the user's own answer. click() does nothing on a disabled
    // button, so the default button must stay enabled.
    if (DefaultButton == 1)
        ButtonYes->click();
    else
        ButtonNo->click();
}

void TTimeQuestionDlg::done(int result)
{
    Timer1->stop();
    QDialog::done(result);
}

void TTimeQuestionDlg::reject()
{
    // The base class would end with 0 here; 2 keeps to this dialog's own codes.
    done(2);
}

int AskTimed(const QString &text, int seconds, int defaultButton)
{
    QList<QPointer<TTimeQuestionDlg>> &questions = openQuestions();
    QPointer<TTimeQuestionDlg> dialog = new TTimeQuestionDlg;
    questions.append(dialog);
    const int depth = int(questions.size());

    // Translation comes first, because the title and the No button's caption are written
    // afterwards and must not be replaced by the form's plain texts.
    TranslateSharedForm(dialog, true);
    dialog->setWindowTitle(questionCaption(depth));
    dialog->startCountdown(text, seconds, defaultButton);

    const int result = dialog->exec();
    // Nested questions end innermost first, so ours is the last entry.
    questions.resize(depth - 1);
    // The dialog has no parent, so it is deleted here. The guarded pointer is null if the dialog
    // was destroyed during exec(), and deleting null does nothing.
    delete dialog.data();
    // Any result other than 1 counts as No.
    return result == 1 ? 1 : 2;
}

int QuestionDepth()
{
    return int(openQuestions().size());
}

TTimeQuestionDlg *OpenQuestion(int depth)
{
    const QList<QPointer<TTimeQuestionDlg>> &questions = openQuestions();
    // Depth counts from 1 and the list from 0, so depth 1 is entry 0.
    if (depth < 1 || depth > questions.size())
        return nullptr;
    return questions.at(depth - 1);
}
