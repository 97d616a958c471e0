// NSBitmapImageRep: the pixels of one decoded image and the encoders the
// platform offers for them (through ImageIO).
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreGraphics/CGImage.h"

enum NSBitmapImageFileType : NSUInteger {
    NSTIFFFileType = 0,
    NSBMPFileType = 1,
    NSGIFFileType = 2,
    NSJPEGFileType = 3,
    NSPNGFileType = 4,
    NSJPEG2000FileType = 5,
};

// A CFNumber from 0 to 1: JPEG quality (1 is the best); other types ignore it.
extern NSString* const NSImageCompressionFactor;

class NSBitmapImageRep : public NSObject {
    NS_DECLARE_CLASS(NSBitmapImageRep, NSObject)
public:
    explicit NSBitmapImageRep(CGImageRef image);   // initWithCGImage:

    // Autoreleased; nil for nil data or data ImageIO cannot read.
    static NSBitmapImageRep* imageRepWithData(const NSData* data);

    // Autoreleased encoded data; nil for a type nothing encodes here (GIF and
    // JPEG 2000) or when encoding fails.
    NSData* representationUsingType(NSBitmapImageFileType type, const NSDictionary* properties) const;
    NSData* TIFFRepresentation() const { return representationUsingType(NSTIFFFileType, nullptr); }

    CGImageRef CGImage() const { return m_image; }   // not retained
    NSInteger pixelsWide() const;
    NSInteger pixelsHigh() const;
    NSSize size() const { return m_size; }
    void setSize(NSSize size) { m_size = size; }
    BOOL hasAlpha() const;

protected:
    ~NSBitmapImageRep() override;

private:
    CGImageRef m_image;   // retained
    NSSize m_size;
};
