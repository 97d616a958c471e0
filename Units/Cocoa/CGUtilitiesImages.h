// CGUtilities: images loaded from files, URLs, file references, the
// application's resources, data and memory blocks (the first image of each,
// through ImageIO), images encoded as PNG, TIFF or JPEG data or files, icons
// rendered into images, resized copies, and QuickDraw colours as colour
// records. Every Create and Copy result belongs to the caller; loading
// answers nil for anything that fails and reports nothing.
#pragma once

#include "Platform/Carbon/Icons.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Utilities/ToolboxAll.h"

namespace CGUtilities {

// --- Loading
CGImageRef CGImageCreateWithURL(CFURLRef url);
CGImageRef CGImageCreateWithPath(CFStringRef path);   // a POSIX path
CGImageRef CGImageCreateWithFSRef(const FSRef& file);
CGImageRef CGImageCreateWithData(CFDataRef data);
CGImageRef CGImageCreateWithBytes(const void* bytes, UInt32 length);
CGImageRef CGImageCreateWithBytes(Ptr block);   // a block of NewPtr, its whole size
// The name (extension included) in the main bundle's resources folder.
CGImageRef CGImageLoadFromResource(CFStringRef name);
CGImageRef CGImageLoadFromResource(const ShortString& name);
// The name in a subfolder of the resources.
CGImageRef CGImageLoadFromResource(const ShortString& name, const ShortString& folder);
// The icon drawn centred into a clear image of the size; `flipped`: drawn
// into a y-down focus, as the platform's flipped focus does.
CGImageRef CGImageCreateWithIcon(IconRef icon, CGSize size, bool flipped);

// --- Encoding and saving (types: kUTTypePNG, kUTTypeTIFF, kUTTypeJPEG)
// nil when no encoder takes the type or encoding fails. JPEG at the
// encoder's default quality.
CFDataRef CGImageCopyData(CGImageRef image, CFStringRef type);
// The encoded bytes in a new memory block (DisposePtr); nil when encoding fails.
Ptr CGImageCopyBytes(CGImageRef image, CFStringRef type);
// The image's raw pixel bytes in a new memory block; nil for none.
Ptr CGImageCopyBytes(CGImageRef image);
// By the path's extension: "png", "tiff" or "jpg", exactly (not "jpeg",
// "tif" or upper case). 0 when written, -1 for another extension, a failed
// encoding or a failed write. The file is written to a temporary file that
// is then renamed over the target, so a failure leaves the old file whole.
SInt32 CGImageSaveToFile(CGImageRef image, CFStringRef path);
// Into an existing file, by its extension: the status of writing it, or -1
// when encoding fails.
SInt32 CGImageSaveToFile(CGImageRef image, const FSRef& file);
// Into a new file of the folder: the status of creating it, else as above.
SInt32 CGImageSaveToFile(CGImageRef image, const FSRef& folder, CFStringRef name);

// --- Other
// +1: the image drawn scaled into a new image of the size (truncated); nil
// for nil, a size below one pixel, or when no bitmap can be made.
CGImageRef CGImageCreateCopyWithSize(CGImageRef image, CGSize size);
// Each component divided by 65535; alpha as given.
ATSURGBAlphaColor CGConvertRGBColorToCGRGB(RGBColor color, CGFloat alpha);
void CGConvertRGBColorToCGRGB(RGBColor color, CGFloat alpha, ATSURGBAlphaColor& result);

}   // namespace CGUtilities
