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
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <functional>
#include <string>

class NSArray;
class NSError;

class NSWorkspace : public NSObject {
    NS_DECLARE_CLASS(NSWorkspace, NSObject)
public:
    static NSWorkspace* sharedWorkspace();   // immortal

    BOOL isFilePackageAtPath(const NSString* fullPath) const;
    // Autoreleased; nil, with an error at *error (may be nullptr), when
    // nothing stands at the path.
    NSString* typeOfFile(const NSString* absoluteFilePath, NSError** outError) const;
    // The mount points of removable media, in mount-table order; autoreleased.
    NSArray* mountedRemovableMedia() const;
    // Opens the file with the desktop's default application for its type
    // (LSOpenCFURLRef); does not wait. NO when nothing could be started.
    BOOL openFile(const NSString* fullPath);
};

namespace NSWorkspaceDetail {
// Not platform calls, for tests: where the mount table and the sysfs root
// are read ("" puts back /proc/self/mounts and /sys).
void setMountTableSources(const std::string& mountTable, const std::string& sysfsRoot);
// What openFile calls instead of the desktop (an empty function puts it back).
void setFileOpenerForTesting(std::function<BOOL(const NSString* path)> opener);
}   // namespace NSWorkspaceDetail
