/*
 * Checks that going to sleep and waking up are announced through the workspace's own notification
 * centre and not through the default one. One observer listens in each centre and records the
 * names it gets, while the test calls the sleep hook directly, first with YES and then with NO.
 * The recorded names then show both the order and the centre.
 */
#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Sleeper : public NSObject {
    NS_DECLARE_CLASS(Sleeper, NSObject)
public:
    std::vector<std::string> seen;
    void note(NSNotification* notification)
    {
        seen.push_back(notification->name()->UTF8String());
        EXPECT_EQ(notification->object(), NSWorkspace::sharedWorkspace());
    }
};

// Ties the selector "note:" to the method; the observers below are registered by that selector.
NS_DEFINE_CLASS(Sleeper, NSObject, NS_METHOD(Sleeper, "note:", note))

}   // namespace

TEST(NSWorkspaceSleepTest, SleepAndWakeArePostedInTheWorkspacesOwnCentre)
{
    NSNotificationCenter* centre = NSWorkspace::sharedWorkspace()->notificationCenter();
    ASSERT_NE(centre, nullptr);
    EXPECT_NE(centre, NSNotificationCenter::defaultCenter());
    EXPECT_EQ(centre, NSWorkspace::sharedWorkspace()->notificationCenter());

    auto* inWorkspace = new Sleeper;
    auto* inDefault = new Sleeper;
    centre->addObserver(inWorkspace, sel_registerName("note:"), NSWorkspaceWillSleepNotification, nullptr);
    centre->addObserver(inWorkspace, sel_registerName("note:"), NSWorkspaceDidWakeNotification, nullptr);
    // No name and no object ask for every notification of the default centre, so a stray one is
    // caught whatever it is called.
    NSNotificationCenter::defaultCenter()->addObserver(inDefault, sel_registerName("note:"), nullptr, nullptr);

    // What logind's PrepareForSleep(true), then (false), does.
    NSWorkspaceDetail::prepareForSleep(YES);
    NSWorkspaceDetail::prepareForSleep(NO);
    EXPECT_EQ(inWorkspace->seen,
              (std::vector<std::string>{"NSWorkspaceWillSleepNotification", "NSWorkspaceDidWakeNotification"}));
    // Other notifications may pass through the default centre meanwhile, so only names with the
    // workspace's prefix are ruled out.
    for (const std::string& name : inDefault->seen)
        EXPECT_EQ(name.find("NSWorkspace"), std::string::npos) << name << " reached the default centre";

    // Observers leave their centres before they are released, so neither centre is left with a
    // pointer to a dead object.
    centre->removeObserver(inWorkspace);
    NSNotificationCenter::defaultCenter()->removeObserver(inDefault);
    inWorkspace->release();
    inDefault->release();
}
