// NSImageUtilities, the extension group of NSImage: images from the main
// bundle's resources and from Core Graphics images, their Core Graphics
// form, conversion to another colour space, encoding and drawing.
//
// Resource names are counted strings, read as UTF-8. The "init" forms
// answer +1 (or nil); the others are autoreleased.
#pragma once

#include "Platform/AppKit/NSBitmapImageRep.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace NSImageUtilities {

// The main bundle's pathForResource:ofType:; nil when no file loads.
NSImage* initWithResource(const ShortString& name, const ShortString& extension);
// "/<resourcePath>/<name>" (a doubled slash the file system reads as one).
NSImage* initWithResource(const ShortString& fileName);
NSImage* imageWithResource(const ShortString& name, const ShortString& type);
NSImage* imageWithResource(const ShortString& fileName);
// Its size in points is the image's size in pixels.
NSImage* imageWithCGImage(CGImageRef image);

// Not owned by the caller: the whole image, or the image for a size.
CGImageRef CGImage(NSImage* self);
CGImageRef CGImageWithSize(NSImage* self, NSSize size);
CGFloat width(const NSImage* self);
CGFloat height(const NSImage* self);

// Redrawn into a bitmap of one byte per pixel, no alpha, in the named colour
// space; nil when the space is unknown or the bitmap cannot be made (a
// space of more than one component does not fit one byte per pixel).
NSImage* imageWithColorSpace(NSImage* self, CFStringRef colorSpaceName);
// Encoded by an image destination of the type; nil when nothing encodes it.
NSData* dataForType(NSImage* self, CFStringRef type);
// Through the TIFF form and a bitmap representation, compression factor 1.
NSData* dataForRepresentation(NSImage* self, NSBitmapImageFileType type);
bool writeToFile(NSImage* self, const NSString* path, NSBitmapImageFileType type);
// The whole image, source-over, full opacity (the platform method does this).
inline void drawInRect(NSImage* self, NSRect rect)
{
    self->drawInRect(rect);
}
// The image's CGImage straight into the current context's port, with the
// blend mode and the fraction as alpha, inside a saved state; no flip.
void drawInRect(NSImage* self, NSRect rect, int32_t blendMode, CGFloat fraction);

}   // namespace NSImageUtilities
