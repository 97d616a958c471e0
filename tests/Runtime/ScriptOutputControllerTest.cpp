// The output controller without the web engine: kinds of view, text and
// its measure, the navigation policy, and the flush hold. The engine's own
// cases are in ScriptOutputWebTest.cpp.
#include "Runtime/ScriptOutputController.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/WebKit/WebEngineLoader.h"
#include "Runtime/CountedText.h"
#include "Runtime/OpenLinkPolicy.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

using RuntimeTest::ns;
using RuntimeTest::str;

namespace {

// A controller whose web views make no page: the engine stays out.
class OutputControllerTest : public testing::Test {
protected:
    // The switch is thrown before the controller exists, so no web view it makes can start the
    // engine. It is a setting of the whole process, which is why TearDown puts it back for the
    // tests that follow.
    void SetUp() override
    {
        WebKitDetail::setEngineDisabledForTesting(true);
        controller = new TScriptOutputController;
    }
    void TearDown() override
    {
        // The controller goes while the engine is still off, so its views are torn down in the
        // same state they were made in. A test that released the controller itself has to leave
        // the field null.
        NSRelease(controller);
        WebKitDetail::setEngineDisabledForTesting(false);
        // A test may install an opener that captures its own locals by reference. Those are gone
        // by now, so the opener has to be dropped before another test opens a file.
        NSWorkspaceDetail::setFileOpenerForTesting({});
    }

    TScriptOutputController* controller = nullptr;
};

std::string writeFile(const std::string& folder, const std::string& name, const std::string& contents,
                      mode_t mode = 0644)
{
    const std::string path = folder + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its mode is changed. The explicit chmod makes the mode exact whatever the umask
    // is; the policy tests depend on the executable bits.
    std::ofstream(path) << contents;
    ::chmod(path.c_str(), mode);
    return path;
}

NSDictionary* actionOfType(NSInteger type)
{
    return NSDictionary::dictionary({{WebActionNavigationTypeKey, NSNumber::numberWithInteger(type)}});
}

}   // namespace

// Walks placeholder, text, web and text again. Setters of one kind must reuse the view they find,
// while a change of kind drops the old view, so the accessors of the other kind answer null.
TEST_F(OutputControllerTest, TheViewChangesOnlyWithTheKind)
{
    NSView* placeholder = controller->view();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(controller->textView(), nullptr);
    EXPECT_EQ(controller->HTMLView(), nullptr);

    controller->setText("one"_ns);
    NSView* text = controller->view();
    EXPECT_NE(text, placeholder);
    EXPECT_EQ(text, controller->scrollView());
    EXPECT_EQ(controller->scrollView()->documentView(), controller->textView());
    controller->setText("two"_ns, NSDictionary::dictionary());
    // The file does not exist, but the call still belongs to the text kind: the failure text goes
    // into the same scroll view instead of replacing it.
    controller->setRichText(ns(TestEnvironment::makeTemporaryFolder() + "/missing.rtf"));
    EXPECT_EQ(controller->view(), text);

    controller->setHTML("<p>web</p>"_ns, nullptr);
    NSView* web = controller->view();
    EXPECT_EQ(web, controller->HTMLView());
    EXPECT_EQ(controller->textView(), nullptr);
    EXPECT_EQ(controller->scrollView(), nullptr);
    controller->setURL(NSURL::URLWithString("https://example.com/"_ns));
    EXPECT_EQ(controller->view(), web);

    // Coming back to text after a web page has to build a text view again, since the first one was
    // given up at the switch. The content check shows that the new view also received the string.
    controller->setText("three"_ns);
    EXPECT_EQ(controller->HTMLView(), nullptr);
    EXPECT_NE(controller->view(), web);
    EXPECT_EQ(controller->view(), controller->scrollView());
    EXPECT_EQ(str(controller->textContent()), "three");
}

TEST_F(OutputControllerTest, TheViewsAreSetUpAsTheKindNeeds)
{
    // Set while there is still no scroll view. The controller has to remember the flag and apply
    // it when setText builds the view; the later call with NO shows that an existing view is
    // updated too.
    controller->setScrollable(YES);
    controller->setText("x"_ns);
    NSScrollView* scroll = controller->scrollView();
    EXPECT_TRUE(scroll->hasVerticalScroller());
    EXPECT_FALSE(scroll->hasHorizontalScroller());
    EXPECT_TRUE(scroll->wantsLayer());
    // 18 is width-sizable (2) plus height-sizable (16), so the view follows its container in both
    // directions. The web view below must have the same mask.
    EXPECT_EQ(scroll->autoresizingMask(), 18u);
    NSTextView* text = controller->textView();
    EXPECT_FALSE(text->isEditable());
    EXPECT_FALSE(text->isSelectable());
    EXPECT_FALSE(text->isRichText());
    EXPECT_TRUE(text->textContainer()->widthTracksTextView());
    EXPECT_EQ(text->textContainer()->lineFragmentPadding(), 0);
    controller->setScrollable(NO);
    EXPECT_FALSE(scroll->hasVerticalScroller());

    controller->setHTML("<p/>"_ns, nullptr);
    WebView* web = controller->HTMLView();
    EXPECT_FALSE(web->drawsBackground());
    EXPECT_EQ(web->preferences()->defaultFontSize(), 16);
    // The scrollable flag outlives the change of kind: it was last set to NO on the text view, and
    // the new web view takes it over.
    EXPECT_FALSE(web->mainFrame()->frameView()->allowsScrolling());
    EXPECT_EQ(web->autoresizingMask(), 18u);
    // The controller is several delegates in one object, and each base may sit at its own address.
    // The cast names the base whose pointer the web view holds.
    EXPECT_EQ(web->frameLoadDelegate(), static_cast<WebFrameLoadDelegate*>(controller));
    EXPECT_EQ(web->policyDelegate(), static_cast<WebPolicyDelegate*>(controller));
}

// The permission belongs to the web view and not to the controller's lifetime. While it is
// granted, the drag, selection and menu callbacks let the engine's proposal through; after a new
// web view is made they refuse until it is granted again.
TEST_F(OutputControllerTest, UserInteractionStartsRefusedInEveryNewWebView)
{
    controller->setHTML("<p/>"_ns, nullptr);
    controller->setAllowUserInteraction(YES);
    WebView* web = controller->HTMLView();
    EXPECT_EQ(controller->dragSourceActionMaskForPoint(web, NSZeroPoint), NSUInteger(WebDragSourceActionAny));
    EXPECT_TRUE(controller->shouldChangeSelectedDOMRange(web, nullptr, nullptr, NSSelectionAffinityDownstream, NO));
    NSArray* items = NSArray::arrayWithObject("item"_ns);
    EXPECT_EQ(controller->contextMenuItemsForElement(web, nullptr, items), items);

    // The detour through text is what discards the web view. Two setHTML calls in a row would keep
    // the same view and would not show the reset.
    controller->setText("between"_ns);
    controller->setHTML("<p/>"_ns, nullptr);
    web = controller->HTMLView();
    EXPECT_FALSE(controller->allowUserInteraction());
    EXPECT_EQ(controller->dragSourceActionMaskForPoint(web, NSZeroPoint), NSUInteger(WebDragSourceActionNone));
    EXPECT_FALSE(controller->shouldChangeSelectedDOMRange(web, nullptr, nullptr, NSSelectionAffinityDownstream, NO));
    EXPECT_EQ(controller->contextMenuItemsForElement(web, nullptr, items), nullptr);
}

TEST_F(OutputControllerTest, TextTakesItsFontAndColourOrTheDefaults)
{
    NSColor* red = NSColor::colorWithDeviceRed(1, 0, 0, 1);
    struct Case {
        const char* name;
        // The font and colour passed in, followed by the size and colour expected. A null font
        // gives 12 points. Null and fully clear colours both give black, since clear text could
        // not be seen.
        NSFont* font;
        NSColor* color;
        double size;
        NSColor* shown;
    } cases[] = {
        {"nil font and colour", nullptr, nullptr, 12, NSColor::blackColor()},
        {"clear colour", NSFont::systemFontOfSize(20), NSColor::clearColor(), 20, NSColor::blackColor()},
        {"red", nullptr, red, 12, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setText("text"_ns, c.font, c.color);
        NSTextStorage* storage = controller->textView()->textStorage();
        auto* font = static_cast<NSFont*>(storage->attribute(NSFontAttributeName, 0, nullptr));
        auto* color = static_cast<NSColor*>(storage->attribute(NSForegroundColorAttributeName, 0, nullptr));
        // Stops the test before the dereferences below if the storage carries no such attribute.
        ASSERT_TRUE(font && color);
        EXPECT_EQ(font->pointSize(), c.size);
        EXPECT_TRUE(color->isEqual(c.shown));
    }
}

TEST_F(OutputControllerTest, TheTextViewDrawsItsTextItselfLaidOutOncePerChange)
{
    NSDictionary* attributes = NSDictionary::dictionary(
        {{NSFontAttributeName, NSFont::systemFontOfSize(12)}, {NSForegroundColorAttributeName, NSColor::whiteColor()}});
    controller->setText("tick 1"_ns, attributes);
    NSTextView* text = controller->textView();
    // The count after the first text is taken as a baseline, because how many passes the first
    // display needs is not fixed. What matters is the difference: one more pass for a changed
    // string, none for reading the text back or switching scrollers.
    const int first = NSTextDetail::drawnLayoutPasses(text);
    EXPECT_GT(first, 0) << "no editor: the view lays its text out and draws it";
    controller->setText("tick 2"_ns, attributes);
    EXPECT_EQ(NSTextDetail::drawnLayoutPasses(text), first + 1);
    EXPECT_EQ(str(controller->textContent()), "tick 2");
    controller->setScrollable(YES);
    controller->setScrollable(NO);
    EXPECT_EQ(NSTextDetail::drawnLayoutPasses(text), first + 1) << "scrollers change nothing the text depends on";
}

TEST_F(OutputControllerTest, RichTextFilesAndTheFailureText)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    // The space after the bold control word only ends that word and is not text, while the space
    // before "plain" is. The two runs therefore read "bold plain" once the markup is gone.
    const std::string rtf = writeFile(folder, "a.rtf", "{\\rtf1\\ansi{\\b bold} plain}");
    controller->setRichText(ns(rtf));
    EXPECT_EQ(str(controller->textContent()), "bold plain");

    for (const std::string& path : {folder + "/missing.rtf", folder + "/missing.rtfd"}) {
        SCOPED_TRACE(path);
        controller->setRichText(ns(path));
        EXPECT_EQ(str(controller->textContent()), "Failed to load file.");
    }
}

TEST_F(OutputControllerTest, MeasuresTextWithoutItsEmptyLastLine)
{
    NSFont* font = NSFont::systemFontOfSize(12);
    controller->setText("first line\nsecond"_ns, font, nullptr);
    // The size passed in is the room available, and the result is what the text uses of it. This
    // two-line text is the reference for the same text with a closing line break, which must not
    // add a third line's height.
    const NSSize plain = TScriptOutputController::contentSize(controller->view(), NSMakeSize(400, 1000));
    controller->setText("first line\nsecond\n"_ns, font, nullptr);
    const NSSize withBreak = TScriptOutputController::contentSize(controller->view(), NSMakeSize(400, 1000));
    EXPECT_EQ(withBreak.height, plain.height);
    EXPECT_EQ(withBreak.width, plain.width);
    controller->setText("first line"_ns, font, nullptr);
    const NSSize oneLine = TScriptOutputController::contentSize(controller->view(), NSMakeSize(400, 1000));
    EXPECT_GT(oneLine.height, 0);
    // Two lines should be twice as high as one. The half point leaves room for rounding of the
    // line height.
    EXPECT_NEAR(plain.height, 2 * oneLine.height, 0.5);
    EXPECT_EQ(plain.width, oneLine.width);   // "first line" is the wider one
    // Narrower than its text: it wraps.
    const NSSize narrow = TScriptOutputController::contentSize(controller->view(), NSMakeSize(30, 1000));
    EXPECT_GT(narrow.height, oneLine.height);
    EXPECT_LE(narrow.width, 30 + 3);
    // Within the bar's unbounded width (2^31) a line is as wide as its text.
    const NSSize unbounded = TScriptOutputController::contentSize(controller->view(), NSMakeSize(2147483648.0f, 1000));
    EXPECT_EQ(unbounded.width, oneLine.width);
    EXPECT_EQ(unbounded.height, oneLine.height);

    // A view that is neither text nor web has nothing to measure and gives zero, and so does a
    // null view.
    EXPECT_EQ(TScriptOutputController::contentSize(NSView::view(), NSMakeSize(400, 400)).width, 0);
    EXPECT_EQ(TScriptOutputController::contentSize(nullptr, NSMakeSize(400, 400)).height, 0);
}

TEST_F(OutputControllerTest, TheNavigationPolicy)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    const std::string document = writeFile(folder, "notes.txt", "notes");
    const std::string script = writeFile(folder, "run.sh", "#!/bin/sh\n", 0755);
    std::vector<std::string> opened;
    // Records the path instead of launching a program and reports success, so a link that slipped
    // through the policy would show up in the list without side effects.
    NSWorkspaceDetail::setFileOpenerForTesting([&](const NSString* path) {
        opened.push_back(str(path));
        return YES;
    });
    // Longer than a counted string holds.
    const std::string longURL = "http://example.com/" + std::string(300, 'a');
    // Navigation that is not a clicked link is let through silently. A clicked link is logged and
    // ignored by the web view, whatever its scheme; a known scheme then has an effect of its own.
    // An empty err means that nothing at all may be written to standard error, while other values
    // need only occur in it.
    struct Case {
        NSInteger type;
        std::string url;
        std::string out;   // standard output
        std::string err;   // part of standard error
        bool use;
        std::vector<std::string> opened;
    } cases[] = {
        {WebNavigationTypeFormSubmitted, "http://example.com/form", "", "", true, {}},
        {WebNavigationTypeBackForward, "http://example.com/", "", "", true, {}},
        {WebNavigationTypeReload, "file:///tmp/a.html", "", "", true, {}},
        {WebNavigationTypeOther, "about:blank", "", "", true, {}},
        {WebNavigationTypeLinkClicked, "http://example.com/page", "clicked: http://example.com/page\n", "", false, {}},
        {WebNavigationTypeLinkClicked, "reload:/some/where", "clicked: reload:/some/where\n", "/some/where", false, {}},
        {WebNavigationTypeLinkClicked,
         "shell:/usr/bin/true",
         "clicked: shell:/usr/bin/true\n",
         "shell:/usr/bin/true",
         false,
         {}},
        // A frame that is not known to show the widget's own page opens nothing,
        // a document as little as a program.
        {WebNavigationTypeLinkClicked,
         "open:" + document,
         "clicked: open:" + document + "\nRefused to open a link of a page that is not the widget's own: " + document +
             "\n",
         "",
         false,
         {}},
        {WebNavigationTypeLinkClicked,
         "open:" + script,
         "clicked: open:" + script + "\nRefused to open a link of a page that is not the widget's own: " + script +
             "\n",
         "",
         false,
         {}},
        {WebNavigationTypeLinkClicked, "OPEN:" + document, "clicked: OPEN:" + document + "\n", "", false, {}},
        {WebNavigationTypeLinkClicked, longURL, "clicked: " + longURL.substr(0, 246) + "\n", "", false, {}},
    };
    controller->setHTML("<p/>"_ns, nullptr);
    WebView* web = controller->HTMLView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        auto* listener = NSAutorelease(new WebPolicyDecisionListener);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The page was set without a base URL, so the main frame has no file address that would
        // mark it as the widget's own. Both "open:" cases are refused for that reason, before the
        // file itself is judged: the script gets the same message as the text file. "OPEN:" in
        // capitals is not taken for the scheme and is merely logged.
        controller->decidePolicyForNavigationAction(web, actionOfType(c.type),
                                                    NSURLRequest::requestWithURL(NSURL::URLWithString(ns(c.url))),
                                                    web->mainFrame(), listener);
        // Both captures are ended before the first check, so that failure messages reach the real
        // output and the next round can start new captures.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.out);
        if (c.err.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_EQ(listener->decision(), c.use ? WebPolicyDecisionListener::Use : WebPolicyDecisionListener::Ignore);
        EXPECT_EQ(opened, c.opened);
    }
}

// The limit is 255 bytes, and a character that would straddle it is left out whole. With 254
// letters and a two-byte character the total is 256; a cut at 255 would keep half of it, so 254
// bytes remain. With 253 letters the same character just fits.
TEST(CountedTextTest, CutsAtACharacterBoundary)
{
    const std::string e = "\xC3\xA9";   // two bytes
    struct Case {
        std::string text;
        size_t length;
    } cases[] = {
        {std::string(255, 'a'), 255},
        {std::string(300, 'a'), 255},
        {std::string(253, 'a') + e, 255},
        {std::string(254, 'a') + e, 254},
        {std::string(253, 'a') + "\xE2\x82\xAC" + "z", 253},   // a three-byte euro sign across the end
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(CountedText::cut(c.text), c.text.substr(0, c.length));
    }
}

TEST(OpenLinkPolicyTest, OpensPassiveDocumentsOfTheWidgetsOwnPagesOnly)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    // The page is the widget's bundle, given as a file URL. The documents lie beside the bundle
    // and not in it, so it is the page the link comes from that gives the right to open them, not
    // where they are.
    const std::string page = "file://" + folder + "/Widget.pendrel/";
    const std::string png = "\x89PNG\r\n\x1a\n";
    const std::string photo = writeFile(folder, "photo.png", png);
    const std::string text = writeFile(folder, "notes.txt", "notes");
    const std::string pdf = writeFile(folder, "page.pdf", "%PDF-1.4\n");
    const std::string song = writeFile(folder, "song.mp3", "ID3");
    const std::string movie = writeFile(folder, "movie.webm", "\x1a\x45\xdf\xa3");
    // Documents by their content where the name says nothing.
    const std::string unnamed = writeFile(folder, "picture", png);
    // Opened by programs that run what they hold, whatever the extension's case.
    const std::string html = writeFile(folder, "page.HTML", "<html><script>alert(1)</script></html>");
    const std::string svg = writeFile(folder, "drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    const std::string entry = writeFile(folder, "Run.desktop", "[Desktop Entry]\nExec=xterm\n");
    // The same kind of entry as above but without an extension, so the type has to be recognized
    // from the first lines of the file.
    const std::string bareEntry = writeFile(folder, "Run", "[Desktop Entry]\nType=Application\nExec=xterm\n");
    const std::string jnlp = writeFile(folder, "app.jnlp", "<?xml version=\"1.0\"?><jnlp/>");
    const std::string flatpak = writeFile(folder, "app.flatpakref", "[Flatpak Ref]\nName=x\n");
    const std::string shell = writeFile(folder, "setup.sh", "echo hi\n");
    const std::string windows = writeFile(folder, "setup.exe", "MZ");
    // The application's own types, whatever they hold.
    const std::string config = writeFile(folder, "w.pendrelconfig", "notes");
    const std::string bundle = folder + "/Widget.pendrel";
    ::mkdir(bundle.c_str(), 0755);
    // Passive by name, programs by their bits or first bytes.
    const std::string executable = writeFile(folder, "tool.png", png, 0755);
    const std::string hashBang = writeFile(folder, "readme.txt", "#!/bin/sh\nrm -rf ~\n");
    // Opening a pipe for reading waits until somebody writes to it. The policy has to look at the
    // kind of file before reading its first bytes, or this case would hang instead of failing.
    const std::string pipe = folder + "/pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The order of the checks shows in the messages. The page is judged first: the photo is
    // refused on its account from a web address or an unknown frame. The bundle carries the
    // application's own extension but is reported as a folder, so the folder check comes before
    // the one on the name.
    struct Case {
        std::string path;
        std::string from;   // the frame's document; empty: not known
        std::string refusal;   // empty: opened
    } cases[] = {
        {photo, page, ""},
        {text, page, ""},
        {pdf, page, ""},
        {song, page, ""},
        {movie, page, ""},
        {unnamed, page, ""},
        {photo, "https://example.com/", "a link of a page that is not the widget's own"},
        {photo, "", "a link of a page that is not the widget's own"},
        {html, page, "a file of type text/html"},
        {svg, page, "a file of type image/svg+xml"},
        {entry, page, "a file of type application/x-desktop"},
        {bareEntry, page, "a file of type application/x-desktop"},
        {jnlp, page, "a file of type application/x-java-jnlp-file"},
        {flatpak, page, "a file of type application/vnd.flatpak.ref"},
        {shell, page, "a file of type application/x-shellscript"},
        {windows, page, "a file of type application/x-ms-dos-executable"},
        {config, page, "a file of the application's own type"},
        {bundle, page, "a folder"},
        {folder, page, "a folder"},
        {executable, page, "a program"},
        {hashBang, page, "a program"},
        {pipe, page, "a file that is not a document"},
        {folder + "/gone.txt", page, "a missing file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " from " + c.from);
        const OpenLinkPolicy::Verdict verdict =
            OpenLinkPolicy::judge(ns(c.path), c.from.empty() ? nullptr : NSURL::URLWithString(ns(c.from)));
        EXPECT_EQ(verdict.allowed, c.refusal.empty());
        // An allowed document has an empty message. A refusal names the reason and then the path,
        // as in "Refused to open a folder: " followed by the folder.
        EXPECT_EQ(verdict.message, c.refusal.empty() ? "" : "Refused to open " + c.refusal + ": " + c.path);
        // judgeDocument knows no page, so it can be compared only where the page is a local file
        // and the document alone decides. Both entry points must then agree, or the editor would
        // open what a widget's link may not.
        if (!c.from.empty() && c.from.rfind("file:", 0) == 0) {
            EXPECT_EQ(OpenLinkPolicy::judgeDocument(ns(c.path)).allowed, verdict.allowed) << "the editor's rule";
        }
    }
}

// A request that allows caching is replaced by one that keeps its URL object and its timeout of 7
// but ignores the local cache. One that already ignores it is handed back as the same object,
// without a needless copy.
TEST_F(OutputControllerTest, ResourcesAreAlwaysFetchedAfresh)
{
    NSURL* url = NSURL::URLWithString("http://example.com/a.css"_ns);
    NSURLRequest* cached = NSURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, 7);
    NSURLRequest* sent = controller->willSendRequest(nullptr, nullptr, cached, nullptr, nullptr);
    EXPECT_NE(sent, cached);
    EXPECT_EQ(sent->URL(), url);
    EXPECT_EQ(sent->cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
    EXPECT_EQ(sent->timeoutInterval(), 7);
    NSURLRequest* fresh = NSURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, 7);
    EXPECT_EQ(controller->willSendRequest(nullptr, nullptr, fresh, nullptr, nullptr), fresh);
}

// While a page loads, the window's flushing is held so that a half-drawn page does not show. Each
// part ends the load in another way, and in each the window that was held must be the one let go,
// since a window left held would stop updating.
TEST_F(OutputControllerTest, TheFlushHoldReleasesTheWindowItHeldWhateverHappens)
{
    VirtualClock clock;
    auto* first =
        NSAutorelease(new NSWindow(NSMakeRect(0, 0, 100, 100), NSBorderlessWindowMask, NSBackingStoreBuffered, NO));
    auto* second =
        NSAutorelease(new NSWindow(NSMakeRect(0, 0, 100, 100), NSBorderlessWindowMask, NSBackingStoreBuffered, NO));
    // The autorelease pool owns both windows. A release on closing would be one too many.
    first->setReleasedWhenClosed(NO);
    second->setReleasedWhenClosed(NO);
    controller->setWindowFlushDelay(0.5f);
    // No engine runs, so the load callbacks are sent by hand. The view must be in the window
    // before the commit, because that is when the controller looks up which window to hold.
    auto load = [&](NSWindow* window) {
        controller->setHTML("<p/>"_ns, nullptr);
        WebView* web = controller->HTMLView();
        window->contentView()->addSubview(web);
        controller->didCommitLoadForFrame(web, web->mainFrame());
        return web;
    };

    // The view moves to another window before its load ends.
    WebView* web = load(first);
    EXPECT_TRUE(first->isFlushWindowDisabled());
    EXPECT_TRUE(controller->windowFlushDisabled());
    // Window flush disabling nests, so a second hold would need a second release. The single
    // finish below would then leave the first window disabled.
    controller->didCommitLoadForFrame(web, web->mainFrame());   // held once, not twice
    web->removeFromSuperview();
    second->contentView()->addSubview(web);
    controller->didFinishLoadForFrame(web, web->mainFrame());
    // The controller's own flag falls as soon as the load finishes, while the window stays held
    // for the delay of 0.5. At 0.4 it is still disabled; at 0.4 + 0.2 = 0.6 it is free.
    EXPECT_FALSE(controller->windowFlushDisabled());
    clock.advance(0.4);
    EXPECT_TRUE(first->isFlushWindowDisabled());
    clock.advance(0.2);
    EXPECT_FALSE(first->isFlushWindowDisabled());
    // The view sits in the second window when the delay ends. Releasing by the view's current
    // window would touch this one, which was not held, and leave the first disabled.
    EXPECT_FALSE(second->isFlushWindowDisabled());

    // A failed load releases too.
    web = load(first);
    controller->didFailLoadWithError(web, nullptr, web->mainFrame());
    clock.advance(0.6);
    EXPECT_FALSE(first->isFlushWindowDisabled());

    // The kind switches while a page loads: its finish never comes, the text must show.
    load(first);
    EXPECT_TRUE(first->isFlushWindowDisabled());
    // The release here is immediate: the clock is not advanced between this call and the checks.
    // Waiting for the delay would keep the new text off the screen.
    controller->setText("text now"_ns);
    EXPECT_FALSE(first->isFlushWindowDisabled());
    EXPECT_FALSE(controller->windowFlushDisabled());

    // A controller that goes releases what it holds.
    load(second);
    EXPECT_TRUE(second->isFlushWindowDisabled());
    // Out of its window, the view can no longer lead to the window that is held. The controller
    // has to have remembered it to release it as it goes.
    controller->HTMLView()->removeFromSuperview();
    NSRelease(controller);
    // Cleared so that TearDown does not release the same object a second time.
    controller = nullptr;
    EXPECT_FALSE(second->isFlushWindowDisabled());
}

// A commit takes no hold if either condition is missing. The first has a view outside any window,
// the second a view in a window but the delay still at its initial zero, where there would be
// nothing to wait for.
TEST_F(OutputControllerTest, NoHoldWithoutADelayOrAWindow)
{
    auto* window =
        NSAutorelease(new NSWindow(NSMakeRect(0, 0, 100, 100), NSBorderlessWindowMask, NSBackingStoreBuffered, NO));
    window->setReleasedWhenClosed(NO);
    controller->setHTML("<p/>"_ns, nullptr);
    WebView* web = controller->HTMLView();
    controller->didCommitLoadForFrame(web, web->mainFrame());   // no window
    EXPECT_FALSE(controller->windowFlushDisabled());
    window->contentView()->addSubview(web);
    controller->didCommitLoadForFrame(web, web->mainFrame());   // delay 0
    EXPECT_FALSE(window->isFlushWindowDisabled());
    web->removeFromSuperview();
}

TEST_F(OutputControllerTest, TextWidgetsNeverLoadTheWebEngine)
{
    // Undoes the switch set in SetUp. With the engine disabled it could not load in any case, and
    // the checks below would prove nothing.
    WebKitDetail::setEngineDisabledForTesting(false);
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    controller->setText("plain"_ns);
    controller->setText("attributed"_ns, NSDictionary::dictionary());
    controller->setRichText(ns(writeFile(folder, "a.rtf", "{\\rtf1 rich}")));
    TScriptOutputController::contentSize(controller->view(), NSMakeSize(100, 100));
    EXPECT_FALSE(WebKitDetail::engineModuleLoaded());
    // The loader's own flag covers only modules it loaded itself. The memory map names each file
    // mapped into the process, so it also shows an engine library that came in as a dependency. It
    // covers the whole process, so an engine left mapped by an earlier test would fail this one.
    std::ifstream maps("/proc/self/maps");
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mapped.find("WebEngine"), std::string::npos);
    EXPECT_EQ(mapped.find("pendrels_webengine"), std::string::npos);
}
