#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The colour converter's fields: red, green and blue as decimal numbers, the
// same as hexadecimal digits, and the HTML notation "#RRGGBB".
struct ColorFields
{
    QString d1, d2, d3;
    QString h1, h2, h3;
    QString htmlhex;
};

// One press of the convert button. Decimal to hexadecimal when d1 holds
// something; otherwise the HTML notation is split into h1..h3 when h1 is
// empty; then hexadecimal to decimal. False when a value is not a number (the
// fields converted before it keep their new values). *previewDue is set when
// the hexadecimal values were read, after which the preview follows.
bool ConvertColorFields(ColorFields &fields, bool *previewDue = nullptr);

// The preview colour of d1..d3: nothing when all three are empty; otherwise
// each empty one becomes "0", and the colour is made of the values' low
// bytes, as the classic colour macros do. Nothing either when a value is not
// a whole number (the empty fields are still filled).
std::optional<QColor> PreviewColor(ColorFields &fields);

// A number as at least two upper-case hexadecimal digits; negative numbers as
// their 32-bit two's complement.
QString DecimalToHex(qint32 value);
