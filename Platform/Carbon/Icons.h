// Icon Services: an IconRef names an item's icon by its freedesktop.org icon
// name (the MIME type's icon from shared-mime-info, "folder" for folders);
// whoever draws it looks the name up in the icon theme. There are no Finder
// labels on Linux, so the label is always 0.
#pragma once

#include "Platform/Carbon/Files.h"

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

namespace IconsDetail {
// Not a platform call: the theme icon name ("text-plain", "folder", ...).
std::string themeName(IconRef icon);
}   // namespace IconsDetail
