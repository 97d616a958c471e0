/*
 * Answers script loading and running with one unsupported-feature error and a nil result, neither
 * opening the file nor creating an object.
 */
#include "Platform/Foundation/NSAppleScript.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"

NS_DEFINE_CLASS(NSAppleEventDescriptor, NSObject)
NS_DEFINE_CLASS(NSAppleScript, NSObject)

namespace {

void setUnavailable(NSError** error, const NSURL* url)
{
    // The error slot is optional; without one nothing is built and the nil return alone tells of
    // the failure.
    if (!error)
        return;
    NSMutableDictionary* info = NSMutableDictionary::dictionary();
    info->setObject("AppleScript is not available on this system."_ns, NSLocalizedDescriptionKey);
    // The path goes in only when a URL with a path was given; executeAndReturnError passes nil, so
    // its error carries the description alone.
    if (NSString* path = url ? url->path() : nullptr)
        info->setObject(path, NSFilePathErrorKey);
    *error = NSError::errorWithDomain(NSCocoaErrorDomain, NSFeatureUnsupportedError, info);
}

}   // namespace

NSAppleEventDescriptor::~NSAppleEventDescriptor()
{
    NSRelease(m_string);
}

NSAppleScript* NSAppleScript::initWithContentsOfURL(const NSURL* url, NSError** error)
{
    setUnavailable(error, url);
    return nullptr;
}

NSAppleEventDescriptor* NSAppleScript::executeAndReturnError(NSError** error)
{
    setUnavailable(error, nullptr);
    return nullptr;
}
