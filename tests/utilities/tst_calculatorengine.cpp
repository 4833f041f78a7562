/*
 * Checks the calculator's arithmetic and text rules on CalculatorEngine alone, without a window.
 * Key sequences go into a new engine, and the entry, accumulator and operator texts it ends with
 * are compared, along with the button name and error returned for a key. Operands are kept as
 * text: an operator moves the entry to the accumulator, and the next operator, "=" or Enter
 * calculates and writes the result with four decimals. The number formatting and parsing behind
 * this are also tested directly through the static functions.
 */
#include "quibtest.h"

#include "utilities/calculatorengine.h"

#include <QLocale>

namespace {

// Feeds keys; "\r" is Enter and "\b" Backspace. Returns the last key's result.
CalculatorEngine::KeyResult type(CalculatorEngine &calc, const QString &keys)
{
    CalculatorEngine::KeyResult last;
    // The engine is passed by reference and keeps its state, so a test can continue a calculation
    // with a second call. Only the last key's result comes back, so a sequence must end on the key
    // whose error or button is of interest.
    for (QChar k : keys)
        last = calc.KeyPress(k);
    return last;
}

} // namespace

// Qt Test runs the private slots as tests and repeats a slot for each row that its _data partner
// supplies. initTestCase() runs once, before the others.
class TestCalculatorEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sequences_data();
    void sequences();
    void keyFeedback_data();
    void keyFeedback();
    void divisionByZeroLeavesAccumulator();
    void notANumberKeepsLabels();
    void enterOnlyWithPendingOperation();
    void formatNumber_data();
    void formatNumber();
    void toNumber_data();
    void toNumber();
};

// US English writes decimals with a point, so an engine that formatted by the default locale would
// give "15.0000" and fail the comparisons.
void TestCalculatorEngine::initTestCase()
{
    // The texts carry a decimal comma whatever the locale says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCalculatorEngine::sequences_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("accumulator");
    QTest::addColumn<QString>("op");
    QTest::newRow("12+3=") << "12+3="
                           << "0"
                           << "15,0000"
                           << "=";
    // A plain 0 as divisor is not applied: the accumulator keeps its typed text "7", and the
    // operator text still changes to "=".
    QTest::newRow("7/0=") << "7/0="
                          << "0"
                          << "7"
                          << "=";
    // The plain 0 is skipped for multiplication as well, so 5*0 leaves "5" rather than "0,0000".
    QTest::newRow("5*0=") << "5*0="
                          << "0"
                          << "5"
                          << "=";
    // The first digit replaces the initial 0 instead of being appended, so leading zeros vanish. A
    // comma is appended, which is how "0,5" keeps its zero.
    QTest::newRow("00012") << "00012"
                           << "12"
                           << "0"
                           << "";
    QTest::newRow("0,5") << "0,5"
                         << "0,5"
                         << "0"
                         << "";
    QTest::newRow("point is a comma") << "0.25"
                                      << "0,25"
                                      << "0"
                                      << "";
    QTest::newRow("fifteenth digit") << "123456789012345"
                                     << "12345678901234"
                                     << "0"
                                     << "";
    QTest::newRow("backspace") << "123\b"
                               << "12"
                               << "0"
                               << "";
    // Deleting the last remaining digit gives "0", not an empty text.
    QTest::newRow("backspace to zero") << "7\b"
                                       << "0"
                                       << "0"
                                       << "";
    // The c key reports the button bc, as keyFeedback() shows, but leaves the entry alone.
    // Backspace is the key that deletes.
    QTest::newRow("c changes nothing") << "42c"
                                       << "42"
                                       << "0"
                                       << "";
    // There is no operator precedence: 2+3 is calculated when "*" arrives, and 5*4 gives 20, not
    // 14.
    QTest::newRow("chain") << "2+3*4="
                           << "0"
                           << "20,0000"
                           << "=";
    QTest::newRow("operator moves entry") << "9-"
                                          << "0"
                                          << "9"
                                          << "-";
    QTest::newRow("negative result") << "1-4="
                                     << "0"
                                     << "-3,0000"
                                     << "=";
    // The "+" arrives while the entry is 0 and must not overwrite the result: -3 stays in the
    // accumulator, and adding 1 gives -2.
    QTest::newRow("on from a result") << "1-4=+1="
                                      << "0"
                                      << "-2,0000"
                                      << "=";
    QTest::newRow("thirds") << "1/3="
                            << "0"
                            << "0,3333"
                            << "=";
    QTest::newRow("rounding") << "2/3="
                              << "0"
                              << "0,6667"
                              << "=";
    // "0,0" is not the plain text "0", so the accumulator is rewritten with four decimals. Its
    // value is still 7, and no error is reported.
    QTest::newRow("zero comma zero divisor") << "7/0,0="
                                             << "0"
                                             << "7,0000"
                                             << "=";
    QTest::newRow("decimals") << "1,5*1,5="
                              << "0"
                              << "2,2500"
                              << "=";
    QTest::newRow("Enter computes") << "6*7\r"
                                    << "0"
                                    << "42,0000"
                                    << "=";
    // With the entry still 0, the second operator replaces the first: 8-2 gives 6, where the plus
    // would have given 10.
    QTest::newRow("operator replaces operator") << "8+-2="
                                                << "0"
                                                << "6,0000"
                                                << "=";
}

void TestCalculatorEngine::sequences()
{
    QFETCH(QString, keys);
    QFETCH(QString, entry);
    QFETCH(QString, accumulator);
    QFETCH(QString, op);
    CalculatorEngine calc;
    const auto last = type(calc, keys);
    QVERIFY2(last.error.isEmpty(), qPrintable(last.error));
    QCOMPARE(calc.Entry(), entry);
    QCOMPARE(calc.Accumulator(), accumulator);
    QCOMPARE(calc.OperatorText(), op);
}

void TestCalculatorEngine::keyFeedback_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("0") << QChar(u'0') << "b0";
    QTest::newRow("9") << QChar(u'9') << "b9";
    QTest::newRow(",") << QChar(u',') << "bv";
    QTest::newRow(".") << QChar(u'.') << "bv";
    QTest::newRow("/") << QChar(u'/') << "bp";
    QTest::newRow("+") << QChar(u'+') << "bm";
    QTest::newRow("-") << QChar(u'-') << "bb";
    QTest::newRow("*") << QChar(u'*') << "bs";
    QTest::newRow("=") << QChar(u'=') << "be";
    QTest::newRow("Enter") << QChar(u'\r') << "be";
    QTest::newRow("c") << QChar(u'c') << "bc";
    QTest::newRow("C") << QChar(u'C') << "bc";
    QTest::newRow("Backspace") << QChar(u'\b') << "bc";
    // A key the calculator does not know returns an empty button name.
    QTest::newRow("x") << QChar(u'x') << "";
}

void TestCalculatorEngine::keyFeedback()
{
    QFETCH(QChar, key);
    QFETCH(QString, button);
    CalculatorEngine calc;
    // The engine is new for each row, so the button is reported even when the key has nothing to
    // do, such as Enter without a pending operation.
    QCOMPARE(calc.KeyPress(key).button, button);
}

void TestCalculatorEngine::divisionByZeroLeavesAccumulator()
{
    CalculatorEngine calc;
    type(calc, QStringLiteral("7/0="));
    QCOMPARE(calc.Accumulator(), QStringLiteral("7"));
    // The division was never carried out and is still pending.
    QCOMPARE(calc.PendingOperation(), CalculatorEngine::Operation::Divide);
    // The same engine goes on: the new entry 2 completes the waiting division, 7/2 = 3,5. The
    // operator text cannot tell that a division is pending, because it already reads "=" after the
    // first attempt.
    type(calc, QStringLiteral("2="));
    QCOMPARE(calc.Accumulator(), QStringLiteral("3,5000"));
    QCOMPARE(calc.PendingOperation(), CalculatorEngine::Operation::None);
}

void TestCalculatorEngine::notANumberKeepsLabels()
{
    CalculatorEngine calc;
    // The "+" moves "1,,2" without parsing it, so the bad number goes unnoticed until the addition
    // needs its value.
    type(calc, QStringLiteral("1,,2+3"));
    QCOMPARE(calc.Accumulator(), QStringLiteral("1,,2"));
    const auto r = calc.KeyPress(u'=');
    QCOMPARE(r.error, QStringLiteral("'1,,2' nem érvényes lebegőpontos érték"));
    QCOMPARE(calc.Accumulator(), QStringLiteral("1,,2"));
    QCOMPARE(calc.Entry(), QStringLiteral("3"));
    // A failed conversion leaves the "+" in place, unlike the skipped division by zero, which
    // changes the operator text to "=".
    QCOMPARE(calc.OperatorText(), QStringLiteral("+"));
}

void TestCalculatorEngine::enterOnlyWithPendingOperation()
{
    CalculatorEngine calc;
    // Enter is ignored while no operation is pending, so the 5 stays in the entry.
    type(calc, QStringLiteral("5\r"));
    QCOMPARE(calc.Entry(), QStringLiteral("5"));
    QCOMPARE(calc.Accumulator(), QStringLiteral("0"));
    QCOMPARE(calc.OperatorText(), QString());
    // "=" moves the entry even without a pending operation.
    type(calc, QStringLiteral("="));
    QCOMPARE(calc.Entry(), QStringLiteral("0"));
    QCOMPARE(calc.Accumulator(), QStringLiteral("5"));
}

void TestCalculatorEngine::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0,0000";
    QTest::newRow("whole") << 15.0 << "15,0000";
    QTest::newRow("negative") << -3.5 << "-3,5000";
    // The value rounds to zero and must then lose its sign; "-0,0000" would be wrong.
    QTest::newRow("tiny negative") << -0.00001 << "0,0000";
    QTest::newRow("rounds up") << 0.99996 << "1,0000";
    QTest::newRow("14 digits") << 99999999999999.0 << "99999999999999,0000";
    QTest::newRow("precision cuts decimals") << 1234567890.123456 << "1234567890,1235";
    // Rounding goes to 14 significant digits first: twelve before the comma leave room for two
    // after it, .3456 becomes .35, and zeros fill up the four decimals.
    QTest::newRow("precision pads zeros") << 123456789012.3456 << "123456789012,3500";
    // Fifteen digits before the comma no longer fit the fixed form. The exponent form also keeps
    // 14 significant digits, so the final 46 is rounded to 5.
    QTest::newRow("15 digits") << 123456789012346.0 << "1,2345678901235E14";
    QTest::newRow("power of ten") << 1e20 << "1E20";
}

void TestCalculatorEngine::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CalculatorEngine::FormatNumber(value), text);
}

void TestCalculatorEngine::toNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << "0,5" << true << 0.5;
    QTest::newRow("trailing comma") << "5," << true << 5.0;
    QTest::newRow("negative") << "-3,0000" << true << -3.0;
    // FormatNumber() can write an exponent into the accumulator, so ToNumber() has to read that
    // form back.
    QTest::newRow("exponent") << "1,5E20" << true << 1.5e20;
    QTest::newRow("two commas") << "1,,2" << false << 0.0;
    // Only the comma counts as decimal separator here; a typed point is turned into a comma
    // earlier, by KeyPress().
    QTest::newRow("point") << "1.5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    // Special names such as INF, which C's strtod() accepts, are refused.
    QTest::newRow("letters") << "INF" << false << 0.0;
}

void TestCalculatorEngine::toNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    long double v = 0;
    QCOMPARE(CalculatorEngine::ToNumber(text, &v), ok);
    // Refused texts have no value to compare, so the 0.0 in their rows is never looked at.
    if (ok)
        QCOMPARE(double(v), value);
}

QUIB_TEST_MAIN(TestCalculatorEngine)
#include "tst_calculatorengine.moc"
