// NSImage, for now the part that drawing into an image needs: a size in
// points (one pixel each), one Core Graphics image as its representation,
// and focus locking, which makes a bitmap over the image the current
// graphics context until unlockFocus.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreGraphics/CGImage.h"

class NSImage : public NSObject {
    NS_DECLARE_CLASS(NSImage, NSObject)
public:
    explicit NSImage(NSSize size);   // initWithSize:, no pixels yet
    NSImage(CGImageRef image, NSSize size);   // initWithCGImage:size:; a zero size takes the image's

    NSSize size() const { return m_size; }
    void setSize(NSSize size) { m_size = size; }

    // Draws the image's pixels into a new bitmap of its size (rounded up to
    // whole pixels) and makes a context over it current; `flipped`: user
    // space is y-down from the top edge. Calls do not nest.
    void lockFocus() { lockFocusFlipped(NO); }
    void lockFocusFlipped(BOOL flipped);
    // Keeps what was drawn as the image's pixels and brings the previous
    // context back.
    void unlockFocus();

    // Not retained: the representation (a clear image of the size when
    // nothing was drawn yet); nil for a size below one pixel. The rectangle,
    // context and hints are ignored.
    CGImageRef CGImageForProposedRect(NSRect* proposedDestRect, NSGraphicsContext* context, const NSDictionary* hints);

protected:
    ~NSImage() override;

private:
    NSSize m_size;
    CGImageRef m_image = nullptr;   // retained
    CGContextRef m_focus = nullptr;   // retained while focus is locked
};
