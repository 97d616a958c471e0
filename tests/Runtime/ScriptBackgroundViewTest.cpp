// The background view: where the output goes, and what it draws (pixels and
// reference images of a styled background and of the placeholder).
#include "Runtime/ScriptBackgroundView.h"
#include "PixelTestSupport.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Runtime/DesktopScript.h"
#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>

using PixelTest::RGBA;

namespace {

// Owns a script for the length of a test and gives up its reference at the end. The setters return
// the model itself, so that properties can be chained in one statement.
struct Model {
    Model() : script(TDesktopScript::Create()) { script->SetProperty("Clock"_ns, "name"); }
    ~Model() { script->Release(); }
    Model& integer(const char* key, int value)
    {
        script->SetProperty(NSNumber::numberWithInt(value), key);
        return *this;
    }
    Model& color(const char* key, float r, float g, float b, float a)
    {
        script->SetProperty(NSArray::arrayWithObjects({NSNumber::numberWithFloat(r), NSNumber::numberWithFloat(g),
                                                       NSNumber::numberWithFloat(b), NSNumber::numberWithFloat(a)}),
                            key);
        return *this;
    }
    Model& transparency(float value)
    {
        script->SetProperty(NSNumber::numberWithFloat(value), "transparency");
        return *this;
    }
    TDesktopScript* script;
};

// +1: what the view draws, in a bitmap of its size.
CGContextRef render(TScriptBackgroundView* view)
{
    // The size is cut to whole pixels, so the views are given whole sizes. The image is released
    // here, but the context is the caller's to release, which the tests do by adopting it.
    const NSRect bounds = view->bounds();
    CGContextRef context = PixelTest::makeContext(size_t(bounds.size.width), size_t(bounds.size.height));
    auto image = CFRef<CGImageRef>::adopt(view->copyImageOfRect(bounds));
    CGContextDrawImage(context, bounds, image);
    return context;
}

}   // namespace

TEST(ScriptBackgroundViewTest, InsetAndFrameCountBorderShadowPaddingAndOffsets)
{
    auto* view = NSAutorelease(new TScriptBackgroundView(NSMakeRect(0, 0, 200, 100)));
    EXPECT_EQ(view->contentInset().width, 0);   // no model
    Model model;
    // The properties are set before the view receives the script, so the inset is worked out from
    // the full set.
    model.integer("borderWidth", 2).integer("padding", 5).integer("backgroundShadowBlur", 3);
    model.integer("backgroundShadowOffsetX", -4).integer("backgroundShadowOffsetY", 6);
    view->setScript(model.script);
    // The border counts twice, and an offset counts by its size whatever its sign: 2 * 2 + 5 + 3 +
    // 4 = 16 across, and 2 * 2 + 5 + 3 + 6 = 18 down.
    EXPECT_EQ(view->contentInset().width, 16);
    EXPECT_EQ(view->contentInset().height, 18);
    const CGRect frame = view->frameForContentSize(CGSizeMake(100, 50));
    EXPECT_TRUE(CGRectEqualToRect(frame, CGRectMake(0, 0, 132, 89)));
    // The inset is taken from both sides: 200 - 2 * 16 = 168 and 100 - 2 * 18 = 64. The background
    // frame stays the full bounds.
    EXPECT_TRUE(CGRectEqualToRect(view->contentFrame(), CGRectMake(16, 18, 168, 64)));
    EXPECT_TRUE(CGRectEqualToRect(view->backgroundFrame(), CGRectMake(0, 0, 200, 100)));
}

TEST(ScriptBackgroundViewTest, DrawsNothingWithoutAModel)
{
    auto* view = NSAutorelease(new TScriptBackgroundView(NSMakeRect(0, 0, 40, 30)));
    // Loading is switched on to show that even the placeholder needs a model.
    view->setLoading(YES);
    auto context = CFRef<CGContextRef>::adopt(render(view));
    // Every third pixel is sampled, 14 across and 10 down. The ASSERT stops at the first coloured
    // one, so a failure doesn't print a message for each of them.
    for (size_t y = 0; y < 30; y += 3)
        for (size_t x = 0; x < 40; x += 3)
            ASSERT_EQ(PixelTest::pixel(context, x, y), (RGBA{0, 0, 0, 0})) << x << ", " << y;
}

TEST(ScriptBackgroundViewTest, SquareCornersWithoutShadowsFillTheirRectangleOnly)
{
    Model model;
    model.integer("borderWidth", 2).color("backgroundColor", 0, 0, 1, 1).color("borderColor", 1, 0, 0, 1);
    // Both shadow colours are opaque black while no blur or offset is set. A shadow drawn
    // regardless would therefore show up as black in the pixels checked below.
    model.color("backgroundShadowColor", 0, 0, 0, 1).color("backgroundInnerShadowColor", 0, 0, 0, 1);
    model.transparency(1);
    auto* view = NSAutorelease(new TScriptBackgroundView(NSMakeRect(0, 0, 40, 30)));
    view->setScript(model.script);
    auto context = CFRef<CGContextRef>::adopt(render(view));
    // R is the bounds inset by the border: (2, 2, 36, 26); its border, 2 wide, is red.
    EXPECT_EQ(PixelTest::pixel(context, 1, 15), (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(PixelTest::pixel(context, 2, 2), (RGBA{255, 0, 0, 255}));   // a square corner
    // The border covers x = 2 and 3, and the fill begins at 2 + 2 = 4, which the next check
    // confirms.
    EXPECT_EQ(PixelTest::pixel(context, 3, 15), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(PixelTest::pixel(context, 4, 15), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(PixelTest::pixel(context, 20, 15), (RGBA{0, 0, 255, 255}));
    // Just past the far corner, since 2 + 36 = 38 and 2 + 26 = 28; together with the check at x =
    // 1 this bounds the rectangle on both sides.
    EXPECT_EQ(PixelTest::pixel(context, 38, 28), (RGBA{0, 0, 0, 0}));
}

// Combines rounded corners, both shadows, partly transparent colours and an overall transparency.
// How these layers blend is hard to state as single pixels, so the whole picture is compared.
TEST(ScriptBackgroundViewTest, AStyledBackgroundMatchesItsReference)
{
    Model model;
    model.integer("borderWidth", 2).integer("backgroundRadius", 12).integer("padding", 5);
    model.integer("backgroundShadowBlur", 4)
        .integer("backgroundShadowOffsetX", 3)
        .integer("backgroundShadowOffsetY", 4);
    model.integer("backgroundInnerShadowBlur", 5).integer("backgroundInnerShadowOffsetX", 0);
    model.integer("backgroundInnerShadowOffsetY", 3);
    model.color("backgroundColor", 0.2f, 0.45f, 0.8f, 0.85f).color("borderColor", 1, 1, 1, 0.9f);
    model.color("backgroundShadowColor", 0, 0, 0, 0.8f).color("backgroundInnerShadowColor", 0, 0, 0.2f, 1);
    model.transparency(0.9f);
    auto* view = NSAutorelease(new TScriptBackgroundView(NSMakeRect(0, 0, 160, 100)));
    view->setScript(model.script);
    auto context = CFRef<CGContextRef>::adopt(render(view));
    PixelTest::expectMatchesReference(context, "background-view-styled.png", 3, 20);
}

TEST(ScriptBackgroundViewTest, ThePlaceholderMatchesItsReference)
{
    Model model;
    // An opaque red background and a border are set on purpose: if the placeholder were drawn on
    // top of them instead of in their place, the first pixel below would show red.
    model.color("backgroundColor", 1, 0, 0, 1).integer("borderWidth", 4).transparency(1);
    auto* view = NSAutorelease(new TScriptBackgroundView(NSMakeRect(0, 0, 160, 60)));
    view->setScript(model.script);
    view->setLoading(YES);
    auto context = CFRef<CGContextRef>::adopt(render(view));
    // Only the translucent black shape and the white text: nothing of the red background.
    EXPECT_EQ(PixelTest::pixel(context, 10, 30), (RGBA{0, 0, 0, 128}));
    // The corner lies outside the rounded shape and stays fully clear, while the pixel before it
    // lies inside at about half opacity, 128 of 255.
    EXPECT_EQ(PixelTest::pixel(context, 0, 0), (RGBA{0, 0, 0, 0}));   // the rounded corner
    PixelTest::expectMatchesReference(context, "background-view-loading.png", 3, 20);
}
