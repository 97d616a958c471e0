/*
 * Wraps one retained Core Graphics image and converts between it and encoded data through ImageIO.
 * Decoding takes the first image of the data; encoding picks a type identifier, writes to a memory
 * destination and returns nil on failure.
 */
#include "Platform/AppKit/NSBitmapImageRep.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "Platform/CoreServices/UTType.h"

NS_DEFINE_CLASS(NSBitmapImageRep, NSObject)

NSString* const NSImageCompressionFactor = "NSImageCompressionFactor"_ns;

// The size starts out equal to the pixel dimensions. Later setSize calls change only that value,
// not what pixelsWide and pixelsHigh report.
NSBitmapImageRep::NSBitmapImageRep(CGImageRef image)
    : m_image(CGImageRetain(image)),
      m_size(CGSizeMake(static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image))))
{
}

NSBitmapImageRep::~NSBitmapImageRep()
{
    CGImageRelease(m_image);
}

NSBitmapImageRep* NSBitmapImageRep::imageRepWithData(const NSData* data)
{
    if (!data)
        return nullptr;
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data, nullptr));
    if (!source || CGImageSourceGetCount(source) == 0)
        return nullptr;
    auto image = CFRef<CGImageRef>::adopt(CGImageSourceCreateImageAtIndex(source, 0, nullptr));
    // The new object retains the image itself, so the reference held by the local CFRef can go
    // when the function returns.
    return image ? NSAutorelease(new NSBitmapImageRep(image)) : nullptr;
}

NSData* NSBitmapImageRep::representationUsingType(NSBitmapImageFileType type, const NSDictionary* properties) const
{
    CFStringRef identifier = nullptr;
    switch (type) {
    case NSTIFFFileType:
        identifier = kUTTypeTIFF;
        break;
    case NSBMPFileType:
        identifier = "com.microsoft.bmp"_cf;
        break;
    case NSJPEGFileType:
        identifier = kUTTypeJPEG;
        break;
    case NSPNGFileType:
        identifier = kUTTypePNG;
        break;
    default:
        return nullptr;
    }
    if (!m_image)
        return nullptr;
    NSMutableData* data = NSMutableData::data();
    auto destination =
        CFRef<CGImageDestinationRef>::adopt(CGImageDestinationCreateWithData(data, identifier, 1, nullptr));
    if (!destination)
        return nullptr;
    CFRef<CFDictionaryRef> options;
    // The compression factor is passed on for JPEG alone, and a value that is not an NSNumber is
    // ignored, leaving the encoder's default.
    if (type == NSJPEGFileType && properties) {
        if (auto* factor = dynamic_cast<NSNumber*>(properties->objectForKey(NSImageCompressionFactor)))
            options = CFRef<CFDictionaryRef>::retain(
                NSDictionary::dictionaryWithObject(factor, kCGImageDestinationLossyCompressionQuality));
    }
    CGImageDestinationAddImage(destination, m_image, options);
    // The encoded bytes are complete only once finalizing succeeds, so the data is withheld
    // otherwise.
    return CGImageDestinationFinalize(destination) ? data : nullptr;
}

NSInteger NSBitmapImageRep::pixelsWide() const
{
    return static_cast<NSInteger>(CGImageGetWidth(m_image));
}

NSInteger NSBitmapImageRep::pixelsHigh() const
{
    return static_cast<NSInteger>(CGImageGetHeight(m_image));
}

BOOL NSBitmapImageRep::hasAlpha() const
{
    // The skip variants have a fourth channel whose contents are padding, so they count as having
    // no alpha.
    const CGImageAlphaInfo info = CGImageGetAlphaInfo(m_image);
    return info != kCGImageAlphaNone && info != kCGImageAlphaNoneSkipFirst && info != kCGImageAlphaNoneSkipLast;
}
