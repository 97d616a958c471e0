// WebView on the real engine: loads, what the delegates hear, measuring,
// and a page that goes while it loads. Each case starts the engine in its
// own process, so they are few.
#include "Platform/WebKit/WebView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/WebKit/WebEngineLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Upper bound in seconds for each wait on a load or a click, not a pause: those waits end as soon
// as their predicate holds.
constexpr double kDeadline = 60;   // the engine's first start under the sanitizers is slow

// One object is both delegates and writes down what it hears, while the tests turn the run loop
// and then read the vectors. The view is handed its plain address, so a test that runs to its end
// releases the view before the recorder goes.
struct Recorder final : WebFrameLoadDelegate, WebPolicyDelegate {
    std::vector<std::string> events;
    // One entry for each policy question: the navigation type and the URL asked for, "" when the
    // request has none. The entry at the same index of `frames` belongs to the same question.
    std::vector<std::pair<NSInteger, std::string>> navigations;
    std::vector<std::string> frames;   // each navigation's frame's document, "nil" when not known
    bool allowLinks = false;

    void didCommitLoadForFrame(WebView*, WebFrame*) override { events.push_back("commit"); }
    void didFinishLoadForFrame(WebView*, WebFrame*) override { events.push_back("finish"); }
    void didFailLoadWithError(WebView*, NSError*, WebFrame*) override { events.push_back("fail"); }
    // Writes the question down before answering it, and gives the listener exactly one answer each
    // time. Only link clicks can be ignored; every other type gets use(), whatever `allowLinks`
    // says.
    void decidePolicyForNavigationAction(WebView*, NSDictionary* information, NSURLRequest* request, WebFrame* frame,
                                         WebPolicyDecisionListener* listener) override
    {
        // A null frame and a frame without a document URL both end up as "nil", so a test can't
        // tell the two apart.
        NSURL* document = frame ? frame->documentURL() : nullptr;
        frames.push_back(document ? document->absoluteString()->UTF8String() : "nil");
        auto* type =
            static_cast<NSNumber*>(static_cast<NSObject*>(information->objectForKey(WebActionNavigationTypeKey)));
        navigations.emplace_back(type->integerValue(),
                                 request->URL() ? request->URL()->absoluteString()->UTF8String() : "");
        if (type->integerValue() == WebNavigationTypeLinkClicked && !allowLinks)
            listener->ignore();
        else
            listener->use();
    }
    // Looks at the last event only: after "commit" it is false, after "commit", "finish" it is
    // true. A failed load counts as finished too, so a test goes on to its own checks instead of
    // sitting out the deadline.
    bool finished() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }
};

}   // namespace

TEST(WebViewTest, LoadsAStringReportsCommitThenFinishAndMeasuresTheDocument)
{
    // Holds only while nothing earlier in this process has brought the engine in, so this check
    // must stay ahead of the first WebView.
    EXPECT_FALSE(WebKitDetail::engineModuleLoaded());
    auto* window = new NSWindow(NSMakeRect(0, 0, 300, 200), NSBorderlessWindowMask, NSBackingStoreBuffered, NO);
    auto* view = new WebView(NSMakeRect(0, 0, 300, 200));
    window->setContentView(view);
    window->orderFront(nullptr);
    Recorder recorder;
    view->setFrameLoadDelegate(&recorder);
    view->setPolicyDelegate(&recorder);
    // The margin is set to 0 because a body's usual 8 pixel margin would be added to the 900
    // checked below. The 10 pixel wide block can't account for a document width of 300; that has
    // to come from the view.
    view->mainFrame()->loadHTMLString("<html><body style='margin:0'><div style='width:10px;height:900px'></div>"
                                      "</body></html>"_ns,
                                      NSURL::fileURLWithPath("/tmp/"_ns));
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return recorder.finished(); }, kDeadline));
    EXPECT_TRUE(WebKitDetail::engineModuleLoaded());
    // Compares the whole list, so a second commit or a finish that comes twice fails as well.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"commit", "finish"}));
    // The document is taller than the view; at least the view wide.
    const NSSize document = view->mainFrame()->frameView()->documentView()->frame().size;
    EXPECT_EQ(document.width, 300);
    EXPECT_EQ(document.height, 900);
    WebDataSource* source = view->mainFrame()->dataSource();
    ASSERT_TRUE(source && source->data());
    // The string is built from pointer and length, since the bytes need not end in a zero.
    EXPECT_NE(std::string(static_cast<const char*>(source->data()->bytes()), source->data()->length()).find("900px"),
              std::string::npos);
    NSRelease(view);
    window->close();
}

TEST(WebViewTest, AViewReleasedWhileItsPageLoadsHearsNothingMore)
{
    // On the heap, so that it can be destroyed in the middle of the test, before the run loop
    // turns again.
    auto* recorder = new Recorder;
    auto* view = new WebView(NSMakeRect(0, 0, 200, 100));
    view->setFrameLoadDelegate(recorder);
    view->mainFrame()->loadHTMLString("<p>late</p>"_ns, nullptr);
    // The run loop has not been turned since the load was asked for, so the view goes with its
    // load still under way.
    NSRelease(view);
    // The recorder goes too: under AddressSanitizer a late callback would be a use after free.
    delete recorder;
    // Long enough for the abandoned load to have finished, had it gone on.
    auto* probe = new WebView(NSMakeRect(0, 0, 10, 10));
    Recorder probeRecorder;
    probe->setFrameLoadDelegate(&probeRecorder);
    probe->mainFrame()->loadHTMLString("<p>probe</p>"_ns, nullptr);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return probeRecorder.finished(); }, kDeadline));
    // The predicate is never true, so this turns the run loop for the full 0.3 seconds, giving a
    // straggling callback of the first view its chance to arrive.
    CFRunLoopRunUntil([] { return false; }, 0.3);
    NSRelease(probe);
}

TEST(WebViewTest, ALinkClickedInThePageGoesToThePolicyDelegateAndNavigatesNothing)
{
    auto* view = new WebView(NSMakeRect(0, 0, 200, 100));
    Recorder recorder;
    view->setFrameLoadDelegate(&recorder);
    view->setPolicyDelegate(&recorder);
    // Without a base URL the link has to be absolute. Names under .invalid are reserved and never
    // resolve, so no real server is involved.
    view->mainFrame()->loadHTMLString("<a id='l' href='http://example.invalid/next'>next</a>"_ns, nullptr);
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return recorder.finished(); }, kDeadline));
    // Taken once the page has finished: a commit, finish or failure caused by the click would
    // raise the count above this.
    const size_t loads = recorder.events.size();
    view->evaluateJavaScript("document.getElementById('l').click()"_ns);
    // The last entry's type is checked, not just that there is one, because a question about the
    // page's own load may already be in the list.
    ASSERT_TRUE(CFRunLoopRunUntil(
        [&] {
            return !recorder.navigations.empty() && recorder.navigations.back().first == WebNavigationTypeLinkClicked;
        },
        kDeadline));
    EXPECT_EQ(recorder.navigations.back().second, "http://example.invalid/next");
    // Ignored: no load starts, the page stays.
    CFRunLoopRunUntil([] { return false; }, 0.5);
    EXPECT_EQ(recorder.events.size(), loads);
    EXPECT_FALSE(view->isLoading());
    NSRelease(view);
}

TEST(WebViewTest, AClickSaysWhichDocumentItCameFrom)
{
    auto* view = new WebView(NSMakeRect(0, 0, 300, 200));
    Recorder recorder;
    view->setFrameLoadDelegate(&recorder);
    view->setPolicyDelegate(&recorder);
    // A srcdoc frame shares its parent's origin, which lets the script below reach into
    // contentDocument and click the inner link.
    view->mainFrame()->loadHTMLString(
        "<a id='top' href='http://example.invalid/a'>a</a>"
        "<iframe id='inner' srcdoc=\"<a id='l' href='http://example.invalid/b'>b</a>\"></iframe>"_ns,
        NSURL::fileURLWithPath("/tmp/page/"_ns, YES));
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return recorder.finished(); }, kDeadline));
    auto clicked = [&](const char* script) {
        // After the first click the last entry is already a link click. Without this count the
        // second wait would end at once and return the first click's answer.
        const size_t before = recorder.navigations.size();
        view->evaluateJavaScript(NSString::stringWithUTF8String(script));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // string.
        EXPECT_TRUE(CFRunLoopRunUntil(
            [&] {
                return recorder.navigations.size() > before &&
                    recorder.navigations.back().first == WebNavigationTypeLinkClicked;
            },
            kDeadline));
        // The policy callback fills `frames` and `navigations` in the same call, so the last frame
        // belongs to the click just waited for.
        return recorder.frames.back();
    };
    // The page's own link: its document, as the file: URL it was given.
    EXPECT_EQ(clicked("document.getElementById('top').click()"), "file:///tmp/page/");
    // A link of a frame inside it: not the page's document.
    EXPECT_EQ(clicked("document.getElementById('inner').contentDocument.getElementById('l').click()"), "nil");
    NSRelease(view);
}
