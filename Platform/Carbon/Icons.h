// Icon Services: an IconRef names an item's icon by its freedesktop.org icon
// name (the MIME type's icon from shared-mime-info, "folder" for folders);
// whoever draws it looks the name up in the icon theme. There are no Finder
// labels on Linux, so the label is always 0.
#pragma once

#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/Folders.h"
#include "Platform/Carbon/QuickDraw.h"
#include "Platform/CoreGraphics/CGContext.h"

#include <string>

struct OpaqueIconRef;
using IconRef = OpaqueIconRef*;
using IconServicesUsageFlags = UInt32;
constexpr IconServicesUsageFlags kIconServicesNormalUsageFlag = 0;
// The catalog information the platform wants for an icon.
constexpr FSCatalogInfoBitmap kIconServicesCatalogInfoMask = 0x00081C5E;

// +1 icon (ReleaseIconRef); the name and catalog information may be nil and
// are looked up then. outLabel (may be nil) gets 0.
OSErr GetIconRefFromFileInfo(const FSRef* inRef, UniCharCount inFileNameLength, const UniChar* inFileName,
                             FSCatalogInfoBitmap inWhichInfo, const FSCatalogInfo* inCatalogInfo,
                             IconServicesUsageFlags inUsageFlags, IconRef* outIconRef, SInt16* outLabel);
OSErr AcquireIconRef(IconRef theIconRef);
OSErr ReleaseIconRef(IconRef theIconRef);

// Registered icons: an image file (PNG, SVG or any format Qt reads; the
// platform's icon files are not read) under a creator and type code.
constexpr OSErr noSuchIconErr = -2582;
// +1 icon of the file, registered under the codes (replacing an earlier
// registration). fnfErr when the reference names nothing.
OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile, IconRef* theIconRef);
// The system's icons, under this creator when nothing else is registered
// there: 'fldr' folder, 'docu' document, 'APPL' application, 'caut', 'stop'
// and 'note' alerts, 'trsh' and 'ftrh' trash, 'hdsk' disk, 'cddr' optical
// disc, 'help', 'home', 'desk', 'srvr' server and 'untd' unknown, each the
// icon theme's icon of the matching freedesktop.org name.
constexpr OSType kSystemIconsCreator = FOUR_CHAR_CODE("macs");
// +1 registered icon, else a system icon; noSuchIconErr when neither has
// the codes. The volume is not looked at (registrations are process-wide).
OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* theIconRef);
OSErr UnregisterIconRef(OSType creator, OSType iconType);

// Vertical placement in the low two bits (centre, top, bottom), horizontal in
// the next two (centre, left, right).
using IconAlignmentType = SInt16;
enum : IconAlignmentType {
    kAlignNone = 0x00,
    kAlignVerticalCenter = 0x01,
    kAlignTop = 0x02,
    kAlignBottom = 0x03,
    kAlignHorizontalCenter = 0x04,
    kAlignAbsoluteCenter = 0x05,
    kAlignCenterTop = 0x06,
    kAlignCenterBottom = 0x07,
    kAlignLeft = 0x08,
    kAlignCenterLeft = 0x09,
    kAlignTopLeft = 0x0A,
    kAlignBottomLeft = 0x0B,
    kAlignRight = 0x0C,
    kAlignCenterRight = 0x0D,
    kAlignTopRight = 0x0E,
    kAlignBottomRight = 0x0F,
};

using IconTransformType = SInt16;
enum : IconTransformType {
    kTransformNone = 0x00,
    kTransformDisabled = 0x01,
    kTransformOffline = 0x02,
    kTransformOpen = 0x03,
    kTransformSelected = 0x4000,
    kTransformSelectedDisabled = kTransformSelected | kTransformDisabled,
};

using PlotIconRefFlags = UInt32;
enum : PlotIconRefFlags {
    kPlotIconRefNormalFlags = 0,
    kPlotIconRefNoImage = 2,
    kPlotIconRefNoMask = 4,
};

// Draws the icon upright into the rectangle of the context's user space.
// kAlignNone fills the rectangle; any other alignment draws the largest
// square that fits, placed as it says ("top" is the rectangle's max y).
// The icon comes from the desktop's icon theme (Qt's icon lookup, with an
// installed freedesktop theme as fallback); without a GUI application or a
// theme icon of that name, a plain page is drawn. Disabled and selected
// transforms dim or tint the icon; the label colour is ignored (Linux has
// no Finder labels). paramErr for a nil context, rectangle or icon.
OSStatus PlotIconRefInContext(CGContextRef inContext, const CGRect* inRect, IconAlignmentType inAlign,
                              IconTransformType inTransform, const RGBColor* inLabelColor, PlotIconRefFlags inFlags,
                              IconRef inIconRef);

namespace IconsDetail {
// Not a platform call: the theme icon name ("text-plain", "folder", ...).
std::string themeName(IconRef icon);
}   // namespace IconsDetail
