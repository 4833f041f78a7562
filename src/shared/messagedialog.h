#pragma once

#include <QFlags>
#include <QList>
#include <QString>

class QAbstractButton;
class QDialog;
class QPushButton;
class QWidget;

// Message boxes of the program. While the texts are the built-in Hungarian
// ones the boxes carry Hungarian captions and button texts; otherwise the
// platform's standard box is used with the same arguments.

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// In the fixed order of the button kinds (also the order of the buttons in a box).
enum MsgDlgBtn {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

// Modal results, as the boxes return them.
enum ModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// A button of a dialog of our own that ends it with result, named after the
// answer as message boxes name theirs (tests press buttons by name).
QPushButton *ModalResultButton(QDialog *dialog, const char *name, const QString &caption,
                               int result, bool autoDefault = true);

// The box, built but not shown. The caller owns it.
QDialog *CreateHungarianMessageDialog(const QString &msg, MsgDlgType type, MsgDlgButtons buttons);
int HungarianMessageDlgPosHelp(const QString &msg, MsgDlgType type, MsgDlgButtons buttons,
                               int helpCtx, int x, int y, const QString &helpFileName);
int HungarianMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons,
                        int helpCtx = 0);
// The platform's standard box with the same arguments and results.
int StandardMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx = 0);

// Hungarian boxes while useHungarian is set (the message table sets it when
// slot 0 holds the built-in "Hiba: %s"), the standard box otherwise.
void SetHungarianMessageBoxes(bool useHungarian);
bool HungarianMessageBoxes();
int ShowMessageDialog(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx = 0);

// Tests answer boxes before they are shown: when a hook is set, every box is
// built and handed to it instead of being run modally, and its return value is
// the box's result.
class MessageDialogHook
{
public:
    virtual ~MessageDialogHook() = default;
    virtual int answer(QDialog &box) = 0;
};
void SetMessageDialogHook(MessageDialogHook *hook);
MessageDialogHook *CurrentMessageDialogHook();

// What a box built by this unit (Hungarian or standard) shows and answers, for
// hooks: its buttons in the fixed order of the button kinds (each carries its
// kind's name as objectName), its default and Escape buttons (nullptr when it
// has none), the message as shown (line breaks as "\n") and, once a button
// was pressed or the box was closed, its modal result.
QList<QAbstractButton *> MessageBoxButtons(const QDialog &box);
QAbstractButton *MessageBoxDefaultButton(const QDialog &box);
QAbstractButton *MessageBoxEscapeButton(const QDialog &box);
QString MessageBoxText(const QDialog &box);
int MessageBoxResult(const QDialog &box);

// Message texts break lines with LF CR; arguments added by code may use CR,
// LF or CR LF. All of them become "\n".
QString MessageLineBreaks(const QString &text);
