#pragma once

#include <QtGlobal>

// Units of the preview's paper and margins.
enum TUnits { mmPixel, mmLoMetric, mmHiMetric, mmLoEnglish, mmHiEnglish, mmTWIPS };

namespace PaperSize {

// value * numerator / denominator in 64 bits, rounded half away from zero;
// -1 when denominator is 0, as the platform's routine gives.
int MulDiv(qint64 value, qint64 numerator, qint64 denominator);
// A length converted between units at dpi pixels per inch.
int ConvertUnits(int value, int dpi, TUnits from, TUnits to);

// The platform's paper-size number of a sheet of width x height tenths of a
// millimetre (9 for A4, 1 for Letter ...); 256 (a size of the user's own)
// when no listed size matches exactly.
int PaperSizeIndex(int width, int height);
inline constexpr int DMPAPER_USER = 256;

struct Entry
{
    int number;
    int width;
    int height;
};
// The listed sizes in the order they are searched.
const Entry *entries(int *count);

} // namespace PaperSize
