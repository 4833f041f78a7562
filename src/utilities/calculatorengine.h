#pragma once

#include <QChar>
#include <QString>

// The calculator's keyboard logic: the entry, the accumulator and the last
// operator key as the window's three labels show them. Numbers are written
// with a decimal comma whatever the system's locale is.
class CalculatorEngine
{
public:
    enum class Operation { None = 0, Add = 1, Multiply = 2, Subtract = 3, Divide = 4 };

    static constexpr int MaxEntryLength = 14;
    static constexpr char16_t EnterKey = u'\r';
    static constexpr char16_t BackspaceKey = u'\b';

    struct KeyResult
    {
        // objectName of the button that takes the focus as feedback, empty
        // for a key without a button.
        QString button;
        // Set when a label did not hold a number; the labels kept their texts.
        QString error;
    };

    // One key press as the keyboard delivers it (Enter is '\r', Backspace '\b').
    KeyResult KeyPress(QChar key);

    QString Entry() const { return m_entry; }             // l1
    QString Accumulator() const { return m_accumulator; } // l2
    QString OperatorText() const { return m_operator; }   // mn
    Operation PendingOperation() const { return m_pending; }

    // Number text with a decimal comma into a value; false when it is not a
    // number (for example two commas).
    static bool ToNumber(const QString &text, long double *value);
    // Fixed notation with 4 decimals on at most 14 significant digits, as
    // "15,0000"; larger numbers in scientific notation ("1,5E20").
    static QString FormatNumber(long double value);

private:
    QString m_entry = QStringLiteral("0");
    QString m_accumulator = QStringLiteral("0");
    QString m_operator;
    Operation m_pending = Operation::None;
};
