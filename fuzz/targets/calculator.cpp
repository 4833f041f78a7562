// The calculator's engine fed every byte as a key press, and its number
// conversions on the input as text.

#include "fuzztarget.h"

#include "platform/codepage.h"
#include "utilities/calculatorengine.h"

#include <cmath>

QUIB_FUZZ_TARGET(calculator, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    CalculatorEngine engine;
    for (const char byte : bytes) {
        const CalculatorEngine::KeyResult result =
            engine.KeyPress(CodePage::win1250Char(uchar(byte)));
        // A label that holds no number stops the sum; the labels stay as shown.
        if (!result.error.isEmpty())
            break;
    }
    long double value = 0;
    if (CalculatorEngine::ToNumber(engine.Accumulator(), &value)) {
        QUIB_FUZZ_CHECK(std::isfinite(value));
        // What the engine shows, it reads back.
        long double again = 0;
        QUIB_FUZZ_CHECK(CalculatorEngine::ToNumber(CalculatorEngine::FormatNumber(value), &again));
    }

    const QString text = CodePage::fromWin1250(bytes);
    if (CalculatorEngine::ToNumber(text, &value)) {
        QUIB_FUZZ_CHECK(std::isfinite(value));
        long double again = 0;
        QUIB_FUZZ_CHECK(CalculatorEngine::ToNumber(CalculatorEngine::FormatNumber(value), &again));
    }
    return 0;
}
