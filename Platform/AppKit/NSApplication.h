// NSApplication: the application object over the QApplication; its run is
// the one main loop.
//
// The delegate (not retained) is sent, by selector name, each of
// applicationWillFinishLaunching:, applicationDidFinishLaunching:,
// applicationWillBecomeActive:, applicationDidBecomeActive:,
// applicationWillResignActive:, applicationDidResignActive:,
// applicationShouldTerminate: (answering an NSApplicationTerminateReply),
// applicationWillTerminate: and applicationDidChangeScreenParameters: that
// it answers, just before the notification of that name goes to the default
// centre. The application is active while one of its windows has the focus,
// or after activateIgnoringOtherApps: until another program takes it.
//
// Knowingly different: terminate: ends the loop that run started and
// returns, instead of exiting the process (NSApplicationMain then exits);
// hideOtherApplications: does nothing, since an X11 desktop has no hiding of
// other programs. Main thread only.
#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <memory>

class NSApplication;
class NSEvent;
class NSMenu;
class NSWindow;

extern NSString* const NSApplicationWillFinishLaunchingNotification;
extern NSString* const NSApplicationDidFinishLaunchingNotification;
extern NSString* const NSApplicationWillBecomeActiveNotification;
extern NSString* const NSApplicationDidBecomeActiveNotification;
extern NSString* const NSApplicationWillResignActiveNotification;
extern NSString* const NSApplicationDidResignActiveNotification;
extern NSString* const NSApplicationWillTerminateNotification;
extern NSString* const NSApplicationDidChangeScreenParametersNotification;
extern NSString* const NSApplicationDidHideNotification;
extern NSString* const NSApplicationDidUnhideNotification;

enum NSApplicationTerminateReply : NSUInteger {
    NSTerminateCancel = 0,
    NSTerminateNow = 1,
    NSTerminateLater = 2,
};

enum NSApplicationActivationPolicy : NSInteger {
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

// The shared application once it exists; nil before.
extern NSApplication* NSApp;

class NSApplication : public NSResponder {
    NS_DECLARE_CLASS(NSApplication, NSResponder)
public:
    // Makes the application on first use (and the QApplication when there is
    // none, with the arguments NSApplicationMain was given).
    static NSApplication* sharedApplication();

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }

    // --- Running
    // Sends the launch messages once (will finish, then did finish).
    void finishLaunching();
    BOOL isLaunched() const { return m_launched; }
    // finishLaunching, then the main loop until stop: or terminate:.
    void run();
    BOOL isRunning() const;
    // Ends run after the current event.
    void stop(id sender);
    // Asks the delegate, and unless it cancels (or answers later and then
    // replies NO), sends applicationWillTerminate: and ends the loop.
    void terminate(id sender);
    void replyToApplicationShouldTerminate(BOOL shouldTerminate);
    BOOL isTerminating() const { return m_terminated; }

    // --- Modal sessions
    // Runs a nested loop with the window in front until stopModal; answers the code.
    NSModalResponse runModalForWindow(NSWindow* window);
    void stopModal() { stopModalWithCode(NSModalResponseStop); }
    void stopModalWithCode(NSModalResponse code);
    void abortModal() { stopModalWithCode(NSModalResponseAbort); }
    NSWindow* modalWindow() const { return m_modalWindow; }

    // --- Activation
    BOOL isActive() const { return m_active; }
    void activateIgnoringOtherApps(BOOL flag);
    void deactivate();
    void hide(id sender);
    void unhide(id sender);
    void hideOtherApplications(id sender) {}
    BOOL isHidden() const { return m_hidden; }
    NSApplicationActivationPolicy activationPolicy() const { return m_policy; }
    BOOL setActivationPolicy(NSApplicationActivationPolicy policy);

    // --- Events and actions
    // The event being dispatched; nil between events.
    NSEvent* currentEvent() const { return m_currentEvent; }
    // Makes the event current while its window dispatches it.
    virtual void sendEvent(NSEvent* event);
    // Sends the action to the target, or with a nil target to the first
    // object that answers it of: the key window's first responder and up its
    // chain, the key window's delegate, the same for the main window, the
    // application, its delegate. NO when no one answers it.
    BOOL sendAction(SEL action, id target, id sender);
    // Who sendAction would send to; nil when no one answers.
    id targetForAction(SEL action) const { return targetForAction(action, nullptr, nullptr); }
    id targetForAction(SEL action, id target, id sender) const;
    // Not a platform call: the same search starting at a given responder
    // (then its window's delegate and the application), for the menus that
    // a view opens.
    id targetForAction(SEL action, NSResponder* start) const;
    BOOL tryToPerform(SEL action, id object) override;

    // --- Windows
    NSWindow* keyWindow() const { return m_keyWindow; }
    NSWindow* mainWindow() const { return m_mainWindow; }
    NSArray* windows() const;   // autoreleased; every window that exists, oldest first
    NSWindow* windowWithWindowNumber(NSInteger number) const;
    NSMenu* mainMenu() const { return m_mainMenu; }
    void setMainMenu(NSMenu* menu);   // retained

    // Not platform calls: the window layer's bookkeeping.
    void windowCreated(NSWindow* window);
    void windowDestroyed(NSWindow* window);
    void setKeyWindow(NSWindow* window);
    void setMainWindow(NSWindow* window);
    void setActive(bool active);
    void screensChanged();
    // Tests only: forget the launch, so another test launches again.
    void resetForTesting();

protected:
    ~NSApplication() override;

private:
    NSApplication();
    void tellDelegate(const char* selector, NSString* notificationName);
    void finishTermination();

    id m_delegate = nullptr;
    NSEvent* m_currentEvent = nullptr;   // retained while current
    NSWindow* m_keyWindow = nullptr;
    NSWindow* m_mainWindow = nullptr;
    NSWindow* m_modalWindow = nullptr;
    NSMenu* m_mainMenu = nullptr;   // retained
    NSApplicationActivationPolicy m_policy = NSApplicationActivationPolicyRegular;
    NSModalResponse m_modalCode = 0;
    bool m_launched = false;
    bool m_active = false;
    bool m_hidden = false;
    bool m_terminated = false;
    bool m_awaitingTerminateReply = false;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Makes the application, runs it; answers 0 for the program's exit status.
int NSApplicationMain(int argc, char** argv);

namespace NSApplicationDetail {
// Not a platform call: the arguments the QApplication is made with (kept,
// not copied; a program's main passes its own).
void setArguments(int argc, char** argv);
}   // namespace NSApplicationDetail

// Sounds the system beep (the X11 bell).
void NSBeep();
