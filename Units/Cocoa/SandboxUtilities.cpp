/*
 * Keeps a sandboxed application's access to folders by turning paths into bookmark data, saving
 * that data in the user defaults and resolving it to start access. The unkeyed routines share one
 * dictionary with an entry per folder, while the keyed ones store a bookmark directly under the
 * caller's own default name. The request routines make a bookmark from the path when they hold
 * none, and turn to the user only when that yields nothing. The panel, the path comparison and the
 * alert then form a loop that ends with the right folder or a refusal.
 */
#include "Units/Cocoa/SandboxUtilities.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSBookmarkUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

#include <cstdio>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace SandboxUtilities {

NSString* const kApplicationBookmarksKey = "ApplicationBookmarks"_ns;

namespace {

bool sandboxed()
{
    return NSApplicationUtilities::isSandboxed(NSApp);
}

NSUserDefaults* defaults()
{
    return NSUserDefaults::standardUserDefaults();
}

// Keys are tilde forms so that two spellings of a folder share one entry: with a home of
// /Users/me, both /Users/me/Music and ~/Music give ~/Music.
NSString* keyOf(const NSString* path)
{
    return path->stringByAbbreviatingWithTildeInPath();
}

// The home folder of the password database, which a container's HOME does not change.
NSString* realHome()
{
    // getpwuid_r puts the entry's strings in this buffer and pw_dir points into it, so it must
    // live until the NSString is made.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A zero return is not enough: getpwuid_r also returns 0 with a null result when the user has
    // no entry.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return NSString::stringWithUTF8String(found->pw_dir);
    return NSHomeDirectory();
}

// This is more than a test: resolving also starts access through the bookmark. Nil data counts as
// a failure.
bool resolves(const NSData* bookmark)
{
    return bookmark && NSDataBookmarkUtilities::startAccessingBookmarkURL(bookmark) != nullptr;
}

// Writes the store back with the data under the path's tilde form: always
// when `replace`, else only where nothing is stored yet.
void store(const NSString* path, const NSData* bookmark, bool replace)
{
    NSDictionary* current = defaults()->dictionaryForKey(kApplicationBookmarksKey);
    // The stored dictionary is not changed in place: the edit goes into a mutable copy, or a new
    // dictionary on first use. Both arrive with a +1 reference, which adopt takes over without
    // another retain.
    auto grants = CFRef<NSMutableDictionary*>::adopt(current ? current->mutableCopy() : new NSMutableDictionary);
    NSString* key = keyOf(path);
    // Nil data leaves the entries as they are, even with `replace`, so it cannot erase a stored
    // grant.
    if (bookmark && (replace || !grants->objectForKey(key)))
        grants->setObject(bookmark, key);
    defaults()->setObject(grants.get(), kApplicationBookmarksKey);
    defaults()->synchronize();
}

// Located means that the right folder was chosen, even if no bookmark could be made of it, so
// callers test the data too. Declined also covers a panel answer without a usable path.
enum class Choice { Located, Declined };

// Asks for the folder until the user chooses it or gives up; the bookmark
// of the chosen folder in *chosen (autoreleased; nil when none was made).
Choice askForFolder(const NSString* path, NSData** chosen)
{
    *chosen = nullptr;
    // "Try Again" shows the panel again, as often as the user asks.
    for (;;) {
        NSOpenPanel* panel = LocateDirectoryPanel(path);
        if (panel->runModal() != NSModalResponseOK)
            return Choice::Declined;
        NSArray* urls = panel->URLs();
        // The count is tested first because count() - 1 has no valid index in an empty array.
        auto* url = urls->count() ? dynamic_cast<NSURL*>(urls->objectAtIndex(urls->count() - 1)) : nullptr;
        NSString* chosenPath = url ? url->path() : nullptr;
        if (!chosenPath)
            return Choice::Declined;
        if (ComparePathsForSandbox(chosenPath, path)) {
            *chosen = NSStringBookmarkUtilities::bookmarkData(chosenPath);
            return Choice::Located;
        }
        // The first button is "Try Again" because LocationSelectionErrorAlert adds it first.
        // Changing the order there would reverse what the two buttons do here.
        if (LocationSelectionErrorAlert(chosenPath)->runModal() != NSAlertFirstButtonReturn)
            return Choice::Declined;
    }
}

}   // namespace

NSString* ExpandTildeInPathForSystemUser(const NSString* path)
{
    if (!path)
        return nullptr;
    const QString& text = path->qString();
    if (text == u"~")
        return realHome();
    // For "~/Music", mid(2) leaves "Music" to append to the real home. A form such as
    // "~other/Music" matches neither test and is returned as it stands.
    if (text.startsWith(u"~/"))
        return realHome()->stringByAppendingPathComponent(NSString::stringWithQString(text.mid(2)));
    return NSString::stringWithString(path);
}

void RegisterBookmark(const NSString* path, const NSData* bookmark)
{
    if (path)
        store(path, bookmark, false);
}

NSData* GetRegisteredBookmark(const NSString* path)
{
    if (!path)
        return nullptr;
    NSDictionary* grants = defaults()->dictionaryForKey(kApplicationBookmarksKey);
    // An entry that is not data is reported as nil, just like a missing one.
    return grants ? dynamic_cast<NSData*>(grants->objectForKey(keyOf(path))) : nullptr;
}

void StartAccessingBookmarks()
{
    NSDictionary* grants = defaults()->dictionaryForKey(kApplicationBookmarksKey);
    if (!grants)
        return;
    for (id key : *grants->allKeys()) {
        // Entries of another type are skipped, and a bookmark that does not resolve does not keep
        // the rest from being tried.
        if (auto* bookmark = dynamic_cast<NSData*>(grants->objectForKey(key)))
            NSDataBookmarkUtilities::startAccessingBookmarkURL(bookmark);
    }
}

Boolean StartAccessingBookmark(const NSString* path)
{
    if (!sandboxed())
        return true;
    if (!path)
        return false;
    // A registered bookmark settles the answer alone. If it no longer resolves, the result is
    // false and no new one is made here; the prompt form can then go on to the locate flow, which
    // may replace the entry.
    if (NSData* registered = GetRegisteredBookmark(path))
        return resolves(registered);
    NSData* bookmark = NSStringBookmarkUtilities::bookmarkData(path);
    if (!bookmark || !resolves(bookmark))
        return false;
    // Registration waits for the bookmark to resolve, so one that gives no access does not enter
    // the store and block later attempts.
    RegisterBookmark(path, bookmark);
    return true;
}

Boolean StartAccessingBookmark(const NSString* path, Boolean prompt)
{
    if (StartAccessingBookmark(path))
        return true;
    return prompt && RequestDirectoryAccessOutsideContainer(path);
}

Boolean StartAccessingBookmark(const NSString* path, const ShortString& key)
{
    if (!sandboxed())
        return true;
    NSData* bookmark = path ? NSStringBookmarkUtilities::bookmarkData(path) : nullptr;
    if (!bookmark)
        return false;
    // The bookmark is saved before it is resolved, so the key holds the new data even when the
    // answer is false.
    defaults()->setObject(bookmark, NSStringShortStringUtilities::stringWithShortString(key));
    defaults()->synchronize();
    return resolves(bookmark);
}

void RelinquishDirectoryAccess(const ShortString& key)
{
    NSString* name = NSStringShortStringUtilities::stringWithShortString(key);
    NSData* bookmark = defaults()->dataForKey(name);
    if (!bookmark)
        return;
    // The bookmark identifies the access to stop, so this comes before the default that holds it
    // is removed.
    NSDataBookmarkUtilities::stopAccessingBookmarkURL(bookmark);
    defaults()->removeObjectForKey(name);
    defaults()->synchronize();
}

Boolean RequestDirectoryAccessOutsideContainer(const NSString* path)
{
    if (!sandboxed())
        return true;
    if (!path)
        return false;
    // Starting from nil makes the in/out form supply the bookmark. The reference it leaves is
    // owned here and released below, also when the bookmark did not resolve.
    NSData* bookmark = nullptr;
    const Boolean granted = RequestDirectoryAccessOutsideContainer(path, &bookmark);
    // A grant that resolves takes the place of a stale one.
    if (granted && bookmark)
        store(path, bookmark, true);
    NSRelease(bookmark);
    return granted;
}

Boolean RequestDirectoryAccessOutsideContainer(const NSString* path, NSData** bookmark)
{
    // This answer leaves *bookmark as it came, so a caller can get true together with nil.
    if (!sandboxed())
        return true;
    if (!path || !bookmark)
        return false;
    // A bookmark passed in is used as it is, without another retain. Only one made here is
    // retained, so the caller holds one reference either way.
    if (!*bookmark)
        *bookmark = NSRetain(NSStringBookmarkUtilities::bookmarkData(path));
    if (!*bookmark) {
        NSData* chosen = nullptr;
        if (askForFolder(path, &chosen) != Choice::Located || !chosen)
            return false;
        *bookmark = NSRetain(chosen);
    }
    // A bookmark that does not resolve stays in *bookmark, so the caller has to release it after a
    // false answer too.
    return resolves(*bookmark);
}

Boolean RequestDirectoryAccessOutsideContainer(const NSString* path, const ShortString& key)
{
    return RequestDirectoryAccessOutsideContainer(path, key, false);
}

Boolean RequestDirectoryAccessOutsideContainer(const NSString* path, const ShortString& key, Boolean relinquish)
{
    if (!sandboxed())
        return true;
    // Removing the key first makes the lookup below come up empty, which forces a new bookmark.
    // Otherwise data already under the key is reused, even if it turns out to be stale.
    if (relinquish)
        RelinquishDirectoryAccess(key);
    NSString* name = NSStringShortStringUtilities::stringWithShortString(key);
    if (!defaults()->dataForKey(name) && path) {
        if (NSData* own = NSStringBookmarkUtilities::bookmarkData(path))
            defaults()->setObject(own, name);
    }
    // The default is read again to see whether the step above filled it; the user is asked only if
    // it did not.
    if (!defaults()->dataForKey(name) && path) {
        NSData* chosen = nullptr;
        if (askForFolder(path, &chosen) == Choice::Located && chosen)
            defaults()->setObject(chosen, name);
    }
    // This runs for a nil path too, so a grant saved earlier under the key still works without
    // one. With nothing stored the answer is false.
    const Boolean granted = resolves(defaults()->dataForKey(name));
    defaults()->synchronize();
    return granted;
}

NSOpenPanel* LocateDirectoryPanel(const NSString* requestedPath)
{
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseFiles(NO);
    panel->setCanChooseDirectories(YES);
    panel->setAllowsMultipleSelection(NO);
    panel->setCanCreateDirectories(NO);
    // Lets the user go inside packages, which a panel otherwise shows as single files, to reach a
    // folder within one.
    panel->setTreatsFilePackagesAsDirectories(YES);
    panel->setTitle("Locate Folder"_ns);
    panel->setPrompt("Choose"_ns);
    // Without a path the panel is still usable, but it gets no starting folder and no explanation.
    if (requestedPath) {
        panel->setDirectoryURL(NSURL::fileURLWithPath(requestedPath));
        panel->setMessage(NSString::stringWithFormat(
            "%@ doesn't have access to the folder \"%@\" which is outside the sandbox. You will only need to locate "
            "the folder once.",
            NSApplicationUtilities::name(NSApp), NSStringPathUtilities::displayName(requestedPath)));
    }
    return panel;
}

NSAlert* LocationSelectionErrorAlert(const NSString* chosenPath)
{
    NSAlert* alert = NSAlert::alert();
    alert->setMessageText(
        NSString::stringWithFormat("The location you selected (%@) doesn't match the folder %@ needs to access.",
                                   chosenPath ? chosenPath->stringByAbbreviatingWithTildeInPath() : NSString::string(),
                                   NSApplicationUtilities::name(NSApp)));
    alert->addButtonWithTitle("Try Again"_ns);
    alert->addButtonWithTitle("Cancel"_ns);
    return alert;
}

Boolean ComparePathsForSandbox(const NSString* chosenPath, const NSString* requestedPath)
{
    if (!chosenPath || !requestedPath)
        return false;
    NSString* chosen = chosenPath->stringByAbbreviatingWithTildeInPath();
    NSString* requested = requestedPath->stringByAbbreviatingWithTildeInPath();
    // Both sides are abbreviated first, so with a home of /Users/me a choice of /Users/me/Music
    // matches a request for ~/music.
    if (chosen->compare(requested, NSCaseInsensitiveSearch) == NSOrderedSame)
        return true;
    std::printf("%s <> %s\n", NSStringShortStringUtilities::shortUTF8String(chosenPath).str().c_str(),
                NSStringShortStringUtilities::shortUTF8String(requestedPath).str().c_str());
    // Standard output is block-buffered when it goes to a file or pipe, so the line is flushed to
    // appear at once.
    std::fflush(stdout);
    return false;
}

}   // namespace SandboxUtilities
