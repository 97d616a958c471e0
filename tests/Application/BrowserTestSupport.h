// What the browser's and the favourites popover's tests share: an
// application delegate that counts the edit-mode messages, alerts answered
// as told, events made for a window, and the user defaults and pendspace
// state of the browser put back after each test.
#pragma once

#include "FakeDesktopSettings.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <functional>
#include <string>
#include <vector>

class NSApplication;
class NSArray;
class NSMenu;

namespace BrowserTest {

// Answers the messages the shell's controller answers, and counts them.
class TestAppDelegate : public NSObject {
    NS_DECLARE_CLASS(TestAppDelegate, NSObject)
public:
    void startEditing() { ++started; }
    void stopEditing() { ++stopped; }
    void buildTemplateMenu(NSMenu* menu);
    void openFiles(NSApplication* application, NSArray* paths);
    int started = 0;
    int stopped = 0;
    std::vector<std::string> openedFiles;
};

// Alerts of the object model shown to nobody: answered by the default
// button unless told otherwise, each remembered.
class ScopedHeadlessAlerts {
public:
    ScopedHeadlessAlerts();
    ~ScopedHeadlessAlerts();
    ScopedHeadlessAlerts(const ScopedHeadlessAlerts&) = delete;
    ScopedHeadlessAlerts& operator=(const ScopedHeadlessAlerts&) = delete;
    // `seen` (may be empty) is called with each alert as it shows, before
    // the answer.
    void answer(CFOptionFlags response, std::function<void(const CFUserNotificationDetail::Alert&)> seen = {});
    const std::vector<CFUserNotificationDetail::Alert>& shown() const;
};

// Every test of the browser: a desktop of its own, alerts and panels shown
// to nobody, the application delegate above, fresh browser defaults and no
// pendspace active before or after.
class BrowserEnvironment {
public:
    BrowserEnvironment();
    ~BrowserEnvironment();
    BrowserEnvironment(const BrowserEnvironment&) = delete;
    BrowserEnvironment& operator=(const BrowserEnvironment&) = delete;

    FakeDesktopSettings desktop;
    ScopedHeadlessAlerts alerts;
    AppKitDetail::ScopedHeadlessPanels panels;
    TestAppDelegate* delegate = nullptr;

private:
    static void clear();
    id m_previousDelegate = nullptr;
};

// Events at a point of the window (its base coordinates).
NSEvent* mouse(NSEventType type, NSWindow* window, NSPoint location, NSInteger clicks = 1);
NSEvent* key(NSWindow* window, const std::string& characters);

// What the call printed on standard output; standard error is dropped.
std::string printedBy(const std::function<void()>& call);
void quietly(const std::function<void()>& call);

// The PNG of the view's current look, in the folder named by
// PENDRELS_KEEP_TEST_IMAGES (nothing without it).
void keepImage(class NSView* view, const std::string& name);

}   // namespace BrowserTest
