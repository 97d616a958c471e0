// NSTimer on the main run loop. A scheduled timer is held by the loop until it
// is invalidated (a non-repeating one invalidates itself after its fire); it
// retains its target and user info until then.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"

class NSTimer : public NSObject {
    NS_DECLARE_CLASS(NSTimer, NSObject)
public:
    // The action receives the timer. Autoreleased; the loop holds its own reference.
    static NSTimer* scheduledTimerWithTimeInterval(NSTimeInterval seconds, id target, SEL selector, id userInfo,
                                                   BOOL repeats);

    void fire();   // runs the action now; a non-repeating timer is then invalidated
    void invalidate();
    BOOL isValid() const;
    NSTimeInterval timeInterval() const;
    id userInfo() const { return m_userInfo; }
    NSDate* fireDate() const;   // autoreleased
    void setFireDate(const NSDate* date);

protected:
    void dealloc() override;

private:
    NSTimer(NSTimeInterval seconds, id target, SEL selector, id userInfo, BOOL repeats);
    void fired();
    void dropTargets();

    CFRunLoopTimerRef m_timer = nullptr;
    id m_target;
    SEL m_selector;
    id m_userInfo;
    bool m_repeats;
};
