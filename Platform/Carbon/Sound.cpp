/*
 * Plays the system beep and registered sound files through one replaceable player. Registering
 * stores a file's path under a new action ID, and playing looks the path up again, so the file
 * itself is first opened by the player. The table and the player pointer are process-wide and have
 * no lock, so calls must not overlap between threads.
 */
#include "Platform/Carbon/Sound.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// Not owned: a replacement must stay alive until another one, or nil, is set.
SoundDetail::Player* g_testPlayer = nullptr;

SoundDetail::Player& player()
{
    return g_testPlayer ? *g_testPlayer : SoundDetail::canberraPlayer();
}

struct Registrations {
    std::map<SystemSoundActionID, std::string> files;
    SystemSoundActionID last = 0;
};

Registrations& registrations()
{
    static Registrations kept;
    return kept;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}   // namespace

void SysBeep(SInt16)
{
    player().playEvent("bell");
}

OSStatus SystemSoundGetActionID(const FSRef* userFile, SystemSoundActionID* outAction)
{
    if (!userFile || !outAction)
        return paramErr;
    UInt8 path[4096];
    Boolean isDirectory = false;
    if (FSRefMakePath(userFile, path, sizeof path) != noErr)
        return fnfErr;
    // Turning the path back into a reference checks that the file exists and tells whether it is a
    // folder.
    FSRef checked;
    if (FSPathMakeRef(path, &checked, &isDirectory) != noErr || isDirectory)
        return fnfErr;
    // Skips 0 when the counter wraps: after 0xFFFFFFFF comes 1. Registering one file twice gives
    // two IDs.
    Registrations& kept = registrations();
    *outAction = ++kept.last == 0 ? ++kept.last : kept.last;
    kept.files[*outAction] = reinterpret_cast<const char*>(path);
    return noErr;
}

OSStatus SystemSoundRemoveActionID(SystemSoundActionID action)
{
    return registrations().files.erase(action) ? noErr : kSystemSoundUnspecifiedError;
}

void AlertSoundPlayCustomSound(SystemSoundActionID action)
{
    const auto& files = registrations().files;
    auto found = files.find(action);
    if (found != files.end())
        player().playFile(found->second);
}

namespace SoundDetail {

void setPlayerForTesting(Player* replacement)
{
    g_testPlayer = replacement;
}

std::string systemSoundsFolder()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset.
    std::stringstream folders(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string sounds = folder + "/sounds/freedesktop/stereo";
        if (isFolder(sounds))
            return sounds;
    }
    return {};
}

}   // namespace SoundDetail
