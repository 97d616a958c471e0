// Application: TApplication, the base class of the application delegate.
// It owns the application's preference handler (domain "user.", reached by
// every layer through Prefs), runs the first-launch sequence with two hooks,
// turns activation changes into the responder notifications
// "application.activated" and "application.deactivated", keeps a registry of
// named images and icons, and routes global hot keys to a hook.
//
// Made as the platform makes objects: `new`, then init() (the hooks are
// virtual and a constructor cannot reach an override).
//
// Kept safe where the base class alone would not be:
// - The preference handler exists before any application object: Prefs
//   makes it on first use (domain "user."), so interface objects made
//   before the application object read the same preferences; init adopts it.
// - The preferences are written through at termination whatever a subclass's
//   applicationWillTerminate: does: the object also observes the
//   application's will-terminate notification, which comes after the
//   delegate message.
// - Hot keys are registered and unregistered by identifier only; the
//   handler empties a slot it unregisters and refuses identifiers beyond
//   its slots, so no stale reference is ever handed back.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Units/TDictionaryUnit.h"
#include "Units/TEventHandlerUnit.h"
#include "Units/TPreferencesUnit.h"

class NSNotification;
class TApplication;

class TApplicationHotKeyHandler : public THotKeyHandler {
    T_CLASS(TApplicationHotKeyHandler, THotKeyHandler)
public:
    // Sends hotKeyPressed with the hot key's identifier to the shared application.
    void EventHotKeyPressed(const EventHotKeyID& hotKey, OSStatus& result) override;
};

class TApplication : public NSResponder {
    NS_DECLARE_CLASS(TApplication, NSResponder)
public:
    TApplication();

    // The shared application (not retained); nil before one is recorded.
    static TApplication* SharedApplication();
    // The application's preference handler, domain "user."; made on first use.
    static TPreferenceHandler* Prefs();

    // The preference handler, the first-launch step (populateDefaultPreferences,
    // then "launchFirstTime"), the hot-key handler; records the shared
    // application. Answers the receiver.
    virtual TApplication* init();

    // --- Application delegate messages (also answered by selector name)
    virtual void applicationDidFinishLaunching(NSNotification* notification);
    virtual void applicationDidBecomeActive(NSNotification* notification);
    virtual void applicationDidResignActive(NSNotification* notification);
    virtual void applicationWillTerminate(NSNotification* notification);

    void synchronizePreferences();
    BOOL didLaunchFirstTime() const;
    BOOL isFirstLaunch() const;

    // --- Hooks
    virtual void populateDefaultPreferences() {}
    virtual void performFirstTimeLaunch() {}
    virtual void hotKeyPressed(UInt32 hotKeyID) {}

    // --- Hot keys: identifiers 0...32
    void registerHotKey(UInt32 hotKeyID, UInt32 keyCode, UInt32 keyModifiers);
    void unregisterHotKey(UInt32 hotKeyID);
    THotKeyHandler* hotKeyHandler() const { return m_hotKeyHandler; }

    // --- Activation
    void bringToFront(BOOL hideOthers);
    // Brings the process after the front one to the front.
    void deactivate();
    BOOL isActivated() const;
    OSType getCreator() const;

    // --- Images and icons
    void registerImage(const ShortString& name, const ShortString& path);
    // Borrowed; nil when none.
    CGImageRef getImage(const ShortString& name) const;
    // +1; nil when none.
    CGImageRef copyImage(const ShortString& name) const;
    // The icon the registration made (+1 for the caller), nil on failure.
    IconRef registerIcon(OSType iconType, const ShortString& name, const ShortString& folder);
    // +1; nil when none.
    IconRef getApplicationIcon(OSType iconType) const;

    TPreferenceHandler* preferences() const { return m_preferences; }

protected:
    ~TApplication() override;

private:
    void terminationNotice(NSNotification* notification);

    TPreferenceHandler* m_preferences = nullptr;   // owned
    TTypeDictionary* m_images = nullptr;   // owned; made on the first registration
    TApplicationHotKeyHandler* m_hotKeyHandler = nullptr;   // owned
};
