#include "Platform/CoreGraphics/CGEventSource.h"

#include "VirtualClock.h"

#include <gtest/gtest.h>

// Off X11 (these tests run on Qt's offscreen platform) every state counts
// from the last input event this process saw.
TEST(CGEventSourceTest, IdleTimeCountsFromTheLastInputEvent)
{
    VirtualClock clock;
    CGEventSourceDetail::noteInputEvent();
    for (CGEventSourceStateID state : {kCGEventSourceStateHIDSystemState, kCGEventSourceStatePrivate}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(CGEventSourceSecondsSinceLastEventType(state, kCGAnyInputEventType), 0.0);
    }
    clock.advance(42.5);
    EXPECT_NEAR(CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState, kCGAnyInputEventType), 42.5,
                1e-6);
    CGEventSourceDetail::noteInputEvent();
    EXPECT_EQ(CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGAnyInputEventType),
              0.0);
}
