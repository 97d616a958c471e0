// Alias files on Linux are symbolic links (FSIsAliasFile, Files.h, says so
// too): resolving an alias reads the link. Beside them, the reference maker
// that can leave a final link unresolved, which the alias calls need to see
// the link at all (FSPathMakeRef follows it).
#pragma once

#include "Platform/Carbon/Files.h"

using FSPathMakeRefOptions = OptionBits;
enum : FSPathMakeRefOptions {
    kFSPathMakeRefDefaultOptions = 0,
    kFSPathMakeRefDoNotFollowLeafSymlink = 0x01,
};

// FSPathMakeRef with options: with kFSPathMakeRefDoNotFollowLeafSymlink a
// final link is the item named (the folders above it are still resolved).
// isDirectory may be nil; it tells whether the item named is a folder.
OSStatus FSPathMakeRefWithOptions(const UInt8* path, FSPathMakeRefOptions options, FSRef* ref, Boolean* isDirectory);

// When the reference names a link, replaces it with the reference of what
// the link points to: with resolveAliasChains, to the end of a chain of
// links; without, one link only (the result may be a link again). fnfErr,
// the reference unchanged, when the target does not exist. A reference that
// names no link stays as it is. targetIsFolder and wasAliased may be nil.
OSErr FSResolveAliasFile(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);
