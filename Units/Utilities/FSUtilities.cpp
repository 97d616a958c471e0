/*
 * Turns file references into paths, URLs, names, types, volumes and icons, and turns paths, names
 * and URLs back into references, on top of the platform's file, Launch Services, Core Foundation
 * and icon calls. Path and name lookups funnel through the CFStringRef forms of FSGetPathRef into
 * FilesDetail::makeRef; the counted-string and by-value overloads only convert and forward. The
 * code keeps no state of its own between calls. Two failure styles matter to callers: FSGetPathRef
 * zeroes the caller's reference before it looks, while FSGetSubFolder and the bundle folder
 * lookups built on it write only on success.
 */
#include "Units/Utilities/FSUtilities.h"

#include "Platform/Carbon/Folders.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreServices/UTType.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace FSUtilities {

namespace {

using CFUtilities::CFSTR;

FSRef zeroRef()
{
    FSRef ref;
    std::memset(&ref, 0, sizeof ref);
    return ref;
}

std::string utf8(CFStringRef text)
{
    return text ? std::string(text->UTF8String()) : std::string();
}

// A counted string of a path or URL only when it fits whole: a shortened
// path would name another place.
ShortString shortPath(CFStringRef text)
{
    // The length counts UTF-16 units, so 254 passes and 255 is already refused. Null gives the
    // empty text as well.
    if (!text || CFStringGetLength(text) >= 255)
        return ShortString();
    return CFStringToShortString(text);
}

// A counted name cut at 63 bytes.
Str63 cut63(const ShortString& text)
{
    // The cut comes after the conversion to a counted string, so it counts converted bytes. A
    // 70-byte name keeps its first 63 and may lose its extension.
    return text.length() > 63 ? ShortString(text.data(), 63) : text;
}

// parent/relative, the relative part's leading slashes dropped.
std::string joinPath(const std::string& parent, std::string relative)
{
    // Parent "/Users" with "//me" gives "/Users/me", and with "/" alone gives "/Users". The root
    // is a separate case below because adding another slash would make "//tmp" out of "/" and
    // "tmp".
    while (!relative.empty() && relative.front() == '/')
        relative.erase(0, 1);
    if (relative.empty())
        return parent;
    return parent == "/" ? "/" + relative : parent + "/" + relative;
}

// With kLSRequestExtension a successful call can leave a +1 extension string in the record, which
// the caller then owns. The flags-only requests used by the kind tests leave nothing to release.
bool itemInfo(const FSRef& ref, LSRequestedInfo which, LSItemInfoRecord& info)
{
    return LSCopyItemInfoForRef(&ref, which, &info) == noErr;
}

// The bundle folder's child `name` (SharedSupport, Frameworks), as a reference.
SInt32 bundleFolderItem(CFURLRef folderURL, const ShortString& name, FSRef& ref)
{
    FSRef folder;
    const bool found = folderURL && CFURLGetFSRef(folderURL, &folder);
    // This helper takes over the caller's URL and releases it whether or not the lookup worked, so
    // callers hand over a +1 URL, or null, and must not release it themselves.
    if (folderURL)
        CFRelease(folderURL);
    if (!found)
        return fnfErr;
    return FSGetSubFolder(folder, name, ref);
}

}   // namespace

// --- References from paths and names --------------------------------------------------

SInt32 FSGetPathRef(const FSRef& parent, CFStringRef name, FSRef& ref)
{
    const FSRef parentCopy = parent;   // `ref` may be the parent itself
    // Clearing comes before the checks, so the early return below already leaves the zero
    // reference. It must stay after the copy above, or a caller that passes one variable as both
    // parent and result would lose the parent.
    ref = zeroRef();
    const std::string folder = FilesDetail::pathOf(&parentCopy);
    if (folder.empty() || !name)
        return fnfErr;
    // Every error from makeRef is reported as fnfErr, so callers cannot tell a missing item from,
    // say, a refused one.
    return FilesDetail::makeRef(joinPath(folder, utf8(name)), &ref, true) == noErr ? noErr : fnfErr;
}

SInt32 FSGetPathRef(const FSRef& parent, const ShortString& name, FSRef& ref)
{
    return FSGetPathRef(parent, CFSTR(name), ref);
}

FSRef FSGetPathRef(const FSRef& parent, CFStringRef name)
{
    // Needs no initial value: the called overload zeroes it before anything can fail, which is
    // also why the status can be dropped.
    FSRef ref;
    FSGetPathRef(parent, name, ref);
    return ref;
}

FSRef FSGetPathRef(const FSRef& parent, const ShortString& name)
{
    return FSGetPathRef(parent, CFSTR(name));
}

Boolean FSGetPathRef(CFStringRef path, FSRef& ref)
{
    ref = zeroRef();
    if (!path || CFStringGetLength(path) == 0)
        return false;
    return FilesDetail::makeRef(utf8(path), &ref, true) == noErr;
}

Boolean FSGetPathRef(const ShortString& path, FSRef& ref)
{
    return FSGetPathRef(CFSTR(path), ref);
}

FSRef FSGetPathRef(CFStringRef path)
{
    FSRef ref;
    FSGetPathRef(path, ref);
    return ref;
}

FSRef FSGetPathRef(const ShortString& path)
{
    return FSGetPathRef(CFSTR(path));
}

SInt32 FSGetSubFolder(const FSRef& parent, const ShortString& name, FSRef& ref)
{
    // The lookup works on a local because FSGetPathRef zeroes its result first; passing the
    // caller's reference directly would wipe it on failure.
    FSRef found;
    const SInt32 status = FSGetPathRef(parent, name, found);
    if (status == noErr)
        ref = found;
    return status;
}

FSRef FSGetSubFolder(const FSRef& parent, const ShortString& name)
{
    // Zeroed here, unlike in the by-value FSGetPathRef overloads, because the status form leaves
    // the reference untouched when it fails.
    FSRef ref = zeroRef();
    FSGetSubFolder(parent, name, ref);
    return ref;
}

Boolean FSGetURLRef(const ShortString& url, FSRef& ref)
{
    ref = zeroRef();
    CFURLRef parsed = CFURLCreateWithString(nullptr, CFSTR(url), nullptr);
    if (!parsed)
        return false;
    const Boolean found = CFURLGetFSRef(parsed, &ref);
    CFRelease(parsed);
    return found;
}

Boolean FSObjectExistsAtPath(CFStringRef path)
{
    // A failed lookup yields the zero reference, which names nothing, so the existence test turns
    // it into false.
    return FSRefExists(FSGetPathRef(path));
}

Boolean FSObjectExistsAtPath(const ShortString& path)
{
    return FSObjectExistsAtPath(CFSTR(path));
}

// --- Paths, URLs and names --------------------------------------------------------------

CFStringRef FSCopyPath(const FSRef& ref)
{
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
    if (!url)
        return nullptr;
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    return path;
}

ShortString FSGetPath(const FSRef& ref)
{
    // FSCopyPath returns a +1 string; adopt takes over that reference without adding one, so it is
    // released when the function returns. The other counted-string wrappers handle their copied
    // strings the same way.
    CFRef<CFStringRef> path = CFRef<CFStringRef>::adopt(FSCopyPath(ref));
    return shortPath(path);
}

// The length limit applies to the parent's path, not the item's, so an item whose own path is too
// long for FSGetPath can still give its parent here.
ShortString FSGetParentPath(const FSRef& ref)
{
    CFRef<CFStringRef> path = CFRef<CFStringRef>::adopt(FSCopyPath(ref));
    if (!path)
        return ShortString();
    return shortPath(path->stringByDeletingLastPathComponent());
}

ShortString FSGetURL(const FSRef& ref)
{
    CFRef<CFURLRef> url = CFRef<CFURLRef>::adopt(CFURLCreateFromFSRef(nullptr, &ref));
    // The limit applies to the escaped text, where a space takes three characters ("%20"), so an
    // item with a usable FSGetPath can still give an empty URL. The string belongs to the URL and
    // is converted while the URL is still held.
    return url ? shortPath(CFURLGetString(url)) : ShortString();
}

Ptr FSCreateFURL(const FSRef& ref)
{
    CFRef<CFURLRef> url = CFRef<CFURLRef>::adopt(CFURLCreateFromFSRef(nullptr, &ref));
    if (!url)
        return nullptr;
    // File URLs escape spaces already; any other whitespace left is escaped here.
    std::string bytes;
    for (char c : url->text()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            char escaped[4];
            // A tab (9) becomes "%09": three characters and the terminator exactly fill the
            // four-byte buffer.
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            bytes += escaped;
        } else {
            bytes += c;
        }
    }
    // The bytes are copied without a terminator, so the block's own size is the only record of
    // where the text ends.
    Ptr block = ToolboxAll::NewPtr(static_cast<UInt32>(bytes.size()));
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

CFStringRef FSCopyName(const FSRef& ref)
{
    HFSUniStr255 name;
    // Asks for no catalogue fields, only the name. The name is not terminated, so its length has
    // to go along with the characters below.
    if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr) != noErr)
        return nullptr;
    return CFStringCreateWithCharacters(nullptr, name.unicode, name.length);
}

Str63 FSGetActualName(const FSRef& ref)
{
    CFRef<CFStringRef> name = CFRef<CFStringRef>::adopt(FSCopyName(ref));
    return cut63(CFStringToShortString(name));
}

CFStringRef FSCopyDisplayName(const FSRef& ref)
{
    CFStringRef name = nullptr;
    return LSCopyDisplayNameForRef(&ref, &name) == noErr ? name : nullptr;
}

Str63 FSGetDisplayName(const FSRef& ref)
{
    CFRef<CFStringRef> name = CFRef<CFStringRef>::adopt(FSCopyDisplayName(ref));
    return cut63(CFStringToShortString(name));
}

CFStringRef FSCopyExtension(const FSRef& ref)
{
    // Starting from a zeroed record means an item without an extension comes back as null.
    // Otherwise the string's +1 passes straight to the caller.
    LSItemInfoRecord info{};
    if (!itemInfo(ref, kLSRequestExtension, info))
        return nullptr;
    return info.extension;
}

ShortString FSGetExtension(const FSRef& ref)
{
    CFRef<CFStringRef> extension = CFRef<CFStringRef>::adopt(FSCopyExtension(ref));
    return CFStringToShortString(extension);
}

CFStringRef FSCopyNameWithoutExtension(const FSRef& ref)
{
    CFRef<CFStringRef> name = CFRef<CFStringRef>::adopt(FSCopyName(ref));
    if (!name)
        return nullptr;
    CFRef<CFStringRef> extension = CFRef<CFStringRef>::adopt(FSCopyExtension(ref));
    if (!extension)
        return CFStringCreateCopy(nullptr, name);
    // For "archive.tar.gz" this is 14 - 2 - 1 = 11, which keeps "archive.tar"; the 1 is the dot.
    // The clamp below guards against a negative length should the extension be as long as the
    // name.
    const CFIndex keep = CFStringGetLength(name) - CFStringGetLength(extension) - 1;
    return CFStringCreateWithSubstring(nullptr, name, CFRangeMake(0, keep < 0 ? 0 : keep));
}

CFArrayRef FSExplodePath(const ShortString& path)
{
    CFMutableArrayRef components = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    ShortString component;
    const size_t length = path.length();
    // Positions start at 1 because index 0 of a counted string holds its length. In "a/b/",
    // position 2 closes "a" and position 4, both a slash and the last character, closes "b", so
    // the trailing slash adds no empty component.
    for (size_t position = 1; position <= length; ++position) {
        const char c = static_cast<char>(path[position]);
        component += c;
        // The first character never closes a component, so a leading slash
        // stays in the first one.
        const bool closes = (position > 1 && c == '/') || position == length;
        if (!closes)
            continue;
        // The slash was appended before the test above, so it is taken off again here.
        if (c == '/')
            component.setLength(component.length() - 1);
        CFArrayAppendValue(components, CFSTR(component));
        component.clear();
    }
    // "file", "/Users" and "/Users/" each yield one component and so return null. Callers must
    // check for null before they count or release the result.
    if (CFArrayGetCount(components) < 2) {
        CFRelease(components);
        return nullptr;
    }
    return components;
}

ShortString FSMergeFilePath(const Str63& name, const ShortString& path, const ShortString& base)
{
    // Only the first character decides. A path that does not start with a full stop ignores the
    // base: ("f", "/lib", "/root") gives "/lib/f".
    if (!path.empty() && path[1] == '.') {
        // Drops the full stop and keeps what follows, slash included. The path "." leaves nothing,
        // so ("f", ".", "/root") gives "/root/f".
        const ShortString rest(path.data() + 1, path.length() - 1);
        if (!base.empty() && base[1] != '#')
            return base + rest + '/' + name;
        return rest + '/' + name;
    }
    return path + '/' + name;
}

Boolean FSResolveFile(const Str63& name, FSRef& ref, CFDictionaryRef searchTable)
{
    if (name.empty())
        return false;
    CFMutableArrayRef bases = nullptr, folders = nullptr;
    // Gives two parallel arrays, so index i pairs a base with its folder list. Both belong to this
    // function and are released at the end, which is why the loops stop through `found` and not
    // through a return.
    CFUtilities::CFDictionaryCreateIndexedCopy(searchTable, bases, folders);
    Boolean found = false;
    const CFIndex count = CFArrayGetCount(bases);
    for (CFIndex i = 0; i < count && !found; ++i) {
        const auto base = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(bases, i));
        const auto paths = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(folders, i));
        // Entries of the wrong type are skipped, not treated as errors, so one bad entry does not
        // hide the rest of the table.
        if (!base || CFGetTypeID(base) != CFStringGetTypeID() || !paths || CFGetTypeID(paths) != CFArrayGetTypeID())
            continue;
        const ShortString baseText = CFStringToShortString(static_cast<CFStringRef>(base));
        const auto list = static_cast<CFArrayRef>(paths);
        for (CFIndex j = 0; j < CFArrayGetCount(list) && !found; ++j) {
            const auto folder = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(list, j));
            if (!folder || CFGetTypeID(folder) != CFStringGetTypeID())
                continue;
            const ShortString candidate =
                FSMergeFilePath(name, CFStringToShortString(static_cast<CFStringRef>(folder)), baseText);
            // Each attempt zeroes the reference first, so a search that tried folders and failed
            // does not preserve the caller's old value. With an empty name, or no usable entry,
            // the reference is never touched.
            found = FSGetPathRef(candidate, ref);
        }
    }
    CFRelease(bases);
    CFRelease(folders);
    return found;
}

void FSShow(const FSRef& ref)
{
    CFRef<CFStringRef> path = CFRef<CFStringRef>::adopt(FSCopyPath(ref));
    std::printf("%s\n", path ? path->UTF8String() : "");
    // Flushed so that the line appears at once even when standard output is a file or a pipe.
    std::fflush(stdout);
}

// --- Kinds of item ----------------------------------------------------------------------

Boolean FSRefExists(const FSRef& ref)
{
    // Requests no data at all; only the status matters.
    return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr) == noErr;
}

Boolean FSValidFSRef(const FSRef& ref)
{
    const FSRef none = zeroRef();
    // The comparison reports noErr for equal references, so any other status counts as valid. True
    // therefore does not mean that the item exists; FSRefExists answers that.
    return FSCompareFSRefs(&none, &ref) != noErr;
}

Boolean FSCompare(const FSRef& a, const FSRef& b)
{
    return FSCompareFSRefs(&a, &b) == noErr;
}

Boolean FSIsDirectory(const FSRef& ref)
{
    Boolean alias = false, folder = false;
    // An item that cannot be read also gives false, so false does not prove that the item is a
    // file.
    return FSIsAliasFile(&ref, &alias, &folder) == noErr && folder;
}

Boolean FSIsAlias(const FSRef& ref)
{
    Boolean alias = false, folder = false;
    return FSIsAliasFile(&ref, &alias, &folder) == noErr && alias;
}

Boolean FSIsPackage(const FSRef& ref)
{
    LSItemInfoRecord info{};
    return itemInfo(ref, kLSRequestBasicFlagsOnly, info) && (info.flags & kLSItemInfoIsPackage);
}

Boolean FSIsHidden(const FSRef& ref)
{
    LSItemInfoRecord info{};
    return itemInfo(ref, kLSRequestBasicFlagsOnly, info) && (info.flags & kLSItemInfoIsInvisible);
}

Boolean FSExtensionIsHidden(const FSRef& ref)
{
    LSItemInfoRecord info{};
    return itemInfo(ref, kLSRequestExtensionFlagsOnly, info) && (info.flags & kLSItemInfoExtensionIsHidden);
}

Boolean FSIsFolder(const FSRef& ref)
{
    // FSIsPackage is false when the item's information cannot be read, so a directory in that
    // state counts as a folder.
    return FSIsDirectory(ref) && !FSIsPackage(ref);
}

Boolean FSIsApplication(const FSRef& ref)
{
    // Goes by the extension alone: a plain file named "x.app" counts too.
    return FSGetExtension(ref) == ShortString("app");
}

Boolean FSIsBusy(const FSRef& ref)
{
    // CFAbsoluteTime counts seconds from 1 January 2001 UTC, so a date in 1946 is negative. The
    // value is a whole number that a double holds exactly, so the test below can use ==; a
    // creation date with a fraction of a second would not match.
    constexpr CFAbsoluteTime kFinderCopyingDate = -1731857104.0;
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoCreateDate, &info, nullptr, nullptr, nullptr) != noErr)
        return false;
    CFAbsoluteTime created = 0;
    return UCConvertUTCDateTimeToCFAbsoluteTime(&info.createDate, &created) == noErr && created == kFinderCopyingDate;
}

Boolean FSIsVolume(const FSRef& ref)
{
    const FSRef volume = FSGetVolume(ref);
    // The existence test has to come first: when the volume lookup fails, `volume` is the zero
    // reference, and a zero `ref` would compare equal to it and pass for a volume.
    return FSRefExists(volume) && FSCompare(volume, ref);
}

Boolean FSIsVolumeMounted(const FSRef& ref, const ShortString& scheme)
{
    // The URL serves only as proof that the volume has this scheme, so it is released at once.
    CFURLRef url = FSCopyURLForVolume(ref, scheme);
    if (!url)
        return false;
    CFRelease(url);
    return true;
}

// --- Type identifiers -------------------------------------------------------------------

Boolean FSConformsToUTIdentifier(const FSRef& ref, CFStringRef type)
{
    // The identifier comes from the extension alone and the contents are not read. An item without
    // an extension conforms to nothing, not even a folder to "public.folder".
    CFRef<CFStringRef> identifier = CFRef<CFStringRef>::adopt(FSGetUTIdentifier(ref, nullptr));
    return identifier && type && UTTypeConformsTo(identifier, type);
}

Boolean FSConformsToUTIdentifier(const FSRef& ref, const ShortString& type)
{
    return FSConformsToUTIdentifier(ref, CFSTR(type));
}

CFStringRef FSGetUTIdentifier(const FSRef& ref, CFStringRef conformingTo)
{
    CFRef<CFStringRef> extension = CFRef<CFStringRef>::adopt(FSCopyExtension(ref));
    if (!extension)
        return nullptr;
    return UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, conformingTo);
}

// --- Files of the application bundle and standard folders -------------------------------------

FSRef FSGetResourceFileWithPath(const ShortString& path)
{
    FSRef folder = zeroRef();
    CFURLRef resources = CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle());
    const bool found = resources && CFURLGetFSRef(resources, &folder);
    if (resources)
        CFRelease(resources);
    // The path is joined to the Resources folder as it stands, whereas the FSGetResourceFile
    // overloads ask the bundle to search for a name, type and subfolder.
    return found ? FSGetPathRef(folder, path) : zeroRef();
}

namespace {

// Shared by the FSGetResourceFile overloads. The reference is zeroed first, so the by-value forms
// can ignore the status; this differs from FSGetSharedSupportFile and FSGetFrameworkFile, which
// leave it unchanged on failure.
SInt32 resourceFile(CFStringRef name, CFStringRef type, CFStringRef subfolder, FSRef& ref)
{
    ref = zeroRef();
    CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), name, type, subfolder);
    if (!url)
        return fnfErr;
    const bool found = CFURLGetFSRef(url, &ref);
    CFRelease(url);
    return found ? noErr : fnfErr;
}

// An empty type or subfolder counts as none.
CFStringRef optional(const Str63& text)
{
    return text.empty() ? nullptr : CFSTR(text);
}

}   // namespace

FSRef FSGetResourceFile(const Str63& name)
{
    FSRef ref;
    // No type is passed, so an extension has to be part of the name.
    resourceFile(CFSTR(name), nullptr, nullptr, ref);
    return ref;
}

SInt32 FSGetResourceFile(const Str63& name, const Str63& type, FSRef& ref)
{
    return resourceFile(CFSTR(name), optional(type), nullptr, ref);
}

SInt32 FSGetResourceFile(const Str63& name, const Str63& type, const Str63& subfolder, FSRef& ref)
{
    return resourceFile(CFSTR(name), optional(type), optional(subfolder), ref);
}

FSRef FSGetResourceFile(const Str63& name, const Str63& type, const Str63& subfolder)
{
    FSRef ref;
    FSGetResourceFile(name, type, subfolder, ref);
    return ref;
}

SInt32 FSGetSharedSupportFile(const ShortString& name, FSRef& ref)
{
    // The copied URL is not leaked: bundleFolderItem releases it.
    return bundleFolderItem(CFBundleCopySharedSupportURL(CFBundleGetMainBundle()), name, ref);
}

SInt32 FSGetFrameworkFile(const ShortString& name, FSRef& ref)
{
    // The bundle's private frameworks would sit in its Frameworks folder.
    CFURLRef bundle = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    // A missing bundle gives a null URL, which bundleFolderItem reports as fnfErr. Only `bundle`
    // is released here; the new URL is released by the helper.
    CFURLRef frameworks =
        bundle ? CFURLCreateCopyAppendingPathComponent(nullptr, bundle, "Frameworks"_cf, true) : nullptr;
    if (bundle)
        CFRelease(bundle);
    return bundleFolderItem(frameworks, name, ref);
}

FSRef FSGetFileFromFolder(const ShortString& path, UInt32 folderType)
{
    // "a/b" and "/a/b" both become "/a/b". The slash does not make the path absolute, since
    // joinPath strips it before adding the rest to the folder's path.
    const ShortString relative = !path.empty() && path[1] == '/' ? path : '/' + path;
    FSRef folder;
    if (FSFindFolder(kOnSystemDisk, folderType, kDontCreateFolder, &folder) != noErr)
        return zeroRef();
    return FSGetSubFolder(folder, relative);
}

// --- Volumes, parents, icons --------------------------------------------------------------------

FSRef FSGetParent(const FSRef& ref)
{
    FSRef parent = zeroRef();
    if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent) != noErr)
        return zeroRef();
    return parent;
}

FSRef FSGetParentAtIndex(const FSRef& ref, SInt16 levels)
{
    FSRef current = ref;
    // Once a step fails, `current` is the zero reference and the remaining steps keep it zero, so
    // a failure part of the way up is not mistaken for an ancestor.
    for (SInt16 i = 0; i < levels; ++i)
        current = FSGetParent(current);
    return current;
}

FSRef FSGetVolume(const FSRef& ref)
{
    FSCatalogInfo info{};
    FSRef root = zeroRef();
    if (FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr)
        return root;
    // The first call gives the volume's number, and this one turns it into the root folder. The
    // leading :: selects the platform's function over this namespace's function of the same name.
    if (::FSGetVolumeInfo(info.volume, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr)
        return zeroRef();
    return root;
}

FSVolumeInfo FSGetVolumeInfo(const FSRef& ref, UInt32 whichInfo)
{
    FSVolumeInfo result;
    // Neither call's status is returned, so a failure shows up only as fields that are still zero.
    std::memset(&result, 0, sizeof result);
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) == noErr)
        ::FSGetVolumeInfo(info.volume, 0, nullptr, whichInfo, &result, nullptr, nullptr);
    return result;
}

CFURLRef FSCopyURLForVolume(const FSRef& ref, const ShortString& scheme)
{
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr)
        return nullptr;
    CFURLRef url = nullptr;
    if (::FSCopyURLForVolume(info.volume, &url) != noErr || !url)
        return nullptr;
    CFRef<CFStringRef> actual = CFRef<CFStringRef>::adopt(CFURLCopyScheme(url));
    // Here a true result means that the schemes match, the reverse of Core Foundation's own
    // CFStringCompare, where equal is 0. On a match the URL's +1 goes to the caller; otherwise it
    // is released below.
    if (actual && CFUtilities::CFStringCompare(actual, CFSTR(scheme)))
        return url;
    CFRelease(url);
    return nullptr;
}

CFStringRef FSCopyAFPForVolume(const FSRef& ref)
{
    CFURLRef url = FSCopyURLForVolume(ref, "afp");
    if (!url)
        return nullptr;
    // "%20" becomes a plain space, so the result is readable text that may no longer parse as the
    // same URL. The source string belongs to `url`, which must stay alive until the decoding is
    // done.
    CFStringRef decoded = CFURLCreateStringByReplacingPercentEscapes(nullptr, CFURLGetString(url), ""_cf);
    CFRelease(url);
    return decoded;
}

FSSpec FSGetFSSpec(const FSRef& ref)
{
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    // Cleared again on failure so that nothing the call may have written before failing reaches
    // the caller.
    if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr)
        std::memset(&spec, 0, sizeof spec);
    return spec;
}

IconRef FSGetIcon(const FSRef& ref)
{
    FSCatalogInfo info{};
    HFSUniStr255 name;
    // The same mask goes to both calls: the icon lookup reads the fields it names from `info`, so
    // they must have been fetched here.
    if (FSGetCatalogInfo(&ref, kIconServicesCatalogInfoMask, &info, &name, nullptr, nullptr) != noErr)
        return nullptr;
    IconRef icon = nullptr;
    SInt16 label = 0;
    if (GetIconRefFromFileInfo(&ref, name.length, name.unicode, kIconServicesCatalogInfoMask, &info,
                               kIconServicesNormalUsageFlag, &icon, &label) != noErr)
        return nullptr;
    return icon;
}

IconRef FSCopyIcon(const FSRef& ref)
{
    // Despite its name, FSGetIcon already returns a +1 icon, so no extra retain is needed, and
    // callers release the result of either function.
    return FSGetIcon(ref);
}

SInt32 FSGetLabel(const FSRef& ref)
{
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&ref, kIconServicesCatalogInfoMask, &info, nullptr, nullptr, nullptr) != noErr)
        return 0;
    IconRef icon = nullptr;
    SInt16 label = 0;
    if (GetIconRefFromFileInfo(&ref, 0, nullptr, kIconServicesCatalogInfoMask, &info, kIconServicesNormalUsageFlag,
                               &icon, &label) != noErr)
        return 0;
    // The lookup hands back a +1 icon along with the label; only the label is wanted, so the icon
    // would leak without this.
    ReleaseIconRef(icon);
    return label;
}

}   // namespace FSUtilities
