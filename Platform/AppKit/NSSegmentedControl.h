// NSSegmentedControl: a row of segments, each with a label or an image, a
// width (0: fitted to its content), a tag and an enabled flag. Tracking
// modes: select one (a click selects the segment alone), select any (a
// click toggles it), momentary (selected only while pressed). A click
// sends the action; selectedSegment is the last segment selected.
#pragma once

#include "Platform/AppKit/NSControl.h"

#include <vector>

class NSImage;

enum NSSegmentSwitchTracking : NSUInteger {
    NSSegmentSwitchTrackingSelectOne = 0,
    NSSegmentSwitchTrackingSelectAny = 1,
    NSSegmentSwitchTrackingMomentary = 2,
};

enum NSSegmentStyle : NSInteger {
    NSSegmentStyleAutomatic = 0,
    NSSegmentStyleRounded = 1,
    NSSegmentStyleTexturedRounded = 2,
    NSSegmentStyleRoundRect = 3,
    NSSegmentStyleTexturedSquare = 4,
    NSSegmentStyleCapsule = 5,
    NSSegmentStyleSmallSquare = 6,
};

class NSSegmentedControl : public NSControl {
    NS_DECLARE_CLASS(NSSegmentedControl, NSControl)
public:
    NSSegmentedControl();
    explicit NSSegmentedControl(NSRect frame);

    using NSControl::setEnabled;
    using NSControl::setMenu;
    using NSControl::setTag;
    using NSControl::setToolTip;

    NSInteger segmentCount() const { return NSInteger(m_segments.size()); }
    void setSegmentCount(NSInteger count);
    NSInteger selectedSegment() const { return m_selectedSegment; }
    // -1 deselects every segment.
    void setSelectedSegment(NSInteger segment);
    BOOL selectSegmentWithTag(NSInteger tag);
    void setSelected(BOOL selected, NSInteger segment);   // setSelected:forSegment:
    BOOL isSelectedForSegment(NSInteger segment) const;
    void setLabel(const NSString* label, NSInteger segment);
    NSString* labelForSegment(NSInteger segment) const;
    void setImage(NSImage* image, NSInteger segment);
    NSImage* imageForSegment(NSInteger segment) const;
    void setWidth(CGFloat width, NSInteger segment);
    CGFloat widthForSegment(NSInteger segment) const;
    void setEnabled(BOOL enabled, NSInteger segment);   // setEnabled:forSegment:
    BOOL isEnabledForSegment(NSInteger segment) const;
    void setToolTip(const NSString* toolTip, NSInteger segment);
    void setMenu(NSMenu* menu, NSInteger segment);
    void setTag(NSInteger tag, NSInteger segment);   // the cell's setTag:forSegment:
    NSInteger tagForSegment(NSInteger segment) const;
    NSSegmentSwitchTracking trackingMode() const { return m_trackingMode; }
    void setTrackingMode(NSSegmentSwitchTracking mode) { m_trackingMode = mode; }
    NSSegmentStyle segmentStyle() const { return m_style; }
    void setSegmentStyle(NSSegmentStyle style) { m_style = style; }
    // The segment under a point of the control; -1 outside.
    NSInteger segmentAtPoint(NSPoint point) const;
    NSRect rectOfSegment(NSInteger segment) const;

    // The value is the selected segment.
    NSInteger integerValue() const override { return m_selectedSegment; }
    void sizeToFit() override;
    void drawRect(NSRect dirtyRect) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;

protected:
    ~NSSegmentedControl() override;

private:
    struct Segment {
        NSString* label = nullptr;   // retained
        NSImage* image = nullptr;   // retained
        NSString* toolTip = nullptr;
        NSMenu* menu = nullptr;
        CGFloat width = 0;
        NSInteger tag = 0;
        bool selected = false;
        bool enabled = true;
    };
    CGFloat fittedWidth(const Segment& segment) const;
    void clickSegment(NSInteger segment);
    std::vector<Segment> m_segments;
    NSInteger m_selectedSegment = -1;
    NSInteger m_pressedSegment = -1;
    NSSegmentSwitchTracking m_trackingMode = NSSegmentSwitchTrackingSelectOne;
    NSSegmentStyle m_style = NSSegmentStyleAutomatic;
};
