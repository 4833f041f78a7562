#pragma once

class QDockWidget;
class QMainWindow;
class QSize;
class QWidget;

// Wraps tool in a dock widget of main: it starts hidden and floating, may be
// dropped onto the bottom dock area, and carries tool's window title.
QDockWidget *CreateToolDock(QMainWindow *main, QWidget *tool);

// Gives window size and centres it on the available area of its screen.
void CentreOnScreen(QWidget *window, const QSize &size);
