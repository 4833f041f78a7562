#pragma once

#include "shared/messagedialog.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

// Answers message boxes in tests. While an instance lives it is the message
// dialog hook: every box is recorded and answered with the next queued button
// (pressed on the box itself, so the box's own result logic applies). A box
// that finds the queue empty, or lacks the queued button, is recorded as
// unexpected and answered like Escape (or a title-bar close when it has no
// Escape button), so a test never hangs on a box; it also fails the running
// test, so a box nobody asked for (a fault's message, a forgotten question)
// never passes silently. The shared test main keeps one instance alive for
// the whole run.
class MessageAnswers : public MessageDialogHook
{
public:
    // Queue entry that closes the box through its title bar.
    static QString titleBarClose() { return QStringLiteral("<title bar>"); }

    struct Shown
    {
        QString text;          // the message as shown ("\n" line breaks)
        QString title;         // window title
        QStringList buttons;   // button captions, in the box's order
        QStringList names;     // button objectNames, in the same order
        QString defaultButton; // objectName, empty when none
        QString escapeButton;  // objectName, empty when none
        QString pressed;       // objectName pressed, or titleBarClose()
        int result = 0;
        bool expected = true;
    };

    MessageAnswers();
    ~MessageAnswers() override;
    MessageAnswers(const MessageAnswers &) = delete;
    MessageAnswers &operator=(const MessageAnswers &) = delete;

    // Records unexpected boxes without failing the test: only for tests of
    // this helper itself.
    MessageAnswers &allowUnexpected()
    {
        m_allowUnexpected = true;
        return *this;
    }
    // The texts of unexpected boxes shown while no test function ran (before
    // the first or after the last); the shared main fails the run on them.
    static QStringList unexpectedOutsideTests();

    // Queues buttons (objectNames such as "Yes", "Cancel") for the next boxes.
    MessageAnswers &press(const QString &buttonName);
    MessageAnswers &press(const QStringList &buttonNames);

    int answer(QDialog &box) override;

    const QList<Shown> &shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    const Shown &last() const { return m_shown.last(); }
    QList<Shown> unexpected() const;
    int pending() const { return int(m_queue.size()); }
    void clear();

private:
    MessageDialogHook *m_previous = nullptr;
    QQueue<QString> m_queue;
    QList<Shown> m_shown;
    bool m_allowUnexpected = false;
};
