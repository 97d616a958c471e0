/*
 * Keeps an error's domain, code and user info, and works out its text only when asked.
 * setFileError turns an errno value into a Cocoa-domain error wrapped around the POSIX one, and
 * localizedDescription follows that link to find a text. Domain and user info are the object's own
 * copies, released in the destructor.
 */
#include "Platform/Foundation/NSError.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cerrno>
#include <cstring>

NS_DEFINE_CLASS(NSError, NSObject)

NSString* const NSPOSIXErrorDomain = "NSPOSIXErrorDomain"_ns;
NSString* const NSCocoaErrorDomain = "NSCocoaErrorDomain"_ns;
NSString* const NSLocalizedDescriptionKey = "NSLocalizedDescription"_ns;
NSString* const NSUnderlyingErrorKey = "NSUnderlyingError"_ns;
NSString* const NSFilePathErrorKey = "NSFilePath"_ns;
NSString* const NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason"_ns;
NSString* const NSLocalizedRecoverySuggestionErrorKey = "NSLocalizedRecoverySuggestion"_ns;
NSString* const NSLocalizedRecoveryOptionsErrorKey = "NSLocalizedRecoveryOptions"_ns;

// Copying matters because callers may pass a mutable dictionary, as setFileError does, and later
// changes to it must not reach the error. A null domain becomes an empty string, so the methods
// below use m_domain unchecked.
NSError::NSError(const NSString* domain, NSInteger code, const NSDictionary* userInfo)
    : m_domain(domain ? domain->copy() : NSString::string()->copy()),
      m_code(code),
      m_userInfo(userInfo ? userInfo->copy() : new NSDictionary)
{
}

NSError::~NSError()
{
    NSRelease(m_domain);
    NSRelease(m_userInfo);
}

NSError* NSError::errorWithDomain(const NSString* domain, NSInteger code, const NSDictionary* userInfo)
{
    return NSAutorelease(new NSError(domain, code, userInfo));
}

NSString* NSError::localizedDescription() const
{
    // A text supplied by the creator wins, even for a POSIX error. An entry that is not a string
    // fails the cast and counts as absent.
    if (auto* given = dynamic_cast<NSString*>(m_userInfo->objectForKey(NSLocalizedDescriptionKey)))
        return given;
    if (m_domain->isEqualToString(NSPOSIXErrorDomain))
        return NSString::stringWithUTF8String(std::strerror(static_cast<int>(m_code)));
    // This is the path of errors from setFileError: ENOENT gives Cocoa code 4 without a text, so
    // the call recurses into the POSIX error with code 2 and returns strerror(2).
    if (auto* underlying = dynamic_cast<NSError*>(m_userInfo->objectForKey(NSUnderlyingErrorKey)))
        return underlying->localizedDescription();
    return NSString::stringWithFormat("The operation couldn\u2019t be completed. (%s error %ld.)",
                                      m_domain->UTF8String(), m_code);
}

NSString* NSError::localizedFailureReason() const
{
    return dynamic_cast<NSString*>(m_userInfo->objectForKey(NSLocalizedFailureReasonErrorKey));
}

NSString* NSError::localizedRecoverySuggestion() const
{
    return dynamic_cast<NSString*>(m_userInfo->objectForKey(NSLocalizedRecoverySuggestionErrorKey));
}

NSArray* NSError::localizedRecoveryOptions() const
{
    return dynamic_cast<NSArray*>(m_userInfo->objectForKey(NSLocalizedRecoveryOptionsErrorKey));
}

BOOL NSError::isEqual(const NSObject* other) const
{
    auto* error = dynamic_cast<const NSError*>(other);
    // User info is ignored, so "no such file" errors for two different paths compare equal.
    return error && error->m_code == m_code && error->m_domain->isEqualToString(m_domain);
}

NSUInteger NSError::hash() const
{
    // Built from just the two fields isEqual compares, so that equal errors hash alike.
    return m_domain->hash() ^ static_cast<NSUInteger>(m_code);
}

NSString* NSError::copyDescription() const
{
    NSString* text = NSString::stringWithFormat("Error Domain=%s Code=%ld \"%s\"", m_domain->UTF8String(), m_code,
                                                localizedDescription()->UTF8String());
    // The formatted string is autoreleased; the extra retain gives the caller the reference a copy
    // method owes.
    return NSRetain(text);
}

namespace NSErrorDetail {

void setFileError(NSError** error, int errnoValue, const NSString* path, bool writing)
{
    if (!error)
        return;
    NSInteger code;
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        code = NSFileNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
        code = writing ? NSFileWriteNoPermissionError : NSFileReadNoPermissionError;
        break;
    case EEXIST:
    case ENOTEMPTY:
        // An existing file has no read code of its own, so a read gets the unknown error, 256.
        code = writing ? NSFileWriteFileExistsError : NSFileReadUnknownError;
        break;
    case ENAMETOOLONG:
        code = writing ? NSFileWriteInvalidFileNameError : NSFileReadInvalidFileNameError;
        break;
    case ENOSPC:
    case EDQUOT:
        code = NSFileWriteOutOfSpaceError;
        break;
    case EROFS:
        code = NSFileWriteVolumeReadOnlyError;
        break;
    default:
        code = writing ? NSFileWriteUnknownError : NSFileReadUnknownError;
        break;
    }
    // Several errno values share one Cocoa code, such as EACCES and EPERM with 513 for a write.
    // The wrapped error keeps the exact value.
    NSError* underlying = NSError::errorWithDomain(NSPOSIXErrorDomain, errnoValue, nullptr);
    NSMutableDictionary* info = NSMutableDictionary::dictionary();
    info->setObject(underlying, NSUnderlyingErrorKey);
    if (path)
        info->setObject(path, NSFilePathErrorKey);
    *error = NSError::errorWithDomain(NSCocoaErrorDomain, code, info);
}

}   // namespace NSErrorDetail
