/*
 * Makes file references that name a symbolic link itself, and turns a reference to a link into one
 * to its target. FSPathMakeRefWithOptions resolves the folders above the last name and leaves that
 * name alone. FSResolveAliasFile looks at the referenced item, returns early when it is no link,
 * and otherwise either follows the whole chain or reads one link and hands its text back to
 * FSPathMakeRefWithOptions.
 */
#include "Platform/Carbon/Aliases.h"

#include "Platform/Carbon/FilesDetail.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

using namespace FilesDetail;

OSStatus FSPathMakeRefWithOptions(const UInt8* path, FSPathMakeRefOptions options, FSRef* ref, Boolean* isDirectory)
{
    if (!(options & kFSPathMakeRefDoNotFollowLeafSymlink))
        return FSPathMakeRef(path, ref, isDirectory);
    if (!ref)
        return paramErr;
    zero(ref);
    if (!path)
        return paramErr;
    std::string text(reinterpret_cast<const char*>(path));
    // A trailing slash would make the system look through the link, so "/a/link//" becomes
    // "/a/link". The size test keeps "/" itself from turning empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const std::string name = lastComponent(text);
    // The root, ".", ".." and a path ending in them hold no link to leave alone.
    if (text == "/" || name == "." || name == ".." || name.empty())
        return FSPathMakeRef(path, ref, isDirectory);
    // The parent is "." for "link", "/" for "/link" and "/a" for "/a/link".
    const size_t slash = text.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    // Only the parent goes through realpath, since the whole path would lose the final link. The
    // null buffer makes realpath allocate the result, which must be freed here.
    char* resolved = realpath(parent.c_str(), nullptr);
    if (!resolved)
        return fnfErr;
    const std::string real = join(resolved, name);
    std::free(resolved);
    if (OSErr status = FilesDetail::makeRef(real, ref, false))
        return status;
    if (isDirectory) {
        Item item;
        resolve(ref, item);
        *isDirectory = S_ISDIR(item.info.st_mode);
    }
    return noErr;
}

OSErr FSResolveAliasFile(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased)
{
    if (!theRef)
        return paramErr;
    Item item;
    if (OSErr status = resolve(theRef, item))
        return status;
    // Set before the target is looked up, so a broken link still reports true along with the
    // error.
    if (wasAliased)
        *wasAliased = S_ISLNK(item.info.st_mode);
    if (!S_ISLNK(item.info.st_mode)) {
        if (targetIsFolder)
            *targetIsFolder = S_ISDIR(item.info.st_mode);
        return noErr;
    }
    // The result is collected here and copied to theRef last, so an earlier return leaves the
    // caller's reference as it was.
    FSRef target;
    OSErr status;
    if (resolveAliasChains) {
        status = FilesDetail::makeRef(item.path, &target, true);
    } else {
        char buffer[PATH_MAX];
        const ssize_t length = readlink(item.path.c_str(), buffer, sizeof buffer);
        // readlink cuts a long target without an error and adds no terminator. A completely filled
        // buffer may therefore be cut short and is refused.
        if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
            return fnfErr;
        std::string destination(buffer, static_cast<size_t>(length));
        // A relative target counts from the link's own folder, not the working directory: "../c"
        // read from /a/b/link ends up as /a/c.
        if (destination.empty() || destination[0] != '/')
            destination = join(parentPath(item.path), destination);
        status = FSPathMakeRefWithOptions(reinterpret_cast<const UInt8*>(destination.c_str()),
                                          kFSPathMakeRefDoNotFollowLeafSymlink, &target, nullptr);
    }
    if (status != noErr)
        return status == dirNFErr ? fnfErr : status;
    Item resolved;
    resolve(&target, resolved);
    if (targetIsFolder)
        *targetIsFolder = S_ISDIR(resolved.info.st_mode);
    *theRef = target;
    return noErr;
}
