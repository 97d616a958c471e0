/*
 * Hands out reference-counted icons that carry only a string, and turns that string into pixels
 * when PlotIconRefInContext draws. The string is a theme icon name or, for an icon registered from
 * a file, that file's path. Icons come from a file's kind, the registration table or the built-in
 * system list, and the caller gets one reference to give back through ReleaseIconRef. The table
 * holds a separate reference for each entry, so registering and unregistering do not disturb the
 * callers' own.
 */
#include "Platform/Carbon/Icons.h"

#include "Platform/Carbon/FilesDetail.h"
#include "Platform/Carbon/Qt/IconsQt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

struct OpaqueIconRef {
    // Starts at 1, the reference that belongs to whoever created the icon.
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
        name = IconsQt::iconNameForFile(item.path);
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
    // fetch_sub returns the count before the subtraction, so 1 means the last reference has just
    // gone.
    if (theIconRef->count.fetch_sub(1) == 1)
        delete theIconRef;
    return noErr;
}

namespace {

struct Registration {
    OSType creator;
    OSType type;
    IconRef icon;   // one reference of the table's
};

std::vector<Registration>& registrations()
{
    // Allocated once and never freed, so the table can still be used while static objects are
    // destroyed at exit.
    static auto* table = new std::vector<Registration>;
    return *table;
}

}   // namespace

OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile, IconRef* theIconRef)
{
    if (!theIconRef)
        return paramErr;
    *theIconRef = nullptr;
    FilesDetail::Item item;
    if (OSErr status = FilesDetail::resolve(iconFile, item))
        return status;
    // Runs only once the file has resolved, so a failed call keeps the earlier registration. It
    // also keeps the table to one entry per code pair, which lets the searches stop at the first
    // match.
    UnregisterIconRef(creator, iconType);
    auto* icon = new OpaqueIconRef;
    icon->name = item.path;
    // The table takes over the reference the icon was created with; the next line adds the
    // caller's, for a count of 2.
    registrations().push_back(Registration{creator, iconType, icon});
    AcquireIconRef(icon);
    *theIconRef = icon;
    return noErr;
}

namespace {

// The system's own icons by type, as the freedesktop.org icon naming
// standard names them.
const char* systemIconName(OSType iconType)
{
    static const struct {
        // Four letters and the terminator: the array type FOUR_CHAR_CODE accepts.
        const char code[5];
        const char* name;
    } kIcons[] = {
        {"fldr", "folder"},         {"docu", "text-x-generic"},  {"APPL", "application-x-executable"},
        {"caut", "dialog-warning"}, {"stop", "dialog-error"},    {"note", "dialog-information"},
        {"trsh", "user-trash"},     {"ftrh", "user-trash-full"}, {"hdsk", "drive-harddisk"},
        {"cddr", "media-optical"},  {"help", "help-browser"},    {"home", "user-home"},
        {"desk", "user-desktop"},   {"srvr", "network-server"},  {"untd", "unknown"},
    };
    for (const auto& icon : kIcons)
        if (FOUR_CHAR_CODE(icon.code) == iconType)
            return icon.name;
    return nullptr;
}

}   // namespace

OSErr GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef)
{
    if (!theIconRef)
        return paramErr;
    *theIconRef = nullptr;
    // Registrations are searched first, so one made under kSystemIconsCreator takes precedence
    // over the built-in icon of that type.
    for (const Registration& entry : registrations())
        if (entry.creator == creator && entry.type == iconType) {
            AcquireIconRef(entry.icon);
            *theIconRef = entry.icon;
            return noErr;
        }
    if (creator == kSystemIconsCreator)
        if (const char* name = systemIconName(iconType)) {
            auto* icon = new OpaqueIconRef;
            icon->name = name;
            *theIconRef = icon;
            return noErr;
        }
    return noSuchIconErr;
}

OSErr UnregisterIconRef(OSType creator, OSType iconType)
{
    auto& table = registrations();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->creator == creator && it->type == iconType) {
            // Gives up only the table's reference; an icon that callers still hold lives on.
            ReleaseIconRef(it->icon);
            // Erasing invalidates the iterator, so the loop has to end here.
            table.erase(it);
            return noErr;
        }
    return noSuchIconErr;
}

namespace IconsDetail {

std::string themeName(IconRef icon)
{
    return icon ? icon->name : std::string();
}

}   // namespace IconsDetail

namespace {

CGRect placeIcon(CGRect rect, IconAlignmentType align)
{
    if (align == kAlignNone)
        return rect;
    // A rectangle 100 wide and 40 high at x = 0 gives a side of 40: left puts the square at x = 0,
    // right at 60 and centre at 30.
    const CGFloat side = std::min(rect.size.width, rect.size.height);
    CGRect square = CGRectMake(rect.origin.x, rect.origin.y, side, side);
    switch (align & 0x0C) {
    case kAlignLeft:
        break;
    case kAlignRight:
        square.origin.x = rect.origin.x + rect.size.width - side;
        break;
    // Also taken when the horizontal bits are zero, so plain kAlignTop (0x02) is centred across
    // the width.
    default:
        square.origin.x = rect.origin.x + (rect.size.width - side) / 2;
        break;
    }
    switch (align & 0x03) {
    case kAlignTop:
        square.origin.y = rect.origin.y + rect.size.height - side;
        break;
    // User space has y pointing up, so the origin already is the bottom edge.
    case kAlignBottom:
        break;
    default:
        square.origin.y = rect.origin.y + (rect.size.height - side) / 2;
        break;
    }
    return square;
}

}   // namespace

OSStatus PlotIconRefInContext(CGContextRef inContext, const CGRect* inRect, IconAlignmentType inAlign,
                              IconTransformType inTransform, const RGBColor*, PlotIconRefFlags inFlags,
                              IconRef inIconRef)
{
    if (!inContext || !inRect || !inIconRef)
        return paramErr;
    // Standardizing turns negative widths and heights positive, so placeIcon can take the smaller
    // one as a side.
    const CGRect target = placeIcon(CGRectStandardize(*inRect), inAlign);
    if (CGRectIsEmpty(target) || (inFlags & kPlotIconRefNoImage))
        return noErr;
    // Rendered at the size it covers on the surface, so it stays crisp.
    const CGRect device = CGContextConvertRectToDeviceSpace(inContext, target);
    // Rounds up and stays within 1 to 1024 pixels: 31.2 gives 32 and 3000 gives 1024. The image is
    // drawn into `target` whatever its pixel size.
    auto side = [](CGFloat extent) { return std::clamp(static_cast<int>(std::ceil(extent)), 1, 1024); };
    IconsQt::Mode mode = IconsQt::Mode::Normal;
    if (inTransform & kTransformSelected)
        mode = IconsQt::Mode::Selected;
    // Tested after the selected bit, so kTransformSelectedDisabled (0x4001) draws as disabled. The
    // low byte is compared whole because kTransformOpen (0x03) contains the bits of both values.
    if ((inTransform & 0xFF) == kTransformDisabled || (inTransform & 0xFF) == kTransformOffline)
        mode = IconsQt::Mode::Disabled;
    auto picture = CFRef<CGImageRef>::adopt(
        IconsQt::createImage(inIconRef->name, side(device.size.width), side(device.size.height), mode));
    CGContextDrawImage(inContext, target, picture);
    return noErr;
}
