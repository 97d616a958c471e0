#include "Platform/Carbon/Icons.h"

#include "Platform/Carbon/FilesDetail.h"

#include <QMimeDatabase>
#include <QString>
#include <atomic>

struct OpaqueIconRef {
    std::atomic<int> count{1};
    std::string name;
};

OSErr GetIconRefFromFileInfo(const FSRef* inRef, UniCharCount, const UniChar*, FSCatalogInfoBitmap,
                             const FSCatalogInfo*, IconServicesUsageFlags, IconRef* outIconRef, SInt16* outLabel)
{
    if (!outIconRef)
        return paramErr;
    *outIconRef = nullptr;
    FilesDetail::Item item;
    if (OSErr status = FilesDetail::resolve(inRef, item))
        return status;
    std::string name;
    if (S_ISDIR(item.info.st_mode)) {
        name = "folder";
    } else {
        static const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForFile(QString::fromUtf8(item.path.c_str()));
        name = (type.iconName().isEmpty() ? type.genericIconName() : type.iconName()).toStdString();
    }
    auto* icon = new OpaqueIconRef;
    icon->name = name;
    *outIconRef = icon;
    if (outLabel)
        *outLabel = 0;
    return noErr;
}

OSErr AcquireIconRef(IconRef theIconRef)
{
    if (!theIconRef)
        return paramErr;
    theIconRef->count.fetch_add(1);
    return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef)
{
    if (!theIconRef)
        return paramErr;
    if (theIconRef->count.fetch_sub(1) == 1)
        delete theIconRef;
    return noErr;
}

namespace IconsDetail {

std::string themeName(IconRef icon)
{
    return icon ? icon->name : std::string();
}

}   // namespace IconsDetail
