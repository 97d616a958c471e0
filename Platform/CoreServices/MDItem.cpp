/*
 * Answers metadata attributes for one path from statx and the type table. MDItemCreate checks that
 * something stands at the path and keeps only the path's bytes, so a copy call stats again and
 * sees the item as it is at that moment. Both copy functions hand the statx result to
 * copyAttribute, which picks the value by name and returns it at +1. The plural form shares one
 * statx result among all its names, so the values in one dictionary describe the same moment.
 */
#include "Platform/CoreServices/MDItem.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreServices/UTType.h"

#include <fcntl.h>
#include <sys/stat.h>

NS_DEFINE_CLASS(MDItem, NSObject)

const CFStringRef kMDItemPath = "kMDItemPath"_cf;
const CFStringRef kMDItemFSName = "kMDItemFSName"_cf;
const CFStringRef kMDItemDisplayName = "kMDItemDisplayName"_cf;
const CFStringRef kMDItemFSSize = "kMDItemFSSize"_cf;
const CFStringRef kMDItemFSCreationDate = "kMDItemFSCreationDate"_cf;
const CFStringRef kMDItemFSContentChangeDate = "kMDItemFSContentChangeDate"_cf;
const CFStringRef kMDItemContentCreationDate = "kMDItemContentCreationDate"_cf;
const CFStringRef kMDItemContentModificationDate = "kMDItemContentModificationDate"_cf;
const CFStringRef kMDItemLastUsedDate = "kMDItemLastUsedDate"_cf;
const CFStringRef kMDItemFSOwnerUserID = "kMDItemFSOwnerUserID"_cf;
const CFStringRef kMDItemFSOwnerGroupID = "kMDItemFSOwnerGroupID"_cf;
const CFStringRef kMDItemFSInvisible = "kMDItemFSInvisible"_cf;
const CFStringRef kMDItemContentType = "kMDItemContentType"_cf;
const CFStringRef kMDItemKind = "kMDItemKind"_cf;

namespace {

CFAbsoluteTime absoluteTime(const struct statx_timestamp& t)
{
    // statx counts from 1970 and CFAbsoluteTime from 2001, hence the subtraction: tv_sec 978307200
    // with tv_nsec 500000000 gives 0.5.
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9 - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeRef dateOf(const struct statx_timestamp& t)
{
    return new NSDate(absoluteTime(t));
}

// The result is +1 on every path, which is why the constant types at the end are retained. The
// link test comes first, so "a.png" that is a symbolic link is a public.symlink and not an image.
CFStringRef contentTypeOf(const std::string& path, const struct statx& info)
{
    if (S_ISLNK(info.stx_mode))
        return new NSString(QStringLiteral("public.symlink"));
    NSString* name = NSString::stringWithUTF8String(path.c_str());
    NSString* extension = name ? name->pathExtension() : nullptr;
    const bool folder = S_ISDIR(info.stx_mode);
    if (extension && extension->length() > 0) {
        // The required parent separates folders from files with the same extension. A folder
        // "x.rtfd" gives com.apple.rtfd, but a folder "x.txt" gives
        // "dyn.ext.txt:com.apple.package", which is dropped below in favour of public.folder. A
        // file with an undeclared extension keeps its dynamic type.
        CFStringRef type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension,
                                                                 folder ? kUTTypePackage : kUTTypeData);
        // A folder whose extension names no package type is a plain folder.
        if (type && (!folder || !type->hasPrefix("dyn."_ns)))
            return type;
        // The rejected dynamic identifier came at +1 and must be given back before falling through
        // to public.folder.
        if (type)
            CFRelease(type);
    }
    return static_cast<CFStringRef>(CFRetain(folder ? kUTTypeFolder : kUTTypeData));
}

CFTypeRef copyAttribute(const std::string& path, const struct statx& info, CFStringRef name)
{
    const auto is = [&](CFStringRef key) { return name->isEqualToString(key); };
    NSString* pathText = NSString::stringWithUTF8String(path.c_str());
    if (is(kMDItemPath))
        return NSRetain(pathText);
    if (is(kMDItemFSName) || is(kMDItemDisplayName))
        return pathText ? NSRetain(pathText->lastPathComponent()) : nullptr;
    if (is(kMDItemFSSize))
        return new NSNumber(static_cast<long long>(info.stx_size));
    // statx succeeds even where the file system has no birth time to give; only this mask bit
    // tells whether stx_btime was filled in.
    const bool born = info.stx_mask & STATX_BTIME;
    if (is(kMDItemFSCreationDate) || is(kMDItemContentCreationDate))
        return dateOf(born ? info.stx_btime : info.stx_mtime);
    if (is(kMDItemFSContentChangeDate) || is(kMDItemContentModificationDate))
        return dateOf(info.stx_mtime);
    if (is(kMDItemLastUsedDate))
        return dateOf(info.stx_atime);
    if (is(kMDItemFSOwnerUserID))
        return new NSNumber(static_cast<long long>(info.stx_uid));
    if (is(kMDItemFSOwnerGroupID))
        return new NSNumber(static_cast<long long>(info.stx_gid));
    if (is(kMDItemFSInvisible)) {
        NSString* last = pathText ? pathText->lastPathComponent() : nullptr;
        // The shared boolean constants are retained so that the caller can release them like the
        // newly made values.
        return CFRetain(last && last->hasPrefix("."_ns) ? kCFBooleanTrue : kCFBooleanFalse);
    }
    if (is(kMDItemContentType))
        return contentTypeOf(path, info);
    if (is(kMDItemKind)) {
        // The type is only needed to look up its description, so the adopting reference releases
        // it on return. A dynamic type has no description, and the kind is then nil.
        auto type = CFRef<CFStringRef>::adopt(contentTypeOf(path, info));
        return UTTypeCopyDescription(type);
    }
    return nullptr;
}

bool statItem(const std::string& path, struct statx& info)
{
    // Not following links lets a dangling link count as an item.
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) == 0;
}

}   // namespace

MDItemRef MDItemCreate(CFAllocatorRef, CFStringRef path)
{
    if (!path || path->length() == 0)
        return nullptr;
    std::string bytes = path->fileSystemRepresentation();
    struct statx info;
    if (!statItem(bytes, info))
        return nullptr;
    return new MDItem(std::move(bytes));
}

CFTypeRef MDItemCopyAttribute(MDItemRef item, CFStringRef name)
{
    struct statx info;
    if (!item || !name || !statItem(item->path(), info))
        return nullptr;
    // Drains the temporary strings made on the way; the value itself is +1 and outlives the pool.
    NSAutoreleaseScope pool;
    return copyAttribute(item->path(), info, name);
}

CFDictionaryRef MDItemCopyAttributes(MDItemRef item, CFArrayRef names)
{
    // Made before the checks, so a nil item, nil names or a vanished file give an empty
    // dictionary, not nil.
    auto* result = new NSMutableDictionary;
    struct statx info;
    if (!item || !names || !statItem(item->path(), info))
        return result;
    NSAutoreleaseScope pool;
    for (id name : *names) {
        if (!name || !name->isKindOfClass(NSString::classObject()))
            continue;
        // copyAttribute returns +1 and the dictionary takes its own reference, so the adopted one
        // is dropped after each turn. An unknown name gives nil and is left out.
        auto value = CFRef<CFTypeRef>::adopt(copyAttribute(item->path(), info, static_cast<CFStringRef>(name)));
        if (value)
            result->setObject(value, name);
    }
    return result;
}
