/*
 * Turns file URLs and paths into security-scoped bookmark data, and resolves such data to begin or
 * end access to the file. The string version makes a file URL and uses the URL version. Callers
 * keep only the data, since both start and stop resolve it themselves.
 */
#include "Units/Cocoa/NSBookmarkUtilities.h"

#include "Units/Cocoa/NSStringPathUtilities.h"

#include <cstdio>

namespace NSURLBookmarkUtilities {

NSData* bookmarkData(const NSURL* self)
{
    return self ? self->bookmarkDataWithOptions(NSURLBookmarkCreationWithSecurityScope, nullptr, nullptr, nullptr)
                : nullptr;
}

}   // namespace NSURLBookmarkUtilities

namespace NSStringBookmarkUtilities {

NSData* bookmarkData(const NSString* self)
{
    return NSURLBookmarkUtilities::bookmarkData(NSStringPathUtilities::fileURL(self));
}

}   // namespace NSStringBookmarkUtilities

namespace NSDataBookmarkUtilities {

namespace {

NSURL* resolve(const NSData* self)
{
    return NSURL::URLByResolvingBookmarkData(self, NSURLBookmarkResolutionWithSecurityScope, nullptr, nullptr, nullptr);
}

}   // namespace

NSURL* startAccessingBookmarkURL(const NSData* self)
{
    NSURL* url = resolve(self);
    if (!url) {
        std::printf("Warning: failed to resolve bookmark data.\n");
        std::fflush(stdout);
        return nullptr;
    }
    // Access lasts until it is given up, so each start needs a matching stopAccessingBookmarkURL.
    url->startAccessingSecurityScopedResource();
    return url;
}

NSURL* stopAccessingBookmarkURL(const NSData* self)
{
    NSURL* url = resolve(self);
    if (url)
        url->stopAccessingSecurityScopedResource();
    return url;
}

}   // namespace NSDataBookmarkUtilities
