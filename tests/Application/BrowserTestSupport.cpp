/*
 * Gives the browser's tests a controlled application around them: a recording delegate, alerts
 * answered by a headless presenter, events made by hand and captured output. BrowserEnvironment
 * ties these together: its members install the fake desktop, alerts and panels first, then its
 * constructor empties the browser's stored state and swaps the application delegate. The
 * destructor closes the active pendspace, puts the old delegate back and empties the state again.
 * The alert presenter is one shared object, so two ScopedHeadlessAlerts at once would reset each
 * other.
 */
#include "BrowserTestSupport.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Application.h"
#include "Units/TObjectUnit.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace BrowserTest {

// Ties the selectors to the methods; a name here must match the sender's selector to the colon, or
// the message does not reach the method.
NS_DEFINE_CLASS(TestAppDelegate, NSObject, NS_METHOD(TestAppDelegate, "startEditing", startEditing),
                NS_METHOD(TestAppDelegate, "stopEditing", stopEditing),
                NS_METHOD(TestAppDelegate, "buildTemplateMenu:", buildTemplateMenu),
                NS_METHOD(TestAppDelegate, "application:openFiles:", openFiles))

void TestAppDelegate::openFiles(NSApplication*, NSArray* paths)
{
    for (id path : *paths)
        openedFiles.push_back(static_cast<NSString*>(path)->UTF8String());
}

void TestAppDelegate::buildTemplateMenu(NSMenu* menu)
{
    menu->removeAllItems();
    menu->addItem(NSAutorelease(new NSMenuItem("Pendspace..."_ns, sel_registerName("newWorkspace:"), ""_ns)));
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(NSAutorelease(new NSMenuItem("Add File..."_ns, sel_registerName("addFileScript:"), ""_ns)));
}

// --- Alerts

ScopedHeadlessAlerts::ScopedHeadlessAlerts()
{
    CFUserNotificationDetail::HeadlessPresenter::shared().reset();
    CFUserNotificationDetail::setPresenter(&CFUserNotificationDetail::HeadlessPresenter::shared());
}

ScopedHeadlessAlerts::~ScopedHeadlessAlerts()
{
    CFUserNotificationDetail::HeadlessPresenter::shared().reset();
    CFUserNotificationDetail::setPresenter(nullptr);
}

void ScopedHeadlessAlerts::answer(CFOptionFlags response,
                                  std::function<void(const CFUserNotificationDetail::Alert&)> seen)
{
    // The lambda keeps its own copies of the response and of seen because it outlives this call;
    // it gives the same answer until the responder is replaced.
    CFUserNotificationDetail::HeadlessPresenter::shared().setResponder(
        [response, seen](const CFUserNotificationDetail::Alert& alert) -> std::optional<CFOptionFlags> {
            if (seen)
                seen(alert);
            return response;
        });
}

const std::vector<CFUserNotificationDetail::Alert>& ScopedHeadlessAlerts::shown() const
{
    return CFUserNotificationDetail::HeadlessPresenter::shared().shown();
}

// --- The environment

BrowserEnvironment::BrowserEnvironment() : delegate(new TestAppDelegate)
{
    clear();
    // Kept as a bare pointer with no retain, so the earlier delegate must outlive this
    // environment.
    m_previousDelegate = NSApplication::sharedApplication()->delegate();
    NSApp->setDelegate(delegate);
    // Seeded now, so their lines are not taken for a test's.
    printedBy([] {
        TQuorvaneApplication::scriptsDirectory(NSApp);
        TQuorvaneApplication::workspacesDirectory(NSApp);
    });
}

BrowserEnvironment::~BrowserEnvironment()
{
    {
        NSAutoreleaseScope pool;
        quietly([] {
            if (TWorkspace* active = TWorkspace::SharedWorkspace())
                active->Close();
        });
        // The closed instances go now, inside the pool their views' last
        // autoreleases need.
        TObjectUnit::DumpAutoreleaseTable();
    }
    // The application must let go of the test delegate before the release below can free it.
    NSApp->setDelegate(m_previousDelegate);
    delegate->release();
    clear();
}

void BrowserEnvironment::clear()
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    for (NSString* key : {"browserScripts"_ns, "workspaces"_ns, "workspace"_ns, "favorites"_ns})
        defaults->removeObjectForKey(key);
    defaults->synchronize();
    // Load comes after the removals so that the manager's favourites follow the emptied defaults
    // and not the last test's list.
    TFavoritesManager::SharedManager()->Load();
    for (const char* key : {"kPreferenceKeyShowHelpTab", "editingModeEnabled", "askChangeDesktopPicture"})
        TApplication::Prefs()->RemoveValue(key);
    WorkspaceUnit::SetDesktopPictureChanged(false);
}

// --- Events and output

NSEvent* mouse(NSEventType type, NSWindow* window, NSPoint location, NSInteger clicks)
{
    // The window's number ties the event to it, so window may not be null here, while key below
    // accepts null and uses 0.
    return NSEvent::mouseEventWithType(type, location, 0, NSEventCurrentTimestamp(), window->windowNumber(), nullptr, 0,
                                       clicks, 1);
}

NSEvent* key(NSWindow* window, const std::string& characters)
{
    NSString* text = NSString::stringWithUTF8String(characters.c_str());
    return NSEvent::keyEventWithType(NSEventTypeKeyDown, NSZeroPoint, 0, NSEventCurrentTimestamp(),
                                     window ? window->windowNumber() : 0, nullptr, text, text, NO, 0);
}

std::string printedBy(const std::function<void()>& call)
{
    // Google Test allows one capture of standard output at a time, so the call must not start
    // another.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

void quietly(const std::function<void()>& call)
{
    testing::internal::CaptureStderr();
    printedBy(call);
    testing::internal::GetCapturedStderr();
}

void keepImage(NSView* view, const std::string& name)
{
    const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES");
    if (!folder || !view)
        return;
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(view->copyImageOfRect(view->bounds())));
    if (image)
        PixelTest::savePNG(image, std::string(folder) + "/" + name);
}

}   // namespace BrowserTest
