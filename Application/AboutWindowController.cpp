/*
 * Keeps one about window alive through g_shared. open() makes the controller or brings the
 * existing window forward, awakeFromNib() hooks the controller to the window and fills in the
 * version, and windowWillClose() lets go of it, so the next open() builds a new one.
 */
#include "Application/AboutWindowController.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotification.h"

NS_DEFINE_CLASS(TAboutWindowController, NSWindowController,
                NS_METHOD(TAboutWindowController, "setVersionField:", setVersionField),
                NS_METHOD(TAboutWindowController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TAboutWindowController, "windowWillClose:", windowWillClose))

namespace {

TAboutWindowController* g_shared = nullptr;   // owns itself while its window is open

// The project's version, as the build names it.
constexpr const char* kVersion = "0.1";

}   // namespace

void TAboutWindowController::open()
{
    NSApplication::sharedApplication()->activateIgnoringOtherApps(YES);
    if (g_shared) {
        if (NSWindow* window = g_shared->window())
            window->makeKeyAndOrderFront(nullptr);
        return;
    }
    auto* controller = new TAboutWindowController;
    // Set before window() is called, so that when the window cannot be had, the destructor run by
    // release() finds itself in g_shared and clears it.
    g_shared = controller;
    NSWindow* window = controller->window();
    if (!window) {
        controller->release();
        return;
    }
    window->center();
    controller->showWindow(nullptr);
}

TAboutWindowController* TAboutWindowController::sharedController()
{
    return g_shared;
}

TAboutWindowController::TAboutWindowController() : NSWindowController("About"_ns) {}

TAboutWindowController::~TAboutWindowController()
{
    // An autoreleased controller can die after open() has made its successor; the test keeps it
    // from clearing the newer pointer.
    if (g_shared == this)
        g_shared = nullptr;
}

void TAboutWindowController::awakeFromNib()
{
    if (isWindowLoaded())
        window()->setDelegate(this);
    if (m_versionField)
        m_versionField->setStringValue(NSString::stringWithFormat("Version %s", kVersion));
}

void TAboutWindowController::windowWillClose(NSNotification*)
{
    if (g_shared == this) {
        g_shared = nullptr;
        // Not release(): the window is still closing and this method is still running on the
        // object.
        autorelease();
    }
}
