// Animations: timing and a delegate. The delegate is retained, as the
// platform's animations retain theirs, and is sent "animationDidStart:" and
// "animationDidStop:finished:" (the flag as an NSNumber) by name when it
// answers them. `finished` is NO when the animation was replaced or removed
// before its end.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

using CFTimeInterval = double;

// Seconds on a monotonic clock (the system's up time).
CFTimeInterval CACurrentMediaTime();

extern NSString* const kCAMediaTimingFunctionLinear;
extern NSString* const kCAMediaTimingFunctionEaseIn;
extern NSString* const kCAMediaTimingFunctionEaseOut;
extern NSString* const kCAMediaTimingFunctionEaseInEaseOut;
extern NSString* const kCAMediaTimingFunctionDefault;

class CAMediaTimingFunction : public NSObject {
    NS_DECLARE_CLASS(CAMediaTimingFunction, NSObject)
public:
    // Autoreleased; an unknown name gives the default curve.
    static CAMediaTimingFunction* functionWithName(const NSString* name);
    NSString* name() const { return m_name; }
    // The eased progress for a linear progress t in [0, 1].
    double valueAt(double t) const;

protected:
    ~CAMediaTimingFunction() override;

private:
    explicit CAMediaTimingFunction(NSString* name);
    NSString* m_name;   // one of the constants
};

class CAAnimation : public NSObject {
    NS_DECLARE_CLASS(CAAnimation, NSObject)
public:
    // The duration an animation whose duration is 0 runs for.
    static constexpr CFTimeInterval kDefaultDuration = 0.25;

    CAAnimation() = default;
    static CAAnimation* animation();   // autoreleased

    CFTimeInterval duration() const { return m_duration; }
    void setDuration(CFTimeInterval duration) { m_duration = duration; }
    // 0 starts at once; a later media time (CACurrentMediaTime() + delay) waits.
    CFTimeInterval beginTime() const { return m_beginTime; }
    void setBeginTime(CFTimeInterval time) { m_beginTime = time; }
    CAMediaTimingFunction* timingFunction() const { return m_timingFunction; }
    void setTimingFunction(CAMediaTimingFunction* function);   // retained
    BOOL isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(BOOL flag) { m_removedOnCompletion = flag; }
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);   // retained

    // The progress curve this animation runs on (the default curve when none is set).
    double easedProgress(double t) const;
    // What the player sends the delegate.
    void notifyDidStart();
    void notifyDidStop(BOOL finished);

protected:
    ~CAAnimation() override;

private:
    CFTimeInterval m_duration = 0;
    CFTimeInterval m_beginTime = 0;
    CAMediaTimingFunction* m_timingFunction = nullptr;
    BOOL m_removedOnCompletion = YES;
    id m_delegate = nullptr;
};

class CAPropertyAnimation : public CAAnimation {
    NS_DECLARE_CLASS(CAPropertyAnimation, CAAnimation)
public:
    CAPropertyAnimation() = default;
    static CAPropertyAnimation* animationWithKeyPath(const NSString* path);   // autoreleased

    NSString* keyPath() const { return m_keyPath; }
    void setKeyPath(const NSString* path);   // copied

protected:
    ~CAPropertyAnimation() override;

private:
    NSString* m_keyPath = nullptr;
};

class CABasicAnimation : public CAPropertyAnimation {
    NS_DECLARE_CLASS(CABasicAnimation, CAPropertyAnimation)
public:
    CABasicAnimation() = default;
    static CABasicAnimation* animation();   // autoreleased
    static CABasicAnimation* animationWithKeyPath(const NSString* path);   // autoreleased

    // Retained. When set, they override where the animation starts and ends.
    id fromValue() const { return m_fromValue; }
    void setFromValue(id value);
    id toValue() const { return m_toValue; }
    void setToValue(id value);
    id byValue() const { return m_byValue; }
    void setByValue(id value);

protected:
    ~CABasicAnimation() override;

private:
    id m_fromValue = nullptr;
    id m_toValue = nullptr;
    id m_byValue = nullptr;
};
