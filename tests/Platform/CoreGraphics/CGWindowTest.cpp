#include "Platform/CoreGraphics/CGWindow.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Core Graphics alone knows no windows: a capture is composed by the window
// layer (AppKit's tests capture its windows), so here every capture is nil,
// and so is one of an empty or null rectangle anywhere.
TEST(CGWindowTest, WithoutTheWindowLayerNothingIsCaptured)
{
    struct Case {
        const char* what;
        CGRect rect;
    };
    const Case nothing[] = {
        {"a rectangle", CGRectMake(60, 40, 60, 20)},
        {"every screen", CGRectInfinite},
        {"empty", CGRectMake(60, 40, 0, 20)},
        {"null", CGRectNull},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            CGWindowListCreateImage(c.rect, kCGWindowListOptionOnScreenOnly, kCGNullWindowID, kCGWindowImageDefault),
            nullptr);
    }
}
