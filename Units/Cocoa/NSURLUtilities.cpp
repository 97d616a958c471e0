/*
 * Goes by way of the path: a URL is built only when the reference yields one.
 */
#include "Units/Cocoa/NSURLUtilities.h"

#include "Units/Cocoa/NSStringFileObjectUtilities.h"

namespace NSURLUtilities {

NSURL* fileURLWithFSRef(const FSRef& ref)
{
    NSString* path = NSStringFileObjectUtilities::stringWithFSRef(ref);
    return path ? NSURL::fileURLWithPath(path) : nullptr;
}

}   // namespace NSURLUtilities
