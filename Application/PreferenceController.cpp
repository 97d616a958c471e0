/*
 * Shows the preferences window and stores the grid size whenever the slider sends its action. open
 * makes the one controller and keeps it in g_shared; loading the window runs awakeFromNib, which
 * fills the controls and makes the controller the window's delegate, so that windowWillClose can
 * later drop it. Until then the controller lives on the reference it was created with.
 */
#include "Application/PreferenceController.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotification.h"
#include "Units/Cocoa/Application.h"
#include "Units/TPreferencesUnit.h"

NS_DEFINE_CLASS(TPreferenceController, NSWindowController,
                NS_METHOD(TPreferenceController, "setGridSizeSlider:", setGridSizeSlider),
                NS_METHOD(TPreferenceController, "setGridSizeField:", setGridSizeField),
                NS_METHOD(TPreferenceController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TPreferenceController, "gridSizeChanged:", gridSizeChanged),
                NS_METHOD(TPreferenceController, "windowWillClose:", windowWillClose))

namespace {

TPreferenceController* g_shared = nullptr;   // owns itself while its window is open

constexpr const char* kGridSizeKey = "gridSize";

}   // namespace

void TPreferenceController::open()
{
    NSApplication::sharedApplication()->activateIgnoringOtherApps(YES);
    if (g_shared) {
        if (NSWindow* window = g_shared->window())
            window->makeKeyAndOrderFront(nullptr);
        return;
    }
    auto* controller = new TPreferenceController;
    g_shared = controller;
    if (!controller->window()) {
        // No interface file: nothing to show, nothing kept.
        controller->release();
        // The release ran the destructor, which set g_shared back to null, so the next open tries
        // afresh.
        return;
    }
    // Centred the first time, then where the user left it.
    NSWindow* window = controller->window();
    window->center();
    // Comes after center, so that a saved frame replaces the centred one.
    window->setFrameAutosaveName("Preferences"_ns);
    controller->showWindow(nullptr);
}

TPreferenceController* TPreferenceController::sharedController()
{
    return g_shared;
}

TPreferenceController::TPreferenceController() : NSWindowController("Preferences"_ns) {}

TPreferenceController::~TPreferenceController()
{
    // A newer controller may already be shared by the time this one, autoreleased on closing, is
    // destroyed; that one must stay.
    if (g_shared == this)
        g_shared = nullptr;
}

void TPreferenceController::awakeFromNib()
{
    // Without this test window() would itself start loading the interface file.
    if (isWindowLoaded())
        window()->setDelegate(this);
    const NSInteger size = TApplication::Prefs()->GetIntegerValue(kGridSizeKey);
    if (m_gridSizeSlider)
        m_gridSizeSlider->setIntegerValue(size);
    showGridSize(size);
}

void TPreferenceController::gridSizeChanged(id sender)
{
    auto* slider = dynamic_cast<NSSlider*>(static_cast<NSObject*>(sender));
    if (!slider)
        return;
    const NSInteger size = slider->integerValue();
    TApplication::Prefs()->SetIntegerValue(kGridSizeKey, SInt32(size));
    showGridSize(size);
}

void TPreferenceController::windowWillClose(NSNotification*)
{
    if (g_shared == this) {
        // Later opens make a new window.
        g_shared = nullptr;
        // Not release: the closing window is still calling this object, its delegate. With
        // g_shared cleared, a second notice does nothing.
        autorelease();
    }
}

void TPreferenceController::showGridSize(NSInteger size)
{
    if (m_gridSizeField)
        m_gridSizeField->setStringValue(NSString::stringWithFormat("%ld pt", long(size)));
}
