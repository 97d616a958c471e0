/*
 * Derives names, types and metadata from a path string. Some answers come from the text alone,
 * such as the extension, the replaced names and the safe name; others ask the file manager, the
 * workspace, Launch Services or the metadata calls about the item on disk. Small functions feed
 * larger ones: extension serves the extension tests and preferredIdentifier, and fileUTI serves
 * humanReadableFileType. What the Create and Copy calls return is released or autoreleased here,
 * so callers own nothing.
 */
#include "Units/Cocoa/NSStringPathUtilities.h"

#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSCharacterSet.h"
#include "Platform/CoreServices/MDItem.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/NSStringUtilities.h"

namespace NSStringPathUtilities {

NSURL* fileURL(const NSString* self)
{
    return self ? NSURL::fileURLWithPath(self->stringByExpandingTildeInPath()) : nullptr;
}

bool doesFileExist(const NSString* self)
{
    return self && NSFileManager::defaultManager()->fileExistsAtPath(self);
}

bool comparePaths(const NSString* self, const NSString* other)
{
    NSURL* mine = self ? NSURL::fileURLWithPath(self) : nullptr;
    NSURL* theirs = other ? NSURL::fileURLWithPath(other) : nullptr;
    NSURL* mineReference = mine ? mine->fileReferenceURL() : nullptr;
    NSURL* theirReference = theirs ? theirs->fileReferenceURL() : nullptr;
    // A path that names nothing has no reference URL, so two identical paths to a missing item do
    // not compare equal.
    return mineReference && mineReference->isEqual(theirReference);
}

bool isMountedRemovableMedia(const NSString* self)
{
    for (id media : *NSWorkspace::sharedWorkspace()->mountedRemovableMedia()) {
        // The comparison is by file, not by text, so another spelling of the mount point still
        // matches.
        if (comparePaths(self, static_cast<NSString*>(media)))
            return true;
    }
    return false;
}

NSString* extension(const NSString* self)
{
    return self ? self->pathExtension() : nullptr;
}

bool hasExtension(const NSString* self)
{
    NSString* text = extension(self);
    return text && text->length() > 0;
}

ShortString shortExtension(const NSString* self)
{
    return NSStringShortStringUtilities::shortUTF8String(extension(self));
}

NSString* stringByReplacingExtension(const NSString* self, const NSString* newExtension)
{
    if (!self)
        return nullptr;
    // Only the last extension goes: "a.tar.gz" with "zip" becomes "a.tar.zip", and "a" becomes
    // "a.zip".
    return self->stringByDeletingPathExtension()->stringByAppendingPathExtension(newExtension);
}

NSString* lastPathComponentWitExtension(const NSString* self, const NSString* newExtension)
{
    return self ? stringByReplacingExtension(self->lastPathComponent(), newExtension) : nullptr;
}

NSString* lastPathComponentWithoutExtension(const NSString* self)
{
    if (!self)
        return nullptr;
    NSString* last = self->lastPathComponent();
    NSString* stem = last->stringByDeletingPathExtension();
    return stem->length() > 0 ? stem : last;
}

NSString* displayName(const NSString* self)
{
    return self ? NSFileManager::defaultManager()->displayNameAtPath(self) : nullptr;
}

NSString* fileUTI(const NSString* self)
{
    NSString* type = self ? NSWorkspace::sharedWorkspace()->typeOfFile(self, nullptr) : nullptr;
    // The fallback is a shared constant, neither to be changed nor released. Thanks to it the
    // answer is never nil, which humanReadableFileType counts on.
    return type ? type : const_cast<NSString*>(kUTTypeItem);
}

NSString* preferredIdentifier(const NSString* self)
{
    if (!hasExtension(self))
        return nullptr;
    CFStringRef type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension(self), nullptr);
    return NSAutorelease(const_cast<NSString*>(type));
}

NSString* humanReadableFileType(const NSString* self)
{
    return NSAutorelease(const_cast<NSString*>(UTTypeCopyDescription(fileUTI(self))));
}

NSString* fileKind(const NSString* self)
{
    CFStringRef kind = nullptr;
    NSURL* url = fileURL(self);
    // kind is tested as well as the status, so a success that brings no string also ends in the
    // fallback.
    if (!url || LSCopyKindStringForURL(url, &kind) != noErr || !kind)
        return "Unknown File"_ns;
    return NSAutorelease(const_cast<NSString*>(kind));
}

NSDictionary* metaDataWithAttributes(const NSString* self, const NSArray* names)
{
    MDItemRef item = self ? MDItemCreate(nullptr, self) : nullptr;
    if (!item)
        return nullptr;
    CFDictionaryRef attributes = MDItemCopyAttributes(item, names);
    // The item is needed only for the copy; the attributes are a +1 object of their own and
    // outlive it.
    CFRelease(item);
    return NSAutorelease(const_cast<NSDictionary*>(attributes));
}

id metaData(const NSString* self, const NSString* name)
{
    // An array cannot hold nil, so a nil name must be stopped before arrayWithObject.
    if (!name)
        return nullptr;
    NSDictionary* attributes = metaDataWithAttributes(self, NSArray::arrayWithObject(name));
    return attributes ? attributes->objectForKey(name) : nullptr;
}

NSString* fileSystemSafeName(const NSString* self)
{
    if (!self)
        return nullptr;
    // Characters are deleted, not replaced: "a/b" and "ab" both give "ab", so a caller with
    // several names must expect duplicates.
    NSCharacterSet* removed = NSCharacterSet::characterSetWithCharactersInString("/\\?%*|\"<>:"_ns);
    QString name;
    for (QChar unit : self->componentsSeparatedByCharactersInSet(removed)->componentsJoinedByString(""_ns)->qString()) {
        // Control characters would end or garble the name on disk (NUL) or in a terminal.
        if (unit.unicode() >= 0x20 && unit.unicode() != 0x7F)
            name.append(unit);
    }
    // A leading full stop hides the file, and "." and ".." name folders.
    qsizetype dots = 0;
    // Runs after the deletions, which can bring a full stop to the front: "../a:b?.txt" is first
    // "..ab.txt", then "ab.txt".
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.remove(0, dots);
    NSString* safe = NSStringUtilities::stringWithMaximumLength(NSString::stringWithQString(name), 128);
    return safe->length() > 0 ? safe : "Untitled"_ns;
}

}   // namespace NSStringPathUtilities
