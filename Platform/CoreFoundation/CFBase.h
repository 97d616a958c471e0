// CoreFoundation's base: type references, ranges, retain and release, and the
// generic operations every CF type answers. CF types are NSObjects (NSObject.h).
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

#include <utility>

using CFTypeRef = const NSObject*;
using CFAllocatorRef = const void*;
constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
constexpr CFAllocatorRef kCFAllocatorNull = nullptr;

using CFStringRef = const NSString*;
class NSMutableString;
using CFMutableStringRef = NSMutableString*;

enum CFComparisonResult : CFIndex { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };
using NSComparisonResult = CFComparisonResult;
constexpr NSComparisonResult NSOrderedAscending = kCFCompareLessThan;
constexpr NSComparisonResult NSOrderedSame = kCFCompareEqualTo;
constexpr NSComparisonResult NSOrderedDescending = kCFCompareGreaterThan;

using CFComparatorFunction = CFComparisonResult (*)(const void* a, const void* b, void* context);

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length)
{
    return CFRange{location, length};
}

struct NSRange {
    NSUInteger location;
    NSUInteger length;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length)
{
    return NSRange{location, length};
}

// Type ids: each CF type answers its own from cfTypeID(); subclasses share
// their CF type's id (a mutable string is a string).
enum : CFTypeID {
    kCFTypeIDObject = 1,
    kCFTypeIDString = 7,
    kCFTypeIDNull = 16,
    kCFTypeIDSet = 17,
    kCFTypeIDDictionary = 18,
    kCFTypeIDArray = 19,
    kCFTypeIDData = 20,
    kCFTypeIDBoolean = 21,
    kCFTypeIDNumber = 22,
    kCFTypeIDURL = 29,
    kCFTypeIDUUID = 34,
    kCFTypeIDDate = 42,
    kCFTypeIDBundle = 31,
    kCFTypeIDRunLoopTimer = 44,
    kCFTypeIDUserNotification = 50,
    kCFTypeIDNotificationCenter = 51,
};

CFTypeRef CFRetain(CFTypeRef object);   // object must not be nil
void CFRelease(CFTypeRef object);   // object must not be nil
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef object);
CFStringRef CFCopyDescription(CFTypeRef object);   // +1
CFStringRef CFCopyTypeIDDescription(CFTypeID type);   // +1
// Writes the object's description as one line to standard error.
void CFShow(CFTypeRef object);

// Retains or adopts a CF reference for the life of a scope (platform code and tests).
template <class T>
class CFRef {
public:
    CFRef() = default;
    static CFRef adopt(T object) { return CFRef(object); }
    static CFRef retain(T object)
    {
        if (object)
            CFRetain(object);
        return CFRef(object);
    }
    CFRef(const CFRef& other) : m_object(other.m_object)
    {
        if (m_object)
            CFRetain(m_object);
    }
    CFRef(CFRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    CFRef& operator=(CFRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~CFRef()
    {
        if (m_object)
            CFRelease(m_object);
    }
    T get() const { return m_object; }
    operator T() const { return m_object; }
    auto operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T release() { return std::exchange(m_object, nullptr); }

private:
    explicit CFRef(T object) : m_object(object) {}
    T m_object = nullptr;
};
