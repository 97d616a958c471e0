// What an FSRef holds: the device and inode of the item it was made for and
// an id into a process-wide table of paths, so a reference is 80 plain bytes
// that can be copied anywhere and still names its item. Private to the framework.
// Included only from: Platform/Carbon
#pragma once

#include "Platform/Carbon/Files.h"

#include <string>
#include <sys/stat.h>

namespace FilesDetail {

// What a reference names, checked against the file system: something must
// still stand at its path (lstat: a link is the link).
struct Item {
    std::string path;
    struct stat info {};
};
OSErr resolve(const FSRef* ref, Item& item);
// A reference of the item at `path` (which must be absolute and normalised)
// with the item's lstat information.
void encode(FSRef* ref, const std::string& path, const struct stat& info);
void zero(FSRef* ref);

}   // namespace FilesDetail
