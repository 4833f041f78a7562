#pragma once

#include <QString>

// The disc catalogue's settings (section "DURazed"), read from the settings
// dialog while it exists and their defaults before.
namespace DURazedSettings {

bool ShowTree();
bool ShowImg();
bool ShowSize();
bool ShowProgress();
bool ShowFoundNum();
bool ShowReadNum();
bool CDListener();
bool ScanFloppy();
// The folder of the catalogue files ("Path").
QString Path();

} // namespace DURazedSettings
