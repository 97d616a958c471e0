// NSApplicationUtilities: the application's name, sandbox state, folders,
// controller, and opening files with the application itself.
#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

namespace NSApplicationUtilities {

// The main bundle's folder name without its extension (Tool.app: Tool).
NSString* name(const NSApplication* self);
// The environment has a value for APP_SANDBOX_CONTAINER_ID.
BOOL isSandboxed(const NSApplication* self);
// The user's application support folder with `name` appended; not created.
NSString* sharedSupportFolder(const NSApplication* self);
// The user's library folder with `name` appended; not created.
NSString* libraryFolder(const NSApplication* self);
// The application's delegate.
id controller(const NSApplication* self);
// Opens the POSIX paths with this application through Launch Services; the
// delegate receives them on the next pass of the main loop. The status is
// not reported.
void openFiles(const NSApplication* self, const NSArray* paths);
void openFile(const NSApplication* self, const NSString* path);

}   // namespace NSApplicationUtilities
