// File reference URLs and bookmark data of file URLs. There is no sandbox,
// so a bookmark is only a way to find a file again: its path, checked against
// the device and inode the file had when the bookmark was made.
#include "Platform/CoreFoundation/NSURL.h"

#include "Platform/CoreFoundation/CFError.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// Written into each new bookmark and compared when one is resolved: raising it makes bookmarks
// stored with the old number unreadable.
constexpr long long kBookmarkVersion = 1;
constexpr CFIndex kNoSuchFileError = 4;   // NSFileNoSuchFileError
constexpr CFIndex kCorruptFileError = 259;   // NSFileReadCorruptFileError

NSString* const kVersionKey = "PendrelsBookmarkVersion"_ns;
NSString* const kPathKey = "Path"_ns;
NSString* const kDeviceKey = "Device"_ns;
NSString* const kInodeKey = "Inode"_ns;

// Whoever passed `error` owns the +1 error stored here; a null `error` skips creating one.
void setError(CFErrorRef* error, CFIndex code, CFStringRef text)
{
    if (error)
        *error = CFErrorCreateWithDescription(nullptr, CFErrorDomainCocoa(), code, text);
}

// The path of a file URL and what stat says of it (links followed).
bool statFileURL(const NSURL* url, std::string& path, struct stat& info)
{
    // The order matters: `path` is filled by fileSystemPath, which fails on a bad escape, and only
    // then tested for being empty.
    if (!url->isFileURL() || !url->fileSystemPath(path) || path.empty())
        return false;
    return ::stat(path.c_str(), &info) == 0;
}

// Anything but a number counts as 0, so a missing version can't equal 1 and a missing device or
// inode normally reads as a mismatch.
UInt64 unsignedOf(id value)
{
    return value && value->isKindOfClass(NSNumber::classObject())
        ? static_cast<NSNumber*>(value)->unsignedLongLongValue()
        : 0;
}

}   // namespace

NSURL* NSURL::fileReferenceURL() const
{
    std::string path;
    struct stat info;
    if (!statFileURL(this, path, info))
        return nullptr;
    const std::string text = "file:///.file/id=" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + "." +
        std::to_string(static_cast<unsigned long long>(info.st_ino));
    return NSAutorelease(createWithString(text));
}

NSData* NSURL::bookmarkDataWithOptions(NSUInteger, const NSArray*, const NSURL*, CFErrorRef* error) const
{
    std::string path;
    struct stat info;
    if (!statFileURL(this, path, info)) {
        setError(error, kNoSuchFileError, "The file doesn’t exist."_cf);
        return nullptr;
    }
    NSString* pathText = NSString::stringWithUTF8String(path.c_str());
    if (!pathText) {
        setError(error, kNoSuchFileError, "The file name is not valid UTF-8."_cf);
        return nullptr;
    }
    NSDictionary* plist = NSDictionary::dictionary({
        {kVersionKey, NSNumber::numberWithLongLong(kBookmarkVersion)},
        {kPathKey, pathText},
        {kDeviceKey, NSNumber::numberWithUnsignedLongLong(info.st_dev)},
        {kInodeKey, NSNumber::numberWithUnsignedLongLong(info.st_ino)},
    });
    // `error` is handed on, so a failure to write the list is reported through the same
    // out-parameter.
    CFDataRef data = CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, error);
    return NSAutorelease(const_cast<NSData*>(data));
}

NSURL* NSURL::URLByResolvingBookmarkData(const NSData* data, NSUInteger, const NSURL*, BOOL* isStale, CFErrorRef* error)
{
    // Cleared before the first return, so data that is no bookmark leaves NO behind.
    if (isStale)
        *isStale = NO;
    CFPropertyListRef plist =
        data ? CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr) : nullptr;
    // Releases the parsed list on every return. `version`, `path` and `bytes` below are borrowed
    // from it and must not be used beyond this scope.
    auto owned = CFRef<CFPropertyListRef>::adopt(plist);
    if (!plist || !plist->isKindOfClass(NSDictionary::classObject())) {
        setError(error, kCorruptFileError, "The data is not a bookmark."_cf);
        return nullptr;
    }
    const auto* dictionary = static_cast<const NSDictionary*>(plist);
    id version = dictionary->objectForKey(kVersionKey);
    id path = dictionary->objectForKey(kPathKey);
    // A version of 2, or the text "1" instead of a number (read as 0), is refused here before the
    // path is touched.
    if (unsignedOf(version) != kBookmarkVersion || !path || !path->isKindOfClass(NSString::classObject()) ||
        static_cast<NSString*>(path)->length() == 0) {
        setError(error, kCorruptFileError, "The data is not a bookmark."_cf);
        return nullptr;
    }
    const char* bytes = static_cast<NSString*>(path)->fileSystemRepresentation();
    struct stat info;
    if (::stat(bytes, &info) != 0) {
        if (isStale)
            *isStale = YES;
        setError(error, kNoSuchFileError, "The bookmarked file doesn’t exist."_cf);
        return nullptr;
    }
    // A file replaced by another under the same path has a new inode: the URL is still returned,
    // but marked stale. A file moved elsewhere isn't searched for; the stat above has already
    // failed.
    if (isStale)
        *isStale = info.st_dev != unsignedOf(dictionary->objectForKey(kDeviceKey)) ||
            info.st_ino != unsignedOf(dictionary->objectForKey(kInodeKey));
    // Whether the URL gets a folder's trailing slash depends on what stands at the path now, not
    // on what was bookmarked.
    return NSAutorelease(createWithFileSystemPath(bytes, S_ISDIR(info.st_mode)));
}

BOOL NSURL::startAccessingSecurityScopedResource() const
{
    return YES;
}

void NSURL::stopAccessingSecurityScopedResource() const {}
