/*
 * Wraps a run loop timer whose callback sends the selector to the target. The factory adds the
 * timer to the main loop and takes a second reference on the loop's behalf; invalidate gives it
 * back exactly once. Both the loop's callback and a manual fire go through fired, and invalidation
 * ends in dropTargets.
 */
#include "Platform/Foundation/NSTimer.h"

NS_DEFINE_CLASS(NSTimer, NSObject)

NSTimer::NSTimer(NSTimeInterval seconds, id target, SEL selector, id userInfo, BOOL repeats)
    : m_target(NSRetain(target)),
      m_selector(selector),
      m_userInfo(NSRetain(userInfo)),
      m_repeats(repeats)
{
    // A repeating timer's interval is at least 0.1 ms, as the platform's is.
    double interval = repeats ? std::max(seconds, 0.0001) : 0.0;
    m_timer = new CFRunLoopTimer(
        CFAbsoluteTimeGetCurrent() + std::max(seconds, 0.0), interval, [this](CFRunLoopTimerRef) { fired(); }, true);
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval seconds, id target, SEL selector, id userInfo,
                                                 BOOL repeats)
{
    NSTimer* timer = NSAutorelease(new NSTimer(seconds, target, selector, userInfo, repeats));
    timer->retain();   // the loop's reference, given back on invalidation
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer->m_timer, kCFRunLoopDefaultMode);
    return timer;
}

void NSTimer::fired()
{
    // The action may invalidate the timer and so give up the last reference; this one keeps the
    // members readable until the end.
    retain();
    if (m_target)
        m_target->performSelector(m_selector, this);
    // Done after the action, which can therefore still read userInfo.
    if (!m_repeats)
        invalidate();
    release();
}

void NSTimer::fire()
{
    if (!isValid())
        return;
    fired();
}

void NSTimer::dropTargets()
{
    // The fields are cleared before the releases, so code run by a release sees nil and a second
    // call releases nothing twice.
    id target = m_target;
    id info = m_userInfo;
    m_target = nullptr;
    m_userInfo = nullptr;
    NSRelease(target);
    NSRelease(info);
}

void NSTimer::invalidate()
{
    if (!m_timer->isValid())
        return;
    // Read first, because invalidating takes the timer off its loop.
    bool scheduled = m_timer->isScheduled();
    m_timer->invalidate();
    dropTargets();
    if (scheduled)
        release();   // the loop's reference
}

BOOL NSTimer::isValid() const
{
    return m_timer->isValid();
}

NSTimeInterval NSTimer::timeInterval() const
{
    return m_timer->interval();
}

NSDate* NSTimer::fireDate() const
{
    return NSDate::dateWithTimeIntervalSinceReferenceDate(m_timer->nextFireDate());
}

void NSTimer::setFireDate(const NSDate* date)
{
    if (date)
        m_timer->setNextFireDate(date->timeIntervalSinceReferenceDate());
}

void NSTimer::dealloc()
{
    if (m_timer->isValid())
        m_timer->invalidate();
    dropTargets();
    m_timer->release();
    NSObject::dealloc();
}
