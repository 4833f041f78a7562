/*
 * Builds message boxes in two styles, a hand-placed dialog with Hungarian captions and Qt's
 * QMessageBox, both filled from the ButtonKinds table. ShowMessageDialog() picks the style by a
 * process-wide flag. Both styles end in runBox(), which hands the box to an installed hook or runs
 * it modally and reads the answer with MessageBoxResult(). Buttons carry the table's object names
 * in both styles, and the standard box's result is looked up by that name. The MessageBox...
 * readers accept either style, so a hook can inspect a box without knowing which it got.
 */
#include "messagedialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <array>
#include <memory>

namespace {

// One row describes a button for both styles. The name is more than a label: resultForName() and
// MessageBoxButtons() find buttons by it, so it must stay unique in the table.
struct ButtonKind
{
    MsgDlgBtn flag;
    const char *caption; // Hungarian caption
    const char *name;    // objectName
    int result;
    // NoButton marks a kind Qt has no standard button for; StandardMessageDlg() then adds a custom
    // one.
    QMessageBox::StandardButton standard;
};

// In the fixed order of the button kinds, which is also the order in a box.
const std::array<ButtonKind, 11> ButtonKinds = {{
    {mbYes, "&Igen", "Yes", mrYes, QMessageBox::Yes},
    {mbNo, "&Nem", "No", mrNo, QMessageBox::No},
    {mbOK, "&Rendben", "OK", mrOk, QMessageBox::Ok},
    {mbCancel, "&Mégsem", "Cancel", mrCancel, QMessageBox::Cancel},
    {mbAbort, "&Megszakít", "Abort", mrAbort, QMessageBox::Abort},
    {mbRetry, "Újra", "Retry", mrRetry, QMessageBox::Retry},
    {mbIgnore, "Kihagy", "Ignore", mrIgnore, QMessageBox::Ignore},
    {mbAll, "Összes", "All", mrAll, QMessageBox::NoButton},
    {mbNoToAll, "&Egyik sem", "NoToAll", mrNoToAll, QMessageBox::NoToAll},
    {mbYesToAll, "Ige&n, mindet", "YesToAll", mrYesToAll, QMessageBox::YesToAll},
    {mbHelp, "&Súgó", "Help", mrNone, QMessageBox::Help},
}};

// Only the pointer is kept, so a hook must outlive its installation; null means boxes are shown to
// the user.
MessageDialogHook *messageHook = nullptr;
bool hungarianBoxes = true;

// The default button is OK, else Yes, else Retry; Escape answers with Cancel,
// else No, else OK.
MsgDlgBtn defaultKind(MsgDlgButtons buttons)
{
    // The order of this list is the priority, not the order of ButtonKinds: Yes, No and Cancel
    // together give Yes here and Cancel in escapeKind().
    for (MsgDlgBtn kind : {mbOK, mbYes, mbRetry})
        if (buttons.testFlag(kind))
            return kind;
    // Matches no row of the table, so no button is marked as default.
    return MsgDlgBtn(0);
}

MsgDlgBtn escapeKind(MsgDlgButtons buttons)
{
    for (MsgDlgBtn kind : {mbCancel, mbNo, mbOK})
        if (buttons.testFlag(kind))
            return kind;
    return MsgDlgBtn(0);
}

int resultForName(const QString &name)
{
    for (const ButtonKind &kind : ButtonKinds)
        if (name == QLatin1String(kind.name))
            return kind.result;
    // A name outside the table, as on a button this code did not add, counts as Cancel.
    return mrCancel;
}

QString hungarianCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QStringLiteral("Vigyázat");
    case MsgDlgType::Error:
        return QStringLiteral("Hiba");
    case MsgDlgType::Information:
        return QStringLiteral("Információ");
    case MsgDlgType::Confirmation:
        return QStringLiteral("Kérdés");
    case MsgDlgType::Custom:
        break;
    }
    // Custom has no caption of its own and shows the application's name.
    return QGuiApplication::applicationDisplayName();
}

QString standardCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::tr("Warning");
    case MsgDlgType::Error:
        return QMessageBox::tr("Error");
    case MsgDlgType::Information:
        return QMessageBox::tr("Information");
    case MsgDlgType::Confirmation:
        return QMessageBox::tr("Confirm");
    case MsgDlgType::Custom:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

QStyle::StandardPixmap iconFor(MsgDlgType type, bool *hasIcon)
{
    *hasIcon = true;
    switch (type) {
    case MsgDlgType::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error:
        return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information:
        return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::Custom:
        break;
    }
    *hasIcon = false;
    // Only a filler for the return value; callers must look at hasIcon before using it.
    return QStyle::SP_CustomBase;
}

QMessageBox::Icon standardIconFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Rounds like the platform's MulDiv, which dialog-unit conversion is built on.
int mulDiv(int number, int numerator, int denominator)
{
    // Doubling both sides and adding the denominator rounds halves up: 10 * 7 / 4 is 17.5,
    // computed as (140 + 4) / 8 = 18. This holds for non-negative values and a positive
    // denominator. The 64-bit product keeps large inputs from overflowing.
    return int((qint64(number) * numerator * 2 + denominator) / (qint64(denominator) * 2));
}

QRect screenGeometry()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed size stands in, so the layout still has a width to wrap the text
    // at.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QString withoutMnemonic(const QString &caption)
{
    QString text = caption;
    // After a removal the next character slides to position i and the loop steps over it, which is
    // why the second "&" of a pair survives.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1); // "&&" keeps one "&"
    }
    return text;
}

// The Hungarian box. Buttons close it with their own result; Escape presses the
// Escape button when there is one; closing it through the title bar gives 2.
class HungarianMessageBox : public QDialog
{
public:
    HungarianMessageBox()
        : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint)
    {}

    void answer(int result)
    {
        // Set before done(), so that a close event or reject() that follows cannot replace this
        // result with mrCancel.
        m_answered = true;
        done(result);
    }

    QList<QAbstractButton *> buttons;
    QAbstractButton *defaultButton = nullptr;
    QAbstractButton *escapeButton = nullptr;
    QLabel *message = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepted even when no button answers to Escape, so the key does nothing then; passed on,
        // QDialog would reject the box. Escape with a modifier still takes QDialog's path.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (escapeButton)
                escapeButton->click();
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // Not answered yet means no button closed the box, so this is a title bar close.
        if (!m_answered)
            answer(mrCancel);
        event->accept();
    }

public:
    void reject() override
    {
        // The guard lets the first answer stand when reject() arrives after a button's result.
        if (!m_answered)
            answer(mrCancel);
    }

private:
    bool m_answered = false;
};

// Notes that the standard box was closed through its title bar before any
// button was pressed, which counts as Cancel whatever button Qt picks for it.
class TitleBarCloseWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A close event can also follow a button press; clickedButton() is still null only when
        // the close came first. The event is just noted and passed on, so the box closes as usual.
        // MessageBoxResult() reads the property.
        if (event->type() == QEvent::Close) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && !box->clickedButton())
                box->setProperty("closedByTitleBar", true);
        }
        return QObject::eventFilter(watched, event);
    }
};

// With a hook installed the box is not executed here, and the hook's return value is the answer as
// it stands.
int runBox(QDialog &box)
{
    if (messageHook)
        return messageHook->answer(box);
    box.exec();
    return MessageBoxResult(box);
}

} // namespace

QString MessageLineBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Only two different characters form a pair: "\r\n" and "\n\r" give one break each,
            // while "\n\n" stays two and keeps its empty line.
            const QChar pair = c == QLatin1Char('\n') ? QLatin1Char('\r') : QLatin1Char('\n');
            if (i + 1 < text.size() && text.at(i + 1) == pair)
                ++i;
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

QDialog *CreateHungarianMessageDialog(const QString &msg, MsgDlgType type, MsgDlgButtons buttons)
{
    // Created without a parent, so the caller owns the box and must delete it.
    auto *box = new HungarianMessageBox;
    box->setObjectName(QStringLiteral("HungarianMessageDialog"));
    box->setLayoutDirection(QGuiApplication::layoutDirection());
    box->setWindowTitle(hungarianCaption(type));

    const QFontMetrics fm(box->font());
    // The mean width of the 52 letters is the horizontal base of the dialog units below, 4 units
    // to one average character; vertically 8 units make one font height.
    const int averageWidth = fm.horizontalAdvance(QStringLiteral(
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             52;
    const int averageHeight = fm.height();
    // With an average width of 7 and a height of 16 pixels, the 8-unit margins become 14 pixels
    // across and 16 down.
    const int horzMargin = mulDiv(8, averageWidth, 4);
    const int vertMargin = mulDiv(8, averageHeight, 8);
    const int horzSpacing = mulDiv(10, averageWidth, 4);
    const int vertSpacing = mulDiv(10, averageHeight, 8);
    const int buttonHeight = mulDiv(14, averageHeight, 8);
    const int buttonSpacing = mulDiv(4, averageWidth, 4);

    // The least width, 123 pixels at an average of 7. All buttons share one width, so the loop
    // raises it to the widest caption present.
    int buttonWidth = mulDiv(70, averageWidth, 4);
    int buttonCount = 0;
    for (const ButtonKind &kind : ButtonKinds) {
        if (!buttons.testFlag(kind.flag))
            continue;
        ++buttonCount;
        // Measured without the mnemonic "&", which is not drawn; the 8 pixels leave room around
        // the caption.
        const int captionWidth =
            fm.horizontalAdvance(withoutMnemonic(QString::fromUtf8(kind.caption))) + 8;
        buttonWidth = qMax(buttonWidth, captionWidth);
    }

    // The same normalised text is measured and shown, so the label's size fits its line breaks.
    const QString text = MessageLineBreaks(msg);
    const QRect screen = screenGeometry();
    const int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
    // Wraps at half the screen's width. The zero height does not limit the result: the returned
    // rectangle grows with the lines.
    const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0), textFlags, text);

    bool hasIcon = false;
    const QStyle::StandardPixmap iconKind = iconFor(type, &hasIcon);
    int iconTextWidth = textRect.width();
    int iconTextHeight = textRect.height();
    if (hasIcon) {
        iconTextWidth += 32 + horzSpacing;
        // A one-line message still needs the full height of the 32-pixel icon.
        iconTextHeight = qMax(iconTextHeight, 32);
    }
    // Gaps lie only between buttons: three of 123 pixels with gaps of 7 take 383. The zero case
    // avoids counting a negative gap when there are no buttons.
    const int buttonGroupWidth =
        buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    const int clientWidth = qMax(iconTextWidth, buttonGroupWidth) + 2 * horzMargin;
    const int clientHeight = iconTextHeight + vertSpacing + buttonHeight + 2 * vertMargin;
    // Everything is placed by coordinates, with no layout to adapt to a resize, so the size is
    // fixed.
    box->setFixedSize(clientWidth, clientHeight);

    const bool mirrored = box->layoutDirection() == Qt::RightToLeft;
    const auto place = [&](QWidget *widget, QRect rect) {
        // Positions are computed left to right and mirrored here. right() is the last pixel
        // inside, hence the -1: in a width of 300, a 32-wide icon at 14 moves to 254, again 14
        // from the edge.
        if (mirrored)
            rect.moveLeft(clientWidth - rect.right() - 1);
        widget->setGeometry(rect);
    };

    if (hasIcon) {
        auto *image = new QLabel(box);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(box->style()->standardIcon(iconKind, nullptr, box).pixmap(32, 32));
        place(image, QRect(horzMargin, vertMargin, 32, 32));
    }

    auto *message = new QLabel(box);
    message->setObjectName(QStringLiteral("Message"));
    // Plain text keeps a message with "<" or "&" from being read as markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(mirrored ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    message->setText(text);
    // The difference is the room taken by the icon and its gap, zero without an icon.
    place(message, QRect(iconTextWidth - textRect.width() + horzMargin, vertMargin,
                         textRect.width(), textRect.height()));
    // MessageBoxText() reads the message back through this pointer.
    box->message = message;

    const MsgDlgBtn defaultButton = defaultKind(buttons);
    const MsgDlgBtn escapeButton = escapeKind(buttons);
    // The row is centred; when it is wider than the text, x comes out as the left margin.
    int x = (clientWidth - buttonGroupWidth) / 2;
    const int y = iconTextHeight + vertMargin + vertSpacing;
    for (const ButtonKind &kind : ButtonKinds) {
        if (!buttons.testFlag(kind.flag))
            continue;
        auto *button = new QPushButton(QString::fromUtf8(kind.caption), box);
        button->setObjectName(QLatin1String(kind.name));
        place(button, QRect(x, y, buttonWidth, buttonHeight));
        x += buttonWidth + buttonSpacing;
        if (kind.flag != mbHelp) {
            const int result = kind.result;
            // The box is the connection's context, and the result is captured by value, so each
            // button answers with its own number.
            QObject::connect(button, &QPushButton::clicked, box,
                             [box, result] { box->answer(result); });
        } else {
            // Help keeps the box open; there is no help viewer to show the
            // context in, so the context is only kept on the box.
            button->setAutoDefault(false);
        }
        if (kind.flag == defaultButton) {
            // Enter presses this button; the pointer kept beside it serves the focus below and
            // MessageBoxDefaultButton().
            button->setDefault(true);
            box->defaultButton = button;
        }
        if (kind.flag == escapeButton)
            box->escapeButton = button;
        box->buttons.append(button);
    }
    // With none of OK, Yes or Retry present, the first button gets the focus, so the keyboard
    // still has a starting point.
    if (box->defaultButton)
        box->defaultButton->setFocus();
    else if (!box->buttons.isEmpty())
        box->buttons.first()->setFocus();

    // Centred on the primary screen; HungarianMessageDlgPosHelp() may still override either
    // coordinate.
    box->move(screen.x() + (screen.width() - box->width()) / 2,
              screen.y() + (screen.height() - box->height()) / 2);
    return box;
}

int HungarianMessageDlgPosHelp(const QString &msg, MsgDlgType type, MsgDlgButtons buttons,
                               int helpCtx, int x, int y, const QString &helpFileName)
{
    // Owns the parentless box and deletes it after runBox() returns, so a hook must not keep a
    // pointer to it.
    std::unique_ptr<QDialog> box(CreateHungarianMessageDialog(msg, type, buttons));
    box->setProperty("helpContext", helpCtx);
    box->setProperty("helpFile", helpFileName);
    QPoint pos = box->pos();
    // A negative coordinate keeps the centred one, each axis on its own: x = -1 and y = 100 moves
    // the box only vertically.
    if (x >= 0)
        pos.setX(x);
    if (y >= 0)
        pos.setY(y);
    box->move(pos);
    return runBox(*box);
}

int HungarianMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx)
{
    return HungarianMessageDlgPosHelp(msg, type, buttons, helpCtx, -1, -1, QString());
}

int StandardMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("StandardMessageDialog"));
    box.setIcon(standardIconFor(type));
    box.setWindowTitle(standardCaption(type));
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageLineBreaks(msg));
    box.setProperty("helpContext", helpCtx);
    // A child of the box, so it lives as long as the box it watches.
    box.installEventFilter(new TitleBarCloseWatcher(&box));

    const MsgDlgBtn defaultButton = defaultKind(buttons);
    const MsgDlgBtn escapeButton = escapeKind(buttons);
    for (const ButtonKind &kind : ButtonKinds) {
        if (!buttons.testFlag(kind.flag))
            continue;
        QPushButton *button = kind.standard != QMessageBox::NoButton
                                  ? box.addButton(kind.standard)
                                  : box.addButton(QMessageBox::tr("All"), QMessageBox::AcceptRole);
        // This name is what resultForName() later turns into the result; without it, the answer
        // would fall back to mrCancel.
        button->setObjectName(QLatin1String(kind.name));
        if (kind.flag == defaultButton)
            box.setDefaultButton(button);
        // Set explicitly, so both styles treat Escape by the same priority instead of by Qt's own
        // choice.
        if (kind.flag == escapeButton)
            box.setEscapeButton(button);
    }
    return runBox(box);
}

void SetHungarianMessageBoxes(bool useHungarian)
{
    hungarianBoxes = useHungarian;
}

bool HungarianMessageBoxes()
{
    return hungarianBoxes;
}

int ShowMessageDialog(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx)
{
    // The flag is read at each call, so a change applies from the next box on.
    if (hungarianBoxes)
        return HungarianMessageDlg(msg, type, buttons, helpCtx);
    return StandardMessageDlg(msg, type, buttons, helpCtx);
}

void SetMessageDialogHook(MessageDialogHook *hook)
{
    messageHook = hook;
}

MessageDialogHook *CurrentMessageDialogHook()
{
    return messageHook;
}

QList<QAbstractButton *> MessageBoxButtons(const QDialog &box)
{
    // The class has no Q_OBJECT macro, so qobject_cast cannot tell it apart and dynamic_cast is
    // used.
    if (auto *hungarian = dynamic_cast<const HungarianMessageBox *>(&box))
        return hungarian->buttons;
    QList<QAbstractButton *> list;
    // Collected in table order, which need not be the order on screen, as Qt arranges a standard
    // box's buttons by platform.
    for (const ButtonKind &kind : ButtonKinds) {
        auto *button = box.findChild<QAbstractButton *>(QLatin1String(kind.name));
        if (button)
            list.append(button);
    }
    return list;
}

QAbstractButton *MessageBoxDefaultButton(const QDialog &box)
{
    if (auto *hungarian = dynamic_cast<const HungarianMessageBox *>(&box))
        return hungarian->defaultButton;
    if (auto *standard = qobject_cast<const QMessageBox *>(&box))
        return standard->defaultButton();
    return nullptr;
}

QAbstractButton *MessageBoxEscapeButton(const QDialog &box)
{
    if (auto *hungarian = dynamic_cast<const HungarianMessageBox *>(&box))
        return hungarian->escapeButton;
    if (auto *standard = qobject_cast<const QMessageBox *>(&box))
        return standard->escapeButton();
    return nullptr;
}

QString MessageBoxText(const QDialog &box)
{
    if (auto *hungarian = dynamic_cast<const HungarianMessageBox *>(&box))
        return hungarian->message->text();
    if (auto *standard = qobject_cast<const QMessageBox *>(&box))
        return standard->text();
    return QString();
}

int MessageBoxResult(const QDialog &box)
{
    // answer() passed the button's number to done(), so result() already is the modal result.
    if (dynamic_cast<const HungarianMessageBox *>(&box))
        return box.result();
    // The standard box's own result() is not used: its codes are Qt's, so the clicked button's
    // name is mapped instead.
    if (auto *standard = qobject_cast<const QMessageBox *>(&box)) {
        QAbstractButton *clicked = standard->clickedButton();
        if (!clicked)
            return mrCancel;
        // On a title bar close Qt may report the Escape button as clicked. For a Yes/No box that
        // would read as No, but the watcher's mark makes it mrCancel; pressing the Escape key
        // still gives mrNo.
        if (box.property("closedByTitleBar").toBool() && clicked == standard->escapeButton())
            return mrCancel;
        return resultForName(clicked->objectName());
    }
    // Some other dialog: its own result is passed through unmapped.
    return box.result();
}

QPushButton *ModalResultButton(QDialog *dialog, const char *name, const QString &caption,
                               int result, bool autoDefault)
{
    // The dialog owns the button and must not be null, since the click calls done() on it. Placing
    // the button is left to the caller.
    auto *button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(name));
    // Set explicitly because buttons inside a dialog are auto-default otherwise and would take
    // Enter when focused.
    button->setAutoDefault(autoDefault);
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [dialog, result] { dialog->done(result); });
    return button;
}
