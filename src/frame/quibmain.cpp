#include "quibmain.h"

TQuibMain::TQuibMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QuibMain"));
}
