#pragma once

#include <QString>
#include <QVariantList>

// Formats a message text with the class library's placeholder syntax:
//
//   "%" [index ":"] ["-"] [width] ["." precision] conversion
//
// index, width and precision are decimal numbers or "*" (taken from the next
// argument, which must be an integer). "%%" is a percent sign. Conversions:
// d (signed decimal; precision = minimum digits), u (unsigned decimal),
// x (upper-case hexadecimal), e, f, g, n (thousands grouped), m (money),
// s (text; precision = maximum characters). Letter case of the conversion does
// not matter. After "%n:" the following placeholders continue with argument
// n + 1. Numbers use the default QLocale's decimal and group separators.
//
// Message texts come from language files, so the format is outside input: the
// formatter never reads past args and never fails hard. A placeholder that does
// not fit (missing argument, text for d/u/x, a number that is not an integer
// for d/u/x, unknown conversion, bad index) is copied as it stands and *ok is
// set to false. %s takes texts and numbers. Surplus arguments are ignored, and
// a lone "%" at the very end stays a percent sign. Widths and precisions are
// capped at MaxFormatWidth characters.
constexpr int MaxFormatWidth = 1024;

QString FormatText(const QString &format, const QVariantList &args, bool *ok = nullptr);
