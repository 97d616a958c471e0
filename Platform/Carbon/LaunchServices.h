// Launch Services on a Linux desktop: item information and display names,
// the login-items list (XDG autostart entries) and revealing items in the
// desktop's file manager.
//
// Item information: a package is a folder whose extension names a package
// type of the type table (UTType.h: app, bundle, plugin, pendrel,
// pendspace...); an application is such a package of application-bundle
// type. An item is invisible when its name starts with a full stop or is
// listed in its folder's ".hidden" file (the file managers' convention).
// Linux keeps no extension-hidden flag and no type and creator codes beyond
// the Finder information (Files.h), so kLSItemInfoExtensionIsHidden is never
// set and the display name is the name itself.
//
// Login items are the desktop entries of $XDG_CONFIG_HOME/autostart (XDG
// Autostart standard): an item is run at login as "Exec=<path>" when it
// is an executable file, else opened with "Exec=xdg-open <path>", the path
// quoted as the Desktop Entry standard says. Entries marked Hidden=true
// or X-GNOME-Autostart-enabled=false count as removed. Autostart entries have
// no order: a snapshot lists them by file name and the insert position is
// not kept.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/Icons.h"

#include <string>
#include <vector>

using LSRequestedInfo = OptionBits;
enum : LSRequestedInfo {
    kLSRequestExtension = 0x00000001,
    kLSRequestTypeCreator = 0x00000002,
    kLSRequestBasicFlagsOnly = 0x00000004,
    kLSRequestAppTypeFlags = 0x00000008,
    kLSRequestAllFlags = 0x00000010,
    kLSRequestIconAndKind = 0x00000020,
    kLSRequestExtensionFlagsOnly = 0x00000040,
    kLSRequestAllInfo = 0xFFFFFFFF,
};

using LSItemInfoFlags = OptionBits;
enum : LSItemInfoFlags {
    kLSItemInfoIsPlainFile = 0x00000001,
    kLSItemInfoIsPackage = 0x00000002,
    kLSItemInfoIsApplication = 0x00000004,
    kLSItemInfoIsContainer = 0x00000008,
    kLSItemInfoIsAliasFile = 0x00000010,
    kLSItemInfoIsSymlink = 0x00000020,
    kLSItemInfoIsInvisible = 0x00000040,
    kLSItemInfoIsNativeApp = 0x00000080,
    kLSItemInfoIsVolume = 0x00001000,
    kLSItemInfoExtensionIsHidden = 0x00100000,
};

struct LSItemInfoRecord {
    LSItemInfoFlags flags;
    OSType filetype;
    OSType creator;
    CFStringRef extension;   // +1 with kLSRequestExtension; nil when the name has none
};

// The extension is what follows the name's last full stop, unless that
// starts or ends the name (".profile" and "name." have none).
OSStatus LSCopyItemInfoForRef(const FSRef* inItemRef, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo);
OSStatus LSCopyItemInfoForURL(CFURLRef inURL, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo);
// +1.
OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName);
OSStatus LSCopyDisplayNameForURL(CFURLRef inURL, CFStringRef* outDisplayName);

// Linux keeps no extension-hidden flag: noErr when the item exists (its
// error otherwise), and nothing is stored.
OSStatus LSSetExtensionHiddenForRef(const FSRef* inRef, Boolean inHide);

// +1 kind of the item, as the file manager's kind column shows it: "Folder",
// "Volume", the description of a package's or file's type (UTTypeCopyDescription,
// first letter upper case: "PNG image"), "Unix Executable File" for an
// executable without a known type, else "Document". A link names its target.
// fnfErr (outKindString nil) when nothing stands there any more, the
// reference's error for a reference that names nothing.
OSStatus LSCopyKindStringForRef(const FSRef* inRef, CFStringRef* outKindString);
OSStatus LSCopyKindStringForURL(CFURLRef inURL, CFStringRef* outKindString);

// --- Shared file lists: the session's login items -------------------------------------

// A list and its items are CF objects (CFRetain/CFRelease).
class LSSharedFileList : public NSObject {
    NS_DECLARE_CLASS(LSSharedFileList, NSObject)
};
class LSSharedFileListItem : public NSObject {
    NS_DECLARE_CLASS(LSSharedFileListItem, NSObject)
public:
    std::string entryPath;   // the desktop entry file
    std::string name;
    std::string exec;   // the Exec value as written in the file
};
using LSSharedFileListRef = LSSharedFileList*;
using LSSharedFileListItemRef = LSSharedFileListItem*;

extern const CFStringRef kLSSharedFileListSessionLoginItems;
// Insert positions (immortal; not list members).
extern const LSSharedFileListItemRef kLSSharedFileListItemBeforeFirst;
extern const LSSharedFileListItemRef kLSSharedFileListItemLast;

enum : UInt32 {
    kLSSharedFileListNoUserInteraction = 1,
    kLSSharedFileListDoNotMountVolumes = 2,
};

// +1; nil for a list type other than the login items.
LSSharedFileListRef LSSharedFileListCreate(CFAllocatorRef allocator, CFStringRef listType, CFTypeRef listOptions);
// +1 array of the items as they are now; seed (may be nil) gets a number
// that changes whenever this process changes the list.
CFArrayRef LSSharedFileListCopySnapshot(LSSharedFileListRef list, UInt32* outSnapshotSeed);
// The item's target; outURL (+1) and outRef may each be nil. fnfErr when the
// entry names nothing that exists, kLSUnknownErr for an entry whose command
// names no file.
OSStatus LSSharedFileListItemResolve(LSSharedFileListItemRef item, UInt32 resolutionFlags, CFURLRef* outURL,
                                     FSRef* outRef);
// +1 display name (the entry's Name).
CFStringRef LSSharedFileListItemCopyDisplayName(LSSharedFileListItemRef item);
// Writes a new entry for the file URL's item and answers it (+1); nil when
// the URL names no existing item or the entry cannot be written. A nil
// display name is the item's name. The icon and properties are not kept.
LSSharedFileListItemRef LSSharedFileListInsertItemURL(LSSharedFileListRef list,
                                                      LSSharedFileListItemRef insertAfterThisItem,
                                                      CFStringRef inDisplayName, IconRef inIcon, CFURLRef inURL,
                                                      CFDictionaryRef inPropertiesToSet,
                                                      CFArrayRef inPropertiesToClear);
LSSharedFileListItemRef LSSharedFileListInsertItemFSRef(LSSharedFileListRef list,
                                                        LSSharedFileListItemRef insertAfterThisItem,
                                                        CFStringRef inDisplayName, IconRef inIcon, const FSRef* inFSRef,
                                                        CFDictionaryRef inPropertiesToSet,
                                                        CFArrayRef inPropertiesToClear);
// Deletes the item's entry file.
OSStatus LSSharedFileListItemRemove(LSSharedFileListRef list, LSSharedFileListItemRef item);

// --- Revealing items ------------------------------------------------------------------

// Not a platform call; stands in for the Finder's reveal. Asks the desktop's
// file manager to show the items (file URLs) selected, through D-Bus
// (org.freedesktop.FileManager1.ShowItems) when a file manager offers it on
// the session bus; otherwise opens each item's folder with xdg-open, the
// folder's path passed as one argument (no shell). paramErr for an empty or
// nil list or a URL that is no file URL; kLSApplicationNotFoundErr when
// neither way is there. Does not wait for the file manager.
OSStatus LSRevealItemsInFileViewer(CFArrayRef itemURLs);

namespace LaunchServicesDetail {
// Not platform calls: Desktop Entry string values (backslash, newline, tab
// and CR escaped) written and read back.
std::string escapeValue(const std::string& text);
std::string unescapeValue(const std::string& text);
// How an autostart entry's Exec line is written for a
// path and read back (Desktop Entry standard quoting).
std::string execLineFor(const std::string& path, bool executable);
bool targetOfExecLine(const std::string& exec, std::string& path);
// Starts the program with the arguments (no shell) and does not wait; the
// child is reaped when it ends. false when it could not be started.
bool launchProgram(const std::string& program, const std::vector<std::string>& arguments);
// The program's path through $PATH (a name with a slash is taken as it
// is); empty when no folder has it.
std::string findProgram(const std::string& program);
// A desktop entry's Exec line as the command that opens the files: the
// program's full path first, %f %F %u %U replaced by the files (appended
// when the line has none), the other field codes dropped; empty when the
// program is not found.
std::vector<std::string> commandOfExecLine(const std::string& exec, const std::vector<std::string>& files);
// A key of a desktop entry file's "Desktop Entry" group, as written; empty
// when absent.
std::string desktopEntryValue(const std::string& path, const std::string& key);
}   // namespace LaunchServicesDetail

// --- The application the desktop opens an item with
using LSRolesMask = OptionBits;
enum : LSRolesMask {
    kLSRolesNone = 0x00000001,
    kLSRolesViewer = 0x00000002,
    kLSRolesEditor = 0x00000004,
    kLSRolesShell = 0x00000008,
    kLSRolesAll = 0xFFFFFFFF,
};

// The desktop's default application for a file: the desktop entry (a
// ".desktop" file) that the XDG MIME applications lists name for the file's
// MIME type or the nearest type it is a kind of ($XDG_CONFIG_HOME,
// $XDG_CONFIG_DIRS, then the applications folders of $XDG_DATA_HOME and
// $XDG_DATA_DIRS, each folder's mimeapps.list before its mimeinfo.cache).
// An entry that is hidden, is no application or whose program is missing
// does not count. The roles are not consulted: a desktop names one default
// per type. *outAppURL (+1) is the entry's file URL; outAppRef is not
// filled (nil is fine). kLSApplicationNotFoundErr when there is none,
// paramErr for nil or a URL that is no file URL.
OSStatus LSGetApplicationForURL(CFURLRef inURL, LSRolesMask inRoleMask, FSRef* outAppRef, CFURLRef* outAppURL);

// --- Opening items with an application
using LSLaunchFlags = OptionBits;
enum : LSLaunchFlags { kLSLaunchDefaults = 0x00000001 };

struct LSLaunchURLSpec {
    CFURLRef appURL;   // nil: the items' default applications (not supported here)
    CFArrayRef itemURLs;
    const void* passThruParams;
    LSLaunchFlags launchFlags;
    void* asyncRefCon;
};

// The open-documents event an application receives for items opened with
// it: Carbon event class kEventClassAppleEvent, kind kAEOpenDocuments, the
// items' URLs (CFArrayRef, not retained past the delivery) as the direct
// object. Sent to the application target of this process.
constexpr OSType kEventClassAppleEvent = CarbonFourCC("eppc");
constexpr UInt32 kAEOpenDocuments = CarbonFourCC("odoc");
constexpr EventParamType typeCFArrayRef = CarbonFourCC("cfar");

// Items that are not file URLs (web addresses) are handed on as their text.
// With this process's own bundle as the application, the items go to this
// process as an open-documents event at the next pass of the main loop;
// with an executable file, it is started with the items' paths as
// arguments; with a desktop entry (LSGetApplicationForURL), its Exec line
// is run with them. kLSApplicationNotFoundErr for another application URL,
// paramErr for a nil launch request or item list. outLaunchedURL (may be
// nil) gets the application URL, +1.
OSStatus LSOpenFromURLSpec(const LSLaunchURLSpec* inLaunchSpec, CFURLRef* outLaunchedURL);
// Opens the URL with the desktop's default application for it (xdg-open,
// the path of a file URL or the text of another as its one argument, no
// shell); does not wait. paramErr for nil, kLSApplicationNotFoundErr when
// xdg-open cannot be started. outLaunchedURL (may be nil) gets the URL, +1
// (the opener's choice of application is not known here).
OSStatus LSOpenCFURLRef(CFURLRef inURL, CFURLRef* outLaunchedURL);
