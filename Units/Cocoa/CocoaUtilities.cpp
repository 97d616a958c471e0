/*
 * Keeps one shared autorelease pool across nested open and close calls by counting them, and
 * offers small helpers for file attributes and string suffixes. The pool is created when the count
 * leaves zero and released when it returns there, so the calls must be paired.
 */
#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/Foundation/NSFileManager.h"

namespace CocoaUtilities {

namespace {

// One per process, used on the main thread only.
NSAutoreleasePool* g_sharedPool = nullptr;
SInt32 g_poolNesting = 0;

}   // namespace

void OpenPool()
{
    if (g_poolNesting == 0)
        g_sharedPool = new NSAutoreleasePool;
    ++g_poolNesting;
}

void ClosePool()
{
    if (g_poolNesting == 0)
        return;
    if (--g_poolNesting == 0) {
        NSAutoreleasePool* pool = g_sharedPool;
        // Cleared before the release, so that objects freed by the draining pool find no stale
        // pointer and can open a new pool.
        g_sharedPool = nullptr;
        pool->release();
    }
}

bool IsPoolOpen()
{
    return g_poolNesting > 0;
}

void OpenPool(NSAutoreleasePool*& pool)
{
    pool = nullptr;
}

void ClosePool(NSAutoreleasePool* pool)
{
    if (pool)
        pool->release();
}

}   // namespace CocoaUtilities

namespace NSStringPathUtilities {

NSDictionary* fileAttributes(const NSString* path)
{
    if (!path)
        return nullptr;
    return NSFileManager::defaultManager()->attributesOfItemAtPath(path, nullptr);
}

id fileAttribute(const NSString* path, const NSString* key)
{
    NSDictionary* attributes = fileAttributes(path);
    if (!attributes || !key)
        return nullptr;
    return attributes->objectForKey(key);
}

}   // namespace NSStringPathUtilities

namespace NSStringUtilities {

NSString* stringByTrimmingSuffix(const NSString* string, const NSString* suffix)
{
    if (!string)
        return nullptr;
    // For "photo.png" and ".png" this keeps 9 - 4 = 5 characters, "photo".
    if (suffix && string->hasSuffix(suffix))
        return string->substringToIndex(string->length() - suffix->length());
    return const_cast<NSString*>(string);
}

}   // namespace NSStringUtilities
