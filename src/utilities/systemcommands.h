#pragma once

#include <QString>

class TCpuMeter;
class TQuibMain;
class TServices;
class TSystemInformation;

// The system tools of the main window: the system information window
// (command m4SystemInformation), the CPU meter strip at the top of the
// window, the contents of the services panel, and the tray's system summary.
void RegisterSystemCommands(TQuibMain *main);

// Pushes the settings of the CPU meter (shown, interval, history length,
// colours) into the running meter. Registering applies them once the
// settings exist; the settings dialog's OK applies them again.
void ApplySystemSettings();

// The text the tray icon shows on a right click: memory, process count and
// the free space of every drive, freshly read through a sampler of its own,
// so the system information window's refresh is not disturbed.
QString SystemSummaryText();

// The tools of the registered main window (null before registering); the
// information window is made on first use.
TCpuMeter *SystemCpuMeter();
TServices *SystemServicesPanel();
TSystemInformation *SystemInformationWindow();
