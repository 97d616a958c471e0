/*
 * Finds or makes the program's folders, tracks the installed script paths and passes a few
 * requests on to the application's delegate. The three content folders share one path:
 * seededFolder asks supportDirectory for the parent, then copies a bundle resource when nothing is
 * there, and either step ends the program through failFatally if it cannot succeed. The installed
 * paths live in one set that Globals::Initialize fills from the user defaults and
 * addInstalledScript writes back.
 */
#include "Runtime/Globals.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSSet.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Units/Cocoa/NSBundleUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/NSObjectWrapper.h"

#include <cstdio>
#include <cstdlib>

using NSStringPathUtilities::doesFileExist;
using NSStringShortStringUtilities::shortUTF8String;

NSString* const TScriptInstancesChangedNotification = "NSApp.scriptInstancesChanged"_ns;

namespace {

// The support folder's name. Not the program file's: an installed program, a
// build tree and a renamed copy all keep their user's things in one place.
NSString* const kSupportFolderName = "Pendrels"_ns;
NSString* const kInstalledScriptsKey = "InstalledScripts"_ns;

NSMutableSet* g_installedScripts = nullptr;   // owned, for the program's life

// Made on first use, so a query that comes before Globals::Initialize finds an empty set and not a
// null pointer.
NSMutableSet* installedScripts()
{
    if (!g_installedScripts)
        g_installedScripts = new NSMutableSet;
    return g_installedScripts;
}

// A folder the program cannot do without is missing: say so everywhere the
// user may look, and end at once with a failure status. _Exit runs no exit
// handler or destructor, so nothing half-made is saved on the way out.
[[noreturn]] void failFatally(const char* line, const NSError* error)
{
    // Both streams are written and flushed before the alert: runModal blocks until the user
    // answers, and _Exit need not flush what stdio still buffers.
    std::printf("%s\n", line);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error ? error->description()->UTF8String() : "(no error)");
    std::fflush(stderr);
    if (error)
        NSAlert::alertWithError(error)->runModal();
    std::_Exit(EXIT_FAILURE);
}

// One folder to seed: its name in the support folder, the main bundle resource it is copied from,
// and the lines printed when the copy succeeds or fails.
struct SeededFolder {
    const char* name;
    const char* resource;
    const char* copied;
    const char* failed;
};

constexpr SeededFolder kScripts = {"Bundles", "Built-in Scripts", "Copied built-in scripts directory.",
                                   "Scripts directory could not be copied."};
constexpr SeededFolder kWorkspaces = {"Workspaces", "Built-in Workspaces", "Copied built-in workspaces directory.",
                                      "Workspaces directory could not be copied."};
constexpr SeededFolder kFavorites = {"Favorites", "Built-in Favorites", "Copied built-in favorites directory.",
                                     "Favorites directory could not be copied."};

// Copies at most once while the folder stays in place. With no "Bundles" present, the first call
// for kScripts copies "Built-in Scripts" to Pendrels/Bundles and prints the line; the next finds
// the path and returns it at once.
NSString* seededFolder(const NSApplication* self, const SeededFolder& folder)
{
    // Asking for the support folder also creates it, so the parent exists before the copy below.
    NSString* path = TQuorvaneApplication::supportDirectory(self)->stringByAppendingPathComponent(
        NSString::stringWithUTF8String(folder.name));
    if (doesFileExist(path))
        return path;
    NSString* source =
        NSBundleUtilities::pathForResource(NSBundle::mainBundle(), NSString::stringWithUTF8String(folder.resource));
    NSError* error = nullptr;
    if (!NSFileManager::defaultManager()->copyItemAtPath(source, path, &error))
        failFatally(folder.failed, error);
    std::printf("%s\n", folder.copied);
    return path;
}

// The selector is looked up by its text, so the compiler does not check it against the delegate: a
// renamed delegate method must be renamed in the callers' strings too. The trailing colon belongs
// to the name and marks a method that takes an argument; the others are passed nil.
void sendToDelegate(const NSApplication* self, const char* selector, id argument)
{
    if (id delegate = self ? self->delegate() : nullptr)
        delegate->performSelector(sel_registerName(selector), argument);
}

}   // namespace

namespace TQuorvaneApplication {

NSString* supportDirectory(const NSApplication*)
{
    auto* folders = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, YES);
    auto* base = static_cast<NSString*>(folders->lastObject());
    NSString* path = (base ? base : NSString::string())->stringByAppendingPathComponent(kSupportFolderName);
    if (!doesFileExist(path)) {
        NSError* error = nullptr;
        // YES makes missing parent folders as well, as on a fresh account.
        if (!NSFileManager::defaultManager()->createDirectoryAtPath(path, YES, nullptr, &error))
            failFatally("Application support directory could not be created.", error);
    }
    return path;
}

NSString* scriptsDirectory(const NSApplication* self)
{
    return seededFolder(self, kScripts);
}

NSString* workspacesDirectory(const NSApplication* self)
{
    return seededFolder(self, kWorkspaces);
}

NSString* favoritesDirectory(const NSApplication* self)
{
    return seededFolder(self, kFavorites);
}

BOOL isScriptInstalled(const NSApplication*, const NSString* path)
{
    return path && installedScripts()->containsObject(path);
}

void addInstalledScript(const NSApplication*, const NSString* path)
{
    NSMutableSet* installed = installedScripts();
    // Leaving here for a known path also skips the log line and the write to the user defaults.
    if (!path || installed->containsObject(path))
        return;
    installed->addObject(path);
    std::fprintf(stderr, "%s\n", installed->description()->UTF8String());
    // User defaults hold property list types, which include arrays but not sets, so the members
    // are stored as an array. Their order means nothing, as Initialize puts them back into a set.
    NSUserDefaults::standardUserDefaults()->setObject(installed->allObjects(), kInstalledScriptsKey);
}

void instancesChanged(const NSApplication*)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(TScriptInstancesChangedNotification, nullptr);
}

NSFont* edtiorFont(const NSApplication*)
{
    // fontWithName gives nil when the font is not installed, which leads to the fallback.
    if (NSFont* font = NSFont::fontWithName("Monaco"_ns, 11))
        return font;
    return NSFont::userFixedPitchFontOfSize(11);
}

void startEditing(const NSApplication* self)
{
    sendToDelegate(self, "startEditing", nullptr);
}

void stopEditing(const NSApplication* self)
{
    sendToDelegate(self, "stopEditing", nullptr);
}

void unloadInstance(const NSApplication* self, TScriptInstanceProtocol* instance)
{
    // Without an instance the message is still sent, with a nil argument.
    sendToDelegate(self, "unloadInstance:", instance ? instance->GetCocoaObject() : nullptr);
}

}   // namespace TQuorvaneApplication

namespace Globals {

// Fills the set first and prunes it afterwards. With "/a/X", a number and "/b/Y" stored and only
// /a/X on disk, the number is skipped, /b/Y is reported and removed, and the set ends as /a/X
// alone.
void Initialize()
{
    NSMutableSet* installed = installedScripts();
    // Clearing first keeps members of an earlier call from surviving a second one.
    installed->removeAllObjects();
    if (NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey(kInstalledScriptsKey))
        for (id path : *stored)
            if (path && path->isKindOfClass(NSString::classObject()))
                installed->addObject(path);
    // A snapshot: members go while we walk.
    for (id member : *installed->allObjects()) {
        // The cast holds because the loop above admits only strings.
        auto* path = static_cast<NSString*>(member);
        if (doesFileExist(path))
            continue;
        std::printf("Installed script %s was not found and is being removed.\n", shortUTF8String(path).str().c_str());
        installed->removeObject(path);
    }
    LoadTabBarImages();
}

}   // namespace Globals
