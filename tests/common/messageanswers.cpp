/*
 * Answers message boxes in place of a user: while an object lives it is the dialog hook, and
 * answer() takes one queued button name per box, presses that button and records what was shown. A
 * box without a fitting answer fails the running test, unless unexpected boxes are allowed.
 */
#include "messageanswers.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>

namespace {
QStringList &boxesOutsideTests()
{
    static QStringList texts;
    return texts;
}

// Fails the test function that is running; a box shown outside of any is
// kept for the shared main to report.
void reportUnexpected(const QString &text)
{
    const QByteArray message = "message box nobody expected: " + text.toUtf8();
    if (QTest::currentTestFunction())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        boxesOutsideTests().append(text);
}
} // namespace

// Remembers the hook it replaces and gives it back at the end, so nested objects must be destroyed
// in reverse order.
MessageAnswers::MessageAnswers() : m_previous(CurrentMessageDialogHook())
{
    SetMessageDialogHook(this);
}

MessageAnswers::~MessageAnswers()
{
    SetMessageDialogHook(m_previous);
}

MessageAnswers &MessageAnswers::press(const QString &buttonName)
{
    m_queue.enqueue(buttonName);
    return *this;
}

MessageAnswers &MessageAnswers::press(const QStringList &buttonNames)
{
    for (const QString &name : buttonNames)
        m_queue.enqueue(name);
    return *this;
}

int MessageAnswers::answer(QDialog &box)
{
    Shown shown;
    shown.text = MessageBoxText(box);
    shown.title = box.windowTitle();
    for (QAbstractButton *button : MessageBoxButtons(box)) {
        shown.buttons.append(button->text());
        shown.names.append(button->objectName());
    }
    if (QAbstractButton *button = MessageBoxDefaultButton(box))
        shown.defaultButton = button->objectName();
    QAbstractButton *escape = MessageBoxEscapeButton(box);
    if (escape)
        shown.escapeButton = escape->objectName();

    QAbstractButton *toPress = nullptr;
    bool closeBox = false;
    if (m_queue.isEmpty()) {
        shown.expected = false;
    } else {
        // The name is used up even when the box has no such button.
        const QString wanted = m_queue.dequeue();
        if (wanted == titleBarClose()) {
            closeBox = true;
        } else {
            // The names were gathered from the same button list in the same order, so the index
            // fits both.
            const int at = int(shown.names.indexOf(wanted));
            if (at >= 0)
                toPress = MessageBoxButtons(box).at(at);
            else
                shown.expected = false;
        }
    }
    if (!shown.expected) {
        if (m_allowUnexpected)
            qWarning("message box nobody expected: %s", qPrintable(shown.text));
        else
            reportUnexpected(shown.text);
        // An unexpected box is still dismissed, by its escape button or else by closing it, so
        // that the test does not hang.
        toPress = escape;
        closeBox = !escape;
    }
    if (toPress) {
        shown.pressed = toPress->objectName();
        toPress->click();
    } else if (closeBox) {
        shown.pressed = titleBarClose();
        QCloseEvent event;
        QCoreApplication::sendEvent(&box, &event);
    }
    // Read after the press, which is what sets it.
    shown.result = MessageBoxResult(box);
    m_shown.append(shown);
    return shown.result;
}

QStringList MessageAnswers::unexpectedOutsideTests()
{
    return boxesOutsideTests();
}

QList<MessageAnswers::Shown> MessageAnswers::unexpected() const
{
    QList<Shown> list;
    for (const Shown &shown : m_shown)
        if (!shown.expected)
            list.append(shown);
    return list;
}

// Drops unused answers as well as the record; boxes kept from outside tests stay.
void MessageAnswers::clear()
{
    m_queue.clear();
    m_shown.clear();
}
