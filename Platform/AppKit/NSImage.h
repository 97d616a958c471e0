// NSImage: a size in points (one pixel each) and one representation: a
// Core Graphics image (from a file, data, a bitmap representation or
// drawing under lockFocus) or an icon, which is rendered afresh at each
// size it is drawn or asked for, so icons stay crisp.
//
// Drawing (drawInRect:fromRect:..., drawAtPoint:...) goes into the current
// graphics context and honours its flipped flag: the image shows upright
// in flipped and unflipped contexts alike. Knowingly different from the
// platform, whose older drawing calls show images upside down in flipped
// contexts. A template image (setTemplate) draws as given.
//
// Focus locking makes a bitmap over the image the current context until
// unlockFocus. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreGraphics/CGImage.h"

class NSBitmapImageRep;
class NSColor;
struct OpaqueIconRef;

// The platform's compositing operations (values as on the platform).
enum NSCompositingOperation : NSUInteger {
    NSCompositeClear = 0,
    NSCompositeCopy = 1,
    NSCompositeSourceOver = 2,
    NSCompositeSourceIn = 3,
    NSCompositeSourceOut = 4,
    NSCompositeSourceAtop = 5,
    NSCompositeDestinationOver = 6,
    NSCompositeDestinationIn = 7,
    NSCompositeDestinationOut = 8,
    NSCompositeDestinationAtop = 9,
    NSCompositeXOR = 10,
    NSCompositePlusDarker = 11,
    NSCompositeHighlight = 12,   // draws as source-over
    NSCompositePlusLighter = 13,
};
// The Core Graphics blend mode of an operation.
CGBlendMode NSCompositingOperationBlendMode(NSCompositingOperation operation);

class NSImage : public NSObject {
    NS_DECLARE_CLASS(NSImage, NSObject)
public:
    explicit NSImage(NSSize size);   // initWithSize:, no pixels yet
    NSImage(CGImageRef image, NSSize size);   // initWithCGImage:size:; a zero size takes the image's pixels

    // The failable initialisers, +1 or nil: a file or data ImageIO cannot
    // read gives nil; the size is the image's pixel size.
    static NSImage* initWithContentsOfFile(const NSString* path);
    static NSImage* initWithData(const NSData* data);
    // The icon at 32 × 32 points until setSize; acquires the icon.
    static NSImage* initWithIconRef(OpaqueIconRef* icon);
    // Autoreleased forms.
    static NSImage* imageWithContentsOfFile(const NSString* path);
    static NSImage* imageWithData(const NSData* data);

    NSSize size() const { return m_size; }
    void setSize(NSSize size) { m_size = size; }
    // Only images that could be drawn: a representation, or a size of at
    // least one pixel to draw into.
    BOOL isValid() const;
    // Filled under the image's pixels when it is drawn or made into a
    // bitmap; clear by default. Retained.
    NSColor* backgroundColor() const { return m_background; }
    void setBackgroundColor(NSColor* color);
    BOOL isTemplate() const { return m_template; }
    void setTemplate(BOOL isTemplate) { m_template = isTemplate; }
    NSString* name() const { return m_name; }
    // Registers the image under the name for imageNamed (the name owns a
    // reference); nil or another name unregisters the old one. NO when the
    // name belongs to another image.
    BOOL setName(const NSString* name);
    // The registered image of that name, else an image file of that name
    // (with or without an image extension) in the main bundle's resources,
    // loaded and registered; nil when there is none. Not retained.
    static NSImage* imageNamed(const NSString* name);

    // Draws the image's pixels into a new bitmap of its size (rounded up to
    // whole pixels) and makes a context over it current; `flipped`: user
    // space is y-down from the top edge. Calls do not nest.
    void lockFocus() { lockFocusFlipped(NO); }
    void lockFocusFlipped(BOOL flipped);
    // Keeps what was drawn as the image's pixels and brings the previous
    // context back.
    void unlockFocus();

    // Not retained (valid while the image lives unchanged): the pixels for
    // the proposed rectangle's size (an icon is rendered at that size; other
    // images answer their representation), else for the image's size; a
    // clear image of the size when nothing was drawn yet; nil for a size
    // below one pixel. The context and hints are ignored.
    CGImageRef CGImageForProposedRect(NSRect* proposedDestRect, NSGraphicsContext* context, const NSDictionary* hints);
    // Autoreleased TIFF data of the pixels; nil without any.
    NSData* TIFFRepresentation();
    // The representation as a bitmap (autoreleased); nil without pixels.
    NSBitmapImageRep* bitmapRepresentation();

    // Draws the part `fromRect` (image points, origin at the bottom left; the
    // zero rectangle: the whole image) into `rect` of the current context,
    // with the operation and the fraction as alpha.
    void drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation operation, CGFloat fraction);
    // The whole image, source-over, full opacity: the system's colour group
    // replaces the platform method with this form.
    void drawInRect(NSRect rect) { drawInRect(rect, NSZeroRect, NSCompositeSourceOver, 1); }
    // At its own size with its lower left corner (upper left in a flipped
    // context) at the point.
    void drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation operation, CGFloat fraction);

    NSImage* copy() const;   // +1, sharing the pixels
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;

protected:
    ~NSImage() override;

private:
    CGImageRef imageForPixels(size_t width, size_t height);
    void drawImage(CGContextRef port, bool flipped, NSRect rect, NSRect fromRect, NSCompositingOperation operation,
                   CGFloat fraction);

    NSSize m_size;
    CGImageRef m_image = nullptr;   // retained
    OpaqueIconRef* m_icon = nullptr;   // acquired
    CGImageRef m_iconImage = nullptr;   // the icon at the last size asked for
    CGContextRef m_focus = nullptr;   // retained while focus is locked
    NSColor* m_background = nullptr;
    NSString* m_name = nullptr;
    BOOL m_template = NO;
};
