// AppController: TAppController, the application delegate. The main
// interface file ("MainMenu") makes the one controller and fills its
// outlets; nothing else makes it.
//
// It starts and ends the application (launch: the seeded lists, the
// preference upgrade, the status item, the pendspace; quit: the bar and
// drawer lists stored, the pendspace saved, every script ended), saves the
// active pendspace one second after the last change of its instances,
// refreshes them on wake, answers the status menu's commands and opens the
// files handed to the application.
//
// The source is split by concern: AppController.cpp (launch, quit, autosave,
// wake, updates), AppControllerMenus.cpp (the status menu's commands, the
// instance and "new" menus, validation) and AppControllerFiles.cpp (opening
// files, installing bundles, the file commands).
//
// Kept safe where a plain reading would not be:
// - A remembered pendspace that cannot be loaded says so, then the default
//   pendspace opens.
// - At quit a bar or drawer that has no list stores nothing over the kept
//   one.
// - At quit every running script and auxiliary command is ended.
// - An exported instance or a pendspace handed to the application runs only
//   what an installed bundle names; a bundle that is not installed is
//   offered for installation first, and nothing runs on a no.
// - A bundle is recorded as installed only where it lies after the
//   question; a move that fails says why.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/Cocoa/Application.h"

class NSApplication;
class NSDocument;
class NSClass;
class NSMenu;
class NSMenuItem;
class NSNotification;
class NSNumber;
class NSTimer;
class NSWindow;
class TScriptBarController;
class TScriptDrawer;

class TAppController : public TApplication {
    NS_DECLARE_CLASS(TAppController, TApplication)
public:
    TAppController();

    // The controller the main interface file made (not retained); nil before.
    static TAppController* sharedController();

    // --- Outlets (set by the main interface file; not retained: the file's
    // top-level objects live as long as the application)
    NSMenu* templateMenu() const { return m_templateMenu; }
    void setTemplateMenu(NSMenu* menu) { m_templateMenu = menu; }
    TScriptBarController* scriptBarController() const { return m_scriptBarController; }
    void setScriptBarController(TScriptBarController* controller) { m_scriptBarController = controller; }
    TScriptDrawer* scriptDrawerController() const { return m_scriptDrawerController; }
    void setScriptDrawerController(TScriptDrawer* drawer) { m_scriptDrawerController = drawer; }
    NSMenu* statusMenu() const { return m_statusMenu; }
    void setStatusMenu(NSMenu* menu) { m_statusMenu = menu; }
    NSMenu* scriptMenu() const { return m_scriptMenu; }
    void setScriptMenu(NSMenu* menu) { m_scriptMenu = menu; }
    NSMenuItem* aboutMenuItem() const { return m_aboutMenuItem; }
    void setAboutMenuItem(NSMenuItem* item) { m_aboutMenuItem = item; }
    // The pending autosave; nil when none (not retained: the run loop holds it).
    NSTimer* saveTimer() const { return m_saveTimer; }

    // --- Launch and quit
    void applicationDidFinishLaunching(NSNotification* notification) override;
    void applicationWillTerminate(NSNotification* notification) override;
    // Edited bundle documents first: with a user to answer (Quit, Ctrl-C in
    // the terminal), each one's question (Save, Cancel, Don't Save) in turn,
    // and Cancel keeps the program running; without one (SIGTERM, SIGHUP: a
    // logout), each edited document is kept as a copy in "Unsaved Bundles"
    // of the data folder, its own folder untouched, and the program quits.
    NSApplicationTerminateReply applicationShouldTerminate(NSApplication* application);
    // The next terminate: has no user to answer (set by the signal handler).
    static void setTerminatingWithoutUser(bool flag);
    // Every edited document was answered: the quit goes on.
    void finishQuitReview(NSTimer* timer);
    // The copies made for edited documents at the last quit without a user.
    static NSString* unsavedBundlesFolder();
    // Start-up: each copy kept there opens in an editor, edited, belonging
    // where its document was (a new bundle in Bundles when that is not
    // known): Save writes the edits there, and the copy goes once they are
    // saved or let go of.
    void reopenUnsavedBundles();
    // Save (Ctrl+S), Save As (Shift+Ctrl+S), Revert to Saved and Close (Ctrl+W)
    // for the key window, and Quit (Ctrl+Q): the application's main menu,
    // which takes the Ctrl keys of every window.
    void makeMainMenu();
    BOOL applicationShouldOpenUntitledFile(NSApplication* application);
    // A second start with no files: the browser comes forward, since on a
    // desktop without a tray it is the only way in.
    BOOL applicationShouldHandleReopen(NSApplication* application, id hasVisibleWindows);
    void updateBrowserScripts();
    void updatePreferenceVersion();
    void updateDefaultWorkspaces();
    void updateDefaultFavorites();

    // --- Autosave, wake, updates
    void scriptInstancesChanged(NSNotification* notification);
    void saveInstances(NSTimer* timer);
    void didWakeNotification(NSNotification* notification);
    void refreshAll(id sender);
    void checkForUpdates(id sender);
    void loadUpdateFramework();

    // --- Status menu commands, instance and "new" menus (AppControllerMenus.cpp)
    void startEditing();
    void stopEditing();
    void setEditMode(BOOL flag);
    void toggleEditMode(id sender);
    void toggleSnapToGrid(id sender);
    void toggleBar(id sender);
    // Shows the bar out, or parked when it hides, as "scriptBarEnableHiding" says.
    void showBar();
    void toggleBarHiding(id sender);
    void changeBarMode(NSMenuItem* sender);
    void changeBarStyle(NSMenuItem* sender);
    void toggleDrawer(id sender);
    void changeDrawerEdge(NSMenuItem* sender);
    void openPreferences(id sender);
    // The about window: name, version, what the program does.
    void openAboutWindow(id sender);
    void openScriptBrowser(id sender);
    void visitWebPage(id sender);
    void menuWillOpen(NSMenu* menu);
    void menuDidClose(NSMenu* menu);
    BOOL validateMenuItem(NSMenuItem* item);
    void reloadScriptInstancesMenu();
    void buildTemplateMenu(NSMenu* menu);

    // --- Files (AppControllerFiles.cpp)
    // application:openFiles: each path by its extension, in the given order.
    void applicationOpenFiles(NSApplication* application, NSArray* filenames);
    // YES when the bundle was moved into the bundles folder; *path then names
    // its new place (autoreleased).
    BOOL requestInstall(NSString** path);
    void newWorkspace(id sender);
    void addFileScript(id sender);
    void addURLScript(id sender);
    void newFromTemplate(NSMenuItem* sender);
    void newDocument(id sender);
    // Exported widgets (".pendrelconfig", placed as when opened) and
    // Darerod files (".glet", new bundles).
    void import(id sender);
    // A new bundle from the Darerod file, saved at once; the alert
    // "ImportDarerodError" when the file holds none.
    void importDarerod(NSString* path);
    void exportWorkspace(id sender);
    // saveDocument:didSave:contextInfo: (the flag as an NSNumber; the
    // platform's document passes no context).
    void saveDocumentDidSave(NSDocument* document, NSNumber* didSave);

    // The status menu's selectors (AppControllerMenus.cpp adds them to the
    // class's method table).
    static void registerMenuMethods(NSClass* cls);

protected:
    ~TAppController() override;

private:
    void reviewEditedDocuments(NSArray* documents, NSUInteger index);
    static void keepEditedDocuments();
    NSMenu* m_templateMenu = nullptr;
    TScriptBarController* m_scriptBarController = nullptr;
    TScriptDrawer* m_scriptDrawerController = nullptr;
    NSMenu* m_statusMenu = nullptr;
    NSMenu* m_scriptMenu = nullptr;
    NSTimer* m_saveTimer = nullptr;
    NSMenuItem* m_aboutMenuItem = nullptr;

    // Launch steps and the install question of files that name a bundle
    // (AppController.cpp, AppControllerFiles.cpp).
    void makeStatusItem();
    void observeWake();
    void loadRememberedWorkspace();
    NSString* installFromDetails(NSString* bundle, const NSString* file);
    EventHandlerRef m_menuBarHandler = nullptr;

public:
    // Makes this controller the runtime's install question for bundles that
    // files and lists name (done at launch).
    void installAsRequester();
};

// The controller's module routines.
namespace AppDelegate {

// Menu-bar events of the Carbon class 'menu'.
constexpr UInt32 kMenuBarShownKind = 2000;
constexpr UInt32 kMenuBarHiddenKind = 2001;

// Animates the window's alpha value to 1 (fade in) or 0 over the duration;
// does not order it in or out.
void FadeWindow(NSWindow* window, double duration, bool fadeIn);
// Fades the bar and drawer windows with the menu bar; always
// eventNotHandledErr, so other handlers still see the event.
OSStatus MenuBarEventsCallback(EventHandlerCallRef callRef, EventRef event, void* userData);
// The desktop picture kept at launch; nil before.
NSURL* SavedDesktopPicture();

}   // namespace AppDelegate
