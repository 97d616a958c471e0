// Pieces the File Manager's files share (private to the framework).
// Included only from: Platform/Carbon
#pragma once

#include "Platform/Carbon/FSRefTable.h"
#include "Platform/Carbon/Files.h"

#include <string>
#include <sys/stat.h>

namespace FilesDetail {

// parent + "/" + name, for a parent that is already a real path.
std::string join(const std::string& parent, const std::string& name);
std::string lastComponent(const std::string& path);
std::string parentPath(const std::string& path);   // "/" for "/" and for "/x"
// Makes the folder and any missing parents (mode 0700); true when a folder
// stands at `path` afterwards.
bool makeFolders(const std::string& path);

// UTF-16 name -> UTF-8; bdNamErr for names no item can have.
OSErr nameFromUnicode(UniCharCount length, const UniChar* name, std::string& out);
void fillUnicodeName(const std::string& name, HFSUniStr255* out);

// The volume number of a device (assigned on first sight) and the volume's
// mount point, found by walking up from `path`.
FSVolumeRefNum volumeOf(dev_t device, const std::string& path);
bool mountPointOfVolume(FSVolumeRefNum volume, std::string& mountPoint);
std::string mountPointOf(const std::string& path);

UTCDateTime utcFromTimespec(const struct timespec& time);

}   // namespace FilesDetail
