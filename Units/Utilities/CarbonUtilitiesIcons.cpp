// The icon routines of the unit.
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"

namespace CarbonUtilities {

namespace {

// Creator and type for icons loaded without codes of their own. They share this pair, so it can't
// tell one loaded icon from another.
constexpr OSType kUnknownCode = FOUR_CHAR_CODE("????");

IconRef registerFile(OSType creator, OSType iconType, const FSRef& file)
{
    IconRef icon = nullptr;
    return RegisterIconRefFromFSRef(creator, iconType, &file, &icon) == noErr ? icon : nullptr;
}

// Registers the file of the URL, which is released; nil when any step fails.
IconRef registerURL(OSType creator, OSType iconType, CFURLRef url)
{
    // Accepting nil here lets callers pass the result of a Core Foundation create or copy call
    // straight in.
    if (!url)
        return nullptr;
    FSRef file{};
    const bool found = CFURLGetFSRef(url, &file);
    // Released before the result is looked at, so both outcomes give up the URL; the FSRef no
    // longer needs it.
    CFRelease(url);
    return found ? registerFile(creator, iconType, file) : nullptr;
}

}   // namespace

// --- Icons

IconRef GetSystemIcon(OSType iconType)
{
    IconRef icon = nullptr;
    Err = GetIconRef(kOnSystemDisk, kSystemIconsCreator, iconType, &icon);
    return icon;
}

IconRef RetainIconRef(IconRef icon)
{
    // Returns the same icon with one more reference, which the caller has to balance with a
    // release.
    AcquireIconRef(icon);
    return icon;
}

IconRef LoadIconRef(const FSRef& file)
{
    return registerFile(kUnknownCode, kUnknownCode, file);
}

IconRef LoadIconRef(CFStringRef path)
{
    return path ? registerURL(kUnknownCode, kUnknownCode,
                              CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false))
                : nullptr;
}

IconRef LoadIconFromResource(const ShortString& fileName)
{
    CFURLRef folder = CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle());
    if (!folder)
        return nullptr;
    // The name is appended as it stands, so it must include the extension, and no localized folder
    // is searched.
    CFURLRef url = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR(fileName), false);
    CFRelease(folder);
    return registerURL(kUnknownCode, kUnknownCode, url);
}

IconRef LoadIconFromResource(const ShortString& name, const ShortString& type)
{
    return RegisterIconRef(kUnknownCode, kUnknownCode, name, type);
}

IconRef RegisterIconRef(OSType creator, OSType iconType, const ShortString& name, const ShortString& type)
{
    // Here the bundle does the search, with name and extension apart, localized resources
    // included.
    return registerURL(creator, iconType,
                       CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR(name), CFSTR(type), nullptr));
}

}   // namespace CarbonUtilities
