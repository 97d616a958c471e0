// Opening items with an application: this process's own bundle, or an
// executable started with the items' paths.
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSTask.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string pathOf(CFURLRef url)
{
    std::string path;
    if (url && url->isFileURL())
        url->fileSystemPath(path);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isOwnBundle(CFURLRef appURL)
{
    CFURLRef own = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    const bool same = own && pathOf(own) == pathOf(appURL);
    if (own)
        CFRelease(own);
    return same;
}

void deliverToSelf(CFArrayRef items)
{
    CFRetain(items);
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [items] {
        EventRef event = nullptr;
        if (CreateEvent(nullptr, kEventClassAppleEvent, kAEOpenDocuments, 0, 0, &event) == noErr) {
            SetEventParameter(event, kEventParamDirectObject, typeCFArrayRef, sizeof items, &items);
            SendEventToEventTarget(event, GetApplicationEventTarget());
            ReleaseEvent(event);
        }
        CFRelease(items);
    });
}

bool launch(const std::string& program, CFArrayRef items)
{
    auto* pool = new NSAutoreleasePool;
    auto* task = new NSTask;
    NSMutableArray* arguments = NSMutableArray::array();
    for (CFIndex i = 0; i < CFArrayGetCount(items); ++i)
        arguments->addObject(
            NSString::stringWithUTF8String(pathOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(items, i))).c_str()));
    bool launched = true;
    try {
        task->setLaunchPath(NSString::stringWithUTF8String(program.c_str()));
        task->setArguments(arguments);
        task->launch();
    } catch (const NSException&) {
        launched = false;
    }
    task->release();   // the child is still reaped when it ends
    pool->drain();
    return launched;
}

}   // namespace

OSStatus LSOpenFromURLSpec(const LSLaunchURLSpec* inLaunchSpec, CFURLRef* outLaunchedURL)
{
    if (outLaunchedURL)
        *outLaunchedURL = nullptr;
    if (!inLaunchSpec || !inLaunchSpec->itemURLs)
        return paramErr;
    CFURLRef app = inLaunchSpec->appURL;
    if (!app)
        return kLSApplicationNotFoundErr;
    for (CFIndex i = 0; i < CFArrayGetCount(inLaunchSpec->itemURLs); ++i)
        if (pathOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(inLaunchSpec->itemURLs, i))).empty())
            return paramErr;
    if (isOwnBundle(app)) {
        deliverToSelf(inLaunchSpec->itemURLs);
    } else {
        const std::string program = pathOf(app);
        struct stat info {};
        if (program.empty() || stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            access(program.c_str(), X_OK) != 0 || !launch(program, inLaunchSpec->itemURLs))
            return kLSApplicationNotFoundErr;
    }
    if (outLaunchedURL)
        *outLaunchedURL = static_cast<CFURLRef>(CFRetain(app));
    return noErr;
}
