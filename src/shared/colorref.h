#pragma once

#include <QColor>

// Colours as the program's settings, presets and lists keep them: a 32-bit
// number with red in the low byte (0x00BBGGRR), or a system colour: the high
// bit set and the system colour's index in the low byte (0x80000008 is the
// window text). A system colour takes the matching role of the application's
// palette, so it follows the desktop's colours as it did on the original
// platform.
namespace ColorRef {

// The system colour numbers the program's defaults use.
inline constexpr int clWindow = int(0x80000005u);
inline constexpr int clWindowText = int(0x80000008u);
inline constexpr int clBtnFace = int(0x8000000Fu);
inline constexpr int clBtnShadow = int(0x80000010u);
inline constexpr int clInfoBk = int(0x80000018u);

bool isSystemColor(int value);
// The colour a number stands for.
QColor toColor(int value);
// The number of a plain colour (never a system colour).
int fromColor(const QColor &color);

} // namespace ColorRef
