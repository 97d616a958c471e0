// SandboxUtilities: folder grants kept across launches for a sandboxed
// application, and the panel that asks the user to locate a folder.
//
// Grants are bookmark data (NSBookmarkUtilities.h) in the user default
// "ApplicationBookmarks", a dictionary keyed by the folders' tilde paths, or
// under a key of their own for the keyed routines. Outside the sandbox (no
// APP_SANDBOX_CONTAINER_ID in the environment) every access routine answers
// true at once and asks nothing.
//
// Where these routines differ from the first design, deliberately:
// - A folder located anew replaces the stored grant of its path once the new
//   grant resolves, so a stale grant does not make the user locate the
//   folder at every launch (RegisterBookmark itself still keeps the first).
// - ComparePathsForSandbox accepts only the requested folder: the two tilde
//   paths compared without regard to case.
// - The locate flows answer whether the grant resolved to a URL, not merely
//   whether one was made.
// - ExpandTildeInPathForSystemUser expands only a leading "~" or "~/", to
//   the user's real home folder.
// Main thread only: the panel and the alert run modally.
#pragma once

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace SandboxUtilities {

// The user default holding the grant store.
extern NSString* const kApplicationBookmarksKey;   // "ApplicationBookmarks"

// A leading "~" or "~/" becomes the user's home folder from the password
// database (not the container's); any other path comes back unchanged.
// Autoreleased; nil for nil.
NSString* ExpandTildeInPathForSystemUser(const NSString* path);

// Adds the data under the path's tilde form unless an entry is there; the
// store is written back and the defaults synchronised either way.
void RegisterBookmark(const NSString* path, const NSData* bookmark);
// The store's entry for the path; nil when the store or the entry is missing.
NSData* GetRegisteredBookmark(const NSString* path);
// Starts access through every grant of the store.
void StartAccessingBookmarks();

// Access through the stored grant, else through a new one (registered when
// it resolves).
Boolean StartAccessingBookmark(const NSString* path);
// As above; when that fails and `prompt` is true, the locate flow.
Boolean StartAccessingBookmark(const NSString* path, Boolean prompt);
// A keyed grant: the path's bookmark data is stored under the key
// (replacing it); true when it resolves.
Boolean StartAccessingBookmark(const NSString* path, const ShortString& key);
// A string literal would pick the prompt form: spell the key as a ShortString.
Boolean StartAccessingBookmark(const NSString* path, const char* key) = delete;
// Stops the keyed grant's access and removes the key.
void RelinquishDirectoryAccess(const ShortString& key);

// The locate flow, its grant registered (replacing a stale one).
Boolean RequestDirectoryAccessOutsideContainer(const NSString* path);
// The locate flow itself. *bookmark (in/out) holds one reference owned by
// the caller: when it is nil the flow makes one, which the caller releases.
Boolean RequestDirectoryAccessOutsideContainer(const NSString* path, NSData** bookmark);
// The keyed locate flow (relinquish: stop and remove the key's grant first).
Boolean RequestDirectoryAccessOutsideContainer(const NSString* path, const ShortString& key);
Boolean RequestDirectoryAccessOutsideContainer(const NSString* path, const ShortString& key, Boolean relinquish);

// The panel that asks for the folder (autoreleased).
NSOpenPanel* LocateDirectoryPanel(const NSString* requestedPath);
// The alert shown when another folder was chosen (autoreleased).
NSAlert* LocationSelectionErrorAlert(const NSString* chosenPath);
// Whether the chosen folder is the requested one; on a mismatch writes
// "<chosen> <> <requested>" on standard output.
Boolean ComparePathsForSandbox(const NSString* chosenPath, const NSString* requestedPath);

}   // namespace SandboxUtilities
