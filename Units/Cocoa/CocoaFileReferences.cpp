#include "Units/Cocoa/CocoaFileReferences.h"

#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreServices/UTType.h"

namespace CocoaUtilities {

CFStringRef FSCopyPath(const FSRef& ref)
{
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
    if (!url)
        return nullptr;
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    return path;
}

CFStringRef FSCopyName(const FSRef& ref)
{
    HFSUniStr255 name{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr) != noErr)
        return nullptr;
    return CFStringCreateWithCharacters(nullptr, name.unicode, name.length);
}

FSRef FSGetPathRef(CFStringRef path)
{
    FSRef ref{};
    if (!path)
        return ref;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    if (!url)
        return ref;
    if (!CFURLGetFSRef(url, &ref))
        ref = FSRef{};
    CFRelease(url);
    return ref;
}

Boolean FSConformsToUTIdentifier(const FSRef& ref, CFStringRef type)
{
    if (!type)
        return false;
    LSItemInfoRecord info{};
    if (LSCopyItemInfoForRef(&ref, kLSRequestExtension, &info) != noErr || !info.extension)
        return false;
    auto extension = CFRef<CFStringRef>::adopt(info.extension);
    auto identifier = CFRef<CFStringRef>::adopt(
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, nullptr));
    return identifier && UTTypeConformsTo(identifier, type);
}

}   // namespace CocoaUtilities
