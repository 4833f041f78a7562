#include "frame/quibmain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quib"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quib by Orvalink"));
    QApplication::setApplicationVersion(QStringLiteral(QUIB_VERSION));
    TQuibMain main;
    main.setWindowTitle(QStringLiteral("Quib by Orvalink"));
    main.show();
    return app.exec();
}
