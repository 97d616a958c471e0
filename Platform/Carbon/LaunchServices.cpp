/*
 * Answers what a file or folder is and what to call it: item flags, Finder codes and extension,
 * display name and kind text. The reference forms that copy something out do the work: they check
 * and clear the out parameter, resolve the reference to a path with its stat data, then judge by
 * that data, the name's extension and the type table. The URL forms turn the URL into a reference
 * and pass it on. No state is kept here between calls. Strings handed out are +1 and belong to the
 * caller.
 */
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"

#include <QString>
#include <cstring>
#include <dirent.h>
#include <fstream>

using namespace FilesDetail;

namespace {

NSString* toString(const std::string& text)
{
    return new NSString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));   // +1
}

// A full stop at either end gives no extension: in "name." it is at position 4 of 5 characters,
// and 4 + 1 >= 5 returns empty. Only the last one counts, so "a.tar.gz" gives "gz".
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size())
        return {};
    return name.substr(dot + 1);
}

// Judges by the extension's text alone; the item itself is not read. An extension for which no
// type identifier comes back conforms to nothing.
bool extensionConformsTo(const std::string& extension, CFStringRef type)
{
    if (extension.empty())
        return false;
    CFRef<CFStringRef> tag = CFRef<CFStringRef>::adopt(toString(extension));
    CFRef<CFStringRef> identifier =
        CFRef<CFStringRef>::adopt(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, tag, nullptr));
    return identifier && UTTypeConformsTo(identifier, type);
}

// Listed in the folder's ".hidden" file, one name a line.
bool listedAsHidden(const std::string& path)
{
    std::ifstream file(parentPath(path) + "/.hidden");
    const std::string name = lastComponent(path);
    std::string line;
    // Without a ".hidden" file the stream has failed already, so the loop never runs and the
    // answer is false. A line must equal the name exactly, case and trailing spaces included.
    while (std::getline(file, line)) {
        if (line == name)
            return true;
    }
    return false;
}

}   // namespace

OSStatus LSCopyItemInfoForRef(const FSRef* inItemRef, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo)
{
    if (!outItemInfo)
        return paramErr;
    *outItemInfo = LSItemInfoRecord{};
    Item item;
    if (OSErr status = resolve(inItemRef, item))
        return status;
    const std::string name = lastComponent(item.path);
    const std::string extension = extensionOf(name);
    // One of these bits is enough to get the full set of flags; the request does not narrow it.
    if (inWhichInfo &
        (kLSRequestBasicFlagsOnly | kLSRequestAppTypeFlags | kLSRequestAllFlags | kLSRequestExtensionFlagsOnly)) {
        LSItemInfoFlags flags = 0;
        // The link test comes first and looks at the link itself, so a link to a folder is
        // reported as a plain file and not as a container.
        if (S_ISLNK(item.info.st_mode)) {
            flags |= kLSItemInfoIsSymlink | kLSItemInfoIsAliasFile | kLSItemInfoIsPlainFile;
        } else if (S_ISDIR(item.info.st_mode)) {
            flags |= kLSItemInfoIsContainer;
            if (extensionConformsTo(extension, kUTTypePackage))
                flags |= kLSItemInfoIsPackage;
            // The application flags depend on the package flag set just before, so this test must
            // stay after it.
            if ((flags & kLSItemInfoIsPackage) && extensionConformsTo(extension, kUTTypeApplicationBundle))
                flags |= kLSItemInfoIsApplication | kLSItemInfoIsNativeApp;
            if (mountPointOf(item.path) == item.path)
                flags |= kLSItemInfoIsVolume;
        } else {
            flags |= kLSItemInfoIsPlainFile;
        }
        // A name with a leading full stop settles the question without reading ".hidden". The size
        // test keeps a lone "." visible.
        if ((name.size() > 1 && name[0] == '.') || listedAsHidden(item.path))
            flags |= kLSItemInfoIsInvisible;
        outItemInfo->flags = flags;
    }
    if (inWhichInfo & kLSRequestTypeCreator) {
        // Starts zeroed, so type and creator come out as 0 if the call fills nothing in; its
        // status does not affect the result.
        FSCatalogInfo info{};
        FSGetCatalogInfo(inItemRef, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
        FileInfo finder;
        std::memcpy(&finder, info.finderInfo, sizeof finder);
        outItemInfo->filetype = finder.fileType;
        outItemInfo->creator = finder.fileCreator;
    }
    if ((inWhichInfo & kLSRequestExtension) && !extension.empty())
        outItemInfo->extension = toString(extension);
    return noErr;
}

OSStatus LSCopyItemInfoForURL(CFURLRef inURL, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo)
{
    FSRef ref;
    if (!CFURLGetFSRef(inURL, &ref))
        return fnfErr;
    return LSCopyItemInfoForRef(&ref, inWhichInfo, outItemInfo);
}

OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName)
{
    if (!outDisplayName)
        return paramErr;
    *outDisplayName = nullptr;
    Item item;
    if (OSErr status = resolve(inRef, item))
        return status;
    // A desktop entry is shown by its name, as the desktop's menus show it.
    const std::string& path = item.path;
    // The suffix has 8 characters, so a file named just ".desktop" is no entry, while "a.desktop"
    // (9) is compared from position 1. An entry with no Name, or an empty one, falls through to
    // its file name.
    if (path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0)
        if (const std::string name = LaunchServicesDetail::desktopEntryValue(path, "Name"); !name.empty()) {
            *outDisplayName = toString(LaunchServicesDetail::unescapeValue(name));
            return noErr;
        }
    *outDisplayName = toString(lastComponent(item.path));
    return noErr;
}

namespace {

// The URL forms: the reference form on the URL's item; fnfErr (and nil) without one.
OSStatus copyStringForURL(CFURLRef url, CFStringRef* out, OSStatus (*forRef)(const FSRef*, CFStringRef*))
{
    FSRef ref;
    if (!CFURLGetFSRef(url, &ref)) {
        // The reference form clears the out parameter itself, but it is not reached on this path.
        if (out)
            *out = nullptr;
        return fnfErr;
    }
    return forRef(&ref, out);
}

}   // namespace

OSStatus LSCopyDisplayNameForURL(CFURLRef inURL, CFStringRef* outDisplayName)
{
    return copyStringForURL(inURL, outDisplayName, LSCopyDisplayNameForRef);
}

OSStatus LSSetExtensionHiddenForRef(const FSRef* inRef, Boolean)
{
    Item item;
    return resolve(inRef, item);
}

namespace {

// +1: the type's description with its first letter upper case; nil without one.
CFStringRef copyKindOfType(CFStringRef type)
{
    CFRef<CFStringRef> description = CFRef<CFStringRef>::adopt(type ? UTTypeCopyDescription(type) : nullptr);
    if (!description || description->length() == 0)
        return nullptr;
    QString text = description->qString();
    // The length test above guarantees a first character to change.
    text[0] = text[0].toUpper();
    return new NSString(text);
}

// +1, or nil for an empty extension. A non-nil conformingTo asks for a type of that kind, which
// matters when an extension belongs to several types.
CFStringRef copyTypeOfExtension(const std::string& extension, CFStringRef conformingTo)
{
    if (extension.empty())
        return nullptr;
    CFRef<CFStringRef> tag = CFRef<CFStringRef>::adopt(toString(extension));
    return UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, tag, conformingTo);
}

}   // namespace

OSStatus LSCopyKindStringForRef(const FSRef* inRef, CFStringRef* outKindString)
{
    if (!outKindString)
        return paramErr;
    *outKindString = nullptr;
    Item item;
    if (OSErr status = resolve(inRef, item))
        return status;
    struct stat target {};
    // item.info describes a link itself, so the target needs its own stat, which follows links. A
    // dangling link resolves above but fails here, with the out string still nil.
    if (stat(item.path.c_str(), &target) != 0)
        return fnfErr;
    const std::string extension = extensionOf(lastComponent(item.path));
    CFStringRef kind = nullptr;
    if (S_ISDIR(target.st_mode)) {
        if (extensionConformsTo(extension, kUTTypePackage)) {
            CFRef<CFStringRef> type = CFRef<CFStringRef>::adopt(copyTypeOfExtension(extension, kUTTypePackage));
            kind = copyKindOfType(type);
            if (!kind)
                kind = toString("Package");
        } else {
            kind = toString(mountPointOf(item.path) == item.path ? "Volume" : "Folder");
        }
    } else {
        CFRef<CFStringRef> type = CFRef<CFStringRef>::adopt(copyTypeOfExtension(extension, nullptr));
        kind = copyKindOfType(type);
        // Any execute bit will do: 0755 & 0111 is non-zero, 0644 & 0111 is 0. A name with an
        // extension but no described type is a "Document" even when executable.
        if (!kind)
            kind = toString(extension.empty() && (target.st_mode & 0111) ? "Unix Executable File" : "Document");
    }
    *outKindString = kind;
    return noErr;
}

OSStatus LSCopyKindStringForURL(CFURLRef inURL, CFStringRef* outKindString)
{
    return copyStringForURL(inURL, outKindString, LSCopyKindStringForRef);
}
