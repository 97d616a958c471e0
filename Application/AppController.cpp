/*
 * Carries the application from launch to quit. Launch seeds empty lists in the user defaults, sets
 * up the status item and the observers, and only then loads the pendspace, so that what loading
 * sets off finds them in place. While running, each instance change pushes back a single timer
 * that saves the pendspace. Quit passes through applicationShouldTerminate(), which lets it go at
 * once, keeps edits as copies, or asks about one document after another until finishQuitReview()
 * replies. Copies kept at such a quit are picked up by reopenUnsavedBundles() at the next launch.
 */
#include "Application/AppController.h"

#include "Application/ScriptBarController.h"
#include "Application/ScriptBrowserWindowController.h"
#include "Application/ScriptDocument.h"
#include "Application/ScriptDrawer.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSEvent.h"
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
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/NetworkReachability.h"
#include "Units/TUserNotificationUnit.h"
#include "Units/UBackgroundTask.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Not retained. The first controller constructed takes the place, and its destructor empties it.
TAppController* gSharedController = nullptr;
// The status item the launch made; retained.
NSStatusItem* gStatusItem = nullptr;
// The controller that answers the runtime's install question; nil when none.
TAppController* gRequester = nullptr;
// The main screen's desktop picture when the application started, put back at quit.
NSURL* gDesktopPicture = nullptr;   // retained
NSDictionary* gDesktopPictureOptions = nullptr;   // retained

// Keys in the user defaults. Renaming one abandons what is stored under it; for browserScripts,
// workspaces and favorites the next launch would then seed the built-in entries again.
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
    // Output to a pipe or a file is buffered in blocks, so without the flush a line could show up
    // late, or not at all if the process is killed.
    std::fflush(stdout);
}

// An empty list counts like an absent one, so a list the user has emptied is seeded again at the
// next launch.
bool isMissingOrEmpty(const NSArray* list)
{
    return !list || list->count() == 0;
}

// The full paths of the folder's entries whose extension is exactly the one
// given, in listing order.
std::vector<NSString*> entriesWithExtension(NSString* folder, const char* extension)
{
    // Holds plain pointers and retains nothing, so callers use the strings at once and do not
    // store the vector. A null folder gives an empty vector.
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

// The same text gives the same selector, so the name must match an NS_METHOD entry to the letter,
// colon included: "refreshAll" would not find "refreshAll:".
SEL selector(const char* name)
{
    return sel_registerName(name);
}

}   // namespace

Class TAppController::classObject()
{
    // The static local runs the lambda once, on the first call; later calls return the same class
    // object.
    static NSClass* const cls = [] {
        // The interface file, timers, notifications and menu items reach the controller through
        // these strings. A method that is to be called by name needs an entry here or in
        // registerMenuMethods().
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
                NS_METHOD(TAppController, "applicationShouldTerminate:", applicationShouldTerminate),
                NS_METHOD(TAppController, "finishQuitReview:", finishQuitReview),
                NS_METHOD(TAppController, "applicationShouldOpenUntitledFile:", applicationShouldOpenUntitledFile),
                NS_METHOD(TAppController,
                          "applicationShouldHandleReopen:hasVisibleWindows:", applicationShouldHandleReopen),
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
        // Added before the class is handed out, so no caller sees it with only part of its
        // methods.
        registerMenuMethods(made);
        return made;
    }();
    return cls;
}

Class TAppController::getClass() const
{
    return TAppController::classObject();
}

// Calls classObject() during static initialization, so the class is registered even if no other
// code has asked for it yet.
[[maybe_unused]] static const Class kRegistered_TAppController = TAppController::classObject();

NS_NIB_CLASS(TAppController,
             {"TAppController", [](const NSDictionary*) -> id { return (new TAppController)->init(); }, {}});

TAppController::TAppController()
{
    // A second controller would not replace the first as the shared one.
    if (!gSharedController)
        gSharedController = this;
}

TAppController::~TAppController()
{
    // The handler was installed with this object as its user data; left in place, the next
    // menu-bar event would reach a destroyed controller.
    if (m_menuBarHandler)
        RemoveEventHandler(m_menuBarHandler);
    if (gStatusItem) {
        NSStatusBar::systemStatusBar()->removeStatusItem(gStatusItem);
        NSRelease(gStatusItem);
        gStatusItem = nullptr;
    }
    // The requester's lambda captures this object, so it has to go with it. The test leaves the
    // question alone when another controller has since taken it over.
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
    // Stored under "alphaValue" so that the change made through the animator below runs with this
    // duration instead of the default one. It replaces the window's whole animation dictionary, so
    // other custom animations set on the window are lost.
    window->setAnimations(NSDictionary::dictionaryWithObject(animation, "alphaValue"_ns));
    window->animator()->setAlphaValue(fadeIn ? 1.0f : 0.0f);
}

// On show, the stored preferences decide, so a bar or drawer the user has switched off stays faded
// out. On hide both fade without a look at the preferences, since taking a window that is not
// shown to 0 changes nothing on screen. An event kind other than kMenuBarShownKind takes the hide
// branch; the handler is registered for the two kinds only.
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
    // Read before the pendspace loads, so that what quit puts back is the picture from before this
    // run's scripts. Retained, because it is needed until applicationWillTerminate().
    gDesktopPicture = NSRetain(workspace->desktopImageURLForScreen(screen));
    gDesktopPictureOptions = NSRetain(workspace->desktopImageOptionsForScreen(screen));

    say(NSApplicationUtilities::isSandboxed(NSApp) ? "Sandboxed" : "Not sandboxed");
    NetworkReachability::StartMonitoringNetworkReachability();

    // The seeding steps come before the pendspace, the bar and the browser, which then start with
    // filled lists and upgraded preferences. Each step leaves a list or version that is already
    // there as it is.
    updateBrowserScripts();
    updatePreferenceVersion();
    updateDefaultWorkspaces();
    updateDefaultFavorites();

    TPreferenceHandler* prefs = Prefs();
    // These three are written at each launch, over whatever an earlier run stored, so a change to
    // them lasts no longer than the current run.
    prefs->SetBooleanValue("editingModeEnabled", false);
    prefs->SetFloatValue("activationFadingDuration", 3.0f);
    prefs->SetBooleanValue("askChangeDesktopPicture", true);

    makeStatusItem();

    // Observed before the pendspace loads, so a change posted during loading can already start the
    // autosave timer.
    NSNotificationCenter::defaultCenter()->addObserver(this, selector("scriptInstancesChanged:"),
                                                       TScriptInstancesChangedNotification, nullptr);
    observeWake();

    static const EventTypeSpec menuBarEvents[] = {{kEventClassMenu, AppDelegate::kMenuBarShownKind},
                                                  {kEventClassMenu, AppDelegate::kMenuBarHiddenKind}};
    // The guard keeps a second call from installing a second handler, which would start each fade
    // twice. The count 2 is the length of menuBarEvents and has to change with it.
    if (!m_menuBarHandler)
        InstallEventHandler(GetEventDispatcherTarget(), NewEventHandlerUPP(AppDelegate::MenuBarEventsCallback), 2,
                            menuBarEvents, this, &m_menuBarHandler);

    NSFontMenu::sharedMenu()->startUpdatingStyles();
    buildTemplateMenu(m_templateMenu);

    // Before the first pendspace: a bundle it names that is not installed is
    // asked about, not refused unseen.
    installAsRequester();
    loadRememberedWorkspace();

    // Shown at the last quit, shown again.
    if (prefs->GetBooleanValue("scriptBarVisible"))
        showBar();
    if (m_scriptDrawerController && prefs->GetBooleanValue("scriptDrawerVisible"))
        m_scriptDrawerController->open();

    // Built here from the pendspace just loaded; later changes rebuild it through saveInstances().
    reloadScriptInstancesMenu();
    TScriptBrowserWindowController::open();

    if (m_statusMenu) {
        auto* update = new NSMenuItem("Check for Update..."_ns, selector("checkForUpdates:"), ""_ns);
        // Puts the update item right below the about item: at index 2 it goes in at 3. Without an
        // about item the value is -1, so the insertion index is 0, the top of the menu. The min()
        // keeps the index within the menu's length.
        const NSInteger about = m_aboutMenuItem ? m_statusMenu->indexOfItem(m_aboutMenuItem) : -1;
        m_statusMenu->insertItem(update, std::min<NSInteger>(about + 1, m_statusMenu->numberOfItems()));
        // The menu holds its own reference to the item; this gives up the one from new.
        update->release();
    }
    loadUpdateFramework();
    makeMainMenu();
    reopenUnsavedBundles();
}

void TAppController::makeMainMenu()
{
    // A main menu that is already set stays, so calling this twice does not build a second one.
    if (NSApp->mainMenu())
        return;
    auto* main = NSAutorelease(new NSMenu("Pendrels"_ns));
    auto* file = NSAutorelease(new NSMenu("File"_ns));
    struct Entry {
        const char* title;
        const char* action;
        const char* key;
    };
    // An upper-case key asks for Shift too; Command is the Ctrl key here.
    for (const Entry& entry :
         {Entry{"Save", "saveDocument:", "s"}, Entry{"Save As...", "saveDocumentAs:", "S"},
          Entry{"Revert to Saved", "revertDocumentToSaved:", ""}, Entry{"Close", "performClose:", "w"}}) {
        // No target is set, so the action travels along the responder chain and reaches whatever
        // document or window is key at that moment.
        NSMenuItem* item =
            file->addItemWithTitle(NSString::stringWithUTF8String(entry.title), sel_registerName(entry.action),
                                   NSString::stringWithUTF8String(entry.key));
        item->setKeyEquivalentModifierMask(NSEventModifierFlagCommand);
    }
    // There is no menu bar: the keys shown in the status menu (Quit among
    // them) work from our windows as a main menu's do.
    if (m_statusMenu)
        main->addItemWithTitle("Pendrels"_ns, nullptr, ""_ns)->setSubmenu(m_statusMenu);
    // File is a submenu of an item in the main menu, since the top level holds only the items that
    // open menus.
    main->addItemWithTitle("File"_ns, nullptr, ""_ns)->setSubmenu(file);
    NSApp->setMainMenu(main);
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
    // Nothing remembered, as on a first launch, is an ordinary case: the default pendspace opens
    // without a notification.
    if (!remembered) {
        TWorkspace::LoadDefault();
        return;
    }
    // A remembered pendspace that is gone would be made again, empty and
    // silently, by loading it: say so and open the default one instead.
    const bool gone = !NSStringPathUtilities::doesFileExist(remembered);
    // The order matters: Load() is not tried when the file is gone, as the call itself would
    // create it.
    if (!gone && TWorkspace::Load(remembered))
        return;
    TUserNotification::CreateWithLocalized(kStopLevel, "LoadingDefaultWorkspace", "",
                                           {remembered->lastPathComponent()});
    // When the file exists but Load() returned false, a shared pendspace that is set all the same
    // is kept; the default is loaded only if there is none.
    if (gone || !TWorkspace::SharedWorkspace())
        TWorkspace::LoadDefault();
}

// With YES the platform would open an empty untitled document at launch.
BOOL TAppController::applicationShouldOpenUntitledFile(NSApplication*)
{
    return NO;
}

// Opens the browser whether or not other windows are visible. NO tells the platform that the
// reopen is dealt with, so it does nothing more of its own.
BOOL TAppController::applicationShouldHandleReopen(NSApplication*, id)
{
    TScriptBrowserWindowController::open();
    return NO;
}

// --- Seeding and the preference upgrade ------------------------------------------------------

void TAppController::updateBrowserScripts()
{
    // Seeds only when the stored list is absent or empty. Scripts added to the folder later are
    // therefore not picked up here once a list exists.
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    if (!isMissingOrEmpty(defaults->arrayForKey(kBrowserScriptsKey)))
        return;
    say("Loading built-in scripts.");
    NSMutableArray* paths = NSMutableArray::array();
    for (NSString* path : entriesWithExtension(TQuorvaneApplication::scriptsDirectory(NSApp), "pendrel"))
        paths->addObject(path);
    // If the folder holds no matching entry, an empty array is stored, and the next launch looks
    // again.
    defaults->setObject(paths, kBrowserScriptsKey);
    defaults->synchronize();
}

void TAppController::updatePreferenceVersion()
{
    TPreferenceHandler* prefs = Prefs();
    SInt32 version = prefs->GetIntegerValue("version");
    // Runs once per user: version 1 is stored at the end, so the grid and help settings chosen
    // later are not overwritten. A further upgrade needs its own step for versions below 2,
    // leaving this one as it is.
    if (version < 1) {
        prefs->SetIntegerValue("gridSize", 16);
        prefs->SetBooleanValue("snapToGrid", true);
        prefs->SetFloatValue("activationFadingDuration", 3.0f);
        prefs->SetBooleanValue("kPreferenceKeyShowHelpTab", true);
        prefs->SetIntegerValue("version", 1);
        prefs->Synchronize();
        // Read back from the store, so the printed number is what the preferences now hold and not
        // what was meant to be written.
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
    // The default pendspace goes in first, ahead of the folder's listing order.
    paths->addObject(defaultPath);
    for (NSString* path : entriesWithExtension(TQuorvaneApplication::workspacesDirectory(NSApp), "pendspace")) {
        // The default one lies in that folder too: listed once.
        if (NSStringPathUtilities::comparePaths(path, defaultPath))
            continue;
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
        // A file that cannot be read, or whose top level is not a dictionary, gives null here and
        // is passed over; the others are still added.
        if (auto* details = dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(path, kCFPropertyListImmutable)))
            favorites->addObject(details);
    }
    defaults->setObject(favorites, kFavoritesKey);
    defaults->synchronize();
    // Comes after the new list is stored, so the manager can pick it up. When a list was already
    // there, the early return above means this is not reached.
    TFavoritesManager::SharedManager()->Load();
}

// --- Quit ------------------------------------------------------------------------------------

namespace {

// Holds for one terminate request only; applicationShouldTerminate() reads and clears it in one
// step.
bool gTerminatingWithoutUser = false;
// True from the first question until the quit is cancelled or finishQuitReview() runs.
bool gReviewing = false;

// Walks a copy of the list, so documents opened or closed meanwhile do not disturb the loop. The
// result is not owned by the caller, who must retain it to keep it beyond the current pass.
NSArray* editedDocuments()
{
    NSMutableArray* edited = NSMutableArray::array();
    if (NSArray* open = NSDocumentController::sharedDocumentController()->documents())
        for (id member : *NSArray::arrayWithArray(open))
            if (auto* document = dynamic_cast<NSDocument*>(static_cast<NSObject*>(member));
                document && document->isDocumentEdited())
                edited->addObject(document);
    return edited;
}

}   // namespace

void TAppController::setTerminatingWithoutUser(bool flag)
{
    gTerminatingWithoutUser = flag;
}

NSString* TAppController::unsavedBundlesFolder()
{
    return TQuorvaneApplication::supportDirectory(NSApp)->stringByAppendingPathComponent("Unsaved Bundles"_ns);
}

NSApplicationTerminateReply TAppController::applicationShouldTerminate(NSApplication*)
{
    // Cleared as it is read: if this terminate does not end the program, a later Quit by the user
    // asks its questions again.
    const bool withoutUser = std::exchange(gTerminatingWithoutUser, false);
    NSArray* edited = editedDocuments();
    if (edited->count() == 0) {
        // Set on each path that lets the quit through: here, after the copies are written, and in
        // finishQuitReview(). It is not set while a question can still cancel the quit.
        TScriptDocument::setQuitting(true);
        return NSTerminateNow;
    }
    // Tested before gReviewing, so a terminate without a user that arrives while questions are up
    // does not wait for an answer: the edits are copied and the program ends.
    if (withoutUser) {
        keepEditedDocuments();
        TScriptDocument::setQuitting(true);
        return NSTerminateNow;
    }
    // A second Quit while the questions are up waits for them.
    if (gReviewing)
        return NSTerminateCancel;
    gReviewing = true;
    // Retained because the questions outlast this call. The reference is passed from question to
    // question, and reviewEditedDocuments() releases it once, either on Cancel or after the last
    // document.
    reviewEditedDocuments(NSRetain(edited), 0);
    return NSTerminateLater;
}

// One question at a time, on the document's window, brought forward.
void TAppController::reviewEditedDocuments(NSArray* documents, NSUInteger index)
{
    // Skips documents that have been saved in the meantime. With A, B and C in the list, if B is
    // saved while A's question is up, the index goes from 1 to 2 and C is asked next.
    while (index < documents->count() &&
           !static_cast<NSDocument*>(static_cast<NSObject*>(documents->objectAtIndex(index)))->isDocumentEdited())
        ++index;
    if (index >= documents->count()) {
        NSRelease(documents);
        // On a later pass: what the saves queued for release (the model's
        // autoreleased objects go on the next pass) is released first.
        NSTimer::scheduledTimerWithTimeInterval(0.05, this, selector("finishQuitReview:"), nullptr, NO);
        // The reply is left to finishQuitReview(); answering here as well would reply twice to one
        // request.
        return;
    }
    auto* document = static_cast<NSDocument*>(static_cast<NSObject*>(documents->objectAtIndex(index)));
    document->showWindows();
    // The answer may come long after this method has returned, so the lambda carries the list and
    // the index itself. The retained list also keeps the documents alive until then.
    document->canCloseDocumentWithDelegate([this, documents, index](BOOL shouldClose) {
        if (!shouldClose) {
            // One Cancel ends the whole review: later documents are not asked about, and documents
            // saved before it stay saved. Clearing gReviewing lets the next Quit start a new
            // review.
            NSRelease(documents);
            gReviewing = false;
            NSApp->replyToApplicationShouldTerminate(NO);
            return;
        }
        reviewEditedDocuments(documents, index + 1);
    });
}

void TAppController::finishQuitReview(NSTimer*)
{
    // Reached only when no question was cancelled. The platform has held the quit open since
    // NSTerminateLater, and the reply below completes it.
    gReviewing = false;
    // Kept edits still unsaved were answered with Don't Save.
    for (id member : *editedDocuments())
        if (auto* document = dynamic_cast<TScriptDocument*>(static_cast<NSObject*>(member)))
            document->discardRecoveredCopy();
    // Comes after the recovered copies are discarded and before the reply, since the program may
    // end inside the reply.
    TScriptDocument::setQuitting(true);
    NSApp->replyToApplicationShouldTerminate(YES);
}

// No one is there to answer: each edited document is written as a copy
// (its own folder, and the document, stay as they were), and the place is
// said on the output.
void TAppController::keepEditedDocuments()
{
    NSAutoreleaseScope pool;
    NSString* folder = unsavedBundlesFolder();
    // YES also creates the parent folders, and a folder that is already there is not an error.
    NSFileManager::defaultManager()->createDirectoryAtPath(folder, YES, nullptr, nullptr);
    for (id member : *editedDocuments()) {
        auto* document = dynamic_cast<NSDocument*>(static_cast<NSObject*>(member));
        if (!document)
            continue;
        // Edits kept at an earlier quit go back into their own copy.
        auto* bundle = dynamic_cast<TScriptDocument*>(document);
        // Using the same copy again keeps one document from leaving a further copy at each quit
        // without a user.
        NSString* path = bundle ? bundle->recoveredCopy() : nullptr;
        if (!path) {
            NSString* name = document->displayName()->stringByDeletingPathExtension();
            if (!name || name->length() == 0)
                name = "Untitled"_ns;
            path = folder->stringByAppendingPathComponent(name->stringByAppendingPathExtension("pendrel"_ns));
            // Finds the first free name: if "Clock.pendrel" and "Clock 2.pendrel" are there, the
            // copy becomes "Clock 3.pendrel". Copies from earlier quits are thus not overwritten.
            for (int n = 2; NSStringPathUtilities::doesFileExist(path); ++n)
                path = folder->stringByAppendingPathComponent(NSString::stringWithFormat("%@ %d.pendrel", name, n));
        }
        NSError* error = nullptr;
        // NSSaveToOperation is what makes this a copy: a Save As would make the new path the
        // document's own file. A failure is reported below, and the loop goes on with the next
        // document.
        const BOOL kept =
            document->saveToURL(NSURL::fileURLWithPath(path), document->fileType(), NSSaveToOperation, &error);
        // Only a document that has a file gets an origin. An untitled one gets none, which
        // reopenUnsavedBundles() takes as the sign to choose a new place in Bundles.
        if (kept && document->fileURL())
            ScriptDocumentUnit::RecordOrigin(path, document->fileURL()->path());
        std::printf("%s edits of %s %s %s\n", kept ? "Kept the unsaved" : "Could not keep the unsaved",
                    NSStringShortStringUtilities::shortUTF8String(document->displayName()).str().c_str(),
                    kept ? "in" : "at", NSStringShortStringUtilities::shortUTF8String(path).str().c_str());
    }
    std::fflush(stdout);
}

void TAppController::reopenUnsavedBundles()
{
    NSDocumentController* documents = NSDocumentController::sharedDocumentController();
    NSFileManager* files = NSFileManager::defaultManager();
    for (NSString* copy : entriesWithExtension(unsavedBundlesFolder(), "pendrel")) {
        NSString* origin = ScriptDocumentUnit::OriginOf(copy);
        // Not known (an untitled document): a new bundle in Bundles, never
        // over one that is there.
        if (!origin) {
            NSString* bundles = TQuorvaneApplication::scriptsDirectory(NSApp);
            NSString* name = NSStringPathUtilities::lastPathComponentWithoutExtension(copy);
            origin = bundles->stringByAppendingPathComponent(copy->lastPathComponent());
            // Numbered against what lies in Bundles: if "Untitled.pendrel" is there, the origin
            // becomes "Untitled 2.pendrel". Nothing is written yet; the name is only where a later
            // Save will go.
            for (int n = 2; files->fileExistsAtPath(origin); ++n)
                origin = bundles->stringByAppendingPathComponent(NSString::stringWithFormat("%@ %d.pendrel", name, n));
        }
        NSError* error = nullptr;
        // The CFRef takes over the reference the call returns and drops it at the end of each
        // round; the document controller keeps the documents added to it.
        auto document = CFRef<NSDocument*>::adopt(documents->makeDocumentWithContentsOfURL(
            NSURL::fileURLWithPath(copy), ScriptDocumentUnit::DocumentType(), &error));
        auto* recovered = dynamic_cast<TScriptDocument*>(document.get());
        // A copy that cannot be opened as a script document stays in its folder and is tried again
        // at the next launch.
        if (!recovered)
            continue;
        // Done before the window controllers are made, so the document already belongs to its
        // origin when its windows first appear.
        recovered->recoverFrom(copy, origin);
        documents->addDocument(recovered);
        recovered->makeWindowControllers();
        recovered->showWindows();
        // Unsaved, as they were left.
        recovered->updateChangeCount(NSChangeDone);
        std::printf("Opened the unsaved edits of %s kept in %s\n",
                    NSStringShortStringUtilities::shortUTF8String(origin).str().c_str(),
                    NSStringShortStringUtilities::shortUTF8String(copy).str().c_str());
    }
    std::fflush(stdout);
}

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
    // Saves directly, without waiting for the autosave: a change made less than a second before
    // the quit has a timer that will no longer fire.
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->Save();
    // Null when launch got no picture from the workspace; the desktop is then left as it is.
    if (gDesktopPicture)
        NSWorkspace::sharedWorkspace()->setDesktopImageURL(gDesktopPicture, NSScreen::mainScreen(),
                                                           gDesktopPictureOptions, nullptr);
    // Nothing a widget started outlives the application: auxiliary commands
    // and script runs are ended, and what ignores SIGTERM is killed.
    DesktopScriptUnit::TerminateAuxiliaryTasks();
    NSBackgroundTask::TerminateAllRuns(NSBackgroundTask::kTerminationGrace);
    // Last, so that what was stored above is written out before the process ends.
    defaults->synchronize();
}

// --- Autosave, wake, refresh -----------------------------------------------------------------

void TAppController::scriptInstancesChanged(NSNotification*)
{
    // Without an active pendspace there is nothing to save, so no timer is started.
    if (!TWorkspace::SharedWorkspace())
        return;
    // One timer serves a whole burst of changes: the first creates it, and later ones move its
    // fire date. Changes at 0.0, 0.4 and 0.9 seconds give one save at about 1.9.
    if (!m_saveTimer) {
        m_saveTimer =
            NSTimer::scheduledTimerWithTimeInterval(kAutosaveDelay, this, selector("saveInstances:"), nullptr, NO);
        return;
    }
    m_saveTimer->setFireDate(NSDate::dateWithTimeIntervalSinceNow(kAutosaveDelay));
}

void TAppController::saveInstances(NSTimer*)
{
    // The timer does not repeat and is finished once it has fired. The pointer is cleared first,
    // so a change posted during the save starts a new timer instead of moving a dead one.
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
    // Walking the live list by index would skip an instance whenever a refresh removed one before
    // it.
    for (SInt32 i = 0; i < instances->Count(); ++i)
        snapshot.push_back(static_cast<TObject*>(instances->GetValue(i)));
    // The snapshot alone owns nothing. Without this reference, an instance dropped from the list
    // by another's refresh could be destroyed while its pointer is still waiting here.
    for (TObject* object : snapshot)
        object->Retain();
    // If refreshing A removes B, B is still a valid object but no longer in the list, so it is not
    // refreshed, only released below.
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
    // The status bar does not keep the item for its caller, so without the retain it would
    // disappear. The destructor removes it and releases this reference.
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
    // Wake is posted on the workspace's own notification center; an observer on the default center
    // would not hear it.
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
    // The feed is set before the background check at the end, which reads from it.
    updater->setFeedURL(NSURL::URLWithString(kUpdateFeed));
    // In seconds: 24 * 60 * 60 = 86400, one day.
    updater->setUpdateCheckInterval(86400);
    updater->setSendsSystemProfile(YES);
    updater->checkForUpdatesInBackground();
}
