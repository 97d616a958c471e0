// NSImageTextCell: an image followed by one line of text, as table rows of
// files show them. The image is drawn 2 points in from the cell's left edge
// at the image size (16 x 16 from the first drawing on), the text 8 points
// after the image, white while the cell is highlighted, else black.
//
// The text is the object value's string; the image is the cell's image
// (subclasses answer others). Images are drawn upright in flipped and
// unflipped views alike (NSImage's drawing), so the flipped-image option is
// kept as a setting only. Main thread only.
#pragma once

#include "Platform/AppKit/NSTextFieldCell.h"

class NSImage;

class NSImageTextCell : public NSTextFieldCell {
    NS_DECLARE_CLASS(NSImageTextCell, NSTextFieldCell)
public:
    NSImageTextCell();
    explicit NSImageTextCell(const NSString* text);
    NSCell* copy() const override;

    static constexpr NSSize kDefaultImageSize{16, 16};
    // The truncation position that draws the text whole.
    static constexpr SInt32 kNoTruncation = 3;

    virtual NSString* text() const { return stringValue(); }
    virtual NSImage* textImage() const { return image(); }
    virtual NSColor* textColor() const;
    virtual NSPoint imageOffset() const { return NSMakePoint(2, 0); }
    virtual CGFloat imageTextMargin() const { return 8; }
    // A position of the string truncation (start, middle, end), or 3: none.
    virtual SInt32 textTruncation() const { return kNoTruncation; }

    NSSize imageSize() const { return m_imageSize; }
    void setImageSize(NSSize size);
    BOOL flippedImage() const { return m_flippedImage; }
    void setFlippedImage(BOOL flag) { m_flippedImage = flag; }
    BOOL alignTextVertically() const { return m_alignTextVertically; }
    void setAlignTextVertically(BOOL flag) { m_alignTextVertically = flag; }

    // Applies the 16 x 16 default the first time, then answers the image size.
    NSSize imageSizeForView(NSView* view);
    CGFloat maximumTextWidth(NSRect frame) const { return frame.size.width - 16; }
    // Where the image goes: the frame's origin moved by the image offset, at
    // the image size; the zero rectangle without an image.
    NSRect imageFrame(NSRect cellFrame) const;
    // Where the text goes: from the image's right edge plus the margin to the
    // frame's right edge, so it stays inside its column. Without an image it
    // starts at the margin from the frame's left edge.
    NSRect textFrame(NSRect cellFrame) const;

    void drawWithFrame(NSRect cellFrame, NSView* controlView) override;
    void drawInteriorWithFrame(NSRect cellFrame, NSView* controlView) override;

protected:
    void copySettingsTo(NSCell* other) const override;

private:
    NSSize m_imageSize{0, 0};
    BOOL m_alignTextVertically = NO;
    BOOL m_flippedImage = NO;
    BOOL m_didSetImage = NO;
};
