#include "Platform/Carbon/FSRefTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace FilesDetail {

namespace {

constexpr UInt32 kMagic = 0x50667252;   // marks our references, so stray bytes are refused

struct Body {
    UInt64 device;
    UInt64 inode;
    UInt32 pathId;
    UInt32 magic;
};
static_assert(sizeof(Body) <= sizeof(FSRef));

// One entry per distinct path for the life of the process, as constant
// strings are kept: references are plain bytes and may be copied anywhere.
class PathTable {
public:
    UInt32 idFor(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        auto [it, added] = m_ids.try_emplace(path, static_cast<UInt32>(m_paths.size() + 1));
        if (added)
            m_paths.push_back(path);
        return it->second;
    }
    bool pathFor(UInt32 id, std::string& path)
    {
        std::lock_guard lock(m_lock);
        if (id == 0 || id > m_paths.size())
            return false;
        path = m_paths[id - 1];
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_paths;
    std::unordered_map<std::string, UInt32> m_ids;
};

PathTable& pathTable()
{
    static auto* table = new PathTable;   // never destroyed: references may be used during exit
    return *table;
}

bool isZero(const FSRef* ref)
{
    return std::all_of(std::begin(ref->hidden), std::end(ref->hidden), [](UInt8 b) { return b == 0; });
}

}   // namespace

void zero(FSRef* ref)
{
    if (ref)
        std::memset(ref, 0, sizeof(FSRef));
}

void encode(FSRef* ref, const std::string& path, const struct stat& info)
{
    if (!ref)
        return;
    zero(ref);
    Body body{static_cast<UInt64>(info.st_dev), static_cast<UInt64>(info.st_ino), pathTable().idFor(path), kMagic};
    std::memcpy(ref->hidden, &body, sizeof body);
}

OSErr resolve(const FSRef* ref, Item& item)
{
    if (!ref || isZero(ref))
        return errFSBadFSRef;
    Body body;
    std::memcpy(&body, ref->hidden, sizeof body);
    if (body.magic != kMagic || !pathTable().pathFor(body.pathId, item.path))
        return errFSBadFSRef;
    if (lstat(item.path.c_str(), &item.info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? fnfErr : MacErrorFromErrno(errno);
    // The item at the path is the one named, also when it was replaced there
    // (a safe save renames a new file over the old one): references must
    // survive that, as the platform's do through FSExchangeObjects.
    return noErr;
}

}   // namespace FilesDetail
