// NSWindow's flush hold: Qt's updates of the top-level widget, which hold
// back the repaints of every widget inside it.
#include "Platform/AppKit/NSWindow.h"

#include "Platform/AppKit/Qt/NSWindowQt.h"

void NSWindow::disableFlushWindow()
{
    if (m_flushDisableCount++ == 0)
        m_impl->widget->setUpdatesEnabled(false);
}

void NSWindow::enableFlushWindow()
{
    if (m_flushDisableCount == 0)
        return;
    if (--m_flushDisableCount == 0)
        m_impl->widget->setUpdatesEnabled(true);   // schedules a repaint of what changed
}

void NSWindow::flushWindow()
{
    if (m_flushDisableCount == 0 && m_impl->widget->isVisible())
        m_impl->widget->repaint();
}

void NSWindow::flushWindowIfNeeded()
{
    if (m_flushDisableCount == 0 && viewsNeedDisplay())
        flushWindow();
}
