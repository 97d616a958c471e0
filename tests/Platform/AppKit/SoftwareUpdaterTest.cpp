/*
 * Checks that the shared updater keeps the settings it is given but fetches nothing itself. Both
 * ways to ask for updates end in the same sentence about the package manager: the background check
 * prints it, and the menu's action shows it in an alert, which headless panels record here.
 */
#include "Platform/AppKit/SoftwareUpdater.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <gtest/gtest.h>

TEST(SoftwareUpdaterTest, KeepsItsSettingsAndLeavesUpdatesToThePackageManager)
{
    NSApplication::sharedApplication();
    SoftwareUpdater* updater = SoftwareUpdater::sharedUpdater();
    EXPECT_EQ(updater, SoftwareUpdater::sharedUpdater());
    NSURL* feed = NSURL::URLWithString("https://example.org/appcast.xml"_ns);
    updater->setFeedURL(feed);
    updater->setUpdateCheckInterval(86400);
    updater->setSendsSystemProfile(YES);
    EXPECT_EQ(updater->feedURL(), feed);
    EXPECT_EQ(updater->updateCheckInterval(), 86400);
    EXPECT_TRUE(updater->sendsSystemProfile());

    testing::internal::CaptureStdout();
    updater->checkForUpdatesInBackground();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Updates come from the package manager.\n");

    // The menu's action, sent by name: the user is told, nothing is fetched.
    AppKitDetail::ScopedHeadlessPanels panels;
    ASSERT_TRUE(updater->respondsToSelector(sel_registerName("checkForUpdates:")));
    updater->performSelector(sel_registerName("checkForUpdates:"), nullptr);
    ASSERT_EQ(panels->alerts().size(), 1u);
    EXPECT_STREQ(panels->alerts()[0]->informativeText()->UTF8String(), "Updates come from the package manager.");
    // The updater is shared and outlives this test, so the feed is taken out again.
    updater->setFeedURL(nullptr);
}
