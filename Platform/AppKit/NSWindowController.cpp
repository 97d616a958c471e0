#include "Platform/AppKit/NSWindowController.h"

#include "Platform/AppKit/NSWindow.h"

NS_DEFINE_CLASS(NSWindowController, NSResponder)

NSWindowController::NSWindowController(NSWindow* window)
{
    setWindow(window);
}

NSWindowController::~NSWindowController()
{
    if (m_window && m_window->windowController() == this)
        m_window->setWindowController(nullptr);
    NSRelease(m_window);
}

NSWindow* NSWindowController::window()
{
    if (!m_window) {
        windowWillLoad();
        loadWindow();
        if (m_window)
            windowDidLoad();
    }
    return m_window;
}

void NSWindowController::setWindow(NSWindow* window)
{
    if (window == m_window)
        return;
    NSRetain(window);
    if (m_window && m_window->windowController() == this)
        m_window->setWindowController(nullptr);
    NSRelease(m_window);
    m_window = window;
    if (m_window) {
        m_window->setWindowController(this);
        // A controlled window lives as long as its controller holds it.
        m_window->setReleasedWhenClosed(NO);
    }
}

void NSWindowController::showWindow(id)
{
    NSWindow* shown = window();
    if (!shown)
        return;
    if (shown->canBecomeKeyWindow())
        shown->makeKeyAndOrderFront(this);
    else
        shown->orderFront(this);
}

void NSWindowController::close()
{
    if (m_window)
        m_window->close();
}
