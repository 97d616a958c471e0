/*
 * Shows items in the desktop's file manager. One pass checks the items and gathers both their URLs
 * and their distinct parent folders. The URLs go to the file manager over D-Bus; only if that
 * fails are the folders opened through xdg-open, which cannot select an item.
 */
#include "Platform/Carbon/LaunchServices.h"

#include "Platform/Carbon/DBus/FileManagerDBus.h"
#include "Platform/Carbon/FilesDetail.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace FilesDetail;

namespace {

bool openFolder(const std::string& program, const std::string& folder)
{
    return LaunchServicesDetail::launchProgram(program, {folder});
}

}   // namespace

OSStatus LSRevealItemsInFileViewer(CFArrayRef itemURLs)
{
    if (!itemURLs || CFArrayGetCount(itemURLs) == 0)
        return paramErr;
    std::vector<std::string> uris;
    std::vector<std::string> folders;
    for (CFIndex i = 0; i < CFArrayGetCount(itemURLs); ++i) {
        const auto* url = static_cast<CFURLRef>(CFArrayGetValueAtIndex(itemURLs, i));
        std::string path;
        // One unusable item refuses the whole request, before anything has been shown.
        if (!url || !url->isFileURL() || !url->fileSystemPath(path) || path.empty())
            return paramErr;
        uris.push_back(url->text());
        const std::string folder = parentPath(path);
        // Two files in the same folder must not open it twice in the fallback.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    if (FileManagerDBus::showItems(uris))
        return noErr;
    const std::string program = LaunchServicesDetail::findProgram("xdg-open");
    if (program.empty())
        return kLSApplicationNotFoundErr;
    for (const std::string& folder : folders) {
        // Stops at the first failure; folders opened before it stay open.
        if (!openFolder(program, folder))
            return kLSApplicationNotFoundErr;
    }
    return noErr;
}
