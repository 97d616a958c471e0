/*
 * Checks the grid size slider against the stored "gridSize" in both directions, and that one
 * controller serves as long as its window is open. The preferences and the shared controller
 * outlive a test, so ScopedGridSize clears the value at both ends and closes a window left open.
 * The value is written before open(), where the slider picks it up.
 */
#include "Application/PreferenceController.h"

#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Units/Cocoa/Application.h"
#include "Units/TPreferencesUnit.h"

#include <gtest/gtest.h>

using namespace ApplicationTest;
using namespace BrowserTest;

namespace {

struct ScopedGridSize {
    ScopedGridSize() { TApplication::Prefs()->RemoveValue("gridSize"); }
    // There is no shared controller once its window has closed, hence the check; a test that stops
    // at a failed assertion is tidied up here too.
    ~ScopedGridSize()
    {
        NSAutoreleaseScope pool;
        if (TPreferenceController* shown = TPreferenceController::sharedController())
            shown->window()->close();
        TApplication::Prefs()->RemoveValue("gridSize");
    }
};

TEST(PreferenceControllerTest, SliderShowsAndWritesTheGridSize)
{
    ScopedGridSize grid;
    TApplication::Prefs()->SetIntegerValue("gridSize", 24);
    TPreferenceController::open();
    TPreferenceController* controller = TPreferenceController::sharedController();
    ASSERT_NE(controller, nullptr);
    NSSlider* slider = controller->gridSizeSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->integerValue(), 24);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->delegate(), controller);
    ASSERT_NE(controller->gridSizeField(), nullptr);
    EXPECT_EQ(str(controller->gridSizeField()->stringValue()), "24 pt");
    keepImage(controller->window()->contentView(), "preferences.png");

    slider->setIntegerValue(40);
    // Moving the slider from code sends no action, so the handler is called directly.
    controller->gridSizeChanged(slider);
    EXPECT_EQ(TApplication::Prefs()->GetIntegerValue("gridSize"), 40);
    EXPECT_EQ(str(controller->gridSizeField()->stringValue()), "40 pt");
}

TEST(PreferenceControllerTest, OneWindowWhileOpenAndANewOneAfterClosing)
{
    ScopedGridSize grid;
    TPreferenceController::open();
    TPreferenceController* first = TPreferenceController::sharedController();
    ASSERT_NE(first, nullptr);
    TPreferenceController::open();
    EXPECT_EQ(TPreferenceController::sharedController(), first);
    {
        NSAutoreleaseScope pool;
        first->window()->close();
        // Asked inside the pool: closing itself clears the shared controller, without waiting for
        // the pool to drain.
        EXPECT_EQ(TPreferenceController::sharedController(), nullptr);
    }
    // Changed while no window is open, so 8 can only reach the slider through the new controller.
    TApplication::Prefs()->SetIntegerValue("gridSize", 8);
    TPreferenceController::open();
    TPreferenceController* second = TPreferenceController::sharedController();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gridSizeSlider()->integerValue(), 8);
}

}   // namespace
