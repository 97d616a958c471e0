/*
 * Checks small helpers for class names and descriptions, notification observers, 64-bit numbers,
 * timers and user defaults. A Listener counts the notifications that reach it, which shows whether
 * it is still registered.
 */
#include "Units/Cocoa/NSObjectUtilities.h"

#include "Units/Cocoa/NSNumberUtilities.h"

#include "Platform/Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Listener : public NSObject {
    NS_DECLARE_CLASS(Listener, NSObject)
public:
    void heard(NSNotification*) { ++count; }
    int count = 0;
};

// The notification centre calls the method by selector, so it has to be listed here under the same
// name, "heard:", that is used when observing.
NS_DEFINE_CLASS(Listener, NSObject, NS_METHOD(Listener, "heard:", heard))

}   // namespace

TEST(NSObjectUtilitiesTest, NamesDescriptionsAndObservers)
{
    using namespace NSObjectUtilities;
    EXPECT_EQ(shortClassName("text"_ns), ShortString("NSString"));
    EXPECT_EQ(shortDescription(NSNumber::numberWithInt(42)), ShortString("42"));
    int local = 0;
    char expected[32];
    // The text of %p depends on the platform, so the expected string is made with the same format.
    std::snprintf(expected, sizeof expected, "<%p>", static_cast<void*>(&local));
    EXPECT_EQ(pointerAddressString(&local), ShortString(expected));

    testing::internal::CaptureStderr();
    showDescription("described"_ns);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "described\n");

    Listener* listener = new Listener;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(listener, sel_registerName("heard:"), "first"_ns, nullptr);
    center->addObserver(listener, sel_registerName("heard:"), "second"_ns, nullptr);
    center->postNotificationName("first"_ns, nullptr);
    // One call ends both registrations: the posts after it leave the count at 1.
    stopObservingNotifications(listener);
    center->postNotificationName("first"_ns, nullptr);
    center->postNotificationName("second"_ns, nullptr);
    EXPECT_EQ(listener->count, 1);
    listener->release();
}

TEST(NSObjectUtilitiesTest, NumbersTimersAndDefaults)
{
    // Above the largest signed value: read as signed it is -16, and a double would round it.
    const UInt64 big = 0xFFFFFFFFFFFFFFF0ull;
    EXPECT_EQ(NSNumberUtilities::uint64Value(NSNumberUtilities::numberWithUInt64(big)), big);

    // The extra reference is the one invalidateAndRelease gives up later; 600 s is long enough
    // that the timer does not fire during the test.
    NSTimer* timer =
        NSRetain(NSTimer::scheduledTimerWithTimeInterval(600, "target"_ns, sel_registerName("length"), nullptr, YES));
    NSDate* before = timer->fireDate();
    NSTimerUtilities::reschedule(timer);
    EXPECT_GE(timer->fireDate()->timeIntervalSinceDate(before), 0);
    EXPECT_NEAR(timer->fireDate()->timeIntervalSinceNow(), 600, 5);
    NSTimerUtilities::invalidateAndRelease(timer);
    EXPECT_EQ(timer, nullptr);
    NSTimerUtilities::invalidateAndRelease(timer);   // nothing held: nothing happens

    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSArray::arrayWithObjects({"a"_ns, "b"_ns}), "List"_ns);
    NSMutableArray* list = NSUserDefaultsUtilities::mutableArrayForKey(defaults, "List"_ns);
    ASSERT_EQ(list->count(), 2u);
    list->addObject("c"_ns);
    EXPECT_EQ(defaults->arrayForKey("List"_ns)->count(), 2u) << "a copy";
    defaults->setObject("text"_ns, "NotAList"_ns);
    // A value of another kind and a missing key both give an empty array, not null.
    EXPECT_EQ(NSUserDefaultsUtilities::mutableArrayForKey(defaults, "NotAList"_ns)->count(), 0u);
    EXPECT_EQ(NSUserDefaultsUtilities::mutableArrayForKey(defaults, "Missing"_ns)->count(), 0u);
    // The standard defaults are shared, so the keys must not stay behind.
    defaults->removeObjectForKey("List"_ns);
    defaults->removeObjectForKey("NotAList"_ns);
}
