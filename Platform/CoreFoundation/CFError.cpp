/*
 * Implements the error object and the C functions that read it. Domain and description are held
 * for the object's lifetime, and the accessors accept a nil error. Both text forms rest on
 * CFErrorCopyDescription, which supplies a general sentence when no description was given.
 */
#include "Platform/CoreFoundation/CFError.h"

#include "Platform/CoreFoundation/NSString.h"

NS_DEFINE_CLASS(NSCFError, NSObject)

NSCFError::NSCFError(CFStringRef domain, CFIndex code, CFStringRef description)
    : m_domain(NSRetain(domain)),
      m_code(code),
      m_description(NSRetain(description))
{
}

NSCFError::~NSCFError()
{
    NSRelease(m_domain);
    NSRelease(m_description);
}

NSString* NSCFError::copyDescription() const
{
    // The result is never null, thanks to the fallback sentence, so it can be used below without a
    // test; only the domain needs one.
    CFStringRef text = CFErrorCopyDescription(const_cast<NSCFError*>(this));
    NSString* result = new NSString(QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
                                        .arg(m_domain ? m_domain->qString() : QStringLiteral("(null)"))
                                        .arg(m_code)
                                        .arg(text->qString()));
    CFRelease(text);
    return result;
}

CFTypeID NSCFError::cfTypeID() const
{
    return kCFTypeIDError;
}

CFStringRef CFErrorDomainCocoa()
{
    return "NSCocoaErrorDomain"_cf;
}

CFTypeID CFErrorGetTypeID()
{
    return kCFTypeIDError;
}

CFErrorRef CFErrorCreateWithDescription(CFAllocatorRef, CFStringRef domain, CFIndex code, CFStringRef description)
{
    return new NSCFError(domain, code, description);
}

CFStringRef CFErrorGetDomain(CFErrorRef error)
{
    // Borrowed from the error, so it is valid only as long as the error is, unless retained.
    return error ? error->domain() : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef error)
{
    // A nil error gives 0, which an error created with code 0 gives as well.
    return error ? error->code() : 0;
}

CFStringRef CFErrorCopyDescription(CFErrorRef error)
{
    // Both paths return +1, so the caller releases the result without knowing which one was taken.
    if (error && error->failureDescription())
        return NSRetain(error->failureDescription());
    return new NSString(QString::fromUtf8("The operation couldn\u2019t be completed."));
}
