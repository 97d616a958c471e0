// What output views show, as reference images: an HTML widget in its
// template with its standard styles sheet, and its text twin, each in a
// transparent window over a picture; an image, a PDF and a movie shown by
// file. The web cases start the engine (one process each).
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ScriptOutputController.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RuntimeTest::ns;
using RuntimeTest::str;

namespace {

constexpr double kDeadline = 60;
constexpr CGFloat kWidth = 220;
constexpr CGFloat kHeight = 110;

class LoadRecorder : public NSResponder {
    NS_DECLARE_CLASS(LoadRecorder, NSResponder)
public:
    void loaded(id) { ++loads; }
    int loads = 0;
};

NS_DEFINE_CLASS(LoadRecorder, NSResponder, NS_METHOD(LoadRecorder, "scriptOutputLoadedMainFrame:", loaded))

// The picture the transparent window stands over: a diagonal gradient and two discs.
CGContextRef makePicture()
{
    CGContextRef context = PixelTest::makeContext(size_t(kWidth), size_t(kHeight));
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    const CGFloat components[] = {0.85f, 0.55f, 0.25f, 1, 0.2f, 0.45f, 0.7f, 1};
    const CGFloat locations[] = {0, 1};
    auto gradient = CFRef<CGGradientRef>::adopt(CGGradientCreateWithColorComponents(space, components, locations, 2));
    CGContextDrawLinearGradient(context, gradient, CGPointMake(0, kHeight), CGPointMake(kWidth, 0), 0);
    CGContextSetRGBFillColor(context, 0.95f, 0.9f, 0.3f, 1);
    CGContextFillEllipseInRect(context, CGRectMake(140, 40, 60, 60));
    CGContextSetRGBFillColor(context, 0.1f, 0.5f, 0.2f, 1);
    CGContextFillEllipseInRect(context, CGRectMake(20, 5, 40, 40));
    return context;
}

// A model with the text style of a typical widget: white text with a shadow.
struct StyledModel {
    StyledModel() : script(TDesktopScript::Create())
    {
        script->SetProperty(NSNumber::numberWithInt(TDesktopScript::kHTMLOutput), "output");
        script->SetProperty(NSDictionary::dictionary({{"name"_ns, "DejaVuSans"_ns}, {"size"_ns, number(12)}}),
                            "textFont");
        script->SetProperty(color(1, 1, 1, 1), "textColor");
        script->SetProperty(color(0, 0, 0, 0.9f), "textShadowColor");
        script->SetProperty(NSNumber::numberWithInt(2), "textShadowBlur");
        script->SetProperty(NSNumber::numberWithInt(1), "textShadowOffsetX");
        script->SetProperty(NSNumber::numberWithInt(2), "textShadowOffsetY");
        script->SetProperty(NSNumber::numberWithInt(0), "textAlignment");
    }
    static NSNumber* number(float value) { return NSNumber::numberWithFloat(value); }
    static NSArray* color(float r, float g, float b, float a)
    {
        return NSArray::arrayWithObjects({number(r), number(g), number(b), number(a)});
    }
    ~StyledModel() { script->Release(); }
    TDesktopScript* script;
};

// The window's content as it reaches the screen, once it shows something
// and stays the same for a second (the PDF viewer draws its page late).
CGImageRef settledImage(NSView* view, bool waitForWhite)
{
    std::vector<uint8_t> last;
    CGImageRef settled = nullptr;
    int unchanged = 0;
    CFRunLoopRunUntil(
        [&] {
            auto now = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(view->copyRenderedImage()));
            if (!now)
                return false;
            auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(size_t(kWidth), size_t(kHeight)));
            CGContextDrawImage(context, CGRectMake(0, 0, kWidth, kHeight), now);
            const auto* bytes = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
            std::vector<uint8_t> pixels(bytes, bytes + CGBitmapContextGetBytesPerRow(context) * size_t(kHeight));
            // Something drawn; for a PDF, its white page (the viewer's grey comes first).
            bool drawn = false;
            for (size_t i = 0; i + 3 < pixels.size() && !drawn; i += 4)
                drawn = waitForWhite ? pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255
                                     : pixels[i + 3] != 0;
            unchanged = drawn && pixels == last ? unchanged + 1 : 0;
            last = std::move(pixels);
            if (unchanged == 5) {
                settled = CGImageRetain(now.get());
                return true;
            }
            CFRunLoopRunUntil([] { return false; }, 0.2);
            return false;
        },
        kDeadline);
    return settled;
}

NSWindow* makeWindow()
{
    auto* window = NSAutorelease(WindowTest::makeWindow(NSMakeRect(0, 0, kWidth, kHeight), NSBorderlessWindowMask));
    window->setOpaque(NO);
    window->setBackgroundColor(NSColor::clearColor());
    window->orderFront(nullptr);
    return window;
}

// Places the controller's view in a transparent window, waits until it
// settles and compares it, over the picture, with the reference.
struct Comparison {
    int tolerance = 8;
    size_t strayPixels = 60;
    bool waitForWhite = false;
};

void expectShows(TScriptOutputController* controller, LoadRecorder* recorder, const std::string& reference,
                 Comparison comparison = {})
{
    NSWindow* window = makeWindow();
    NSView* view = controller->view();
    view->setFrame(NSMakeRect(0, 0, kWidth, kHeight));
    window->contentView()->addSubview(view);
    if (recorder) {
        ASSERT_TRUE(CFRunLoopRunUntil([&] { return recorder->loads > 0; }, kDeadline));
    }
    auto image = CFRef<CGImageRef>::adopt(settledImage(window->contentView(), comparison.waitForWhite));
    ASSERT_TRUE(image);
    auto picture = CFRef<CGContextRef>::adopt(makePicture());
    CGContextDrawImage(picture, CGRectMake(0, 0, kWidth, kHeight), image);
    PixelTest::expectMatchesReference(picture, reference, comparison.tolerance, comparison.strayPixels);
    view->removeFromSuperview();
    window->close();
}

// A small PNG: a red square with a white ring.
std::string writeImage(const std::string& path)
{
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(24, 24));
    CGContextSetRGBFillColor(context, 0.9f, 0.1f, 0.1f, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 24, 24));
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillEllipseInRect(context, CGRectMake(4, 4, 16, 16));
    CGContextSetRGBFillColor(context, 0.9f, 0.1f, 0.1f, 1);
    CGContextFillEllipseInRect(context, CGRectMake(8, 8, 8, 8));
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
    EXPECT_TRUE(PixelTest::savePNG(image, path));
    return path;
}

const char* const kText = "Disk usage\n/\t42%\n/home\t73%\ndetails";

}   // namespace

TEST(ScriptOutputRenderTest, AnHTMLWidgetInItsTemplateWithItsStandardStyles)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    StyledModel model;
    model.script->HandleWillRun(NSMutableArray::array());
    NSString* sheet = model.script->GetStyleSheetPath();
    ASSERT_TRUE(sheet);
    writeImage(folder + "/dot.png");
    const std::string output = "<div class=\"text-style\">Disk usage<table><tr><td>/</td><td>42%</td></tr>"
                               "<tr><td>/home</td><td>73%</td></tr></table><img src=\"dot.png\"> "
                               "<a href=\"open:" +
        folder + "/dot.png\">details</a></div>";
    std::string page = "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"file://" + str(sheet) +
        "\"></head><body>%@</body></html>";
    page.replace(page.find("%@"), 2, output);
    auto* controller = NSAutorelease(new TScriptOutputController);
    auto* recorder = NSAutorelease(new LoadRecorder);
    controller->setDelegate(recorder);
    controller->setHTML(ns(page), NSURL::fileURLWithPath(ns(folder + "/"), YES));
    expectShows(controller, recorder, "output-html-widget.png");
}

TEST(ScriptOutputRenderTest, TheTextTwinOfTheHTMLWidget)
{
    StyledModel model;
    model.script->SetProperty(NSNumber::numberWithInt(TDesktopScript::kTextOutput), "output");
    auto* controller = NSAutorelease(new TScriptOutputController);
    controller->setText(NSString::stringWithUTF8String(kText), model.script->GetTextAttributes());
    expectShows(controller, nullptr, "output-text-twin.png");
}

TEST(ScriptOutputRenderTest, FilesShownByTheEngine)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    struct Case {
        std::string file;
        const char* reference;
        Comparison comparison;
    } cases[] = {
        {writeImage(folder + "/picture.png"), "output-file-image.png", {}},
        // The viewer's own grey around the page darkens as its toolbar fades.
        {TestEnvironment::fixturePath("output/page.pdf"), "output-file-pdf.png", {16, 60, true}},
        // The engine's player shows its controls over the frame, where they
        // are when the picture is taken.
        {TestEnvironment::fixturePath("output/movie.webm"), "output-file-movie.png", {8, 900, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto* controller = NSAutorelease(new TScriptOutputController);
        auto* recorder = NSAutorelease(new LoadRecorder);
        controller->setDelegate(recorder);
        controller->setURL(NSURL::fileURLWithPath(ns(c.file)));
        expectShows(controller, recorder, c.reference, c.comparison);
    }
}
