// The output controller on the real web engine: what the delegate hears,
// the measure of a page, and a page abandoned while it loads. Each case
// starts the engine in its own process, so they are few.
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/WebKit/WebEngineLoader.h"
#include "Runtime/ScriptOutputController.h"
#include "RuntimeTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using RuntimeTest::str;

namespace {

constexpr double kDeadline = 60;   // the engine's first start under the sanitizers is slow

// An output delegate as the script bar item is one: a responder answering the message.
class LoadRecorder : public NSResponder {
    NS_DECLARE_CLASS(LoadRecorder, NSResponder)
public:
    void scriptOutputLoadedMainFrame(id view)
    {
        ++loads;
        lastView = static_cast<WebView*>(view);
    }
    int loads = 0;
    WebView* lastView = nullptr;
};

NS_DEFINE_CLASS(LoadRecorder, NSResponder,
                NS_METHOD(LoadRecorder, "scriptOutputLoadedMainFrame:", scriptOutputLoadedMainFrame))

NSWindow* makeWindow(NSRect frame)
{
    auto* window = NSAutorelease(WindowTest::makeWindow(frame, NSBorderlessWindowMask));
    window->orderFront(nullptr);
    return window;
}

}   // namespace

TEST(ScriptOutputWebTest, ALoadedPageTellsTheDelegateAndMeasuresItsDocument)
{
    NSWindow* window = makeWindow(NSMakeRect(0, 0, 200, 100));
    auto* controller = new TScriptOutputController;
    auto* recorder = NSAutorelease(new LoadRecorder);
    controller->setDelegate(recorder);
    const NSString* html =
        "<html><body style='margin:0'><div style='width:150px;height:340px'>tall</div></body></html>"_ns;
    controller->setHTML(html, NSURL::fileURLWithPath("/tmp/"_ns));
    WebView* web = controller->HTMLView();
    web->setFrame(NSMakeRect(0, 0, 200, 100));
    window->contentView()->addSubview(web);
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return recorder->loads > 0; }, kDeadline));
    EXPECT_EQ(recorder->lastView, web);
    // The document's size, at least the view's, whatever the maximum.
    const NSSize size = TScriptOutputController::contentSize(web, NSMakeSize(10, 10));
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 340);
    EXPECT_EQ(str(controller->textContent()), str(html));
    web->removeFromSuperview();
    NSRelease(controller);
    window->close();
}

TEST(ScriptOutputWebTest, APageUnloadedWhileItLoadsCallsNothingLater)
{
    auto* recorder = NSAutorelease(new LoadRecorder);
    {
        auto* controller = new TScriptOutputController;
        controller->setDelegate(recorder);
        controller->setHTML("<p>abandoned</p>"_ns, nullptr);
        controller->setText("text instead"_ns);   // unloads the web view mid-load
        controller->setHTML("<p>second</p>"_ns, nullptr);
        // Gone while its second page loads: under AddressSanitizer a late
        // callback into it would be a use after free.
        NSRelease(controller);
    }
    // A probe page's load, long enough for the abandoned ones to have ended.
    auto* probe = new TScriptOutputController;
    auto* probeRecorder = NSAutorelease(new LoadRecorder);
    probe->setDelegate(probeRecorder);
    probe->setHTML("<p>probe</p>"_ns, nullptr);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return probeRecorder->loads > 0; }, kDeadline));
    CFRunLoopRunUntil([] { return false; }, 0.5);
    EXPECT_EQ(recorder->loads, 0);
    NSRelease(probe);
}
