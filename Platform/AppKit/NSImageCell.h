// NSImageCell: an image scaled and aligned in its frame, with an optional
// frame style; the cell of image views and of image columns. The object
// value is the image.
#pragma once

#include "Platform/AppKit/NSCell.h"

enum NSImageScaling : NSUInteger {
    NSImageScaleProportionallyDown = 0,
    NSImageScaleAxesIndependently = 1,
    NSImageScaleNone = 2,
    NSImageScaleProportionallyUpOrDown = 3,
};
inline constexpr NSImageScaling NSScaleProportionally = NSImageScaleProportionallyDown;
inline constexpr NSImageScaling NSScaleToFit = NSImageScaleAxesIndependently;
inline constexpr NSImageScaling NSScaleNone = NSImageScaleNone;

enum NSImageAlignment : NSUInteger {
    NSImageAlignCenter = 0,
    NSImageAlignTop = 1,
    NSImageAlignTopLeft = 2,
    NSImageAlignTopRight = 3,
    NSImageAlignLeft = 4,
    NSImageAlignBottom = 5,
    NSImageAlignBottomLeft = 6,
    NSImageAlignBottomRight = 7,
    NSImageAlignRight = 8,
};

enum NSImageFrameStyle : NSUInteger {
    NSImageFrameNone = 0,
    NSImageFramePhoto = 1,
    NSImageFrameGrayBezel = 2,
    NSImageFrameGroove = 3,
    NSImageFrameButton = 4,
};

class NSImageCell : public NSCell {
    NS_DECLARE_CLASS(NSImageCell, NSCell)
public:
    NSImageCell();
    explicit NSImageCell(NSImage* image);
    NSCell* copy() const override;

    // The image is the object value (nil for anything but an image).
    void setObjectValue(id value) override;
    void setImage(NSImage* image) override;

    NSImageScaling imageScaling() const { return m_scaling; }
    void setImageScaling(NSImageScaling scaling) { m_scaling = scaling; }
    NSImageAlignment imageAlignment() const { return m_imageAlignment; }
    void setImageAlignment(NSImageAlignment alignment) { m_imageAlignment = alignment; }
    NSImageFrameStyle imageFrameStyle() const { return m_frameStyle; }
    void setImageFrameStyle(NSImageFrameStyle style) { m_frameStyle = style; }

    NSRect drawingRectForBounds(NSRect bounds) const override;
    // Where the image lands in the frame: scaled, then aligned.
    NSRect imageRectForBounds(NSRect bounds) const override;
    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;

protected:
    void copySettingsTo(NSCell* other) const override;

private:
    NSImageScaling m_scaling = NSImageScaleProportionallyDown;
    NSImageAlignment m_imageAlignment = NSImageAlignCenter;
    NSImageFrameStyle m_frameStyle = NSImageFrameNone;
};
