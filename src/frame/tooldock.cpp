/*
 * Two helpers for placing windows: one puts a tool widget into a dock, the other sizes and centres
 * a window.
 */
#include "tooldock.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

QDockWidget *CreateToolDock(QMainWindow *main, QWidget *tool)
{
    auto *dock = new QDockWidget(tool->windowTitle(), main);
    // Built from the tool's object name, so the tool must be named before this call.
    dock->setObjectName(tool->objectName() + QStringLiteral("Dock"));
    dock->setAllowedAreas(Qt::BottomDockWidgetArea);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setWidget(tool);
    main->addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->setFloating(true);
    dock->hide();
    // The constructor took the title only once; later changes need this connection.
    QObject::connect(tool, &QWidget::windowTitleChanged, dock, &QWidget::setWindowTitle);
    return dock;
}

void CentreOnScreen(QWidget *window, const QSize &size)
{
    window->resize(size);
    if (const QScreen *screen = window->screen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                                screen->availableGeometry()));
}
