// NSError: a domain, a code and a user-info dictionary, as file operations
// hand them back through an `NSError**` out-argument (which may be nullptr).
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSArray;
class NSDictionary;

using NSErrorDomain = NSString*;
extern NSString* const NSPOSIXErrorDomain;   // codes are errno values
extern NSString* const NSCocoaErrorDomain;   // codes below

// User-info keys.
extern NSString* const NSLocalizedDescriptionKey;
extern NSString* const NSUnderlyingErrorKey;
extern NSString* const NSFilePathErrorKey;
extern NSString* const NSLocalizedFailureReasonErrorKey;
extern NSString* const NSLocalizedRecoverySuggestionErrorKey;
extern NSString* const NSLocalizedRecoveryOptionsErrorKey;   // NSArray of button titles

// The platform's Cocoa error codes: the file errors, and a feature this system lacks.
enum : NSInteger {
    NSFileNoSuchFileError = 4,
    NSFileLockingError = 255,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadInvalidFileNameError = 258,
    NSFileReadCorruptFileError = 259,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteInvalidFileNameError = 514,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
    NSFileWriteVolumeReadOnlyError = 642,
    NSFeatureUnsupportedError = 3328,
};

class NSError : public NSObject {
    NS_DECLARE_CLASS(NSError, NSObject)
public:
    // userInfo may be nil (an empty dictionary is kept).
    NSError(const NSString* domain, NSInteger code, const NSDictionary* userInfo);

    // Autoreleased.
    static NSError* errorWithDomain(const NSString* domain, NSInteger code, const NSDictionary* userInfo);

    NSString* domain() const { return m_domain; }
    NSInteger code() const { return m_code; }
    NSDictionary* userInfo() const { return m_userInfo; }
    // NSLocalizedDescriptionKey when given; for a POSIX error its strerror text;
    // for a Cocoa error with an underlying POSIX error, that error's text;
    // otherwise the platform's generic "The operation couldn’t be completed."
    // sentence. Autoreleased.
    NSString* localizedDescription() const;
    // The user-info entries of those keys; nil when absent (not retained).
    NSString* localizedFailureReason() const;
    NSString* localizedRecoverySuggestion() const;
    NSArray* localizedRecoveryOptions() const;

    BOOL isEqual(const NSObject* other) const override;   // same domain and code
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

protected:
    ~NSError() override;

private:
    NSString* m_domain;
    NSInteger m_code;
    NSDictionary* m_userInfo;
};

namespace NSErrorDetail {
// Stores an autoreleased Cocoa-domain error for `errnoValue` at `error` when
// it is not nullptr, with the path and the underlying POSIX error in the user
// info. `writing` chooses the write codes (513 rather than 257, ...).
void setFileError(NSError** error, int errnoValue, const NSString* path, bool writing);
}   // namespace NSErrorDetail
