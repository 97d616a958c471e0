// Opening items with an application: this process's own bundle, or an
// executable started with the items' paths.
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The path without trailing slashes, so that "/opt/App/" and "/opt/App" compare equal; the size
// test keeps the root "/" whole. A nil URL or one that is no file URL gives an empty string, which
// callers treat as having no path.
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
    // The Copy call hands over a reference, which is released once the paths have been compared.
    CFURLRef own = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    const bool same = own && pathOf(own) == pathOf(appURL);
    if (own)
        CFRelease(own);
    return same;
}

void deliverToSelf(CFArrayRef items)
{
    // The block runs later, when the caller may already have released the array, so it holds a
    // reference of its own.
    CFRetain(items);
    // Queued on the main run loop, so the application's open handler runs there and not inside the
    // caller's LSOpenFromURLSpec call. The caller is told noErr before the event has been handled.
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [items] {
        EventRef event = nullptr;
        if (CreateEvent(nullptr, kEventClassAppleEvent, kAEOpenDocuments, 0, 0, &event) == noErr) {
            // The parameter is the array reference itself.
            SetEventParameter(event, kEventParamDirectObject, typeCFArrayRef,
                              sizeof items,   // NOLINT(bugprone-sizeof-expression)
                              &items);
            SendEventToEventTarget(event, GetApplicationEventTarget());
            ReleaseEvent(event);
        }
        // Outside the test on CreateEvent, so the reference taken above is given back even when no
        // event could be made.
        CFRelease(items);
    });
}

// A file URL's path, else the URL's text (a web address is handed on as it
// is); empty for nil.
std::string argumentOf(CFURLRef url)
{
    if (!url)
        return {};
    return url->isFileURL() ? pathOf(url) : url->text();
}

bool launch(const std::string& program, CFArrayRef items)
{
    std::vector<std::string> arguments;
    for (CFIndex i = 0; i < CFArrayGetCount(items); ++i)
        arguments.push_back(argumentOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(items, i))));
    return LaunchServicesDetail::launchProgram(program, arguments);
}

bool isDesktopEntry(const std::string& path)
{
    // The suffix has 8 characters, and the size must exceed that, so a file called just ".desktop"
    // does not count. For "a.desktop" (9) the comparison starts at index 1.
    return path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0;
}

// An application given by its desktop entry: the entry's Exec line with the items.
bool launchEntry(const std::string& entry, CFArrayRef items)
{
    std::vector<std::string> files;
    for (CFIndex i = 0; i < CFArrayGetCount(items); ++i)
        files.push_back(argumentOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(items, i))));
    std::vector<std::string> command =
        LaunchServicesDetail::commandOfExecLine(LaunchServicesDetail::desktopEntryValue(entry, "Exec"), files);
    // Checked first because front() and begin() below need at least one element.
    if (command.empty())
        return false;
    // Copied before the erase, which shifts the remaining words down so that only the arguments
    // are left in the vector.
    const std::string program = command.front();
    command.erase(command.begin());
    return LaunchServicesDetail::launchProgram(program, command);
}

}   // namespace

OSStatus LSOpenFromURLSpec(const LSLaunchURLSpec* inLaunchSpec, CFURLRef* outLaunchedURL)
{
    // Cleared before the checks, so every error return leaves nil in the caller's variable.
    if (outLaunchedURL)
        *outLaunchedURL = nullptr;
    if (!inLaunchSpec || !inLaunchSpec->itemURLs)
        return paramErr;
    CFURLRef app = inLaunchSpec->appURL;
    if (!app)
        return kLSApplicationNotFoundErr;
    // All items are checked before anything starts: one nil item or one without a usable path
    // refuses the whole request instead of opening part of it. An empty array passes, and the
    // application is then opened with no items.
    for (CFIndex i = 0; i < CFArrayGetCount(inLaunchSpec->itemURLs); ++i)
        if (argumentOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(inLaunchSpec->itemURLs, i))).empty())
            return paramErr;
    // This process comes first, so that opening items with itself sends an event and does not
    // start a second copy.
    if (isOwnBundle(app)) {
        deliverToSelf(inLaunchSpec->itemURLs);
    } else if (isDesktopEntry(pathOf(app))) {
        if (!launchEntry(pathOf(app), inLaunchSpec->itemURLs))
            return kLSApplicationNotFoundErr;
    } else {
        const std::string program = pathOf(app);
        struct stat info {};
        // A directory can pass the X_OK test too, hence the check for a regular file. The launch
        // stands last in the chain, so it is tried only when all the tests before it have passed.
        if (program.empty() || stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            access(program.c_str(), X_OK) != 0 || !launch(program, inLaunchSpec->itemURLs))
            return kLSApplicationNotFoundErr;
    }
    // Retained for the caller, who must release it.
    if (outLaunchedURL)
        *outLaunchedURL = static_cast<CFURLRef>(CFRetain(app));
    return noErr;
}

OSStatus LSOpenCFURLRef(CFURLRef inURL, CFURLRef* outLaunchedURL)
{
    if (outLaunchedURL)
        *outLaunchedURL = nullptr;
    const std::string argument = argumentOf(inURL);
    if (argument.empty())
        return paramErr;
    // The choice of application is left to xdg-open, which gets the path or web address as its
    // single argument.
    const std::string opener = LaunchServicesDetail::findProgram("xdg-open");
    if (opener.empty() || !LaunchServicesDetail::launchProgram(opener, {argument}))
        return kLSApplicationNotFoundErr;
    if (outLaunchedURL)
        *outLaunchedURL = static_cast<CFURLRef>(CFRetain(inURL));
    return noErr;
}
