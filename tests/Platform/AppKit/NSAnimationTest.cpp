/*
 * Plays view, window and layer animations against a VirtualClock, so that durations can be checked
 * to within one frame of 1/60 second. A test sets a change going, moves the clock with advance or
 * advanceUntil, and then compares the final value with what the delegate or completion block
 * reported. The clock is created before anything is animated. The last test needs no clock,
 * because it evaluates the timing curves directly.
 */
#include "Platform/AppKit/NSAnimationContext.h"

#include "AppKitTestSupport.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/QuartzCore.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

namespace {

// Records the end of each animation that names it as its delegate.
class Listener : public NSObject {
    NS_DECLARE_CLASS(Listener, NSObject)
public:
    // Kept in the order of arrival, with the finished flag beside each animation. The pointers
    // serve for comparison and are not retained here.
    std::vector<std::pair<CAAnimation*, bool>> stops;
    int starts = 0;
    // Optional; called after the stop has been recorded, so it would already find the new entry in
    // stops.
    std::function<void()> onStop;
    void didStart(CAAnimation*) { ++starts; }
    void didStop(CAAnimation* animation, NSNumber* finished)
    {
        stops.emplace_back(animation, finished->boolValue());
        if (onStop)
            onStop();
    }
};

// The delegate messages arrive by selector, so these strings decide whether the listener hears of
// a start or a stop.
NS_DEFINE_CLASS(Listener, NSObject, NS_METHOD(Listener, "animationDidStart:", didStart),
                NS_METHOD(Listener, "animationDidStop:finished:", didStop))

}   // namespace

TEST(NSAnimationTest, AViewFrameAnimationEndsWhereAskedAndTellsItsDelegate)
{
    VirtualClock clock;
    auto* view = new NSView(NSMakeRect(0, 0, 10, 10));
    auto* listener = new Listener;
    CABasicAnimation* animation = CABasicAnimation::animation();
    animation->setDuration(0.1);
    animation->setDelegate(listener);
    // The animator looks up the animation by the name of the property, so "frame" is what connects
    // it to the setFrame call below.
    view->setAnimations(NSDictionary::dictionary({{"frame"_ns, animation}}));
    CGFloat midway = -1;
    listener->onStop = [&] {};
    view->animator()->setFrame(NSMakeRect(100, 0, 10, 10));
    EXPECT_EQ(view->frame().origin.x, 0) << "nothing moves before the loop runs";
    const CFTimeInterval start = CACurrentMediaTime();
    ASSERT_TRUE(clock.advanceUntil(
        [&] {
            // The condition also samples the frame as time passes. Only values strictly between 0
            // and 100 count, so midway stays at -1 if the view jumps straight to its end.
            if (view->frame().origin.x > 0 && view->frame().origin.x < 100)
                midway = view->frame().origin.x;
            return !listener->stops.empty();
        },
        5));
    // One frame either way is allowed: about 0.083 to 0.117 seconds for a duration of 0.1.
    EXPECT_NEAR(CACurrentMediaTime() - start, 0.1, 1.0 / 60 + 1e-6) << "ends when its duration is over";
    EXPECT_EQ(view->frame().origin.x, 100) << "the end value exactly";
    EXPECT_GT(midway, 0) << "the frame passes through the values between";
    EXPECT_EQ(listener->starts, 1);
    ASSERT_EQ(listener->stops.size(), 1u);
    EXPECT_EQ(listener->stops[0].first, animation);
    EXPECT_TRUE(listener->stops[0].second);
    listener->release();
    view->release();
}

TEST(NSAnimationTest, AReplacedAnimationStopsUnfinished)
{
    VirtualClock clock;
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 20, 20), NSWindowStyleMaskBorderless);
    auto* listener = new Listener;
    CABasicAnimation* fade = CABasicAnimation::animationWithKeyPath("alphaValue"_ns);
    fade->setDuration(0.5);
    fade->setDelegate(listener);
    window->setAnimations(NSDictionary::dictionary({{"alphaValue"_ns, fade}}));
    window->setAlphaValue(1);
    window->animator()->setAlphaValue(0);
    // Animating the same property again replaces the running fade. Its stop is reported within
    // this call, before the clock has moved, and as unfinished.
    window->animator()->setAlphaValue(1);
    ASSERT_EQ(listener->stops.size(), 1u) << "the first stopped at once";
    EXPECT_FALSE(listener->stops[0].second);
    // At 0.4 of 0.5 seconds the second animation must still be running; a second stop by now would
    // mean that it ended early.
    clock.advance(0.4);
    EXPECT_EQ(listener->stops.size(), 1u) << "the second runs its whole duration";
    ASSERT_TRUE(clock.advanceUntil([&] { return listener->stops.size() == 2; }, 5));
    EXPECT_TRUE(listener->stops[1].second);
    // The replaced fade was heading for 0, so ending at 1 shows that it no longer has an effect.
    EXPECT_EQ(window->alphaValue(), 1);
    listener->release();
    window->release();
}

TEST(NSAnimationTest, GroupingsTimeTheirAnimationsAndCompleteOnce)
{
    VirtualClock clock;
    auto* a = new NSView(NSMakeRect(0, 0, 10, 10));
    auto* b = new NSView(NSMakeRect(0, 0, 10, 10));
    int completions = 0;
    const CFTimeInterval start = CACurrentMediaTime();
    CFTimeInterval ended = 0;
    // Two views are animated but the completion block belongs to the group, so it is expected once
    // and after both.
    NSAnimationContext::runAnimationGroup(
        [&](NSAnimationContext* context) {
            // Has to come before the animator calls, which take their duration from the current
            // context.
            context->setDuration(0.15);
            a->animator()->setAlphaValue(0);
            b->animator()->setFrameOrigin(NSMakePoint(5, 5));
        },
        [&] {
            ++completions;
            ended = CACurrentMediaTime();
        });
    ASSERT_TRUE(clock.advanceUntil([&] { return completions > 0; }, 5));
    // The end must fall between 0.15 and about 0.1667 seconds; the 1e-6 absorbs rounding in the
    // clock's sums.
    EXPECT_GE(ended - start, 0.15 - 1e-6) << "never early";
    EXPECT_LE(ended - start, 0.15 + 1.0 / 60 + 1e-6) << "nor more than a frame late";
    EXPECT_EQ(a->alphaValue(), 0);
    EXPECT_TRUE(CGPointEqualToPoint(b->frame().origin, NSMakePoint(5, 5)));
    // Gives a wrong second completion time to turn up before the count is checked.
    clock.advance(0.5);
    EXPECT_EQ(completions, 1);

    // A duration of 0 makes the changes at once.
    NSAnimationContext::beginGrouping();
    // Applies to the grouping just begun. The alpha value is then checked without moving the
    // clock, so the change must already have been made.
    NSAnimationContext::currentContext()->setDuration(0);
    a->animator()->setAlphaValue(1);
    NSAnimationContext::endGrouping();
    EXPECT_EQ(a->alphaValue(), 1);
    a->release();
    b->release();
}

TEST(NSAnimationTest, LayerAnimationsOnlyReportTheirEnd)
{
    VirtualClock clock;
    auto* layer = new CALayer;
    auto* listener = new Listener;
    CABasicAnimation* animation = CABasicAnimation::animation();
    animation->setDuration(0.05);
    animation->setDelegate(listener);
    // The key is the name under which the layer holds the animation; it is found by that name
    // while running and no longer after its end.
    layer->addAnimation(animation, "frame"_ns);
    EXPECT_EQ(layer->animationForKey("frame"_ns), animation);
    ASSERT_TRUE(clock.advanceUntil([&] { return !listener->stops.empty(); }, 5));
    EXPECT_TRUE(listener->stops[0].second);
    EXPECT_EQ(layer->animationForKey("frame"_ns), nullptr);
    // Removing a running one stops it unfinished.
    layer->addAnimation(animation, "frame"_ns);
    // The stop arrives during this call, as the clock does not move between here and the check.
    layer->removeAllAnimations();
    ASSERT_EQ(listener->stops.size(), 2u);
    EXPECT_FALSE(listener->stops[1].second);
    layer->release();
    listener->release();
}

TEST(NSAnimationTest, TimingFunctionsRunFromZeroToOne)
{
    for (NSString* name : {kCAMediaTimingFunctionLinear, kCAMediaTimingFunctionEaseIn, kCAMediaTimingFunctionEaseOut,
                           kCAMediaTimingFunctionEaseInEaseOut, kCAMediaTimingFunctionDefault}) {
        SCOPED_TRACE(name->UTF8String());
        CAMediaTimingFunction* function = CAMediaTimingFunction::functionWithName(name);
        EXPECT_NEAR(function->valueAt(0), 0, 1e-6);
        EXPECT_NEAR(function->valueAt(1), 1, 1e-6);
        double previous = 0;
        // Samples the curve in tenths and requires that it never falls; the 1e-9 allows for
        // rounding between equal values.
        for (double t = 0.1; t <= 1.0; t += 0.1) {
            EXPECT_GE(function->valueAt(t), previous - 1e-9);
            previous = function->valueAt(t);
        }
    }
    // The end points are alike for all curves, so a quarter of the way in tells them apart: easing
    // in lags behind the linear 0.25 and easing out runs ahead of it.
    EXPECT_LT(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn)->valueAt(0.25), 0.25);
    EXPECT_GT(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut)->valueAt(0.25), 0.25);
}
