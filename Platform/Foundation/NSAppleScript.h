// NSAppleScript: a compiled or text script of the platform's own scripting
// language, loaded from a file and run inside the application. Linux has no
// interpreter for that language, so loading always fails with an error that
// says so, and nothing is ever run: no object of this class exists.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSError;
class NSURL;

// The result of a script: here only its text.
class NSAppleEventDescriptor : public NSObject {
    NS_DECLARE_CLASS(NSAppleEventDescriptor, NSObject)
public:
    // Borrowed; nil when the result has no text.
    NSString* stringValue() const { return m_string; }

protected:
    ~NSAppleEventDescriptor() override;

private:
    NSAppleEventDescriptor() = default;

    NSString* m_string = nullptr;
};

class NSAppleScript : public NSObject {
    NS_DECLARE_CLASS(NSAppleScript, NSObject)
public:
    // initWithContentsOfURL:error: +1, or nil and an autoreleased error at
    // `error` (may be nullptr). Always nil here: the error's description is
    // "AppleScript is not available on this system." (Cocoa domain,
    // NSFeatureUnsupportedError, the URL's path under NSFilePathErrorKey).
    static NSAppleScript* initWithContentsOfURL(const NSURL* url, NSError** error);

    // executeAndReturnError: the script's result, autoreleased; nil and the
    // error when it fails.
    NSAppleEventDescriptor* executeAndReturnError(NSError** error);

private:
    NSAppleScript() = default;
};
