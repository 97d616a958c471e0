/*
 * Loads images from the main bundle, wraps and extracts Core Graphics images, and redraws, encodes
 * and draws them. Most of the work passes through the image's CGImage, which can be nil and is
 * tested before it is encoded or drawn. The autoreleased loaders wrap the owning ones, and writing
 * to a file goes through the bitmap encoding.
 */
#include "Units/Cocoa/NSImageUtilities.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "Platform/Foundation/NSBundle.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

namespace NSImageUtilities {

namespace {

NSString* str(const ShortString& text)
{
    return NSStringShortStringUtilities::stringWithShortString(text);
}

}   // namespace

NSImage* initWithResource(const ShortString& name, const ShortString& extension)
{
    return NSImage::initWithContentsOfFile(NSBundle::mainBundle()->pathForResource(str(name), str(extension)));
}

NSImage* initWithResource(const ShortString& fileName)
{
    NSString* path = NSString::stringWithFormat("/%@/%@", NSBundle::mainBundle()->resourcePath(), str(fileName));
    return NSImage::initWithContentsOfFile(path);
}

NSImage* imageWithResource(const ShortString& name, const ShortString& type)
{
    // Balances the ownership that the init form hands over.
    return NSAutorelease(initWithResource(name, type));
}

NSImage* imageWithResource(const ShortString& fileName)
{
    return NSAutorelease(initWithResource(fileName));
}

NSImage* imageWithCGImage(CGImageRef image)
{
    if (!image)
        return nullptr;
    const NSSize size =
        NSMakeSize(static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image)));
    return NSAutorelease(new NSImage(image, size));
}

CGImageRef CGImage(NSImage* self)
{
    // Without a proposed rectangle the image is taken at its own size; the current context, which
    // may be nil, serves as a hint for choosing the representation.
    return self->CGImageForProposedRect(nullptr, NSGraphicsContext::currentContext(), nullptr);
}

CGImageRef CGImageWithSize(NSImage* self, NSSize size)
{
    // A local copy, because the call may adjust the rectangle it is given; the adjusted value is
    // dropped.
    NSRect rect = NSMakeRect(0, 0, size.width, size.height);
    return self->CGImageForProposedRect(&rect, NSGraphicsContext::currentContext(), nullptr);
}

CGFloat width(const NSImage* self)
{
    return self->size().width;
}

CGFloat height(const NSImage* self)
{
    return self->size().height;
}

NSImage* imageWithColorSpace(NSImage* self, CFStringRef colorSpaceName)
{
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateWithName(colorSpaceName));
    if (!space)
        return nullptr;
    const NSSize size = self->size();
    // Fractions are cut off, so 10.7 points become 10 pixels. Zero, negative and NaN sizes all
    // become 0, since converting a negative or NaN float to size_t is undefined.
    const size_t pixelsWide = size.width > 0 ? static_cast<size_t>(size.width) : 0;
    const size_t pixelsHigh = size.height > 0 ? static_cast<size_t>(size.height) : 0;
    // Core Graphics allocates the memory itself here. The row length equals the width because a
    // pixel takes one byte: 100 by 50 needs 5000 bytes.
    auto context =
        CFRef<CGContextRef>::adopt(CGBitmapContextCreate(nullptr, pixelsWide, pixelsHigh, 8, pixelsWide, space, 0));
    // The platform's routine drew into whatever came back; no bitmap, no image.
    if (!context)
        return nullptr;
    CGContextSetInterpolationQuality(context, kCGInterpolationHigh);
    CGContextSetShouldAntialias(context, true);
    const CGRect all = CGRectMake(0, 0, size.width, size.height);
    CGContextClearRect(context, all);
    // An image without a CGImage still yields a result, namely the cleared bitmap.
    if (CGImageRef pixels = CGImage(self))
        CGContextDrawImage(context, all, pixels);
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
    // The result's size comes from the bitmap's pixels, so a source of 10.7 points comes back as
    // 10.
    return imageWithCGImage(image);
}

NSData* dataForType(NSImage* self, CFStringRef type)
{
    NSMutableData* data = NSMutableData::data();
    // The destination writes into the data object, which is complete only once finalizing has
    // succeeded; before that it must not be handed out. The count of 1 matches the single image
    // added below.
    auto destination = CFRef<CGImageDestinationRef>::adopt(CGImageDestinationCreateWithData(data, type, 1, nullptr));
    if (!destination)
        return nullptr;
    CGImageRef image = CGImage(self);
    if (!image)
        return nullptr;
    CGImageDestinationAddImage(destination, image, nullptr);
    return CGImageDestinationFinalize(destination) ? data : nullptr;
}

NSData* dataForRepresentation(NSImage* self, NSBitmapImageFileType type)
{
    // The TIFF form is an intermediate step: it gives a bitmap representation to encode from,
    // whatever kind of representation the image holds.
    NSData* tiff = self->TIFFRepresentation();
    if (!tiff)
        return nullptr;
    NSBitmapImageRep* bitmap = NSBitmapImageRep::imageRepWithData(tiff);
    if (!bitmap)
        return nullptr;
    return bitmap->representationUsingType(
        type, NSDictionary::dictionaryWithObject(NSNumber::numberWithFloat(1.0F), NSImageCompressionFactor));
}

bool writeToFile(NSImage* self, const NSString* path, NSBitmapImageFileType type)
{
    NSData* data = dataForRepresentation(self, type);
    // NO writes straight to the path rather than through a temporary file, so a failed write can
    // leave a partial file there.
    return data && data->writeToFile(path, NO);
}

void drawInRect(NSImage* self, NSRect rect, int32_t blendMode, CGFloat fraction)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    CGImageRef image = CGImage(self);
    // Both tests come before the state is saved, so the early return leaves no save without its
    // restore.
    if (!current || !image)
        return;
    CGContextRef port = current->graphicsPort();
    // Blend mode and alpha belong to the context, and without the save and restore they would
    // affect whatever is drawn next.
    CGContextSaveGState(port);
    CGContextSetBlendMode(port, static_cast<CGBlendMode>(blendMode));
    CGContextSetAlpha(port, fraction);
    CGContextDrawImage(port, rect, image);
    CGContextRestoreGState(port);
}

}   // namespace NSImageUtilities
