/*
 * Checks how network reachability flags turn into a status of 0, 1 or 2, and how status changes
 * reach observers. An oracle installed by the fixture answers queries from the flags field, so a
 * test changes the network by assigning that field and announcing a change. Notifications come off
 * a timer driven by a virtual clock, so a test must advance the clock before it looks at the
 * listener. Monitoring is global state, which is why it is stopped after each test.
 */
#include "Units/NetworkReachability.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/TResponderUnit.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SCNetworkReachabilityDetail::Query;

// Records each change notification's name, object and keys.
class TReachabilityListener : public TResponder {
    T_CLASS(TReachabilityListener, TResponder)
public:
    std::vector<std::string> names;
    std::vector<SInt32> statuses;   // -1: the object was no number
    std::vector<SInt32> keyCounts;

    void OnChange(TNotification* n)
    {
        names.push_back(n->GetName().str());
        // dynamic_cast needs a polymorphic type, hence the step through NSObject. A null object
        // ends up as -1 too, which no real status uses.
        const auto* number = dynamic_cast<const NSNumber*>(static_cast<const NSObject*>(n->GetObject()));
        statuses.push_back(number ? number->intValue() : -1);
        keyCounts.push_back(n->Count());
    }
};

// Every test answers from a programmable routing table and leaves no watcher.
class NetworkReachabilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The flags are read when a query arrives and not when the oracle is set, so later
        // assignments take effect. The log tells queries by name from queries by address.
        SCNetworkReachabilityDetail::setOracleForTesting([this](const Query& query) {
            queries.push_back((query.byName ? "name:" : "address:") + query.host);
            return flags;
        });
    }
    void TearDown() override
    {
        // Stopping prints a message when nothing is being monitored, as after the tests that don't
        // start it; the capture keeps that out of the test output.
        testing::internal::CaptureStdout();
        NetworkReachability::StopMonitoringNetworkReachability();
        testing::internal::GetCapturedStdout();
        // The oracle refers to this fixture, so it must be gone before the fixture is. Monitoring
        // stops first, while queries can still be answered.
        SCNetworkReachabilityDetail::setOracleForTesting(nullptr);
    }

    SCNetworkReachabilityFlags flags = 0;
    std::vector<std::string> queries;
    VirtualClock clock;   // the changes coalesce on a timer
};

// Without 0x2 the status is 0, whatever else is set. With it, 0x20000 gives 2 even beside 0x4.
// Otherwise 0x4 lowers the status to 0 unless 0x8 or 0x20 is present and 0x10 is absent:
// 0x2|0x4|0x20 gives 1, and adding 0x10 gives 0.
TEST_F(NetworkReachabilityTest, StatusFromFlags)
{
    struct Case {
        SCNetworkReachabilityFlags flags;
        SInt32 status;
    };
    const Case kCases[] = {
        {0, 0},
        {0x2, 1},
        {0x2 | 0x4, 0},
        {0x2 | 0x4 | 0x20, 1},
        {0x2 | 0x4 | 0x8, 1},
        {0x2 | 0x4 | 0x20 | 0x10, 0},
        {0x2 | 0x4 | 0x8 | 0x10, 0},
        {0x2 | 0x10, 1},   // intervention only matters when a connection is required
        {0x2 | 0x20000, 2},
        {0x2 | 0x4 | 0x20000, 2},
        {0x20000, 0},
        {0x2 | 0x10000 | 0x20000, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        EXPECT_EQ(NetworkReachability::GetReachabilityStatus(c.flags), c.status);
    }
}

TEST_F(NetworkReachabilityTest, QueriesAskTheZeroAddressOrTheName)
{
    flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    EXPECT_EQ(NetworkReachability::GetNetworkReachability(), 2);
    flags = kSCNetworkReachabilityFlagsReachable;
    EXPECT_EQ(NetworkReachability::GetNetworkReachabilityWithHostName("example.org"), 1);
    EXPECT_EQ(queries, (std::vector<std::string>{"address:0.0.0.0", "name:example.org"}));

    EXPECT_EQ(NetworkReachability::GetNetworkReachabilityWithHostName(""), 0) << "no target for an empty name";
    EXPECT_EQ(NetworkReachability::GetNetworkReachabilityWithHostName(nullptr), 0);
    // The cast picks the overload that takes a reachability target and not the one for flags.
    EXPECT_EQ(NetworkReachability::GetReachabilityStatus(static_cast<SCNetworkReachabilityRef>(nullptr)), 0);
    // Still two: the empty name and the null inputs were turned away before any query was made.
    EXPECT_EQ(queries.size(), 2u);
}

TEST_F(NetworkReachabilityTest, ChangeIsPostedOnceWithTheNewStatus)
{
    ASSERT_TRUE(NetworkReachability::SCNetworkReachabilityChangedNotification) << "made at start-up";
    EXPECT_STREQ(NetworkReachability::SCNetworkReachabilityChangedNotification->UTF8String(),
                 "SCNetworkReachabilityChangedNotification");

    auto* listener = TReachabilityListener::Create();
    listener->ObserveNotification("SCNetworkReachabilityChangedNotification",
                                  TMethodOf<&TReachabilityListener::OnChange>);

    // Monitoring starts with status 1, so the direct route set below is a real change.
    flags = kSCNetworkReachabilityFlagsReachable;
    NetworkReachability::StartMonitoringNetworkReachability();
    // A second start prints this line and adds no second watcher; a duplicate would show up below
    // as an extra notification.
    EXPECT_EQ(ObjectModelTest::CaptureStdout(NetworkReachability::StartMonitoringNetworkReachability),
              "Already monitoring!\n");

    // The route becomes direct: one notification, status 2.
    flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    SCNetworkReachabilityDetail::announceChangeForTesting();
    ASSERT_TRUE(clock.advanceUntil([&] { return !listener->names.empty(); }, 5.0));
    // A burst that changes nothing, and time for a duplicate to show.
    SCNetworkReachabilityDetail::announceChangeForTesting();
    // Nothing arriving proves something only if this wait outlasts the timer that gathers changes.
    clock.advance(0.5);
    EXPECT_EQ(listener->names, std::vector<std::string>{"SCNetworkReachabilityChangedNotification"});
    EXPECT_EQ(listener->statuses, std::vector<SInt32>{2});
    EXPECT_EQ(listener->keyCounts, std::vector<SInt32>{1}) << "only the name: no user info";

    // Lost: status 0.
    flags = 0;
    SCNetworkReachabilityDetail::announceChangeForTesting();
    ASSERT_TRUE(clock.advanceUntil([&] { return listener->names.size() == 2; }, 5.0));
    EXPECT_EQ(listener->statuses.back(), 0);

    // Stopped: changes go unannounced, and a second stop says so.
    NetworkReachability::StopMonitoringNetworkReachability();
    flags = kSCNetworkReachabilityFlagsReachable;
    SCNetworkReachabilityDetail::announceChangeForTesting();
    clock.advance(0.5);
    // Still the two from before the stop, although the flags changed and the change was announced.
    EXPECT_EQ(listener->names.size(), 2u);
    EXPECT_EQ(ObjectModelTest::CaptureStdout(NetworkReachability::StopMonitoringNetworkReachability),
              "Network reachability is not being monitored.\n");
    listener->Release();
}

TEST_F(NetworkReachabilityTest, MonitoringCanStartAgainAfterAStop)
{
    auto* listener = TReachabilityListener::Create();
    listener->ObserveNotification("SCNetworkReachabilityChangedNotification",
                                  TMethodOf<&TReachabilityListener::OnChange>);
    // The first start sees flags 0, so the later switch to reachable is a change from 0 to 1.
    NetworkReachability::StartMonitoringNetworkReachability();
    NetworkReachability::StopMonitoringNetworkReachability();
    EXPECT_EQ(ObjectModelTest::CaptureStdout(NetworkReachability::StartMonitoringNetworkReachability), "")
        << "the stop took the watcher away";
    flags = kSCNetworkReachabilityFlagsReachable;
    SCNetworkReachabilityDetail::announceChangeForTesting();
    // An empty output alone wouldn't show that the new watcher works; a delivered change does.
    ASSERT_TRUE(clock.advanceUntil([&] { return !listener->names.empty(); }, 5.0));
    EXPECT_EQ(listener->statuses, std::vector<SInt32>{1});
    listener->Release();
}

}   // namespace
