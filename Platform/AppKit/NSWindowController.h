// NSWindowController: owns one window (retained), shows it and closes it.
// It becomes the window's controller and, as on the platform, its next
// responder; the window is not released when closed while a controller
// holds it.
#pragma once

#include "Platform/AppKit/NSResponder.h"

class NSWindow;

class NSWindowController : public NSResponder {
    NS_DECLARE_CLASS(NSWindowController, NSResponder)
public:
    // initWithWindow: (nil: none yet).
    explicit NSWindowController(NSWindow* window);
    NSWindowController() : NSWindowController(nullptr) {}

    // Loads the window first when there is none.
    NSWindow* window();
    void setWindow(NSWindow* window);
    BOOL isWindowLoaded() const { return m_window != nullptr; }
    // Hooks: a subclass makes its window here when it has none.
    virtual void loadWindow() {}
    virtual void windowWillLoad() {}
    virtual void windowDidLoad() {}
    // Makes the window key and orders it front (orderFront for a window that
    // cannot become key).
    virtual void showWindow(id sender);
    virtual void close();
    id owner() const { return m_owner; }
    void setOwner(id owner) { m_owner = owner; }

protected:
    ~NSWindowController() override;

private:
    NSWindow* m_window = nullptr;   // retained
    id m_owner = nullptr;
};
