/*
 * Holds a picture as a Core Graphics image, as an icon rendered on demand, or as a bare size that
 * becomes a blank bitmap when pixels are first asked for. Drawing passes from drawAtPoint through
 * drawInRect to drawImage, which gets its pixels from CGImageForProposedRect. lockFocusFlipped
 * makes a bitmap the thread's current context and unlockFocus turns it into the new picture, so
 * the two must be paired on one thread. imageNamed serves images from a registry, which it fills
 * through setName.
 */
#include "Platform/AppKit/NSImage.h"

#include "Platform/AppKit/NSBitmapImageRep.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImageNames.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreGraphics/ImageIO.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSBundle.h"

#include <cmath>
#include <map>
#include <string>

NS_DEFINE_CLASS(NSImage, NSObject)

NSString* const NSImageNameAddTemplate = "NSAddTemplate"_ns;
NSString* const NSImageNameRemoveTemplate = "NSRemoveTemplate"_ns;
NSString* const NSImageNameRefreshTemplate = "NSRefreshTemplate"_ns;
NSString* const NSImageNameStopProgressTemplate = "NSStopProgressTemplate"_ns;

namespace {

// Rounds up, so that part of a point still gets a full pixel: 12.2 gives 13. Zero, negative,
// infinite and not-a-number extents give 0.
size_t pixels(CGFloat extent)
{
    return extent > 0 && std::isfinite(extent) ? static_cast<size_t>(std::ceil(extent)) : 0;
}

// The caller owns the context. Core Graphics allocates the memory and picks the row length, as no
// buffer and 0 bytes per row are passed.
CGContextRef createBitmap(size_t width, size_t height)
{
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    return CGBitmapContextCreate(nullptr, width, height, 8, 0, space,
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

CGImageRef createImage(CGImageSourceRef source)
{
    return source && CGImageSourceGetCount(source) > 0 ? CGImageSourceCreateImageAtIndex(source, 0, nullptr) : nullptr;
}

// Takes over the caller's reference: the constructor retains the image for itself, so the one
// passed in is released here. The caller owns the result.
NSImage* imageOf(CGImageRef image)
{
    if (!image)
        return nullptr;
    auto* result = new NSImage(image, NSZeroSize);
    CGImageRelease(image);
    return result;
}

// Registered images by name; each name holds one reference. Never torn
// down: the images live for the process, reachable to the end.
std::map<QString, NSImage*>& registry()
{
    static auto* images = new std::map<QString, NSImage*>;
    return *images;
}

// The system's template glyphs, drawn here as the platform has them built
// in: 12 by 12 points, black strokes on clear, y up.
constexpr size_t kTemplateSide = 12;

// Answers an owned image, or null for a name that is none of the four, which lets imageNamed go on
// to the bundle.
NSImage* drawTemplate(const QString& name)
{
    enum class Glyph { Add, Remove, Refresh, Stop };
    Glyph glyph;
    if (name == NSImageNameAddTemplate->qString())
        glyph = Glyph::Add;
    else if (name == NSImageNameRemoveTemplate->qString())
        glyph = Glyph::Remove;
    else if (name == NSImageNameRefreshTemplate->qString())
        glyph = Glyph::Refresh;
    else if (name == NSImageNameStopProgressTemplate->qString())
        glyph = Glyph::Stop;
    else
        return nullptr;
    CGContextRef context = createBitmap(kTemplateSide, kTemplateSide);
    if (!context)
        return nullptr;
    const CGFloat side = kTemplateSide, middle = side / 2;
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextSetLineWidth(context, 2);
    CGContextSetLineCap(context, kCGLineCapButt);
    CGContextBeginPath(context);
    switch (glyph) {
    case Glyph::Add:
        // A width of 2 centred on 6 covers 5 to 7, whole pixels, so the bar's edges stay sharp.
        CGContextMoveToPoint(context, 1, middle);
        CGContextAddLineToPoint(context, side - 1, middle);
        CGContextMoveToPoint(context, middle, 1);
        CGContextAddLineToPoint(context, middle, side - 1);
        CGContextStrokePath(context);
        break;
    case Glyph::Remove:
        CGContextMoveToPoint(context, 1, middle);
        CGContextAddLineToPoint(context, side - 1, middle);
        CGContextStrokePath(context);
        break;
    case Glyph::Stop:
        CGContextSetLineWidth(context, 1.75F);
        CGContextMoveToPoint(context, 2, 2);
        CGContextAddLineToPoint(context, side - 2, side - 2);
        CGContextMoveToPoint(context, 2, side - 2);
        CGContextAddLineToPoint(context, side - 2, 2);
        CGContextStrokePath(context);
        break;
    case Glyph::Refresh: {
        // Most of a circle, open at the top right, with the arrow's head
        // at its end pointing the way it turns (up).
        const CGFloat radius = 4;
        // Counterclockwise from 60 to 360 degrees, which leaves a gap of 60 and ends at (10, 6),
        // where the movement is straight up.
        const CGFloat start = CGFloat(M_PI / 3), end = CGFloat(2 * M_PI);
        CGContextSetLineWidth(context, 1.75F);
        CGContextAddArc(context, middle, middle, radius, start, end, 0);
        CGContextStrokePath(context);
        const CGFloat tipX = middle + radius, tipY = middle;
        // Stroking used up the arc's path, so the head starts a new one.
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, tipX - 3, tipY - 0.5F);
        CGContextAddLineToPoint(context, tipX + 3, tipY - 0.5F);
        CGContextAddLineToPoint(context, tipX, tipY + 3.5F);
        CGContextClosePath(context);
        CGContextFillPath(context);
        break;
    }
    }
    CGImageRef pixels = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    NSImage* image = imageOf(pixels);
    if (image)
        image->setTemplate(YES);
    return image;
}

}   // namespace

// Shared by drawImage and NSGraphicsContext's setCompositingOperation. An operation without a case
// of its own blends as normal.
CGBlendMode NSCompositingOperationBlendMode(NSCompositingOperation operation)
{
    switch (operation) {
    case NSCompositeClear:
        return kCGBlendModeClear;
    case NSCompositeCopy:
        return kCGBlendModeCopy;
    case NSCompositeSourceIn:
        return kCGBlendModeSourceIn;
    case NSCompositeSourceOut:
        return kCGBlendModeSourceOut;
    case NSCompositeSourceAtop:
        return kCGBlendModeSourceAtop;
    case NSCompositeDestinationOver:
        return kCGBlendModeDestinationOver;
    case NSCompositeDestinationIn:
        return kCGBlendModeDestinationIn;
    case NSCompositeDestinationOut:
        return kCGBlendModeDestinationOut;
    case NSCompositeDestinationAtop:
        return kCGBlendModeDestinationAtop;
    case NSCompositeXOR:
        return kCGBlendModeXOR;
    case NSCompositePlusDarker:
        return kCGBlendModePlusDarker;
    case NSCompositePlusLighter:
        return kCGBlendModePlusLighter;
    default:
        return kCGBlendModeNormal;
    }
}

NSImage::NSImage(NSSize size) : m_size(size) {}

// The pixel size stands in only when both sides are 0, one pixel to a point; any other size is
// kept, and drawing scales the pixels to it.
NSImage::NSImage(CGImageRef image, NSSize size) : m_size(size), m_image(CGImageRetain(image))
{
    if (m_size.width == 0 && m_size.height == 0)
        m_size =
            CGSizeMake(static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image)));
}

// The caller owns the result; it is null for a nil path or when no image can be read from the
// file.
NSImage* NSImage::initWithContentsOfFile(const NSString* path)
{
    if (!path)
        return nullptr;
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithURL(NSURL::fileURLWithPath(path), nullptr));
    return imageOf(createImage(source));
}

NSImage* NSImage::initWithData(const NSData* data)
{
    if (!data)
        return nullptr;
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(data, nullptr));
    return imageOf(createImage(source));
}

// The 32 by 32 points are a nominal size, as nothing is rendered until pixels are asked for. The
// reference acquired here is given back by unlockFocus or the destructor.
NSImage* NSImage::initWithIconRef(OpaqueIconRef* icon)
{
    if (!icon)
        return nullptr;
    auto* image = new NSImage(NSMakeSize(32, 32));
    AcquireIconRef(icon);
    image->m_icon = icon;
    return image;
}

NSImage* NSImage::imageWithContentsOfFile(const NSString* path)
{
    return NSAutorelease(initWithContentsOfFile(path));
}

NSImage* NSImage::imageWithData(const NSData* data)
{
    return NSAutorelease(initWithData(data));
}

NSImage::~NSImage()
{
    // A focus still open is closed while the members it uses are intact; otherwise the thread's
    // current context would stay on this image's bitmap.
    if (m_focus)
        unlockFocus();
    CGImageRelease(m_image);
    CGImageRelease(m_iconImage);
    if (m_icon)
        ReleaseIconRef(m_icon);
    NSRelease(m_background);
    NSRelease(m_name);
}

BOOL NSImage::isValid() const
{
    return m_image || m_icon || (pixels(m_size.width) > 0 && pixels(m_size.height) > 0);
}

void NSImage::setBackgroundColor(NSColor* color)
{
    NSRetain(color);
    NSRelease(m_background);
    m_background = color;
}

// Refuses a name held by another image before changing anything. Otherwise the old name goes
// first, along with the registry's reference, and the new one is entered with a fresh reference; a
// nil name only unregisters.
BOOL NSImage::setName(const NSString* name)
{
    auto& images = registry();
    if (name) {
        auto found = images.find(name->qString());
        if (found != images.end() && found->second != this)
            return NO;
    }
    if (m_name) {
        images.erase(m_name->qString());
        NSString* old = m_name;
        m_name = nullptr;
        NSRelease(old);
        release();
    }
    if (name) {
        m_name = name->copy();
        images[name->qString()] = NSRetain(this);
    }
    return YES;
}

// Looks in the registry, then among the built-in glyphs, then in the main bundle. The result
// belongs to the registry, so callers get no reference of their own. A failed search is not
// remembered and runs again next time.
NSImage* NSImage::imageNamed(const NSString* name)
{
    if (!name || name->length() == 0)
        return nullptr;
    auto& images = registry();
    if (auto found = images.find(name->qString()); found != images.end())
        return found->second;
    if (NSImage* drawn = drawTemplate(name->qString())) {
        // The search above found no holder of this name, so it is not refused. The registry must
        // have its reference before the creating one is released.
        drawn->setName(name);
        drawn->release();   // the registry holds it
        return drawn;
    }
    NSBundle* bundle = NSBundle::mainBundle();
    NSString* path = bundle->pathForResource(name, nullptr);
    // The name was tried as it stands first. Each round tests the path before looking again, so
    // the first hit is kept.
    for (const char* extension : {"png", "tiff", "tif", "jpg", "jpeg", "bmp"}) {
        if (path)
            break;
        path = bundle->pathForResource(name, NSString::stringWithUTF8String(extension));
    }
    NSImage* image = initWithContentsOfFile(path);
    if (!image)
        return nullptr;
    image->setName(name);
    image->release();   // the registry holds it
    return image;
}

// Starts drawing on a bitmap that already shows the present picture. Another call while the focus
// is open does nothing, so a single unlockFocus ends it.
void NSImage::lockFocusFlipped(BOOL flipped)
{
    if (m_focus)
        return;
    const size_t width = pixels(m_size.width), height = pixels(m_size.height);
    m_focus = createBitmap(width, height);
    if (!m_focus)
        return;
    // Drawn before the flip below, which would turn the present picture upside down.
    if (CGImageRef current = m_icon ? imageForPixels(width, height) : m_image)
        CGContextDrawImage(m_focus, CGRectMake(0, 0, m_size.width, m_size.height), current);
    if (flipped) {
        // With the scaling, y becomes height - y: in a bitmap 32 high, y 0 lies on the top edge.
        CGContextTranslateCTM(m_focus, 0, static_cast<CGFloat>(height));
        CGContextScaleCTM(m_focus, 1, -1);
    }
    // Saved before the switch, so that unlockFocus brings back the context current until now.
    NSGraphicsContext::saveCurrentGraphicsState();
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(m_focus, flipped));
}

void NSImage::unlockFocus()
{
    if (!m_focus)
        return;
    CGImageRef drawn = CGBitmapContextCreateImage(m_focus);
    CGImageRelease(m_image);
    m_image = drawn;
    // What was drawn replaces the icon.
    if (m_icon) {
        ReleaseIconRef(m_icon);
        m_icon = nullptr;
    }
    NSGraphicsContext::restoreCurrentGraphicsState();
    CGContextRelease(m_focus);
    m_focus = nullptr;
}

// Without an icon, the stored image is returned whatever size is asked for. An icon is rendered at
// the exact size and only the last rendering is kept, so the result, which the caller does not
// own, may go with the next call for another size.
CGImageRef NSImage::imageForPixels(size_t width, size_t height)
{
    if (!m_icon)
        return m_image;
    if (m_iconImage && CGImageGetWidth(m_iconImage) == width && CGImageGetHeight(m_iconImage) == height)
        return m_iconImage;
    auto bitmap = CFRef<CGContextRef>::adopt(createBitmap(width, height));
    if (!bitmap)
        return nullptr;
    const CGRect all = CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height));
    PlotIconRefInContext(bitmap, &all, kAlignAbsoluteCenter, kTransformNone, nullptr, kPlotIconRefNormalFlags, m_icon);
    CGImageRelease(m_iconImage);
    m_iconImage = CGBitmapContextCreateImage(bitmap);
    return m_iconImage;
}

// Only an icon follows the proposed rectangle, and only when both its sides are at least 1;
// otherwise the image's own size counts. An image without pixels gets a blank bitmap here and
// keeps it.
CGImageRef NSImage::CGImageForProposedRect(NSRect* proposedDestRect, NSGraphicsContext*, const NSDictionary*)
{
    NSSize size = m_size;
    if (m_icon && proposedDestRect && proposedDestRect->size.width >= 1 && proposedDestRect->size.height >= 1)
        size = proposedDestRect->size;
    const size_t width = pixels(size.width), height = pixels(size.height);
    if (m_icon)
        return width && height ? imageForPixels(width, height) : nullptr;
    if (!m_image) {
        auto blank = CFRef<CGContextRef>::adopt(createBitmap(width, height));
        if (!blank)
            return nullptr;
        m_image = CGBitmapContextCreateImage(blank);
    }
    return m_image;
}

NSData* NSImage::TIFFRepresentation()
{
    NSBitmapImageRep* rep = bitmapRepresentation();
    return rep ? rep->TIFFRepresentation() : nullptr;
}

NSBitmapImageRep* NSImage::bitmapRepresentation()
{
    CGImageRef image = CGImageForProposedRect(nullptr, nullptr, nullptr);
    return image ? NSAutorelease(new NSBitmapImageRep(image)) : nullptr;
}

void NSImage::drawImage(CGContextRef port, bool flipped, NSRect rect, NSRect fromRect, NSCompositingOperation operation,
                        CGFloat fraction)
{
    if (rect.size.width == 0 || rect.size.height == 0)
        return;
    // Icons render at the size they take on the surface.
    const CGRect device = CGContextConvertRectToDeviceSpace(port, rect);
    // A 16-point rectangle on a surface with two pixels per point asks for 32 pixels, so an icon
    // stays sharp.
    NSRect wanted = NSMakeRect(0, 0, std::fabs(device.size.width), std::fabs(device.size.height));
    CGImageRef image = CGImageForProposedRect(&wanted, nullptr, nullptr);
    if (!image)
        return;
    CFRef<CGImageRef> part;
    if (!CGRectIsEmpty(fromRect) && m_size.width > 0 && m_size.height > 0) {
        // From image points (origin bottom left) to the image's pixel rows (top first).
        const double sx = CGImageGetWidth(image) / double(m_size.width);
        const double sy = CGImageGetHeight(image) / double(m_size.height);
        // In an image 32 points and 64 pixels high, the lower half (y 0, height 16) starts at row
        // (32 - 0 - 16) * 2 = 32.
        const CGRect crop =
            CGRectMake(static_cast<CGFloat>(fromRect.origin.x * sx),
                       static_cast<CGFloat>((m_size.height - fromRect.origin.y - fromRect.size.height) * sy),
                       static_cast<CGFloat>(fromRect.size.width * sx), static_cast<CGFloat>(fromRect.size.height * sy));
        part = CFRef<CGImageRef>::adopt(CGImageCreateWithImageInRect(image, crop));
        if (!part)
            return;
        image = part;
    }
    CGContextSaveGState(port);
    CGContextSetBlendMode(port, NSCompositingOperationBlendMode(operation));
    CGContextSetAlpha(port, fraction);
    if (flipped) {
        // Mirrored about the rectangle, so the image reads upright in y-down space.
        CGContextTranslateCTM(port, 0, rect.origin.y * 2 + rect.size.height);
        // For y 10 and height 20 the shift is 40 and y becomes 40 - y: 10 and 30 change places, so
        // the rectangle still covers the same area.
        CGContextScaleCTM(port, 1, -1);
    }
    if (m_background && m_background->alphaComponent() > 0) {
        m_background->setFill();
        CGContextFillRect(port, rect);
    }
    CGContextDrawImage(port, rect, image);
    CGContextRestoreGState(port);
}

void NSImage::drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation operation, CGFloat fraction)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (current)
        drawImage(current->graphicsPort(), current->isFlipped(), rect, fromRect, operation, fraction);
}

void NSImage::drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation operation, CGFloat fraction)
{
    // The part taken from the image is drawn at its own size in points, so nothing is scaled.
    const NSSize size = CGRectIsEmpty(fromRect) ? m_size : fromRect.size;
    drawInRect(NSMakeRect(point.x, point.y, size.width, size.height), fromRect, operation, fraction);
}

// The caller owns the copy, which shares the pixels and the icon by reference. The name stays
// behind, since the registry maps a name to one image.
NSImage* NSImage::copy() const
{
    auto* image = new NSImage(m_image, m_size);
    // Set again because the constructor replaces a size of 0 by 0 with the pixel size.
    image->m_size = m_size;
    if (m_icon) {
        AcquireIconRef(m_icon);
        image->m_icon = m_icon;
    }
    image->setBackgroundColor(m_background);
    image->m_template = m_template;
    return image;
}

BOOL NSImage::isEqual(const NSObject* other) const
{
    return other == this;
}

// The address agrees with isEqual, which compares identity.
NSUInteger NSImage::hash() const
{
    return reinterpret_cast<NSUInteger>(this);
}
