/*
 * Loads images through ImageIO, encodes and saves them, renders icons and makes resized copies.
 * The path, file-reference and resource loaders work out a URL and end in CGImageCreateWithURL;
 * memory blocks are wrapped as data and end in CGImageCreateWithData, and both of these take the
 * first image of the source. Saving runs the other way: the extension picks a type, the image is
 * encoded to data, copied into a memory block and written from there. No state is kept between
 * calls.
 */
#include "Units/Cocoa/CGUtilitiesImages.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/FSUtilities.h"

namespace CGUtilities {

namespace {

// The type identifier of a saved file's extension; nil for any other.
CFStringRef typeForExtension(const ShortString& extension)
{
    if (extension == ShortString("png"))
        return kUTTypePNG;
    if (extension == ShortString("tiff"))
        return kUTTypeTIFF;
    if (extension == ShortString("jpg"))
        return kUTTypeJPEG;
    return nullptr;
}

// The first image of a source, which is released; nil for a nil source.
CGImageRef takeFirstImage(CGImageSourceRef source)
{
    if (!source)
        return nullptr;
    // A source can exist for content that holds no decodable image. The result is then nil, and
    // the source is still released below.
    CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
    CFRelease(source);
    return image;
}

ShortString utf8ShortString(const NSString* text)
{
    return text ? ShortString(std::string_view(text->UTF8String())) : ShortString();
}

}   // namespace

CGImageRef CGImageCreateWithURL(CFURLRef url)
{
    return url ? takeFirstImage(CGImageSourceCreateWithURL(url, nullptr)) : nullptr;
}

CGImageRef CGImageCreateWithPath(CFStringRef path)
{
    if (!path)
        return nullptr;
    // The last argument says the path is not a directory. No file is looked up here, so a missing
    // one shows only later, as a nil image.
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    if (!url)
        return nullptr;
    CGImageRef image = CGImageCreateWithURL(url);
    CFRelease(url);
    return image;
}

CGImageRef CGImageCreateWithFSRef(const FSRef& file)
{
    if (!FSUtilities::FSRefExists(file))
        return nullptr;
    CFStringRef path = FSUtilities::FSCopyPath(file);
    if (!path)
        return nullptr;
    CGImageRef image = CGImageCreateWithPath(path);
    CFRelease(path);
    return image;
}

CGImageRef CGImageCreateWithData(CFDataRef data)
{
    return data ? takeFirstImage(CGImageSourceCreateWithData(data, nullptr)) : nullptr;
}

CGImageRef CGImageCreateWithBytes(const void* bytes, UInt32 length)
{
    if (!bytes)
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
    CGImageRef image = CGImageCreateWithData(data);
    CFRelease(data);
    return image;
}

CGImageRef CGImageCreateWithBytes(Ptr block)
{
    if (!block)
        return nullptr;
    // The length comes from the Memory Manager, so the block must be the start of a NewPtr block,
    // not a pointer into one.
    return CGImageCreateWithBytes(block, static_cast<UInt32>(ToolboxAll::GetPtrSize(block)));
}

CGImageRef CGImageLoadFromResource(CFStringRef name)
{
    if (!name)
        return nullptr;
    // The main bundle comes from a Get call and is not ours to release; the folder URL comes from
    // a Copy call and is.
    CFURLRef folder = CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle());
    if (!folder)
        return nullptr;
    // The name is appended without checking that the file exists; CGImageCreateWithURL gives nil
    // if it does not.
    CFURLRef url = CFURLCreateCopyAppendingPathComponent(nullptr, folder, name, false);
    CFRelease(folder);
    if (!url)
        return nullptr;
    CGImageRef image = CGImageCreateWithURL(url);
    CFRelease(url);
    return image;
}

CGImageRef CGImageLoadFromResource(const ShortString& name)
{
    return CGImageLoadFromResource(CFUtilities::CFSTR(name));
}

CGImageRef CGImageLoadFromResource(const ShortString& name, const ShortString& folder)
{
    // Unlike the folderless loader, this asks the bundle to search, so a missing resource already
    // gives a nil URL. The type is nil because the name carries its own extension.
    CFURLRef url =
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFUtilities::CFSTR(name), nullptr, CFUtilities::CFSTR(folder));
    if (!url)
        return nullptr;
    CGImageRef image = CGImageCreateWithURL(url);
    CFRelease(url);
    return image;
}

CGImageRef CGImageCreateWithIcon(IconRef icon, CGSize size, bool flipped)
{
    auto* canvas = NSAutorelease(new NSImage(size));
    canvas->lockFocusFlipped(flipped);
    // Locking focus made the canvas the current drawing target, so its context is the one the icon
    // must be plotted into, before the unlock.
    if (NSGraphicsContext* focus = NSGraphicsContext::currentContext()) {
        const CGRect rect{{0, 0}, size};
        PlotIconRefInContext(focus->graphicsPort(), &rect, kAlignAbsoluteCenter, kTransformNone, nullptr,
                             kPlotIconRefNormalFlags, icon);
    }
    canvas->unlockFocus();
    CGImageRef image = canvas->CGImageForProposedRect(nullptr, NSGraphicsContext::currentContext(), nullptr);
    // The image belongs to the autoreleased canvas. The retain gives the caller a reference of its
    // own that outlasts it.
    return CGImageRetain(image);
}

CFDataRef CGImageCopyData(CGImageRef image, CFStringRef type)
{
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    // The count of 1 is a promise to the encoder: exactly one image has to be added before
    // finalizing.
    CGImageDestinationRef destination = CGImageDestinationCreateWithData(data, type, 1, nullptr);
    if (!destination) {
        CFRelease(data);
        return nullptr;
    }
    CGImageDestinationAddImage(destination, image, nullptr);
    // The data is complete only once finalizing succeeds, so a failure discards it rather than
    // returning a partial file.
    const bool written = CGImageDestinationFinalize(destination);
    CFRelease(destination);
    if (!written) {
        CFRelease(data);
        return nullptr;
    }
    return data;
}

Ptr CGImageCopyBytes(CGImageRef image, CFStringRef type)
{
    CFDataRef data = CGImageCopyData(image, type);
    if (!data)
        return nullptr;
    Ptr block = CFUtilities::CFDataCopyBytes(data);
    CFRelease(data);
    return block;
}

Ptr CGImageCopyBytes(CGImageRef image)
{
    // These are the stored pixels with no header, so a reader needs the image's own bytes per row
    // and pixel format to interpret them.
    CFDataRef data = CGDataProviderCopyData(CGImageGetDataProvider(image));
    if (!data)
        return nullptr;
    Ptr block = CFUtilities::CFDataCopyBytes(data);
    CFRelease(data);
    return block;
}

SInt32 CGImageSaveToFile(CGImageRef image, CFStringRef path)
{
    // Every early exit returns this -1; only a successful write changes it to 0.
    SInt32 result = -1;
    if (!path)
        return result;
    NSString* extension = path->pathExtension();
    CFStringRef type = typeForExtension(utf8ShortString(extension));
    if (!type)
        return result;
    Ptr block = CGImageCopyBytes(image, type);
    if (!block)
        return result;
    auto* data = new NSData(block, static_cast<NSUInteger>(ToolboxAll::GetPtrSize(block)));
    // Atomically: a failed or interrupted write must not leave a cut-off file
    // where a good one was.
    if (data->writeToFile(path, YES))
        result = 0;
    // The data object goes before the block it was built from, so it never outlives those bytes.
    data->release();
    ToolboxAll::DisposePtr(block);
    return result;
}

SInt32 CGImageSaveToFile(CGImageRef image, const FSRef& file)
{
    CFStringRef type = typeForExtension(FSUtilities::FSGetExtension(file));
    // An unsupported extension and a failed encoding both leave the block nil, and the file is
    // then not touched.
    Ptr block = type ? CGImageCopyBytes(image, type) : nullptr;
    if (!block)
        return -1;
    const SInt32 status = FSUtilities::FSWriteDataFork(file, block);
    ToolboxAll::DisposePtr(block);
    return status;
}

SInt32 CGImageSaveToFile(CGImageRef image, const FSRef& folder, CFStringRef name)
{
    FSRef file{};
    // An FSRef can only refer to an existing file, so the file is created before the image is
    // encoded and written into it.
    const SInt32 status = FSUtilities::FSCreateFile(name, folder, file);
    if (status != 0)
        return status;
    return CGImageSaveToFile(image, file);
}

CGImageRef CGImageCreateCopyWithSize(CGImageRef image, CGSize size)
{
    // Written as "not greater than 0" so that a NaN dimension is refused along with zero and
    // negative ones.
    if (!image || !(size.width > 0) || !(size.height > 0))
        return nullptr;
    Ptr buffer = nullptr;
    CGContextRef context = CGBitmapContextCreate(size, buffer);
    if (!context)
        return nullptr;   // the callers handle nil; the input is no resized copy
    // Truncated to whole pixels: a size of 100.7 by 50.2 is drawn into 100 by 50. The proportions
    // are not kept; the image is stretched to fill.
    const CGRect bounds{{0, 0}, CGSizeTruncate(size)};
    CGContextClearRect(context, bounds);
    CGContextSetInterpolationQuality(context, kCGInterpolationHigh);
    CGContextDrawImage(context, bounds, image);
    CGImageRef copy = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    // The context draws into this buffer, so it is disposed only after the image has been taken
    // and the context released.
    ToolboxAll::DisposePtr(buffer);
    return copy;
}

ATSURGBAlphaColor CGConvertRGBColorToCGRGB(RGBColor color, CGFloat alpha)
{
    // The divisor is a double on purpose: integer division would turn every component below 65535
    // into 0. For example, 13107 gives 0.2.
    return ATSURGBAlphaColor{static_cast<CGFloat>(color.red / 65535.0), static_cast<CGFloat>(color.green / 65535.0),
                             static_cast<CGFloat>(color.blue / 65535.0), alpha};
}

void CGConvertRGBColorToCGRGB(RGBColor color, CGFloat alpha, ATSURGBAlphaColor& result)
{
    result = CGConvertRGBColorToCGRGB(color, alpha);
}

}   // namespace CGUtilities
