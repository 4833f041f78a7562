#pragma once

#include "frame/options.h"
#include "frame/quibmain.h"
#include "utilities/utilitiescommands.h"

#include <QTest>

// A shown main window with its settings and the utility commands, as the
// program starts them.
struct UtilitiesFrame
{
    TQuibMain main;
    TOptions options{&main};

    UtilitiesFrame()
    {
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        RegisterUtilitiesCommands(&main);
    }
};
