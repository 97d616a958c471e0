/*
 * Ties screen objects to display ids. The first test follows the primary screen from the list to
 * its description, takes the display id from there and looks the screen up again, expecting the
 * very same object. The second checks how ids are derived from a monitor's identity strings and
 * connector, with no monitor involved.
 */
#include "Platform/AppKit/NSScreen.h"

#include "Platform/AppKit/NSValue.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGDirectDisplay.h"

#include <gtest/gtest.h>

TEST(NSScreenTest, TheOffscreenScreenIsThePrimaryOneAtTheOrigin)
{
    NSArray* screens = NSScreen::screens();
    ASSERT_GE(screens->count(), 1u);
    auto* screen = static_cast<NSScreen*>(screens->objectAtIndex(0));
    EXPECT_EQ(NSScreen::mainScreen(), screen);
    const NSRect frame = screen->frame();
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.origin.y, 0);
    EXPECT_GT(frame.size.width, 0);
    EXPECT_TRUE(CGRectContainsRect(frame, screen->visibleFrame()));
    NSDictionary* description = screen->deviceDescription();
    auto* number = dynamic_cast<NSNumber*>(description->objectForKey("NSScreenNumber"_ns));
    ASSERT_NE(number, nullptr);
    EXPECT_NE(number->unsignedIntValue(), 0u);
    EXPECT_EQ(number->unsignedIntValue(), CGMainDisplayID());
    EXPECT_EQ(NSScreen::screenWithDisplayID(number->unsignedIntValue()), screen) << "one object per display";
    auto* size = dynamic_cast<NSValue*>(description->objectForKey("NSDeviceSize"_ns));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->sizeValue().width, frame.size.width);
    // Zero stands for no display, which is why the screen's own number above must differ from 0.
    EXPECT_EQ(NSScreen::screenWithDisplayID(0), nullptr);
}

TEST(CGDirectDisplayTest, IdsComeFromTheMonitorsIdentity)
{
    using CGDirectDisplayDetail::displayIDForIdentity;
    // With a serial number and a false last argument the connector has no part in the id, so a
    // monitor keeps it when moved from DP-1 to HDMI-2.
    const CGDirectDisplayID dell = displayIDForIdentity("DEL", "U2415", "7MT0182", "DP-1", false);
    EXPECT_EQ(displayIDForIdentity("DEL", "U2415", "7MT0182", "HDMI-2", false), dell)
        << "the same monitor on another connector";
    EXPECT_NE(displayIDForIdentity("DEL", "U2415", "7MT0199", "DP-1", false), dell);
    EXPECT_NE(displayIDForIdentity("DEL", "U2415", "", "DP-1", true),
              displayIDForIdentity("DEL", "U2415", "", "DP-2", true))
        << "twins without serial numbers are told apart by connector";
    // Null and empty strings count as the same missing value.
    EXPECT_EQ(displayIDForIdentity("", "", "", "VGA-1", false),
              displayIDForIdentity(nullptr, nullptr, nullptr, "VGA-1", false));
    EXPECT_NE(displayIDForIdentity("", "", "", "VGA-1", false), 0u);
}
