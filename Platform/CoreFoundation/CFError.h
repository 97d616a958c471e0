// CFError: a domain, a code and a description, as the property-list functions
// hand errors back through a `CFErrorRef*` out-argument (which may be nullptr).
//
// This is the CoreFoundation-level error; Foundation's NSError lives a layer
// up and is not bridged to it (on the platform the two are one object).
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

// No slot in CFBase's list yet; the platform assigns type ids at run time.
constexpr CFTypeID kCFTypeIDError = 60;

class NSCFError : public NSObject {
    NS_DECLARE_CLASS(NSCFError, NSObject)
public:
    // Retains domain and description (description may be nil).
    NSCFError(CFStringRef domain, CFIndex code, CFStringRef description);

    CFStringRef domain() const { return m_domain; }
    CFIndex code() const { return m_code; }
    CFStringRef failureDescription() const { return m_description; }

    // Error Domain=NSCocoaErrorDomain Code=3840 "text"
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

protected:
    ~NSCFError() override;

private:
    CFStringRef m_domain;
    CFIndex m_code;
    CFStringRef m_description;
};

using CFErrorRef = NSCFError*;

// The Cocoa error domain, "NSCocoaErrorDomain", where property-list errors live.
CFStringRef CFErrorDomainCocoa();

CFTypeID CFErrorGetTypeID();
CFErrorRef CFErrorCreateWithDescription(CFAllocatorRef allocator, CFStringRef domain, CFIndex code,
                                        CFStringRef description);   // +1
CFStringRef CFErrorGetDomain(CFErrorRef error);
CFIndex CFErrorGetCode(CFErrorRef error);
// +1: the description given at creation, else "The operation couldn’t be completed."
CFStringRef CFErrorCopyDescription(CFErrorRef error);
