// SlidingTabBarItem: an image-and-text item that slides into view while the
// pointer is over it and back out, leaving a strip of it showing, when the
// pointer leaves. Sliding is off unless turned on. Main thread only.
#pragma once

#include "Units/Cocoa/Controls/UItemBar.h"

class NSTimer;

class NSSlidingTabBarItem : public NSImageAndTextBarItem {
    NS_DECLARE_CLASS(NSSlidingTabBarItem, NSImageAndTextBarItem)
public:
    using NSImageAndTextBarItem::NSImageAndTextBarItem;

    // Points of the item left in view when it is out.
    CGFloat exposedAmount() const { return 4; }
    // Where the item rests when out: its own x, below the bar's bottom.
    NSPoint startLocation() const;
    BOOL isSlidingEnabled() const { return m_slidingEnabled; }
    void setSlidingEnabled(BOOL flag) { m_slidingEnabled = flag; }

    // Each starts a 1/60-second timer moving the item 3 points a tick.
    void show();
    void hide();
    void showAnimation(NSTimer* timer);
    void hideAnimation(NSTimer* timer);
    void invalidateTimer();

    NSTrackingAreaOptions trackingActivityFlags() override { return NSTrackingActiveAlways; }
    void mouseEntered(NSEvent* event) override;
    void mouseExited(NSEvent* event) override;
    virtual void drawBackground();
    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSSlidingTabBarItem() override;

private:
    void startTimer(const char* selector);
    NSTimer* m_slideTimer = nullptr;   // retained; it retains the item while it runs
    BOOL m_slidingEnabled = NO;
};
