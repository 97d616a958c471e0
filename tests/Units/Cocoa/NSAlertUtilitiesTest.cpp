/*
 * Checks that an alert without a window is answered before the call returns, while one with a
 * window stays up as a sheet. Both go through one headless panel presenter, which records each
 * alert in order and asks the responder set at that moment.
 */
#include "Units/Cocoa/NSAlertUtilities.h"

#include "Platform/AppKit/PanelPresenter.h"

#include <gtest/gtest.h>

using AppKitDetail::ScopedHeadlessPanels;

TEST(NSAlertUtilitiesTest, AModalAlertWithoutAWindowAndASheetWithOne)
{
    ScopedHeadlessPanels panels;
    int asked = 0;
    panels->setAlertResponder([&](NSAlert*) {
        ++asked;
        return NSAlertFirstButtonReturn;
    });
    NSAlert* modal = NSAlertUtilities::alertWithMessage("Saved."_ns, nullptr);
    ASSERT_TRUE(modal);
    EXPECT_STREQ(modal->messageText()->UTF8String(), "Saved.");
    EXPECT_EQ(asked, 1) << "answered before it returned";
    ASSERT_EQ(panels->shown().size(), 1u);
    EXPECT_EQ(panels->shown()[0].sheetOn.get(), nullptr);

    auto* window = new NSWindow(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    window->setReleasedWhenClosed(NO);
    // A responder without an answer leaves the sheet pending, until answerPending supplies the
    // button and detaches it from the window.
    panels->setAlertResponder([](NSAlert*) { return std::nullopt; });
    NSAlert* sheet = NSAlertUtilities::alertWithMessage("Copied."_ns, window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sheetWindow(), window) << "returned while the sheet is up";
    ASSERT_EQ(panels->shown().size(), 2u);
    EXPECT_EQ(panels->shown()[1].sheetOn.get(), window);
    EXPECT_TRUE(panels->answerPending(NSAlertFirstButtonReturn));
    EXPECT_EQ(sheet->sheetWindow(), nullptr);
    window->close();
    window->release();
}
