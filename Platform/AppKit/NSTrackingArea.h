// NSTrackingArea: a rectangle of a view in which the view's window reports
// the pointer's entering, leaving and moving to the area's owner, and sets
// the cursor. The owner is not retained; the user information is.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSDictionary.h"

using NSTrackingAreaOptions = NSUInteger;
enum : NSTrackingAreaOptions {
    NSTrackingMouseEnteredAndExited = 0x01,
    NSTrackingMouseMoved = 0x02,
    NSTrackingCursorUpdate = 0x04,
    NSTrackingActiveWhenFirstResponder = 0x10,
    NSTrackingActiveInKeyWindow = 0x20,
    NSTrackingActiveInActiveApp = 0x40,
    NSTrackingActiveAlways = 0x80,
    NSTrackingAssumeInside = 0x100,
    NSTrackingInVisibleRect = 0x200,
    NSTrackingEnabledDuringMouseDrag = 0x400,
};

class NSView;

class NSTrackingArea : public NSObject {
    NS_DECLARE_CLASS(NSTrackingArea, NSObject)
public:
    // initWithRect:options:owner:userInfo:. The owner receives mouseEntered:,
    // mouseExited:, mouseMoved: and cursorUpdate: (as an NSResponder, or by
    // selector name for another object).
    NSTrackingArea(NSRect rect, NSTrackingAreaOptions options, id owner, const NSDictionary* userInfo);

    NSRect rect() const { return m_rect; }
    NSTrackingAreaOptions options() const { return m_options; }
    id owner() const { return m_owner; }
    NSDictionary* userInfo() const { return m_userInfo; }

    // Not platform calls: the window's bookkeeping.
    NSView* view() const { return m_view; }
    void setView(NSView* view) { m_view = view; }
    bool isInside() const { return m_inside; }
    void setInside(bool inside) { m_inside = inside; }

protected:
    ~NSTrackingArea() override;

private:
    NSRect m_rect;
    NSTrackingAreaOptions m_options;
    id m_owner;
    NSDictionary* m_userInfo;   // retained
    NSView* m_view = nullptr;   // the view it is added to, not retained
    bool m_inside;
};
