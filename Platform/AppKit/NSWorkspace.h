// NSWorkspace: what the desktop says of files and volumes.
//
// - Packages are the folders Launch Services calls packages (a folder whose
//   extension names a package type of the type table).
// - typeOfFile: a folder is "public.folder" (a mount point "public.volume"),
//   a package its package type, a file the type of its extension (links
//   followed), "public.data" for a file whose extension the table does not
//   know or that has none.
// - Removable media are read from the mount table (/proc/self/mounts): a
//   device file whose block device, or the disk a partition lies on, has the
//   kernel's removable flag (/sys/class/block/<name>/removable), or anything
//   mounted under /media or /run/media, where the desktop's automounter
//   (udisks) puts plugged-in disks.
// - The desktop picture is kept by the desktop: GNOME, Cinnamon and MATE
//   in their settings (gsettings), KDE Plasma by its shell (its script call
//   on the session bus), XFCE in xfconf (xfconf-query), chosen by
//   XDG_CURRENT_DESKTOP; any other desktop shows the X root window's pixmap
//   (_XROOTPMAP_ID), which setDesktopImageURL draws as desktop setters do.
//   Knowingly different: one picture for every screen (the screen argument
//   only has to be a screen); the root window cannot say which file its
//   pixmap came from, so desktopImageURLForScreen answers only a picture this
//   program set there, recorded beside the pixmap (_PENDRELS_DESKTOP_PICTURE
//   on the root window), and nil once anything else has replaced it. XFCE
//   keeps no fill colour here, and tiling reads as no scaling.
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class NSArray;
class NSDictionary;
class NSError;
class NSNotificationCenter;
class NSScreen;
class NSURL;

// The desktop-picture options: an NSNumber of NSImageScaling, an NSNumber
// Boolean (whether a proportional scaling may crop to fill the screen) and
// an NSColor (what shows where the picture does not reach).
extern NSString* const NSWorkspaceDesktopImageScalingKey;
extern NSString* const NSWorkspaceDesktopImageAllowClippingKey;
extern NSString* const NSWorkspaceDesktopImageFillColorKey;

// Posted in the workspace's own notification centre (object: the shared
// workspace) when the machine is about to sleep and when it has woken,
// as logind announces it on the system bus (PrepareForSleep). Without a
// system bus nothing is posted.
extern NSString* const NSWorkspaceWillSleepNotification;
extern NSString* const NSWorkspaceDidWakeNotification;

class NSWorkspace : public NSObject {
    NS_DECLARE_CLASS(NSWorkspace, NSObject)
public:
    static NSWorkspace* sharedWorkspace();   // immortal
    // A centre of its own, not the default one; its first use starts
    // listening to logind.
    NSNotificationCenter* notificationCenter() const;

    BOOL isFilePackageAtPath(const NSString* fullPath) const;
    // Autoreleased; nil, with an error at *error (may be nullptr), when
    // nothing stands at the path.
    NSString* typeOfFile(const NSString* absoluteFilePath, NSError** outError) const;
    // The mount points of removable media, in mount-table order; autoreleased.
    NSArray* mountedRemovableMedia() const;
    // Opens the file with the desktop's default application for its type
    // (LSOpenCFURLRef); does not wait. NO when nothing could be started.
    BOOL openFile(const NSString* fullPath);
    // Opens the URL with the desktop's default application for it (a web
    // address: the user's browser; LSOpenCFURLRef); does not wait. NO for
    // nil or when nothing could be started.
    BOOL openURL(NSURL* url);
    // Shows the files (file URLs) selected in the desktop's file manager
    // (LSRevealItemsInFileViewer); does not wait.
    void activateFileViewerSelectingURLs(const NSArray* fileURLs);
    // Moves the files (file URLs) to the desktop's trash, as the
    // freedesktop.org trash specification keeps it (Qt's moveToTrash). The
    // handler (may be empty) gets the dictionary of each moved file's URL to
    // its URL in the trash, and an error (NSCocoaErrorDomain, the first file
    // that could not be moved in NSFilePathErrorKey) when any stayed.
    // Knowingly different: done before it returns, the handler called
    // before it returns.
    void recycleURLs(const NSArray* urls, std::function<void(NSDictionary* newURLs, NSError* error)> handler);

    // The screen's desktop picture, a file URL (autoreleased); nil when the
    // desktop names none, or none of a local file.
    NSURL* desktopImageURLForScreen(NSScreen* screen) const;
    // Its options, the three keys above (autoreleased); nil when there is no
    // picture.
    NSDictionary* desktopImageOptionsForScreen(NSScreen* screen) const;
    // Makes the file at the URL the desktop picture, shown as the options
    // say (nil: scaled proportionally, cropped to fill). NO, with an error at
    // *error (may be nullptr) whose description says why, for no screen, a
    // URL that is no readable file's, or when the desktop refused it.
    BOOL setDesktopImageURL(const NSURL* url, NSScreen* screen, const NSDictionary* options, NSError** error);
};

namespace NSWorkspaceDetail {
// What logind's PrepareForSleep signal does (tests call it as the bus
// would): YES posts the will-sleep notification, NO the did-wake one.
void prepareForSleep(BOOL start);
// Whether the system bus's sleep signal is being listened to.
BOOL isWatchingSleep();
// Not platform calls, for tests: where the mount table and the sysfs root
// are read ("" puts back /proc/self/mounts and /sys).
void setMountTableSources(const std::string& mountTable, const std::string& sysfsRoot);
// What openFile calls instead of the desktop (an empty function puts it back).
void setFileOpenerForTesting(std::function<BOOL(const NSString* path)> opener);
// What openURL and activateFileViewerSelectingURLs call instead of the
// desktop (an empty function puts it back).
void setURLOpenerForTesting(std::function<BOOL(NSURL* url)> opener);
void setFileViewerForTesting(std::function<void(const NSArray* fileURLs)> viewer);

// What the desktop-picture back-ends run instead of their commands: given
// the argument list (the program's name first), answers the exit status and
// standard output. An empty function puts the real commands back.
struct DesktopCommandResult {
    int status = -1;
    std::string output;
};
void setDesktopCommandRunnerForTesting(
    std::function<DesktopCommandResult(const std::vector<std::string>& arguments)> runner);
// What the Plasma back-end does instead of its call on the session bus:
// given the script, answers what it printed, or nullopt for a failed call.
void setPlasmaScriptRunnerForTesting(std::function<std::optional<std::string>(const std::string& script)> runner);
}   // namespace NSWorkspaceDetail
