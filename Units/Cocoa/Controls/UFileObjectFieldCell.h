// NSFileObjectFieldCell: an image-text cell for a path, showing the item's
// icon (from the desktop's icon theme, at up to 128 x 128, drawn at the image
// size) and its display name; NSFileObjectFieldHUDCell draws the name in
// white, for dark panels. The object value is the path (an attributed string
// counts by its string). Main thread only.
#pragma once

#include "Units/Cocoa/Controls/UImageTextCell.h"

class NSFileObjectFieldCell : public NSImageTextCell {
    NS_DECLARE_CLASS(NSFileObjectFieldCell, NSImageTextCell)
public:
    NSFileObjectFieldCell();
    NSCell* copy() const override;

    static constexpr NSSize kMaximumImageSize{128, 128};

    // The path shown; nil without one.
    NSString* path() const;
    NSSize maximumImageSize() const { return kMaximumImageSize; }
    // The path's icon; nil when nothing is at the path.
    NSImage* textImage() const override;
    // The path's display name; nil without a path.
    NSString* text() const override;

protected:
    ~NSFileObjectFieldCell() override;

private:
    // The icon of the last path asked for: a drawing asks several times,
    // and the icon theme is slow to search.
    mutable NSString* m_iconPath = nullptr;   // retained
    mutable NSImage* m_icon = nullptr;   // retained
};

class NSFileObjectFieldHUDCell : public NSFileObjectFieldCell {
    NS_DECLARE_CLASS(NSFileObjectFieldHUDCell, NSFileObjectFieldCell)
public:
    NSCell* copy() const override;
    NSColor* textColor() const override;
};
