/*
 * Exercises the program's message boxes with nobody there to click. A MessageDialogHook receives
 * each box before it would wait for the user, and the number it returns becomes the result of the
 * call. MessageAnswers presses queued buttons and records what was shown, while InspectingHook
 * lets a test examine the box itself. Hooks install themselves when built and put the previous one
 * back when destroyed, so they nest and must go away in reverse order. Tests of pure appearance
 * create the box without running it.
 */
#include "quibtest.h"

#include "messageanswers.h"
#include "shared/messagedialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <functional>

Q_DECLARE_METATYPE(MsgDlgType)
Q_DECLARE_METATYPE(MsgDlgButtons)

namespace {

// A hook that lets a test look at the box itself before answering it.
class InspectingHook : public MessageDialogHook
{
public:
    // The previous hook is read in the initialiser list, before the body installs this one. The
    // other way round, the hook would remember itself and never be removed.
    explicit InspectingHook(std::function<int(QDialog &)> inspect)
        : m_inspect(std::move(inspect)), m_previous(CurrentMessageDialogHook())
    {
        SetMessageDialogHook(this);
    }
    ~InspectingHook() override { SetMessageDialogHook(m_previous); }
    // Whatever the function returns is handed to the caller of the box, so a test can also pass
    // out its own codes in place of a button's result.
    int answer(QDialog &box) override { return m_inspect(box); }

private:
    std::function<int(QDialog &)> m_inspect;
    // Not owned; it has to outlive this hook, which scopes on the stack ensure.
    MessageDialogHook *m_previous;
};

// The mean width of the 52 Latin letters, rounded down to whole pixels. Dialog units are based on
// this measure, so the expected button widths below depend on it.
int averageCharWidth(const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(
               QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
           52;
}

// The eleven button kinds together, to show that a kind behaves the same in company as alone and
// to find the width set by the widest caption.
const MsgDlgButtons AllButtons = mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore |
                                 mbAll | mbNoToAll | mbYesToAll | mbHelp;

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before each test and each data row, so a test that switches to the standard boxes does
    // not need to switch back.
    void init() { SetHungarianMessageBoxes(true); }

    void confirmationYesNo();
    void buttonKinds_data();
    void buttonKinds();
    void buttonsInFixedOrder();
    void defaultAndEscape_data();
    void defaultAndEscape();
    void titleBarCloseGivesCancel();
    void escapeKey();
    void enterPressesDefault();
    void captionsAndIcons_data();
    void captionsAndIcons();
    void minimumButtonWidth();
    void layout();
    void lineBreaks_data();
    void lineBreaks();
    void messageIsPlainText();
    void position();
    void standardBox_data();
    void standardBox();
    void standardBoxTitleBarClose();
    void showMessageDialogFollowsSwitch();
    void unexpectedBoxesDoNotHang();
};

void TestMessageDialog::initTestCase()
{
    // Custom boxes have no caption of their own and show this name, which captionsAndIcons relies
    // on.
    QApplication::setApplicationDisplayName(QStringLiteral("Quib by Orvalink"));
}

void TestMessageDialog::confirmationYesNo()
{
    MessageAnswers answers;
    // Answers are used up in order, one per box: the first box gets Yes, the second No. Buttons
    // are named by their fixed English names, so the queue does not depend on the captions'
    // language.
    answers.press(QStringLiteral("Yes")).press(QStringLiteral("No"));
    QCOMPARE(
        ShowMessageDialog(QStringLiteral("Folytatja?"), MsgDlgType::Confirmation, mbYes | mbNo),
        int(mrYes));
    QCOMPARE(
        ShowMessageDialog(QStringLiteral("Folytatja?"), MsgDlgType::Confirmation, mbYes | mbNo),
        int(mrNo));
    QCOMPARE(answers.count(), 2);
    const MessageAnswers::Shown &shown = answers.shown().first();
    QCOMPARE(shown.title, QStringLiteral("Kérdés"));
    QCOMPARE(shown.text, QStringLiteral("Folytatja?"));
    // The captions keep their & marks, which set the keyboard shortcut and are not drawn.
    QCOMPARE(shown.buttons, (QStringList{QStringLiteral("&Igen"), QStringLiteral("&Nem")}));
    QCOMPARE(shown.defaultButton, QStringLiteral("Yes"));
    QCOMPARE(shown.escapeButton, QStringLiteral("No"));
    QVERIFY(answers.unexpected().isEmpty());
}

// One row per button kind: flag, fixed name, Hungarian caption and the number returned to the
// caller. standardBox uses the same rows without the captions, so names and results must hold for
// both sorts of box.
void TestMessageDialog::buttonKinds_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");

    QTest::newRow("Yes") << int(mbYes) << "Yes"
                         << "&Igen" << 6;
    QTest::newRow("No") << int(mbNo) << "No"
                        << "&Nem" << 7;
    QTest::newRow("OK") << int(mbOK) << "OK"
                        << "&Rendben" << 1;
    QTest::newRow("Cancel") << int(mbCancel) << "Cancel"
                            << "&Mégsem" << 2;
    QTest::newRow("Abort") << int(mbAbort) << "Abort"
                           << "&Megszakít" << 3;
    QTest::newRow("Retry") << int(mbRetry) << "Retry"
                           << "Újra" << 4;
    QTest::newRow("Ignore") << int(mbIgnore) << "Ignore"
                            << "Kihagy" << 5;
    QTest::newRow("All") << int(mbAll) << "All"
                         << "Összes" << 8;
    QTest::newRow("NoToAll") << int(mbNoToAll) << "NoToAll"
                             << "&Egyik sem" << 9;
    QTest::newRow("YesToAll") << int(mbYesToAll) << "YesToAll"
                              << "Ige&n, mindet" << 10;
    // Help returns 0, a value that no other button here gives.
    QTest::newRow("Help") << int(mbHelp) << "Help"
                          << "&Súgó" << 0;
}

void TestMessageDialog::buttonKinds()
{
    QFETCH(int, flag);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, result);

    // Alone, and among all the other kinds: the button keeps its caption and result.
    for (MsgDlgButtons set : {MsgDlgButtons(MsgDlgBtn(flag)), AllButtons}) {
        // Made anew for each set, so the count of 1 and the last box shown belong to this round
        // alone.
        MessageAnswers answers;
        answers.press(name);
        QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Information, set), result);
        QCOMPARE(answers.count(), 1);
        const MessageAnswers::Shown &shown = answers.last();
        QVERIFY(shown.expected);
        // Names and captions are parallel lists: the position of the name is also the position of
        // its caption.
        const qsizetype at = shown.names.indexOf(name);
        QVERIFY(at >= 0);
        QCOMPARE(shown.buttons.at(at), caption);
    }
}

void TestMessageDialog::buttonsInFixedOrder()
{
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    // The order of the flags given does not matter.
    HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Warning,
                        mbHelp | mbYesToAll | mbNoToAll | mbAll | mbIgnore | mbRetry | mbAbort |
                            mbCancel | mbOK | mbNo | mbYes);
    // The flags above were given in reverse, yet the row runs from Yes to Help. Flags combined
    // with | carry no order, so the box must use one of its own.
    QCOMPARE(answers.last().names, (QStringList{"Yes", "No", "OK", "Cancel", "Abort", "Retry",
                                                "Ignore", "All", "NoToAll", "YesToAll", "Help"}));
    QCOMPARE(answers.last().buttons,
             (QStringList{"&Igen", "&Nem", "&Rendben", "&Mégsem", "&Megszakít", "Újra", "Kihagy",
                          "Összes", "&Egyik sem", "Ige&n, mindet", "&Súgó"}));
}

// The rows show the order of choice. The default is OK if present, then Yes, then Retry; Escape
// goes to Cancel, then No, and to OK when neither is there. So Yes with OK gives OK for both, and
// Yes, No and Cancel give Yes and Cancel.
void TestMessageDialog::defaultAndEscape_data()
{
    QTest::addColumn<MsgDlgButtons>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QString>("escapeButton");

    QTest::newRow("OK") << MsgDlgButtons(mbOK) << "OK"
                        << "OK";
    QTest::newRow("OK Cancel") << (mbOK | mbCancel) << "OK"
                               << "Cancel";
    QTest::newRow("Yes OK") << (mbYes | mbOK) << "OK"
                            << "OK";
    QTest::newRow("Yes No") << (mbYes | mbNo) << "Yes"
                            << "No";
    QTest::newRow("Yes No Cancel") << (mbYes | mbNo | mbCancel) << "Yes"
                                   << "Cancel";
    QTest::newRow("Retry Cancel") << (mbRetry | mbCancel) << "Retry"
                                  << "Cancel";
    // Retry is the default only without Yes, and neither of the two can serve as the Escape
    // button.
    QTest::newRow("Yes Retry") << (mbYes | mbRetry) << "Yes"
                               << "";
    // YesToAll does not stand in for Yes, so there is no default at all, while No still takes
    // Escape.
    QTest::newRow("No YesToAll") << (mbNo | mbYesToAll) << ""
                                 << "No";
    QTest::newRow("No Abort YesToAll") << (mbNo | mbAbort | mbYesToAll) << ""
                                       << "No";
    QTest::newRow("Abort Ignore") << (mbAbort | mbIgnore) << ""
                                  << "";
}

void TestMessageDialog::defaultAndEscape()
{
    QFETCH(MsgDlgButtons, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(QString, escapeButton);

    // The test macros return without a value and cannot be used in a function that returns int, so
    // each check has its own negative code. A failed comparison then shows which one it was; 100
    // is no button's result and means that all passed.
    InspectingHook hook([&](QDialog &box) {
        const QList<QAbstractButton *> list = MessageBoxButtons(box);
        for (QAbstractButton *button : list) {
            auto *push = qobject_cast<QPushButton *>(button);
            // Exactly the default button carries the default mark.
            if (push->isDefault() != (push->objectName() == defaultButton))
                return -1;
        }
        QAbstractButton *def = MessageBoxDefaultButton(box);
        QAbstractButton *esc = MessageBoxEscapeButton(box);
        // A missing button is treated as an empty name, so the rows without a default or Escape
        // button compare like the others.
        if ((def ? def->objectName() : QString()) != defaultButton)
            return -2;
        if ((esc ? esc->objectName() : QString()) != escapeButton)
            return -3;
        return 100;
    });
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, buttons), 100);
}

void TestMessageDialog::titleBarCloseGivesCancel()
{
    MessageAnswers answers;
    // One answer for each of the two boxes below.
    answers.press(MessageAnswers::titleBarClose()).press(MessageAnswers::titleBarClose());
    // No is the Escape button here, but closing the box still gives 2.
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo),
             int(mrCancel));
    // A box without an Escape button closes with 2 as well.
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbAbort | mbIgnore),
             int(mrCancel));
    QVERIFY(answers.unexpected().isEmpty());
}

void TestMessageDialog::escapeKey()
{
    // Escape presses the Escape button: No in a No/YesToAll box.
    InspectingHook hook([](QDialog &box) {
        // The hook shows the box itself because key events need a visible window, and no event
        // loop of the box is running.
        box.show();
        QTest::keyClick(&box, Qt::Key_Escape);
        // A key that pressed a button has closed the box, so its result can be read. A box still
        // open gives -1, which no button returns.
        const int result = box.isVisible() ? -1 : box.result();
        // Closes a box the key left open, so that it does not stay on screen after the call.
        box.hide();
        return result;
    });
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbNo | mbYesToAll),
             int(mrNo));
    // OK and Cancel are both there and Cancel wins, giving 2 rather than the 1 of OK.
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Error, mbOK | mbCancel),
             int(mrCancel));
    // Without an Escape button the key does nothing: the box stays open.
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Error, mbAbort | mbIgnore), -1);
}

void TestMessageDialog::enterPressesDefault()
{
    InspectingHook hook([](QDialog &box) {
        box.show();
        QTest::keyClick(&box, Qt::Key_Return);
        // The same reading as in escapeKey: -1 would mean that Enter pressed nothing.
        const int result = box.isVisible() ? -1 : box.result();
        box.hide();
        return result;
    });
    // Yes is the first choice here, so Enter gives 6. In the Retry and Cancel box below it falls
    // to Retry and gives 4.
    QCOMPARE(
        HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo | mbCancel),
        int(mrYes));
    QCOMPARE(HungarianMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbRetry | mbCancel),
             int(mrRetry));
}

void TestMessageDialog::captionsAndIcons_data()
{
    QTest::addColumn<MsgDlgType>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("icon");

    QTest::newRow("warning") << MsgDlgType::Warning << "Vigyázat" << true;
    QTest::newRow("error") << MsgDlgType::Error << "Hiba" << true;
    QTest::newRow("information") << MsgDlgType::Information << "Információ" << true;
    QTest::newRow("confirmation") << MsgDlgType::Confirmation << "Kérdés" << true;
    // The only type without an icon, and the only one whose caption is the application's name.
    QTest::newRow("custom") << MsgDlgType::Custom << "Quib by Orvalink" << false;
}

void TestMessageDialog::captionsAndIcons()
{
    QFETCH(MsgDlgType, type);
    QFETCH(QString, caption);
    QFETCH(bool, icon);

    // Created but not run, so no hook is involved and the test owns the box.
    std::unique_ptr<QDialog> box(CreateHungarianMessageDialog(QStringLiteral("x"), type, mbOK));
    QCOMPARE(box->windowTitle(), caption);
    auto *image = box->findChild<QLabel *>(QStringLiteral("Image"));
    // Works both ways: the label must be there for the types with an icon and must not exist at
    // all for Custom.
    QCOMPARE(image != nullptr, icon);
    auto *message = box->findChild<QLabel *>(QStringLiteral("Message"));
    QVERIFY(message);
    QVERIFY(message->wordWrap());
    if (icon) {
        QCOMPARE(image->size(), QSize(32, 32));
        // The text starts right of the icon.
        QVERIFY(message->x() > image->geometry().right());
    }
}

void TestMessageDialog::minimumButtonWidth()
{
    std::unique_ptr<QDialog> box(
        CreateHungarianMessageDialog(QStringLiteral("x"), MsgDlgType::Information, mbOK));
    const int avg = averageCharWidth(box->font());
    // A horizontal dialog unit is a quarter of the average character width, and adding 2 before
    // the division rounds to the nearest pixel. With an average of 7 this is (490 + 2) / 4 = 123,
    // where the exact value is 122.5.
    const int minimum = (70 * avg + 2) / 4; // 70 horizontal dialog units, rounded
    auto *ok = box->findChild<QPushButton *>(QStringLiteral("OK"));
    QVERIFY(ok);
    // Measured without the & of the caption, since the mark takes no room on the button, plus 8
    // pixels around the text.
    const int captionWidth =
        QFontMetrics(box->font()).horizontalAdvance(QStringLiteral("Rendben")) + 8;
    // The minimum applies unless the caption needs more, whichever font the machine has.
    QCOMPARE(ok->width(), qMax(minimum, captionWidth));
    QVERIFY(ok->width() >= minimum);
    // The platform's own box would use 50 units: ours is wider than that.
    QVERIFY(ok->width() > (50 * avg + 2) / 4);

    // Every button of a box has the width of the widest caption when that is wider.
    std::unique_ptr<QDialog> all(
        CreateHungarianMessageDialog(QStringLiteral("x"), MsgDlgType::Information, AllButtons));
    const QList<QAbstractButton *> buttons = MessageBoxButtons(*all);
    // The longest of the eleven captions sets the width for the whole row, even for short ones
    // such as Nem.
    const int widest =
        QFontMetrics(all->font()).horizontalAdvance(QStringLiteral("Igen, mindet")) + 8;
    for (QAbstractButton *button : buttons)
        QCOMPARE(button->width(), qMax(minimum, widest));
}

void TestMessageDialog::layout()
{
    // 14 characters repeated 80 times make 1120, enough to fill several lines at half the width of
    // the screen.
    const QString longText = QStringLiteral("hosszú szöveg ").repeated(80);
    std::unique_ptr<QDialog> box(
        CreateHungarianMessageDialog(longText, MsgDlgType::Warning, mbYes | mbNo | mbCancel));
    auto *message = box->findChild<QLabel *>(QStringLiteral("Message"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Wrapped within half the screen's width, on more than one line.
    QVERIFY(message->width() <= screen.width() / 2);
    // Higher than two lines of the font, which shows that the text was really wrapped and not cut
    // off.
    QVERIFY(message->height() > 2 * QFontMetrics(box->font()).height());

    // One row of buttons below the text, centred, left to right in the fixed order.
    const QList<QAbstractButton *> buttons = MessageBoxButtons(*box);
    QCOMPARE(buttons.size(), 3);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // All buttons share the first one's top edge, so the row did not wrap.
        QCOMPARE(buttons[i]->y(), buttons[0]->y());
        QVERIFY(buttons[i]->y() > message->geometry().bottom());
        if (i > 0)
            QVERIFY(buttons[i]->x() > buttons[i - 1]->geometry().right());
    }
    const int rowLeft = buttons.first()->x();
    // QRect::right() is the last pixel inside, one less than x plus width, hence the extra 1. A
    // button at 200 that is 80 wide ends at 279, and in a box of 300 it leaves 300 - 279 - 1 = 20.
    const int rowRight = box->width() - buttons.last()->geometry().right() - 1;
    // One pixel of difference is allowed, as an odd amount of free space cannot be halved evenly.
    // The checks against the screen below allow it for the same reason.
    QVERIFY(qAbs(rowLeft - rowRight) <= 1);
    // The whole box fits its content and is centred on the screen.
    QVERIFY(box->width() >= message->geometry().right());
    QVERIFY(box->height() > buttons.first()->geometry().bottom());
    QVERIFY(qAbs(box->x() - (screen.width() - box->width()) / 2) <= 1);
    QVERIFY(qAbs(box->y() - (screen.height() - box->height()) / 2) <= 1);

    // A short text still leaves room for the 32-pixel icon.
    std::unique_ptr<QDialog> small(
        CreateHungarianMessageDialog(QStringLiteral("x"), MsgDlgType::Warning, mbOK));
    // With a one-letter text the icon is the taller part, so it decides where the button row may
    // begin.
    auto *okButton = small->findChild<QPushButton *>(QStringLiteral("OK"));
    QVERIFY(okButton->y() >=
            small->findChild<QLabel *>(QStringLiteral("Image"))->geometry().bottom());
}

void TestMessageDialog::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // A line feed followed by a carriage return counts as one break, like the more usual opposite
    // order.
    QTest::newRow("LF CR") << "Sikeres!\n\rKész"
                           << "Sikeres!\nKész";
    // Pairs are taken from the left, so the four characters make two breaks. Replacing \r\n first
    // would find \n, \r\n and \r and leave three.
    QTest::newRow("LF CR twice") << "Hiba:\n\r\n\rok"
                                 << "Hiba:\n\nok";
    // Two equal characters are no pair: each is a break of its own, which keeps the empty line.
    QTest::newRow("two CR") << "Oldal:\r\rKész"
                            << "Oldal:\n\nKész";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("LF") << "a\nb"
                        << "a\nb";
    // Three characters, two breaks: one pair and a single carriage return left over.
    QTest::newRow("CR LF CR") << "a\r\n\rb"
                              << "a\n\nb";
}

void TestMessageDialog::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    ShowMessageDialog(text, MsgDlgType::Information, mbOK);
    QCOMPARE(answers.last().text, shown);

    // The same text through the standard box, which must show the same breaks.
    SetHungarianMessageBoxes(false);
    answers.press(QStringLiteral("OK"));
    ShowMessageDialog(text, MsgDlgType::Information, mbOK);
    QCOMPARE(answers.last().text, shown);
}

void TestMessageDialog::messageIsPlainText()
{
    std::unique_ptr<QDialog> box(CreateHungarianMessageDialog(QStringLiteral("<b>nem félkövér</b>"),
                                                              MsgDlgType::Error, mbOK));
    auto *message = box->findChild<QLabel *>(QStringLiteral("Message"));
    // Without this format a QLabel guesses from the text and would take the tags for markup, so a
    // message that quotes HTML would lose them.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(message->text(), QStringLiteral("<b>nem félkövér</b>"));
}

void TestMessageDialog::position()
{
    QList<QPoint> seen;
    // Only the position is of interest, so the result is an arbitrary 0 that is not checked.
    InspectingHook hook([&](QDialog &box) {
        seen.append(box.pos());
        return 0;
    });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Same text, type and buttons as the boxes below, so it has the same size and its position
    // shows where a centred one belongs.
    std::unique_ptr<QDialog> probe(
        CreateHungarianMessageDialog(QStringLiteral("x"), MsgDlgType::Error, mbOK));
    const QPoint centred = probe->pos();
    QVERIFY(qAbs(centred.x() - (screen.width() - probe->width()) / 2) <= 1);

    // The two numbers after the help context are x and y. A value of -1 centres the box along that
    // axis alone, so 15 with -1 keeps the left edge at 15 and centres only the height.
    HungarianMessageDlgPosHelp(QStringLiteral("x"), MsgDlgType::Error, mbOK, 0, 15, 25, QString());
    HungarianMessageDlgPosHelp(QStringLiteral("x"), MsgDlgType::Error, mbOK, 0, 15, -1, QString());
    HungarianMessageDlgPosHelp(QStringLiteral("x"), MsgDlgType::Error, mbOK, 0, -1, 25, QString());
    HungarianMessageDlgPosHelp(QStringLiteral("x"), MsgDlgType::Error, mbOK, 0, -1, -1, QString());
    QCOMPARE(seen, (QList<QPoint>{QPoint(15, 25), QPoint(15, centred.y()), QPoint(centred.x(), 25),
                                  centred}));
}

void TestMessageDialog::standardBox_data()
{
    // The caption column comes along but is not fetched, since the standard box has texts of its
    // own.
    buttonKinds_data();
}

void TestMessageDialog::standardBox()
{
    QFETCH(int, flag);
    QFETCH(QString, name);
    QFETCH(int, result);

    MessageAnswers answers;
    answers.press(name);
    bool isStandard = false;
    {
        // Sits in front of the queue: it notes the kind of box, then passes it on to be answered
        // and recorded as usual. The inner scope removes it before the records are read.
        InspectingHook probe([&](QDialog &box) {
            isStandard = qobject_cast<QMessageBox *>(&box) != nullptr;
            return answers.answer(box);
        });
        QCOMPARE(StandardMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, MsgDlgBtn(flag)),
                 result);
    }
    QVERIFY(isStandard);
    // Exactly one button was asked for, so the box may not add any, and it carries the same fixed
    // name as in the Hungarian box.
    QCOMPARE(answers.last().names, QStringList{name});
    QVERIFY(answers.last().expected);
    // Standard texts, not the Hungarian ones.
    QVERIFY(answers.last().title != QStringLiteral("Kérdés"));
    // The wording depends on the platform and its language, so the test asks only for some text
    // that is not the Hungarian one.
    QVERIFY(!answers.last().buttons.first().isEmpty());
    QVERIFY(!answers.last().buttons.first().contains(QStringLiteral("Igen")));
}

void TestMessageDialog::standardBoxTitleBarClose()
{
    MessageAnswers answers;
    answers.press(MessageAnswers::titleBarClose());
    // Closing gives 2 although No is the Escape button and would give 7, the same as in the
    // Hungarian box, so callers need not know which sort was shown.
    QCOMPARE(StandardMessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo),
             int(mrCancel));
    QCOMPARE(answers.last().escapeButton, QStringLiteral("No"));
    QCOMPARE(answers.last().defaultButton, QStringLiteral("Yes"));
}

void TestMessageDialog::showMessageDialogFollowsSwitch()
{
    MessageAnswers answers;
    answers.press(QStringLiteral("Yes")).press(QStringLiteral("Yes"));
    QVERIFY(HungarianMessageBoxes());
    // The switch changes the look alone: 6 comes back for Yes in both sorts of box, and the names
    // stay the same.
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo), 6);
    SetHungarianMessageBoxes(false);
    QVERIFY(!HungarianMessageBoxes());
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo), 6);
    QCOMPARE(answers.shown().at(0).buttons.first(), QStringLiteral("&Igen"));
    QVERIFY(answers.shown().at(1).buttons.first() != QStringLiteral("&Igen"));
    QCOMPARE(answers.shown().at(1).names, (QStringList{"Yes", "No"}));
}

void TestMessageDialog::unexpectedBoxesDoNotHang()
{
    MessageAnswers answers;
    // Boxes without a usable answer are the point of this test, so the helper is told to put up
    // with them.
    answers.allowUnexpected();
    // Empty queue: answered like Escape, recorded as unexpected.
    QCOMPARE(
        ShowMessageDialog(QStringLiteral("váratlan"), MsgDlgType::Confirmation, mbNo | mbYesToAll),
        int(mrNo));
    // A queued button the box does not have: the same.
    answers.press(QStringLiteral("Retry"));
    // The box has no Retry, so the answer falls back to its Escape button. With OK alone that is
    // OK, giving 1.
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MsgDlgType::Error, mbOK), int(mrOk));
    // No Escape button at all: closed like the title bar does.
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MsgDlgType::Error, mbAbort | mbIgnore),
             int(mrCancel));
    QCOMPARE(answers.unexpected().size(), 3);
    QCOMPARE(answers.unexpected().first().text, QStringLiteral("váratlan"));
    // The Retry that could not be pressed has left the queue too; otherwise it would be tried on
    // the next box and shift the answers that follow.
    QCOMPARE(answers.pending(), 0);

    // After the helper is gone, the previous hook (none) is back.
    MessageDialogHook *inner = nullptr;
    {
        MessageAnswers nested;
        inner = CurrentMessageDialogHook();
        // The newest helper is in charge while it lives, ahead of the outer one.
        QCOMPARE(inner, static_cast<MessageDialogHook *>(&nested));
    }
    // The inner helper is gone, and the outer one, not an empty hook, is active again.
    QCOMPARE(CurrentMessageDialogHook(), static_cast<MessageDialogHook *>(&answers));
}

QUIB_TEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
