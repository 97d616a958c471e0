#include "Application/AppController.h"

#include "Application/ScriptBarController.h"
#include "Application/ScriptBrowserWindowController.h"
#include "Application/ScriptDrawer.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSStatusBar.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/AppKit/SoftwareUpdater.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/CocoaDebugPrinting.h"
#include "Units/Cocoa/Controls/UFontMenu.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"
#include "Units/Cocoa/NSImageUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/NetworkReachability.h"
#include "Units/TUserNotificationUnit.h"
#include "Units/UBackgroundTask.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

TAppController* gSharedController = nullptr;
// The status item the launch made; retained.
NSStatusItem* gStatusItem = nullptr;
// The controller that answers the runtime's install question; nil when none.
TAppController* gRequester = nullptr;
// The main screen's desktop picture when the application started, put back at quit.
NSURL* gDesktopPicture = nullptr;   // retained
NSDictionary* gDesktopPictureOptions = nullptr;   // retained

NSString* const kBrowserScriptsKey = "browserScripts"_ns;
NSString* const kWorkspacesKey = "workspaces"_ns;
NSString* const kWorkspaceKey = "workspace"_ns;
NSString* const kFavoritesKey = "favorites"_ns;
NSString* const kBarScriptsKey = "barScripts"_ns;
NSString* const kSideBarScriptsKey = "sideBarScripts"_ns;

// The update feed: a setting of the build.
NSString* const kUpdateFeed = "https://pendrels.example.org/appcast.xml"_ns;
constexpr NSTimeInterval kAutosaveDelay = 1.0;
constexpr double kMenuBarFade = 0.15;
constexpr UInt32 kStopLevel = 0;
constexpr OSType kEventClassMenu = CarbonFourCC("menu");

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool isMissingOrEmpty(const NSArray* list)
{
    return !list || list->count() == 0;
}

// The full paths of the folder's entries whose extension is exactly the one
// given, in listing order.
std::vector<NSString*> entriesWithExtension(NSString* folder, const char* extension)
{
    std::vector<NSString*> kept;
    if (!folder)
        return kept;
    NSArray* entries = NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(), folder);
    NSString* wanted = NSString::stringWithUTF8String(extension);
    for (NSUInteger i = 0; entries && i < entries->count(); ++i) {
        auto* path = static_cast<NSString*>(entries->objectAtIndex(i));
        if (path->pathExtension()->isEqualToString(wanted))
            kept.push_back(path);
    }
    return kept;
}

SEL selector(const char* name)
{
    return sel_registerName(name);
}

}   // namespace

Class TAppController::classObject()
{
    static NSClass* const cls = [] {
        auto* made = new NSClass(
            "TAppController", TApplication::classObject(),
            {
                NS_METHOD(TAppController, "setTemplateMenu:", setTemplateMenu),
                NS_METHOD(TAppController, "setScriptBarController:", setScriptBarController),
                NS_METHOD(TAppController, "setScriptDrawerController:", setScriptDrawerController),
                NS_METHOD(TAppController, "setStatusMenu:", setStatusMenu),
                NS_METHOD(TAppController, "setScriptMenu:", setScriptMenu),
                NS_METHOD(TAppController, "setAboutMenuItem:", setAboutMenuItem),
                NS_METHOD(TAppController, "applicationDidFinishLaunching:", applicationDidFinishLaunching),
                NS_METHOD(TAppController, "applicationWillTerminate:", applicationWillTerminate),
                NS_METHOD(TAppController, "applicationShouldOpenUntitledFile:", applicationShouldOpenUntitledFile),
                NS_METHOD(TAppController, "updateBrowserScripts", updateBrowserScripts),
                NS_METHOD(TAppController, "updatePreferenceVersion", updatePreferenceVersion),
                NS_METHOD(TAppController, "updateDefaultWorkspaces", updateDefaultWorkspaces),
                NS_METHOD(TAppController, "updateDefaultFavorites", updateDefaultFavorites),
                NS_METHOD(TAppController, "scriptInstancesChanged:", scriptInstancesChanged),
                NS_METHOD(TAppController, "saveInstances:", saveInstances),
                NS_METHOD(TAppController, "didWakeNotification:", didWakeNotification),
                NS_METHOD(TAppController, "refreshAll:", refreshAll),
                NS_METHOD(TAppController, "checkForUpdates:", checkForUpdates),
                NS_METHOD(TAppController, "loadUpdateFramework", loadUpdateFramework),
                NS_METHOD(TAppController, "application:openFiles:", applicationOpenFiles),
                NS_METHOD(TAppController, "newWorkspace:", newWorkspace),
                NS_METHOD(TAppController, "addFileScript:", addFileScript),
                NS_METHOD(TAppController, "addURLScript:", addURLScript),
                NS_METHOD(TAppController, "newFromTemplate:", newFromTemplate),
                NS_METHOD(TAppController, "newDocument:", newDocument),
                NS_METHOD(TAppController, "import:", import),
                NS_METHOD(TAppController, "export:", exportWorkspace),
                NS_METHOD(TAppController, "saveDocument:didSave:contextInfo:", saveDocumentDidSave),
            });
        registerMenuMethods(made);
        return made;
    }();
    return cls;
}

Class TAppController::getClass() const
{
    return TAppController::classObject();
}

[[maybe_unused]] static const Class kRegistered_TAppController = TAppController::classObject();

NS_NIB_CLASS(TAppController,
             {"TAppController", [](const NSDictionary*) -> id { return (new TAppController)->init(); }, {}});

TAppController::TAppController()
{
    if (!gSharedController)
        gSharedController = this;
}

TAppController::~TAppController()
{
    if (m_menuBarHandler)
        RemoveEventHandler(m_menuBarHandler);
    if (gStatusItem) {
        NSStatusBar::systemStatusBar()->removeStatusItem(gStatusItem);
        NSRelease(gStatusItem);
        gStatusItem = nullptr;
    }
    if (gRequester == this) {
        gRequester = nullptr;
        DesktopScriptUnit::SetInstallRequester({});
    }
    if (gSharedController == this)
        gSharedController = nullptr;
}

TAppController* TAppController::sharedController()
{
    return gSharedController;
}

// --- Module routines -------------------------------------------------------------------------

void AppDelegate::FadeWindow(NSWindow* window, double duration, bool fadeIn)
{
    if (!window)
        return;
    CABasicAnimation* animation = CABasicAnimation::animation();
    animation->setDuration(duration);
    window->setAnimations(NSDictionary::dictionaryWithObject(animation, "alphaValue"_ns));
    window->animator()->setAlphaValue(fadeIn ? 1.0f : 0.0f);
}

OSStatus AppDelegate::MenuBarEventsCallback(EventHandlerCallRef, EventRef event, void* userData)
{
    auto* controller = static_cast<TAppController*>(userData);
    if (!controller || !event)
        return eventNotHandledErr;
    TScriptBarController* bar = controller->scriptBarController();
    TScriptDrawer* drawer = controller->scriptDrawerController();
    if (GetEventKind(event) == kMenuBarShownKind) {
        TPreferenceHandler* prefs = TApplication::Prefs();
        if (bar && prefs->GetBooleanValue("scriptBarVisible"))
            FadeWindow(bar->window(), kMenuBarFade, true);
        if (drawer && prefs->GetBooleanValue("scriptDrawerVisible"))
            FadeWindow(drawer->window(), kMenuBarFade, true);
    } else {
        if (bar)
            FadeWindow(bar->window(), kMenuBarFade, false);
        if (drawer)
            FadeWindow(drawer->window(), kMenuBarFade, false);
    }
    return eventNotHandledErr;
}

NSURL* AppDelegate::SavedDesktopPicture()
{
    return gDesktopPicture;
}

// --- Launch ----------------------------------------------------------------------------------

void TAppController::applicationDidFinishLaunching(NSNotification* notification)
{
    // Launch comes before the main loop's first pass and its pool.
    NSAutoreleaseScope pool;
    TApplication::applicationDidFinishLaunching(notification);

    NSWorkspace* workspace = NSWorkspace::sharedWorkspace();
    NSScreen* screen = NSScreen::mainScreen();
    NSRelease(gDesktopPicture);
    NSRelease(gDesktopPictureOptions);
    gDesktopPicture = NSRetain(workspace->desktopImageURLForScreen(screen));
    gDesktopPictureOptions = NSRetain(workspace->desktopImageOptionsForScreen(screen));

    say(NSApplicationUtilities::isSandboxed(NSApp) ? "Sandboxed" : "Not sandboxed");
    NetworkReachability::StartMonitoringNetworkReachability();

    updateBrowserScripts();
    updatePreferenceVersion();
    updateDefaultWorkspaces();
    updateDefaultFavorites();

    TPreferenceHandler* prefs = Prefs();
    prefs->SetBooleanValue("editingModeEnabled", false);
    prefs->SetFloatValue("activationFadingDuration", 3.0f);
    prefs->SetBooleanValue("askChangeDesktopPicture", true);

    makeStatusItem();

    NSNotificationCenter::defaultCenter()->addObserver(this, selector("scriptInstancesChanged:"),
                                                       TScriptInstancesChangedNotification, nullptr);
    observeWake();

    static const EventTypeSpec menuBarEvents[] = {{kEventClassMenu, AppDelegate::kMenuBarShownKind},
                                                  {kEventClassMenu, AppDelegate::kMenuBarHiddenKind}};
    if (!m_menuBarHandler)
        InstallEventHandler(GetEventDispatcherTarget(), NewEventHandlerUPP(AppDelegate::MenuBarEventsCallback), 2,
                            menuBarEvents, this, &m_menuBarHandler);

    NSFontMenu::sharedMenu()->startUpdatingStyles();
    buildTemplateMenu(m_templateMenu);

    // Before the first pendspace: a bundle it names that is not installed is
    // asked about, not refused unseen.
    installAsRequester();
    loadRememberedWorkspace();

    reloadScriptInstancesMenu();
    TScriptBrowserWindowController::open();

    if (m_statusMenu) {
        auto* update = new NSMenuItem("Check for Update..."_ns, selector("checkForUpdates:"), ""_ns);
        const NSInteger about = m_aboutMenuItem ? m_statusMenu->indexOfItem(m_aboutMenuItem) : -1;
        m_statusMenu->insertItem(update, std::min<NSInteger>(about + 1, m_statusMenu->numberOfItems()));
        update->release();
    }
    loadUpdateFramework();
}

void TAppController::installAsRequester()
{
    // A bundle that a file or a list names is moved into "Bundles" only
    // after a yes, and nothing of it runs before.
    gRequester = this;
    DesktopScriptUnit::SetInstallRequester(
        [this](NSString* bundle, const NSString* file) -> NSString* { return installFromDetails(bundle, file); });
}

void TAppController::loadRememberedWorkspace()
{
    NSString* remembered = NSUserDefaults::standardUserDefaults()->stringForKey(kWorkspaceKey);
    if (!remembered) {
        TWorkspace::LoadDefault();
        return;
    }
    // A remembered pendspace that is gone would be made again, empty and
    // silently, by loading it: say so and open the default one instead.
    const bool gone = !NSStringPathUtilities::doesFileExist(remembered);
    if (!gone && TWorkspace::Load(remembered))
        return;
    TUserNotification::CreateWithLocalized(kStopLevel, "LoadingDefaultWorkspace", "",
                                           {remembered->lastPathComponent()});
    if (gone || !TWorkspace::SharedWorkspace())
        TWorkspace::LoadDefault();
}

BOOL TAppController::applicationShouldOpenUntitledFile(NSApplication*)
{
    return NO;
}

// --- Seeding and the preference upgrade ------------------------------------------------------

void TAppController::updateBrowserScripts()
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    if (!isMissingOrEmpty(defaults->arrayForKey(kBrowserScriptsKey)))
        return;
    say("Loading built-in scripts.");
    NSMutableArray* paths = NSMutableArray::array();
    for (NSString* path : entriesWithExtension(TQuorvaneApplication::scriptsDirectory(NSApp), "pendrel"))
        paths->addObject(path);
    defaults->setObject(paths, kBrowserScriptsKey);
    defaults->synchronize();
}

void TAppController::updatePreferenceVersion()
{
    TPreferenceHandler* prefs = Prefs();
    SInt32 version = prefs->GetIntegerValue("version");
    if (version < 1) {
        prefs->SetIntegerValue("gridSize", 16);
        prefs->SetBooleanValue("snapToGrid", true);
        prefs->SetFloatValue("activationFadingDuration", 3.0f);
        prefs->SetBooleanValue("kPreferenceKeyShowHelpTab", true);
        prefs->SetIntegerValue("version", 1);
        prefs->Synchronize();
        version = prefs->GetIntegerValue("version");
        std::printf("Updated preferences to version %d\n", static_cast<int>(version));
    } else {
        std::printf("Preferences version %d\n", static_cast<int>(version));
    }
    std::fflush(stdout);
}

void TAppController::updateDefaultWorkspaces()
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    if (!isMissingOrEmpty(defaults->arrayForKey(kWorkspacesKey)))
        return;
    say("Loading built-in workspaces.");
    NSMutableArray* paths = NSMutableArray::array();
    NSString* defaultPath = TWorkspace::DefaultWorkspacePath();
    CocoaUtilities::NSShow(defaultPath);
    paths->addObject(defaultPath);
    for (NSString* path : entriesWithExtension(TQuorvaneApplication::workspacesDirectory(NSApp), "pendspace")) {
        CocoaUtilities::NSShow(path);
        paths->addObject(path);
    }
    defaults->setObject(paths, kWorkspacesKey);
    defaults->synchronize();
}

void TAppController::updateDefaultFavorites()
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    if (!isMissingOrEmpty(defaults->arrayForKey(kFavoritesKey)))
        return;
    say("Loading built-in favorites.");
    NSMutableArray* favorites = NSMutableArray::array();
    for (NSString* path : entriesWithExtension(TQuorvaneApplication::favoritesDirectory(NSApp), "pendrelconfig")) {
        CocoaUtilities::NSShow(path);
        if (auto* details = dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(path, kCFPropertyListImmutable)))
            favorites->addObject(details);
    }
    defaults->setObject(favorites, kFavoritesKey);
    defaults->synchronize();
    TFavoritesManager::SharedManager()->Load();
}

// --- Quit ------------------------------------------------------------------------------------

void TAppController::applicationWillTerminate(NSNotification*)
{
    NSAutoreleaseScope pool;
    DesktopScriptUnit::DeleteStyleSheets();
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // A bar or drawer without a list (not made, or its list not loaded)
    // stores nothing: nil would wipe the list kept from the last run.
    if (m_scriptBarController)
        if (NSArray* scripts = m_scriptBarController->scriptData())
            defaults->setObject(scripts, kBarScriptsKey);
    if (m_scriptDrawerController)
        if (NSArray* scripts = m_scriptDrawerController->scriptData())
            defaults->setObject(scripts, kSideBarScriptsKey);
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->Save();
    if (gDesktopPicture)
        NSWorkspace::sharedWorkspace()->setDesktopImageURL(gDesktopPicture, NSScreen::mainScreen(),
                                                           gDesktopPictureOptions, nullptr);
    // Nothing a widget started outlives the application: auxiliary commands
    // and script runs are ended, and what ignores SIGTERM is killed.
    DesktopScriptUnit::TerminateAuxiliaryTasks();
    NSBackgroundTask::TerminateAllRuns(NSBackgroundTask::kTerminationGrace);
    defaults->synchronize();
}

// --- Autosave, wake, refresh -----------------------------------------------------------------

void TAppController::scriptInstancesChanged(NSNotification*)
{
    if (!TWorkspace::SharedWorkspace())
        return;
    if (!m_saveTimer) {
        m_saveTimer =
            NSTimer::scheduledTimerWithTimeInterval(kAutosaveDelay, this, selector("saveInstances:"), nullptr, NO);
        return;
    }
    m_saveTimer->setFireDate(NSDate::dateWithTimeIntervalSinceNow(kAutosaveDelay));
}

void TAppController::saveInstances(NSTimer*)
{
    m_saveTimer = nullptr;
    reloadScriptInstancesMenu();
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->Save();
}

void TAppController::didWakeNotification(NSNotification*)
{
    if (TWorkspace::SharedWorkspace())
        refreshAll(nullptr);
}

void TAppController::refreshAll(id)
{
    TWorkspace* active = TWorkspace::SharedWorkspace();
    if (!active)
        return;
    TObjectArray* instances = active->GetInstances();
    if (!instances)
        return;
    // A refresh may change the list (an instance that cannot run goes).
    std::vector<TObject*> snapshot;
    for (SInt32 i = 0; i < instances->Count(); ++i)
        snapshot.push_back(static_cast<TObject*>(instances->GetValue(i)));
    for (TObject* object : snapshot)
        object->Retain();
    for (TObject* object : snapshot)
        if (instances->ContainsValue(object))
            static_cast<TScriptInstanceProtocol*>(object)->Refresh();
    for (TObject* object : snapshot)
        object->Release();
}

// --- Status item, wake, updates --------------------------------------------------------------

void TAppController::makeStatusItem()
{
    // Kept for the controller's life, which is the application's.
    if (gStatusItem)
        return;
    NSStatusItem* item = NSRetain(NSStatusBar::systemStatusBar()->statusItemWithLength(NSVariableStatusItemLength));
    gStatusItem = item;
    item->setEnabled(YES);
    item->setMenu(m_statusMenu);
    item->setHighlightMode(YES);
    item->setImage(NSImageUtilities::imageWithResource("status.png"));
    item->setAlternateImage(NSImageUtilities::imageWithResource("status_selected.png"));
    item->setToolTip("Pendrels"_ns);
}

void TAppController::observeWake()
{
    NSWorkspace::sharedWorkspace()->notificationCenter()->addObserver(this, selector("didWakeNotification:"),
                                                                      NSWorkspaceDidWakeNotification, nullptr);
}

void TAppController::checkForUpdates(id sender)
{
    SoftwareUpdater::sharedUpdater()->checkForUpdates(sender);
}

void TAppController::loadUpdateFramework()
{
    SoftwareUpdater* updater = SoftwareUpdater::sharedUpdater();
    updater->setFeedURL(NSURL::URLWithString(kUpdateFeed));
    updater->setUpdateCheckInterval(86400);
    updater->setSendsSystemProfile(YES);
    updater->checkForUpdatesInBackground();
}
