/*
 * Describes the running application from its main bundle, environment and delegate, and opens
 * files in it through Launch Services. Both folder functions go through userFolder, which appends
 * name(), so renaming the bundle on disk changes both paths.
 */
#include "Units/Cocoa/NSApplicationUtilities.h"

#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <cstdlib>

namespace NSApplicationUtilities {

NSString* name(const NSApplication*)
{
    return NSBundle::mainBundle()->bundlePath()->lastPathComponent()->stringByDeletingPathExtension();
}

BOOL isSandboxed(const NSApplication*)
{
    return std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
}

namespace {

NSString* userFolder(const NSApplication* self, NSSearchPathDirectory directory)
{
    auto* folder =
        static_cast<NSString*>(NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, YES)->lastObject());
    // An empty search result has no last object, and the answer is then null rather than a
    // relative path.
    return folder ? folder->stringByAppendingPathComponent(name(self)) : nullptr;
}

}   // namespace

NSString* sharedSupportFolder(const NSApplication* self)
{
    return userFolder(self, NSApplicationSupportDirectory);
}

NSString* libraryFolder(const NSApplication* self)
{
    return userFolder(self, NSLibraryDirectory);
}

id controller(const NSApplication* self)
{
    return self ? self->delegate() : nullptr;
}

void openFiles(const NSApplication*, const NSArray* paths)
{
    // A null array leaves this list empty, and the request is still sent; openFile instead does
    // nothing for a null path.
    NSMutableArray* urls = NSMutableArray::array();
    if (paths)
        for (id path : *paths)
            urls->addObject(NSURL::fileURLWithPath(static_cast<NSString*>(path)));
    LSLaunchURLSpec spec{};
    spec.itemURLs = urls;
    // Naming the own bundle keeps Launch Services from choosing the default application for the
    // file's type.
    spec.appURL = NSURL::fileURLWithPath(NSBundle::mainBundle()->bundlePath());
    LSOpenFromURLSpec(&spec, nullptr);
}

void openFile(const NSApplication* self, const NSString* path)
{
    if (path)
        openFiles(self, NSArray::arrayWithObject(path));
}

}   // namespace NSApplicationUtilities
