/*
 * Turns single key presses into calculator state held as label texts: the entry being typed, the
 * accumulator and the last operator sign. An operator key first completes the operation chosen
 * before it, then stores its own as pending, so evaluation runs strictly left to right without
 * precedence. Typing 12 + 3 = moves "12" into the accumulator, keeps Add pending, and yields
 * "15,0000" at the equals sign. Texts become numbers only for the calculation itself, and its
 * result goes back as formatted text.
 */
#include "calculatorengine.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int kPrecision = 14;
constexpr int kDecimals = 4;

// The names are the object names of the window's buttons, so they must stay in step with them; the
// letters do not follow the signs ('/' is "bp", '+' is "bm"). A key can have a button and still
// leave the state alone.
QString buttonFor(QChar key)
{
    const char16_t c = key.unicode();
    if (c >= u'0' && c <= u'9')
        return QStringLiteral("b") + key;
    switch (c) {
    case u',':
    case u'.':
        return QStringLiteral("bv");
    case u'/':
        return QStringLiteral("bp");
    case u'+':
        return QStringLiteral("bm");
    case u'-':
        return QStringLiteral("bb");
    case u'*':
        return QStringLiteral("bs");
    case u'=':
    case CalculatorEngine::EnterKey:
        return QStringLiteral("be");
    case u'c':
    case u'C':
    case CalculatorEngine::BackspaceKey:
        return QStringLiteral("bc");
    default:
        return {};
    }
}

// '=' and Enter give None. KeyPress relies on this: after a calculation it clears the pending
// operation, and without one it leaves the earlier operation in place.
CalculatorEngine::Operation operationFor(QChar key)
{
    switch (key.unicode()) {
    case u'+':
        return CalculatorEngine::Operation::Add;
    case u'*':
        return CalculatorEngine::Operation::Multiply;
    case u'-':
        return CalculatorEngine::Operation::Subtract;
    case u'/':
        return CalculatorEngine::Operation::Divide;
    default:
        return CalculatorEngine::Operation::None;
    }
}

QString notANumber(const QString &text)
{
    return QStringLiteral("'%1' nem érvényes lebegőpontos érték").arg(text);
}

// Digits of value rounded to `significant` digits, and the position of the
// decimal point counted from the first digit (1 for 1.5, 0 for 0.15).
void roundedDigits(long double value, int significant, std::string *digits, int *pointAt)
{
    // Scientific notation always has one digit before the point, so 1234.5 at 14 digits becomes
    // "1.2345000000000e+03": the digits are "12345000000000" and the point position is 3 + 1 = 4.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
    const std::string s(buf, res.ptr);
    const size_t e = s.find('e');
    digits->clear();
    for (size_t i = 0; i < e; ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits->push_back(s[i]);
    }
    *pointAt = std::stoi(s.substr(e + 1)) + 1;
}

} // namespace

bool CalculatorEngine::ToNumber(const QString &text, long double *value)
{
    // A point is refused up front, because after the comma is replaced below the two could no
    // longer be told apart.
    if (text.isEmpty() || text.contains(u'.'))
        return false;
    std::string s = text.toStdString();
    for (char &c : s) {
        if (c == ',')
            c = '.';
    }
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    const auto res = std::from_chars(begin, end, *value, std::chars_format::general);
    // The whole text must be consumed, so "1,2,3" fails at its second comma. The finite check
    // turns away "INF" and "NAN", which from_chars would accept and FormatNumber can write.
    return res.ec == std::errc() && res.ptr == end && std::isfinite(*value);
}

QString CalculatorEngine::FormatNumber(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0,0000");
    const bool negative = value < 0;
    const long double magnitude = std::fabs(value);
    std::string digits;
    int pointAt = 0;
    roundedDigits(magnitude, kPrecision, &digits, &pointAt);

    QString out;
    // 1.5E20 has its point at 21: trailing zeros are cut down to "15", giving "1,5E20". One digit
    // is always kept, so 1E20 gives "1E20" without a comma.
    if (pointAt > kPrecision) {
        // More digits left of the point than the precision holds.
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        out = QChar(u'0' + (digits[0] - '0'));
        if (digits.size() > 1)
            out += u',' + QString::fromStdString(digits.substr(1));
        out += u'E' + QString::number(pointAt - 1);
    } else {
        // Round at the fourth decimal unless that keeps more than 14 digits.
        if (pointAt + kDecimals < kPrecision) {
            char buf[64];
            const auto res = std::to_chars(buf, buf + sizeof buf, magnitude,
                                           std::chars_format::fixed, kDecimals);
            out = QString::fromLatin1(buf, res.ptr - buf);
            out.replace(u'.', u',');
        } else {
            // Reached with 10 to 14 whole digits. 12345678901.5 has its point at 11, which leaves
            // "500" as the fraction, padded to "12345678901,5000".
            const QString all = QString::fromStdString(digits);
            const QString whole = all.left(pointAt);
            QString fraction = all.mid(pointAt);
            fraction = fraction.leftJustified(kDecimals, u'0', true);
            out = whole + u',' + fraction;
        }
    }
    // A tiny negative such as -0.00001 rounds to "0,0000" and must not show a minus sign.
    const bool allZero = out.count(u'0') + out.count(u',') == out.size();
    if (negative && !allZero)
        out.prepend(u'-');
    return out;
}

CalculatorEngine::KeyResult CalculatorEngine::KeyPress(QChar key)
{
    KeyResult result;
    result.button = buttonFor(key);
    const char16_t c = key.unicode();

    // isDigit also accepts digits of other scripts, which ToNumber could not read; the range check
    // keeps the entry to ASCII.
    if ((key.isDigit() && c < 0x80) || c == u',') {
        if (m_entry.size() < MaxEntryLength)
            m_entry += key;
    }
    if (c == u'.')
        m_entry += u',';
    if (c == BackspaceKey) {
        if (m_entry.size() <= 1)
            m_entry = QStringLiteral("0");
        else
            m_entry.chop(1);
    }
    // Typing 5 over the initial "0" gives "05", cut to "5"; "0,5" keeps its zero.
    if (m_entry.size() > 1 && m_entry.startsWith(u'0') && !m_entry.startsWith(QLatin1String("0,")))
        m_entry.remove(0, 1);

    // Enter acts only while an operation is pending, whereas '=' always acts.
    const bool operatorKey = c == u'+' || c == u'*' || c == u'-' || c == u'/' || c == u'=' ||
                             (c == EnterKey && m_pending != Operation::None);
    if (!operatorKey)
        return result;
    // Enter shows as the "=" it stands for.
    const QString keyText = c == EnterKey ? QStringLiteral("=") : QString(key);
    const QString zero = QStringLiteral("0");
    // These are text comparisons: "0" stands for nothing entered, while a computed zero is
    // "0,0000" and still counts as an operand.
    if (m_accumulator != zero && m_entry != zero) {
        long double accumulator = 0;
        long double operand = 0;
        if (!ToNumber(m_accumulator, &accumulator)) {
            result.error = notANumber(m_accumulator);
            return result;
        }
        if (!ToNumber(m_entry, &operand)) {
            result.error = notANumber(m_entry);
            return result;
        }
        switch (m_pending) {
        case Operation::Add:
            accumulator += operand;
            break;
        case Operation::Multiply:
            accumulator *= operand;
            break;
        case Operation::Subtract:
            accumulator -= operand;
            break;
        case Operation::Divide:
            // Division by zero leaves the accumulator's value as it was and reports no error.
            if (operand != 0)
                accumulator /= operand;
            break;
        case Operation::None:
            break;
        }
        // The next step starts from this rounded text: 1 / 3 gives "0,3333", and multiplying that
        // by 3 gives "0,9999".
        m_accumulator = FormatNumber(accumulator);
        m_operator = keyText;
        m_entry = zero;
        m_pending = operationFor(key);
    } else {
        // A second operator with nothing typed replaces the first, so 12 + * leaves Multiply
        // pending; '=' keeps it, so 12 + = 3 = still adds.
        if (operationFor(key) != Operation::None)
            m_pending = operationFor(key);
        m_operator = keyText;
        if (m_entry != zero) {
            m_accumulator = m_entry;
            m_entry = zero;
        }
    }
    return result;
}
