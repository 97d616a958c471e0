// NSImageView: a control showing an image through its NSImageCell, scaled
// and aligned as the cell says, with an optional frame.
#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSImageCell.h"

class NSImageView : public NSControl {
    NS_DECLARE_CLASS(NSImageView, NSControl)
public:
    NSImageView();
    explicit NSImageView(NSRect frame);
    static NSImageView* imageViewWithImage(NSImage* image);

    NSImageCell* imageCell() const { return static_cast<NSImageCell*>(cell()); }
    NSImage* image() const { return cell()->image(); }
    virtual void setImage(NSImage* image);
    NSImageScaling imageScaling() const { return imageCell()->imageScaling(); }
    void setImageScaling(NSImageScaling scaling);
    NSImageAlignment imageAlignment() const { return imageCell()->imageAlignment(); }
    void setImageAlignment(NSImageAlignment alignment);
    NSImageFrameStyle imageFrameStyle() const { return imageCell()->imageFrameStyle(); }
    void setImageFrameStyle(NSImageFrameStyle style);
    BOOL isEditable() const { return cell()->isEditable(); }
    void setEditable(BOOL flag) { cell()->setEditable(flag); }
    BOOL animates() const { return m_animates; }
    void setAnimates(BOOL flag) { m_animates = flag; }
    // An image view's value is its image.
    void setObjectValue(id value) override;

private:
    BOOL m_animates = YES;
};
