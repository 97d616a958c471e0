/*
 * Answers questions about a path by turning it into what the asked service takes: a file
 * reference, the path itself, or just its extension. There are two ways to a reference: itemRef
 * stays on a final link and reports failure, while fsRef follows the link and answers a zeroed
 * reference on failure. The alias and hidden checks use the first, the icon and the extension
 * setter the second. Failed calls end as false, nil or the unchanged receiver, not as errors.
 */
#include "Units/Cocoa/NSStringFileObjectUtilities.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Carbon/Aliases.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Units/Cocoa/CocoaFileReferences.h"
#include "Units/Cocoa/NSStringPathUtilities.h"

namespace NSStringFileObjectUtilities {

namespace {

// The reference of the item at the path itself: a final link is not followed.
bool itemRef(const NSString* self, FSRef& ref)
{
    if (!self || self->length() == 0)
        return false;
    return FSPathMakeRefWithOptions(reinterpret_cast<const UInt8*>(self->fileSystemRepresentation()),
                                    kFSPathMakeRefDoNotFollowLeafSymlink, &ref, nullptr) == noErr;
}

// A missing dictionary, a missing key and a value that is not a number all read as false, so
// callers pass on what the file manager gave them unchecked.
bool boolAttribute(NSDictionary* attributes, NSString* key)
{
    id value = attributes ? attributes->objectForKey(key) : nullptr;
    return value && value->isKindOfClass(NSNumber::classObject()) && static_cast<NSNumber*>(value)->boolValue();
}

}   // namespace

bool conformsToUTIdentifier(const NSString* self, CFStringRef type)
{
    NSString* extension = self ? self->pathExtension() : nullptr;
    if (!type || !extension || extension->length() == 0)
        return false;
    // The Create call gives a +1 string; adopt takes that ownership over, so it is released on
    // either outcome. Only the path's text is used, so the file need not exist.
    auto identifier = CFRef<CFStringRef>::adopt(
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, nullptr));
    return identifier && UTTypeConformsTo(identifier, type);
}

bool conformsToUTIdentifiers(const NSString* self, const NSArray* types, bool matchAll)
{
    NSUInteger count = 0;
    const NSUInteger total = types ? types->count() : 0;
    for (NSUInteger i = 0; i < total; ++i) {
        id type = types->objectAtIndex(i);
        // An element that is not a string is skipped but still counted in total, so it makes a
        // matchAll test fail.
        if (type && type->isKindOfClass(NSString::classObject()) &&
            conformsToUTIdentifier(self, static_cast<CFStringRef>(type)))
            ++count;
    }
    // With two of three types holding, count is 2 and total 3: false with matchAll, true without.
    // A nil array acts as an empty one, 0 == 0.
    return matchAll ? count == total : count > 0;
}

bool isHidden(const NSString* self)
{
    NSURL* url = NSStringPathUtilities::fileURL(self);
    NSString* path = url ? url->path() : nullptr;
    FSRef ref;
    LSItemInfoRecord info{};
    // itemRef must run first, since it fills ref; it also refuses the nil path left by a nil
    // receiver.
    if (!itemRef(path, ref) || LSCopyItemInfoForRef(&ref, kLSRequestBasicFlagsOnly, &info) != noErr)
        return false;
    return (info.flags & kLSItemInfoIsInvisible) != 0;
}

bool isDirectory(const NSString* self)
{
    BOOL directory = NO;
    return self && NSFileManager::defaultManager()->fileExistsAtPath(self, &directory) && directory;
}

bool isFolder(const NSString* self)
{
    // A nil receiver stops at isDirectory, so isPackage is not asked about it.
    return isDirectory(self) && !isPackage(self);
}

bool isBusy(const NSString* self)
{
    return self && boolAttribute(NSFileManager::defaultManager()->fileAttributesAtPath(self, YES), NSFileBusy);
}

bool isAlias(const NSString* self)
{
    FSRef ref;
    Boolean alias = false;
    Boolean folder = false;
    return itemRef(self, ref) && FSIsAliasFile(&ref, &alias, &folder) == noErr && alias;
}

NSString* pathWithResolvedAlias(const NSString* self)
{
    FSRef ref;
    if (!itemRef(self, ref))
        return const_cast<NSString*>(self);
    Boolean folder = false;
    Boolean aliased = false;
    // The call overwrites ref with the target, following a whole chain of links because of the
    // true argument. A broken chain gives back the receiver itself, not a copy, so the caller must
    // not change the answer.
    if (FSResolveAliasFile(&ref, true, &folder, &aliased) != noErr)
        return const_cast<NSString*>(self);
    NSString* path = stringWithFSRef(ref);
    return path ? path : const_cast<NSString*>(self);
}

bool isExtensionHidden(const NSString* self)
{
    return self &&
        boolAttribute(NSFileManager::defaultManager()->attributesOfItemAtPath(self, nullptr), NSFileExtensionHidden);
}

bool isFound(const NSString* self)
{
    return self && NSFileManager::defaultManager()->fileExistsAtPath(self);
}

bool isPackage(const NSString* self)
{
    return NSWorkspace::sharedWorkspace()->isFilePackageAtPath(self);
}

void setExtensionHidden(const NSString* self, bool hidden)
{
    // fsRef follows a final link, so the call addresses the link's target, not the link.
    const FSRef ref = fsRef(self);
    LSSetExtensionHiddenForRef(&ref, hidden);
}

NSString* stringWithFSObjectName(Class receiver, const FSRef& ref)
{
    auto name = CFRef<CFStringRef>::adopt(CocoaUtilities::FSCopyName(ref));
    if (!name)
        return nullptr;
    // Only NSMutableString and its subclasses get a mutable string; a nil receiver gets a plain
    // one.
    if (receiver && receiver->isSubclassOfClass(NSMutableString::classObject()))
        return NSMutableString::stringWithString(name);
    return NSString::stringWithString(name);
}

NSString* stringWithFSRef(const FSRef& ref)
{
    return NSAutorelease(initWithFSRef(ref));
}

NSString* initWithFSRef(const FSRef& ref)
{
    CFStringRef path = CocoaUtilities::FSCopyPath(ref);
    if (!path)
        return nullptr;
    // The new string is the caller's to release; the copied path is a separate +1 object and is
    // released here.
    NSString* result = new NSString(path->qString());
    CFRelease(path);
    return result;
}

IconRef copyFileIcon(const NSString* self)
{
    const FSRef ref = fsRef(self);
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kIconServicesCatalogInfoMask, &info, nullptr, nullptr, nullptr) != noErr)
        return nullptr;
    IconRef icon = nullptr;
    // The mask must be the one given to FSGetCatalogInfo above, because only the fields it names
    // were filled in info.
    if (GetIconRefFromFileInfo(&ref, 0, nullptr, kIconServicesCatalogInfoMask, &info, kIconServicesNormalUsageFlag,
                               &icon, nullptr) != noErr)
        return nullptr;
    return icon;
}

NSImage* fileImage(const NSString* self, NSSize size)
{
    IconRef icon = copyFileIcon(self);
    if (!icon)
        return nullptr;
    NSImage* image = NSAutorelease(NSImage::initWithIconRef(icon));
    image->setSize(size);
    image->setBackgroundColor(NSColor::clearColor());
    // Gives back the +1 from copyFileIcon once the image is built. An early return added above
    // this line would have to release the icon too.
    ReleaseIconRef(icon);
    return image;
}

FSRef fsRef(const NSString* self)
{
    FSRef ref{};
    if (!self || self->length() == 0)
        return ref;
    // A failed call may leave ref partly written, so it is zeroed again: copyFileIcon and
    // setExtensionHidden pass it on without a check.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(self->fileSystemRepresentation()), &ref, nullptr) != noErr)
        ref = FSRef{};
    return ref;
}

}   // namespace NSStringFileObjectUtilities
