/*
 * Carries out the generic CF operations by calling the matching NSObject method, so the object
 * itself decides what equality, hash and description mean. References are const, and retain and
 * release cast that away to change the count. Comparing, hashing and describing accept nullptr,
 * while the count and type id queries need an object.
 */
#include "Platform/CoreFoundation/CFBase.h"

#include "Platform/CoreFoundation/NSString.h"

#include <cstdio>

CFTypeRef CFRetain(CFTypeRef object)
{
    const_cast<NSObject*>(object)->retain();
    return object;
}

void CFRelease(CFTypeRef object)
{
    const_cast<NSObject*>(object)->release();
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    return static_cast<CFIndex>(object->retainCount());
}

CFTypeID CFGetTypeID(CFTypeRef object)
{
    return object->cfTypeID();
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    // The identity test also makes two null references equal; past the next test both sides are
    // real objects.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->isEqual(b);
}

CFHashCode CFHash(CFTypeRef object)
{
    return object ? object->hash() : 0;
}

CFStringRef CFCopyDescription(CFTypeRef object)
{
    return object ? object->copyDescription() : nullptr;
}

CFStringRef CFCopyTypeIDDescription(CFTypeID type)
{
    // Ids without a case below, such as kCFTypeIDRunLoopTimer, keep this generic name.
    const char* name = "CFType";
    switch (type) {
    case kCFTypeIDString:
        name = "CFString";
        break;
    case kCFTypeIDNull:
        name = "CFNull";
        break;
    case kCFTypeIDSet:
        name = "CFSet";
        break;
    case kCFTypeIDDictionary:
        name = "CFDictionary";
        break;
    case kCFTypeIDArray:
        name = "CFArray";
        break;
    case kCFTypeIDData:
        name = "CFData";
        break;
    case kCFTypeIDBoolean:
        name = "CFBoolean";
        break;
    case kCFTypeIDNumber:
        name = "CFNumber";
        break;
    case kCFTypeIDURL:
        name = "CFURL";
        break;
    case kCFTypeIDUUID:
        name = "CFUUID";
        break;
    case kCFTypeIDDate:
        name = "CFDate";
        break;
    case kCFTypeIDBundle:
        name = "CFBundle";
        break;
    default:
        break;
    }
    return NSRetain(NSString::stringWithUTF8String(name));
}

void CFShow(CFTypeRef object)
{
    if (!object) {
        std::fputs("(null)\n", stderr);
        return;
    }
    // The description is an owned reference, hence the release once it is printed.
    CFStringRef text = object->copyDescription();
    std::fprintf(stderr, "%s\n", text ? text->UTF8String() : "(null)");
    if (text)
        CFRelease(text);
}
