#include "Application/AppController.h"

#include "Application/ScriptBarController.h"
#include "Application/ScriptDrawer.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSTimer.h"

namespace {
TAppController* gSharedController = nullptr;
}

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

TAppController::TAppController()
{
    if (!gSharedController)
        gSharedController = this;
}

TAppController::~TAppController()
{
    if (gSharedController == this)
        gSharedController = nullptr;
}

TAppController* TAppController::sharedController()
{
    return gSharedController;
}

void TAppController::applicationDidFinishLaunching(NSNotification* notification)
{
    TApplication::applicationDidFinishLaunching(notification);
}

void TAppController::applicationWillTerminate(NSNotification*) {}

BOOL TAppController::applicationShouldOpenUntitledFile(NSApplication*)
{
    return NO;
}

void TAppController::updateBrowserScripts() {}
void TAppController::updatePreferenceVersion() {}
void TAppController::updateDefaultWorkspaces() {}
void TAppController::updateDefaultFavorites() {}
void TAppController::scriptInstancesChanged(NSNotification*) {}
void TAppController::saveInstances(NSTimer*) {}
void TAppController::didWakeNotification(NSNotification*) {}
void TAppController::refreshAll(id) {}
void TAppController::checkForUpdates(id) {}
void TAppController::loadUpdateFramework() {}
