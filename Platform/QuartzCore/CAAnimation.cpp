#include "Platform/QuartzCore/CAAnimation.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/CoreFoundation/SystemClock.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(CAMediaTimingFunction, NSObject)
NS_DEFINE_CLASS(CAAnimation, NSObject)
NS_DEFINE_CLASS(CAPropertyAnimation, CAAnimation)
NS_DEFINE_CLASS(CABasicAnimation, CAPropertyAnimation)

NSString* const kCAMediaTimingFunctionLinear = "linear"_ns;
NSString* const kCAMediaTimingFunctionEaseIn = "easeIn"_ns;
NSString* const kCAMediaTimingFunctionEaseOut = "easeOut"_ns;
NSString* const kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut"_ns;
NSString* const kCAMediaTimingFunctionDefault = "default"_ns;

CFTimeInterval CACurrentMediaTime()
{
    return SystemClock::monotonicSeconds();   // stands still on a test's virtual time, as the timers do
}

// --- CAMediaTimingFunction

namespace {

// The y of a cubic Bézier timing curve from (0, 0) to (1, 1) with the control
// points (x1, y1) and (x2, y2), at the x of linear progress t.
double cubicTiming(double x1, double y1, double x2, double y2, double t)
{
    auto coordinate = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coordinate(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return coordinate(y1, y2, s);
}

}   // namespace

CAMediaTimingFunction::CAMediaTimingFunction(NSString* name) : m_name(name) {}

CAMediaTimingFunction::~CAMediaTimingFunction() = default;

CAMediaTimingFunction* CAMediaTimingFunction::functionWithName(const NSString* name)
{
    for (NSString* known : {kCAMediaTimingFunctionLinear, kCAMediaTimingFunctionEaseIn, kCAMediaTimingFunctionEaseOut,
                            kCAMediaTimingFunctionEaseInEaseOut})
        if (name && name->isEqual(known))
            return NSAutorelease(new CAMediaTimingFunction(known));
    return NSAutorelease(new CAMediaTimingFunction(kCAMediaTimingFunctionDefault));
}

double CAMediaTimingFunction::valueAt(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    // The control points of the platform's named curves.
    if (m_name == kCAMediaTimingFunctionLinear)
        return t;
    if (m_name == kCAMediaTimingFunctionEaseIn)
        return cubicTiming(0.42, 0, 1, 1, t);
    if (m_name == kCAMediaTimingFunctionEaseOut)
        return cubicTiming(0, 0, 0.58, 1, t);
    if (m_name == kCAMediaTimingFunctionEaseInEaseOut)
        return cubicTiming(0.42, 0, 0.58, 1, t);
    return cubicTiming(0.25, 0.1, 0.25, 1, t);
}

// --- CAAnimation

CAAnimation::~CAAnimation()
{
    NSRelease(m_timingFunction);
    NSRelease(m_delegate);
}

CAAnimation* CAAnimation::animation()
{
    return NSAutorelease(new CAAnimation);
}

void CAAnimation::setTimingFunction(CAMediaTimingFunction* function)
{
    NSRetain(function);
    NSRelease(m_timingFunction);
    m_timingFunction = function;
}

void CAAnimation::setDelegate(id delegate)
{
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

double CAAnimation::easedProgress(double t) const
{
    if (m_timingFunction)
        return m_timingFunction->valueAt(t);
    // AppKit's animations run on ease-in-ease-out when no curve is given.
    static CAMediaTimingFunction* const kDefault =
        NSRetain(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    return kDefault->valueAt(t);
}

void CAAnimation::notifyDidStart()
{
    static const SEL kDidStart = sel_registerName("animationDidStart:");
    if (m_delegate && m_delegate->respondsToSelector(kDidStart))
        m_delegate->performSelector(kDidStart, this);
}

void CAAnimation::notifyDidStop(BOOL finished)
{
    static const SEL kDidStop = sel_registerName("animationDidStop:finished:");
    // The delegate may drop the last other reference to this animation.
    NSRetain(this);
    id delegate = NSRetain(m_delegate);
    if (delegate && delegate->respondsToSelector(kDidStop))
        delegate->performSelector(kDidStop, this, NSNumber::numberWithBool(finished));
    NSRelease(delegate);
    NSRelease(this);
}

// --- CAPropertyAnimation

CAPropertyAnimation::~CAPropertyAnimation()
{
    NSRelease(m_keyPath);
}

CAPropertyAnimation* CAPropertyAnimation::animationWithKeyPath(const NSString* path)
{
    auto* animation = new CAPropertyAnimation;
    animation->setKeyPath(path);
    return NSAutorelease(animation);
}

void CAPropertyAnimation::setKeyPath(const NSString* path)
{
    NSString* copy = path ? path->copy() : nullptr;
    NSRelease(m_keyPath);
    m_keyPath = copy;
}

// --- CABasicAnimation

CABasicAnimation::~CABasicAnimation()
{
    NSRelease(m_fromValue);
    NSRelease(m_toValue);
    NSRelease(m_byValue);
}

CABasicAnimation* CABasicAnimation::animation()
{
    return NSAutorelease(new CABasicAnimation);
}

CABasicAnimation* CABasicAnimation::animationWithKeyPath(const NSString* path)
{
    auto* animation = new CABasicAnimation;
    animation->setKeyPath(path);
    return NSAutorelease(animation);
}

void CABasicAnimation::setFromValue(id value)
{
    assignRetained(m_fromValue, value);
}

void CABasicAnimation::setToValue(id value)
{
    assignRetained(m_toValue, value);
}

void CABasicAnimation::setByValue(id value)
{
    assignRetained(m_byValue, value);
}
