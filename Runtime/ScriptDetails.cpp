/*
 * Reads the entries of a details dictionary by type and makes copies of it that can be kept apart
 * from the original.
 */
#include "Runtime/ScriptDetails.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSData.h"

namespace {

// The cast answers nil for a missing value and for one of another type alike, so a single test
// serves both. Only a nil dictionary needs its own check.
template <class T>
T* valueOf(const NSDictionary* self, NSString* key)
{
    return self ? dynamic_cast<T*>(self->objectForKey(key)) : nullptr;
}

}   // namespace

namespace NSDictionaryScriptDetailsHelpers {

NSString* scriptBundle(const NSDictionary* self)
{
    NSString* bundle = valueOf<NSString>(self, "bundle"_ns);
    return bundle ? bundle->stringByExpandingTildeInPath() : nullptr;
}

NSString* scriptOwner(const NSDictionary* self)
{
    return valueOf<NSString>(self, "owner"_ns);
}

NSDictionary* scriptProperties(const NSDictionary* self)
{
    return valueOf<NSDictionary>(self, "properties"_ns);
}

NSString* scriptUUID(const NSDictionary* self)
{
    return valueOf<NSString>(self, "id"_ns);
}

NSString* scriptName(const NSDictionary* self)
{
    return valueOf<NSString>(self, "name"_ns);
}

NSImage* scriptPreviewImage(const NSDictionary* self)
{
    NSData* preview = valueOf<NSData>(self, "preview"_ns);
    return preview ? NSImage::imageWithData(preview) : nullptr;
}

}   // namespace NSDictionaryScriptDetailsHelpers

namespace ScriptDetails {

NSMutableDictionary* CreateDeepCopy(const NSDictionary* details)
{
    if (!details)
        return nullptr;
    // With this option the copied dictionaries and arrays are mutable, at the nested levels too;
    // the strings and numbers in them are not.
    CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, details, kCFPropertyListMutableContainers);
    auto* dictionary = dynamic_cast<NSMutableDictionary*>(const_cast<NSObject*>(static_cast<const NSObject*>(copy)));
    // The caller is handed nil here and could not release the copy itself.
    if (!dictionary && copy)
        CFRelease(copy);
    return dictionary;
}

}   // namespace ScriptDetails
