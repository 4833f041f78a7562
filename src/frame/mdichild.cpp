/*
 * Passes a child window's showing, mouse entry and destruction on to the main window, as long as
 * there is one.
 */
#include "mdichild.h"

#include "quibmain.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

MdiChild::MdiChild(QWidget *parent) : QWidget(parent) {}

MdiChild::~MdiChild()
{
    // Set first, so that a reportKind() call reached from childDestroyed() does nothing.
    m_closing = true;
    if (QuibMain)
        QuibMain->childDestroyed(this);
}

QMdiSubWindow *MdiChild::subWindow() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    }
    return nullptr;
}

void MdiChild::reportKind()
{
    if (QuibMain && !m_closing)
        QuibMain->EnableCommandsForKind(childKind());
}

void MdiChild::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reportKind();
}

void MdiChild::closeEvent(QCloseEvent *event)
{
    // A refused close leaves m_closing false, so the window goes on reporting its kind.
    if (!queryClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QWidget::closeEvent(event);
}

void MdiChild::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (QuibMain)
        QuibMain->WMMouseLeave();
}
