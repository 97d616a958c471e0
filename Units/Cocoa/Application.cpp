/*
 * Connects the application delegate to preferences, first-launch work, hot keys, images and icons.
 * A run starts with init, which takes up the process-wide preference handler, detects a first
 * launch and records the object as the shared application; the did-finish-launching message then
 * completes the first-launch work. Hot-key presses travel from the handler through the shared
 * pointer to the hotKeyPressed hook, while activation changes go out as responder notifications.
 * File-level state holds the shared application, the first-launch mark and the preference handler,
 * so hot-key calls made before init have no effect, whereas Prefs works at any time.
 */
#include "Units/Cocoa/Application.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/Processes.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Units/Cocoa/CGUtilitiesImages.h"
#include "Units/TResponderUnit.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ShortStringUtilities.h"

#include <cstdio>
#include <string>

// The strings are the selector names used for lookup at run time. "terminationNotice:" has to
// match the name init passes to the notification center.
NS_DEFINE_CLASS(TApplication, NSResponder, NS_METHOD(TApplication, "init", init),
                NS_METHOD(TApplication, "applicationDidFinishLaunching:", applicationDidFinishLaunching),
                NS_METHOD(TApplication, "applicationDidBecomeActive:", applicationDidBecomeActive),
                NS_METHOD(TApplication, "applicationDidResignActive:", applicationDidResignActive),
                NS_METHOD(TApplication, "applicationWillTerminate:", applicationWillTerminate),
                NS_METHOD(TApplication, "synchronizePreferences", synchronizePreferences),
                NS_METHOD(TApplication, "terminationNotice:", terminationNotice))

namespace {

TApplication* g_shared = nullptr;   // not retained
// True from init until applicationDidFinishLaunching, and only in a run where the stored flag was
// not yet set.
bool g_firstLaunch = false;
TPreferenceHandler* g_preferences = nullptr;   // the application's, for the life of the process

// Stored in the user defaults between runs: with another key, existing users would go through the
// first launch again.
NSString* const kLaunchFirstTime = "launchFirstTime"_ns;

}   // namespace

void TApplicationHotKeyHandler::EventHotKeyPressed(const EventHotKeyID& hotKey, OSStatus&)
{
    if (TApplication* application = TApplication::SharedApplication())
        application->hotKeyPressed(hotKey.id);
}

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // The notification center does not retain its observers, so an entry left behind would point
    // at a destroyed object. The preference handler is not released here, because Prefs goes on
    // handing it out.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (m_images)
        m_images->Release();
    if (m_hotKeyHandler)
        m_hotKeyHandler->Release();
    // Another object may have been recorded since; destroying this one must not clear that record.
    if (g_shared == this)
        g_shared = nullptr;
}

TApplication* TApplication::SharedApplication()
{
    return g_shared;
}

TPreferenceHandler* TApplication::Prefs()
{
    // Interface objects made before the application object read preferences
    // too: the handler does not wait for it.
    if (!g_preferences) {
        g_preferences = TPreferenceHandler::Create();
        g_preferences->SetDomain(ShortString("user."));
    }
    return g_preferences;
}

TApplication* TApplication::init()
{
    m_preferences = Prefs();
    // The flag is set only after the defaults are populated, so a launch cut short in between
    // populates them again next time. isFirstLaunch already answers true inside
    // populateDefaultPreferences.
    if (!didLaunchFirstTime()) {
        g_firstLaunch = true;
        populateDefaultPreferences();
        NSUserDefaults::standardUserDefaults()->setBool(YES, kLaunchFirstTime);
    }
    if (!m_hotKeyHandler)
        m_hotKeyHandler = TApplicationHotKeyHandler::Create();
    // After the delegate's applicationWillTerminate:, whatever a subclass did there.
    NSNotificationCenter::defaultCenter()->removeObserver(this, NSApplicationWillTerminateNotification, nullptr);
    // The removal just before keeps a repeated init at one registration; with two, each
    // termination would call terminationNotice twice.
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("terminationNotice:"),
                                                       NSApplicationWillTerminateNotification, nullptr);
    g_shared = this;
    return this;
}

void TApplication::applicationDidFinishLaunching(NSNotification*)
{
    g_shared = this;
    if (g_firstLaunch) {
        // Cleared before the hook runs, so a repeated message cannot start it again; inside
        // performFirstTimeLaunch, isFirstLaunch therefore answers false.
        g_firstLaunch = false;
        performFirstTimeLaunch();
    }
}

void TApplication::applicationDidBecomeActive(NSNotification*)
{
    TResponder::PostNotification(ShortString("application.activated"));
}

void TApplication::applicationDidResignActive(NSNotification*)
{
    TResponder::PostNotification(ShortString("application.deactivated"));
}

void TApplication::applicationWillTerminate(NSNotification*)
{
    synchronizePreferences();
}

void TApplication::terminationNotice(NSNotification*)
{
    synchronizePreferences();
}

void TApplication::synchronizePreferences()
{
    if (m_preferences)
        m_preferences->Synchronize();
}

BOOL TApplication::didLaunchFirstTime() const
{
    // A key that was never stored reads as NO, which is what marks a first launch.
    return NSUserDefaults::standardUserDefaults()->boolForKey(kLaunchFirstTime);
}

BOOL TApplication::isFirstLaunch() const
{
    return g_firstLaunch;
}

// --- Hot keys

void TApplication::registerHotKey(UInt32 hotKeyID, UInt32 keyCode, UInt32 keyModifiers)
{
    if (!m_hotKeyHandler)
        return;
    // The handler refuses identifiers beyond its slots and empties the slot
    // it unregisters, so a replaced registration leaves no stale reference.
    m_hotKeyHandler->UnregisterHotKey(hotKeyID);
    // The identifier comes first in this method's parameters but last in the handler's.
    m_hotKeyHandler->RegisterHotKey(keyCode, keyModifiers, hotKeyID);
}

void TApplication::unregisterHotKey(UInt32 hotKeyID)
{
    if (m_hotKeyHandler)
        m_hotKeyHandler->UnregisterHotKey(hotKeyID);
}

// --- Activation

void TApplication::bringToFront(BOOL hideOthers)
{
    NSApplication* application = NSApplication::sharedApplication();
    application->activateIgnoringOtherApps(YES);
    if (hideOthers)
        application->hideOtherApplications(nullptr);
}

void TApplication::deactivate()
{
    // Starting at kNoProcess gives GetNextProcess a defined value even if GetFrontProcess fails:
    // it then begins at the head of the process list.
    ProcessSerialNumber front{0, kNoProcess};
    GetFrontProcess(&front);
    ProcessSerialNumber next = front;
    GetNextProcess(&next);
    SetFrontProcess(&next);
}

BOOL TApplication::isActivated() const
{
    // NSApp is nil until the application object has been made.
    return NSApp && NSApp->isActive();
}

OSType TApplication::getCreator() const
{
    return CarbonFourCC("APPL");
}

// --- Images and icons

void TApplication::registerImage(const ShortString& name, const ShortString& path)
{
    if (!m_images)
        m_images = TTypeDictionary::Create();
    // The file name follows the last slash, the folder precedes it; a path
    // without a slash is all folder and no file.
    const ShortString fileName = ShortStringUtilities::GetStringSuffix(path, '/');
    const ShortString folder = ShortStringUtilities::SliceStringSuffix(path, '/');
    // For example, "Images/Close.png" is loaded as file "Close.png" from folder "Images".
    CGImageRef image = CGUtilities::CGImageLoadFromResource(fileName, folder);
    if (image) {
        m_images->AddValue(name, image);
        // Gives up the reference the load returned; getImage later lends out the one in the
        // dictionary.
        CGImageRelease(image);
        return;
    }
    std::printf("Warning: the image %s can't be found and will not be registered.\n", name.str().c_str());
    std::fflush(stdout);
}

CGImageRef TApplication::getImage(const ShortString& name) const
{
    return m_images ? static_cast<CGImageRef>(m_images->GetValue(name)) : nullptr;
}

CGImageRef TApplication::copyImage(const ShortString& name) const
{
    CGImageRef image = getImage(name);
    return image ? CGImageRetain(image) : nullptr;
}

IconRef TApplication::registerIcon(OSType iconType, const ShortString& name, const ShortString& folder)
{
    // The resource type is null, so the name must carry its extension; an empty folder becomes
    // null, which searches the top level of the resources.
    CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFUtilities::CFSTR(name), nullptr,
                                           folder.empty() ? nullptr : CFUtilities::CFSTR(folder));
    if (!url)
        return nullptr;
    IconRef icon = nullptr;
    FSRef file{};
    // If the URL cannot be turned into a file reference, the icon stays nil, and the URL is still
    // released below.
    if (CFURLGetFSRef(url, &file))
        RegisterIconRefFromFSRef(getCreator(), iconType, &file, &icon);
    CFRelease(url);
    return icon;
}

IconRef TApplication::getApplicationIcon(OSType iconType) const
{
    IconRef icon = nullptr;
    GetIconRef(kOnSystemDisk, getCreator(), iconType, &icon);
    return icon;
}
