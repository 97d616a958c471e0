/*
 * Turns a four-character folder type into a path and hands that path back as an FSRef.
 * FSFindFolder checks the domain, gets the path from placeOf, makes folders where needed and then
 * builds the reference. An empty path is the internal sign for "no such place": it comes from an
 * unlisted type or an empty search result, and ends as fnfErr. Paths are not cached here, so a
 * changed XDG variable counts from the next call.
 */
#include "Platform/Carbon/Folders.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <cstdlib>

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string xdgFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    // Unset, empty and relative values all end here: with the home folder /home/ann, ".config"
    // gives /home/ann/.config.
    return std::string(NSHomeDirectory()->UTF8String()) + "/" + fallback;
}

std::string searchPath(NSSearchPathDirectory directory)
{
    NSArray* places = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, YES);
    if (!places || places->count() == 0)
        return {};
    return static_cast<NSString*>(places->objectAtIndex(0))->UTF8String();
}

std::string withoutTrailingSlash(std::string path)
{
    // The size check keeps a lone "/": "/tmp//" becomes "/tmp" and "//" becomes "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string placeOf(OSType folderType)
{
    switch (folderType) {
    case kPreferencesFolderType:
        return xdgFolder("XDG_CONFIG_HOME", ".config");
    case kApplicationSupportFolderType:
    case kDomainLibraryFolderType:
        return xdgFolder("XDG_DATA_HOME", ".local/share");
    case kCachedDataFolderType:
        return xdgFolder("XDG_CACHE_HOME", ".cache");
    case kTemporaryFolderType:
        return withoutTrailingSlash(NSTemporaryDirectory()->UTF8String());
    case kTrashFolderType:
        return FilesDetail::homeTrashPath();
    case kFontsFolderType:
        return xdgFolder("XDG_DATA_HOME", ".local/share") + "/fonts";
    case kCurrentUserFolderType:
        return withoutTrailingSlash(NSHomeDirectory()->UTF8String());
    case kUsersFolderType:
        // The slash goes first so that parentPath gets a path ending in a name: /home/ann gives
        // /home.
        return FilesDetail::parentPath(withoutTrailingSlash(NSHomeDirectory()->UTF8String()));
    case kApplicationsFolderType:
        return searchPath(NSApplicationDirectory);
    case kDesktopFolderType:
        return searchPath(NSDesktopDirectory);
    case kDocumentsFolderType:
        return searchPath(NSDocumentDirectory);
    case kDownloadsFolderType:
        return searchPath(NSDownloadsDirectory);
    case kPictureDocumentsFolderType:
        return searchPath(NSPicturesDirectory);
    case kMovieDocumentsFolderType:
        return searchPath(NSMoviesDirectory);
    case kMusicDocumentsFolderType:
        return searchPath(NSMusicDirectory);
    default:
        return {};
    }
}

}   // namespace

OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef)
{
    FilesDetail::zero(foundRef);
    if (!foundRef)
        return paramErr;
    if (vRefNum != kOnSystemDisk && vRefNum != kOnAppropriateDisk && vRefNum != kUserDomain)
        return fnfErr;
    // The Foundation calls in placeOf can leave autoreleased objects behind. `place` is a copy of
    // its own, so it outlives the drain.
    auto* pool = new NSAutoreleasePool;
    const std::string place = placeOf(folderType);
    pool->drain();
    if (place.empty())
        return fnfErr;
    if (folderType == kTrashFolderType) {
        // Making the two subfolders also makes the trash folder, as their missing parent.
        if (!FilesDetail::makeFolders(place + "/files") || !FilesDetail::makeFolders(place + "/info"))
            return permErr;
    } else if (createFolder && !FilesDetail::makeFolders(place)) {
        return permErr;
    }
    return FilesDetail::makeRef(place, foundRef, true);
}
