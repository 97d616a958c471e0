// NSURLUtilities: file URLs of file references, and the CoreFoundation view.
#pragma once

#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSURL.h"

namespace NSURLUtilities {

// fileURLWithPath: of the reference's path (autoreleased); nil when it names nothing.
NSURL* fileURLWithFSRef(const FSRef& ref);

// The receiver itself as its toll-free CoreFoundation type; not retained.
inline CFURLRef cfType(const NSURL* self)
{
    return self;
}

}   // namespace NSURLUtilities
