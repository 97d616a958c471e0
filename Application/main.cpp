// The pendrels program: starts the modules, loads the main interface file,
// which makes the application controller, and runs the application. Files
// named on the command line are opened once it has launched.
#include "Application/AppController.h"
#include "Application/ModuleStartup.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSFileManager.h"

#include <cstdio>

namespace {

// The command line's files as absolute paths (autoreleased).
NSArray* filesOf(int argc, char** argv)
{
    NSMutableArray* files = NSMutableArray::array();
    NSString* here = NSFileManager::defaultManager()->currentDirectoryPath();
    for (int i = 1; i < argc; ++i) {
        NSString* path = NSString::stringWithUTF8String(argv[i]);
        if (!path || path->length() == 0 || path->hasPrefix("-"_ns))
            continue;
        if (!path->isAbsolutePath() && here)
            path = here->stringByAppendingPathComponent(path);
        files->addObject(path->stringByStandardizingPath());
    }
    return files;
}

}   // namespace

int main(int argc, char** argv)
{
    NSApplicationDetail::setArguments(argc, argv);
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    // The widgets application first: the modules load images and fonts.
    NSApplication* application = NSApplication::sharedApplication();
    ModuleStartup::Initialize();
    if (!NSBundleNibLoading::loadNibNamed(nullptr, "MainMenu"_ns, application) || !TAppController::sharedController()) {
        std::printf("The main interface file could not be loaded.\n");
        return 1;
    }
    TAppController* controller = TAppController::sharedController();
    application->setDelegate(controller);
    NSArray* files = NSRetain(filesOf(argc, argv));
    if (files->count() > 0)
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [controller, files, application] {
            controller->applicationOpenFiles(application, files);
            files->release();
        });
    else
        files->release();
    pool->drain();
    return NSApplicationMain(argc, argv);
}
