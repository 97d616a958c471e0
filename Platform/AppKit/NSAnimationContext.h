// NSAnimationContext: the grouping in which the animator proxies of views
// and windows start their animations. Outside any grouping the duration is
// 0.25 seconds; a grouping's duration applies to the animations started in
// it that have no duration of their own, and 0 makes their changes at once.
// The completion handler runs once every animation of the grouping has
// ended (at once when none was started). Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

#include <functional>

class CAMediaTimingFunction;

class NSAnimationContext : public NSObject {
    NS_DECLARE_CLASS(NSAnimationContext, NSObject)
public:
    static NSAnimationContext* currentContext();
    static void beginGrouping();
    static void endGrouping();
    // beginGrouping, the changes with the new context, the completion
    // handler, endGrouping.
    static void runAnimationGroup(const std::function<void(NSAnimationContext*)>& changes,
                                  std::function<void()> completionHandler = nullptr);

    NSTimeInterval duration() const { return m_duration; }
    void setDuration(NSTimeInterval duration) { m_duration = duration; }
    CAMediaTimingFunction* timingFunction() const { return m_timingFunction; }
    void setTimingFunction(CAMediaTimingFunction* function);
    void setCompletionHandler(std::function<void()> handler) { m_completion = std::move(handler); }
    BOOL allowsImplicitAnimation() const { return m_implicit; }
    void setAllowsImplicitAnimation(BOOL flag) { m_implicit = flag; }

    // Not platform calls: the animator proxies' bookkeeping.
    void animationStarted();
    void animationEnded();

protected:
    ~NSAnimationContext() override;

private:
    NSAnimationContext();
    void closed();

    NSTimeInterval m_duration = 0.25;
    CAMediaTimingFunction* m_timingFunction = nullptr;
    std::function<void()> m_completion;
    int m_running = 0;
    bool m_open = true;
    BOOL m_implicit = NO;
};
