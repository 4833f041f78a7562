/*
 * Converts lengths between units and finds the paper number that belongs to a sheet's dimensions.
 * ConvertUnits() goes through whole pixels, with perInch() giving the scale of each unit and
 * MulDiv() doing the rounding at both steps. PaperSizeIndex() searches the same fixed table that
 * entries() exposes.
 */
#include "papersize.h"

#include <cstdlib>
#include <iterator>

namespace {

// The order matters because the first match wins: 2100 x 2970 stands under 9, 10 and 55, and
// PaperSizeIndex() returns 9. Width and height are not swapped in the search, so 2970 x 2100
// yields DMPAPER_USER.
constexpr PaperSize::Entry kSizes[] = {
    {1, 2159, 2794},   {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},
    {6, 1397, 2159},   {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},
    {11, 1480, 2100},  {12, 2500, 3540}, {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750},
    {16, 2540, 3556},  {17, 2794, 4318}, {18, 2159, 2794}, {19, 984, 2254},  {20, 1048, 2413},
    {21, 1143, 2635},  {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588}, {25, 5588, 8636},
    {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620},  {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250},
    {36, 1100, 2300},  {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048},
    {41, 2159, 3302},  {42, 2500, 3530}, {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794},
    {46, 3810, 2794},  {47, 2200, 2200}, {50, 2355, 3048}, {51, 2355, 3810}, {52, 2969, 4572},
    {53, 2354, 3223},  {54, 2101, 2794}, {55, 2100, 2970}, {56, 2355, 3048}, {57, 2270, 3560},
    {58, 3050, 4870},  {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100}, {62, 1820, 2570},
    {63, 3220, 4450},  {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200},
    {68, 3220, 4450},
};

// Units per inch of each unit (0 for pixels).
qint64 perInch(TUnits unit)
{
    switch (unit) {
    case mmLoMetric:
        return 254;
    case mmHiMetric:
        return 2540;
    case mmLoEnglish:
        return 100;
    case mmHiEnglish:
        return 1000;
    case mmTWIPS:
        return 1440;
    case mmPixel:
        break;
    }
    return 0;
}

} // namespace

namespace PaperSize {

int MulDiv(qint64 value, qint64 numerator, qint64 denominator)
{
    if (denominator == 0)
        return -1;
    const qint64 product = value * numerator;
    // Half the divisor is added to the magnitude and the sign is put back afterwards, so both
    // signs round alike: -5 * 1 / 2 becomes (5 + 1) / 2 = 3, then -3.
    const qint64 half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const qint64 magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return int(negative ? -magnitude : magnitude);
}

int ConvertUnits(int value, int dpi, TUnits from, TUnits to)
{
    const qint64 fromPerInch = perInch(from);
    // Rounding to whole pixels loses precision, even when both units are the same. At 96 dpi, 100
    // in mmLoMetric becomes 38 pixels, and 38 pixels become 101.
    const int pixels = fromPerInch ? MulDiv(value, dpi, fromPerInch) : value;
    const qint64 toPerInch = perInch(to);
    return toPerInch ? MulDiv(pixels, toPerInch, dpi) : pixels;
}

int PaperSizeIndex(int width, int height)
{
    for (const Entry &entry : kSizes) {
        if (entry.width == width && entry.height == height)
            return entry.number;
    }
    return DMPAPER_USER;
}

const Entry *entries(int *count)
{
    *count = int(std::size(kSizes));
    return kSizes;
}

} // namespace PaperSize
