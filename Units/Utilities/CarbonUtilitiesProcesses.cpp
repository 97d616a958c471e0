// The Launch Services and process routines of the unit.
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/Carbon/AppleEvents.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/Carbon/Processes.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/FSUtilities.h"

namespace CarbonUtilities {

namespace {

// A missing key, or a value that is not a CFBoolean (a number or a string, say), counts as false.
// The type is checked first because CFBooleanGetValue may only be given a CFBoolean.
Boolean isTrue(CFDictionaryRef dictionary, CFStringRef key)
{
    auto value = static_cast<CFTypeRef>(CFDictionaryGetValue(dictionary, key));
    return value && CFGetTypeID(value) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

// Walks the process list from its start until one matches.
template <class Matches>
Boolean findProcess(ProcessSerialNumber& process, Matches&& matches)
{
    // kNoProcess is the starting mark for GetNextProcess, which then advances the variable in
    // place. A match therefore leaves the found process in the caller's variable, and the first
    // one in list order wins.
    process = ProcessSerialNumber{0, kNoProcess};
    while (GetNextProcess(&process) == noErr) {
        if (matches(process))
            return true;
    }
    // The walk has overwritten the caller's variable, so it is set back to no process to go with
    // the false result.
    process = ProcessSerialNumber{0, kNoProcess};
    return false;
}

}   // namespace

// --- Launch Services

OSStatus LSOpenURL(CFStringRef url)
{
    CFURLRef made = url ? CFURLCreateWithString(nullptr, url, nullptr) : nullptr;
    // A null string and one that CFURLCreateWithString cannot parse both end here with -1.
    if (!made)
        return -1;
    const OSStatus status = LSOpenCFURLRef(made, nullptr);
    CFRelease(made);
    return status;
}

OSStatus LSOpenURL(const ShortString& url)
{
    return LSOpenURL(CFSTR(url));
}

namespace {

// Opens the item (released here) with the application.
OSStatus openWith(CFURLRef item, const FSRef& application)
{
    // Callers pass the result of a CFURLCreate call straight in, so a failed creation is caught
    // here for both of them.
    if (!item)
        return -1;
    CFMutableArrayRef items = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // The array's callbacks retain the item, so the creation reference can be dropped at once; the
    // array then keeps the item alive until the open call has returned.
    CFArrayAppendValue(items, item);
    CFRelease(item);
    CFURLRef app = CFURLCreateFromFSRef(nullptr, &application);
    const LSLaunchURLSpec spec{app, items, nullptr, 0, nullptr};
    const OSStatus status = LSOpenFromURLSpec(&spec, nullptr);
    CFRelease(items);
    // CFRelease must not be given null, and the application's URL may not have been made.
    if (app)
        CFRelease(app);
    return status;
}

}   // namespace

OSStatus LSOpenWithApplication(const FSRef& document, const FSRef& application)
{
    return openWith(CFURLCreateFromFSRef(nullptr, &document), application);
}

OSStatus LSOpenURLWithApplication(CFStringRef url, const FSRef& application)
{
    return openWith(url ? CFURLCreateWithString(nullptr, url, nullptr) : nullptr, application);
}

// Resolves a name inside the main bundle: "Helper" is looked up as
// Contents/Library/LoginItems/Helper. If the bundle has no URL or no FSRef, the result is fnfErr
// and ref is left untouched.
OSStatus LSGetLoginItemFSRef(const ShortString& name, FSRef& ref)
{
    OSStatus status = fnfErr;
    CFURLRef bundle = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    if (!bundle)
        return fnfErr;
    FSRef bundleRef{};
    if (CFURLGetFSRef(bundle, &bundleRef)) {
        ref = bundleRef;
        status = FSUtilities::FSGetPathRef(bundleRef, ShortString("Contents/Library/LoginItems/") + name, ref);
    }
    CFRelease(bundle);
    return status;
}

// --- Processes

ProcessSerialNumber GetCurrentProcess()
{
    ProcessSerialNumber process{0, kNoProcess};
    // The leading :: picks the platform's call rather than this wrapper of the same name. A
    // failure gives the no-process value.
    if (::GetCurrentProcess(&process) != noErr)
        process = ProcessSerialNumber{0, kNoProcess};
    return process;
}

ProcessSerialNumber FindProcessWithPID(UInt32 pid)
{
    ProcessSerialNumber process{0, kNoProcess};
    // The status is dropped: a pid for which the call fills in nothing comes back as the
    // no-process value set above.
    GetProcessForPID(pid_t(pid), &process);
    return process;
}

Boolean CompareProcess(const ProcessSerialNumber& a, const ProcessSerialNumber& b)
{
    Boolean same = false;
    // SameProcess is used instead of comparing the fields because one process can have two forms,
    // such as its real serial number and the kCurrentProcess constant. A failed comparison counts
    // as different.
    return SameProcess(&a, &b, &same) == noErr && same;
}

Boolean ProcessIsFront(const ProcessSerialNumber& process)
{
    ProcessSerialNumber front{0, kNoProcess};
    GetFrontProcess(&front);
    return CompareProcess(front, process);
}

Boolean ProcessIsRunning(const ProcessSerialNumber& process)
{
    pid_t pid = 0;
    // Only the status matters: a process counts as running as long as the system can still give a
    // pid for it.
    return GetProcessPID(&process, &pid) == noErr;
}

Boolean ProcessIsBackground(const ProcessSerialNumber& process)
{
    CFDictionaryRef info = ProcessInformationCopyDictionary(&process, kProcessDictionaryIncludeAllInformationMask);
    if (!info)
        return false;
    // Either key is enough: LSBackgroundOnly marks programs without any interface, LSUIElement
    // those that stay out of the Dock. The values belong to the dictionary, so both are read
    // before it is released.
    const Boolean background = isTrue(info, "LSBackgroundOnly"_cf) || isTrue(info, "LSUIElement"_cf);
    CFRelease(info);
    return background;
}

Boolean ProcessIsHidden(const ProcessSerialNumber& process)
{
    CFDictionaryRef info = ProcessInformationCopyDictionary(&process, kProcessDictionaryIncludeAllInformationMask);
    if (!info)
        return false;
    const Boolean hidden = isTrue(info, "IsHiddenAttr"_cf);
    CFRelease(info);
    return hidden;
}

Boolean FindProcessWithBundle(const FSRef& bundle, ProcessSerialNumber& process)
{
    // A process whose bundle location cannot be read is passed over and the walk goes on. Without
    // a match, process is reset to no process.
    return findProcess(process, [&](const ProcessSerialNumber& candidate) {
        FSRef location{};
        return GetProcessBundleLocation(&candidate, &location) == noErr && FSCompareFSRefs(&location, &bundle) == noErr;
    });
}

Boolean FindProcessWithName(CFStringRef name, ProcessSerialNumber& process)
{
    return findProcess(process, [&](const ProcessSerialNumber& candidate) {
        CFStringRef candidateName = nullptr;
        // The copied name is owned here and has to be released on each pass, whether it matches or
        // not; an unnamed process never matches.
        if (CopyProcessName(&candidate, &candidateName) != noErr || !candidateName)
            return false;
        const bool same = CFUtilities::CFStringCompare(candidateName, name);
        CFRelease(candidateName);
        return same;
    });
}

CFStringRef CopyProcessBundlePath(const ProcessSerialNumber& process)
{
    FSRef location{};
    if (GetProcessBundleLocation(&process, &location) != noErr)
        return nullptr;
    return FSUtilities::FSCopyPath(location);
}

void ProcessHideOthers(const ProcessSerialNumber& process)
{
    ProcessSerialNumber other{0, kNoProcess};
    while (GetNextProcess(&other) == noErr) {
        // The status of each hide is ignored, so one process that refuses does not keep the rest
        // from being hidden.
        if (!CompareProcess(other, process))
            ShowHideProcess(&other, false);
    }
}

// Sends the quit Apple event, addressed by pid. With kAENoReply nothing waits for an answer, so
// noErr means that the event was sent, not that the process has ended; it may still be running on
// return.
OSStatus QuitProcess(const ProcessSerialNumber& process)
{
    pid_t pid = 0;
    if (OSStatus status = GetProcessPID(&process, &pid))
        return status;
    // The address data of typeKernelProcessID is a 32-bit pid, and the size passed below is taken
    // from this variable.
    const SInt32 address = pid;
    AppleEvent event;
    if (OSStatus status =
            AEBuildAppleEvent(kCoreEventClass, kAEQuitApplication, typeKernelProcessID, &address, sizeof address,
                              kAutoGenerateReturnID, kAnyTransactionID, &event, nullptr, ""))
        return status;
    const OSStatus status = AESendMessage(&event, nullptr, kAENoReply, kAEDefaultTimeout);
    // The built event is owned here and is disposed of whether or not sending succeeded.
    AEDisposeDesc(&event);
    return status;
}

}   // namespace CarbonUtilities
