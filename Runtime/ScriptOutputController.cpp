/*
 * Shows a script's output in either a text view or a web view, built when content first needs it.
 * The content setters go through prepareTextView or prepareWebView, which remove the other kind,
 * so one kind exists at a time. While a page loads, drawing of the window can be held: the commit
 * starts the hold, the end of the load schedules its release, and enableFlushing carries it out.
 * m_heldWindow is the window being held and m_windowFlushDisabled says that its load is still
 * running.
 */
#include "Runtime/ScriptOutputController.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSFileWrapper.h"
#include "Runtime/CountedText.h"
#include "Runtime/OpenLinkPolicy.h"
#include "Units/Cocoa/CocoaDebugPrinting.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"

#include <cstdio>

// Registered by name because the delayed release of the flush hold is sent as a selector.
NS_DEFINE_CLASS(TScriptOutputController, NSViewController,
                NS_METHOD(TScriptOutputController, "enableFlushing:", enableFlushing))

namespace {

constexpr NSUInteger kWidthAndHeightSizable = NSViewWidthSizable | NSViewHeightSizable;   // 18

void printLine(const std::string& line)
{
    // Written by length, so a zero byte inside the line does not cut it short. The flush makes the
    // line appear at once even when the output is a pipe or file.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}   // namespace

TScriptOutputController::TScriptOutputController() = default;

TScriptOutputController::~TScriptOutputController()
{
    // Unloading the web view ends a hold whose load is still running. A hold that merely waits for
    // its delayed release is not touched there, which is why enableFlushing is called again below.
    unloadWebView();
    unloadTextView();
    // A hold still in force ends with the controller: the window must not stay frozen.
    enableFlushing(nullptr);
    // The hold has just been ended, so a queued enableFlushing: has no work left and is withdrawn.
    NSObject::cancelPreviousPerformRequestsWithTarget(this);
    NSRelease(m_delegate);
}

void TScriptOutputController::loadView()
{
    // An empty view stands in until the first content arrives; the load methods then replace it.
    setView(NSView::view());
}

// --- Switching kinds

void TScriptOutputController::loadTextView()
{
    // Both views are created with a reference that the members own, besides those taken by the
    // view hierarchy. unloadTextView gives them back.
    m_scrollView = new NSScrollView(NSZeroRect);
    m_scrollView->setHasVerticalScroller(m_scrollable);
    m_scrollView->setHasHorizontalScroller(NO);
    m_scrollView->setAutohidesScrollers(YES);
    m_scrollView->setBorderType(NSNoBorder);
    m_scrollView->setDrawsBackground(NO);
    m_scrollView->setAutoresizingMask(kWidthAndHeightSizable);
    m_scrollView->setWantsLayer(m_scrollable);
    m_textView = new NSTextView(NSZeroRect);
    m_textView->setRichText(NO);
    m_textView->setDrawsBackground(NO);
    m_textView->setEditable(NO);
    m_textView->setSelectable(NO);
    m_textView->setAutoresizingMask(kWidthAndHeightSizable);
    m_textView->setTextContainerInset(NSMakeSize(0, 0));
    // A text container pads its lines by 5 points at either side unless told otherwise. With this
    // and the zero inset the text starts right at the view's edge.
    m_textView->textContainer()->setLineFragmentPadding(0);
    m_scrollView->setDocumentView(m_textView);
    setView(m_scrollView);
    // A new view starts out wrapped whatever was set for an earlier one, so a caller that wants no
    // wrapping must call setWrapping after the content has been set.
    setWrapping(YES);
}

void TScriptOutputController::unloadTextView()
{
    // The early return matters: prepareWebView calls this each time, and running on to
    // setView(nullptr) would take away a web view that is already showing.
    if (!m_scrollView && !m_textView)
        return;
    if (m_scrollView)
        m_scrollView->removeFromSuperview();
    NSRelease(m_textView);
    NSRelease(m_scrollView);
    m_textView = nullptr;
    m_scrollView = nullptr;
    setView(nullptr);
}

void TScriptOutputController::loadWebView()
{
    m_htmlView = new WebView(NSZeroRect);
    m_htmlView->setDrawsBackground(NO);
    m_htmlView->setUIDelegate(this);
    m_htmlView->setEditingDelegate(this);
    m_htmlView->setFrameLoadDelegate(this);
    m_htmlView->setPolicyDelegate(this);
    m_htmlView->setResourceLoadDelegate(this);
    m_htmlView->setAutoresizingMask(kWidthAndHeightSizable);
    m_htmlView->preferences()->setDefaultFontSize(16);
    m_htmlView->mainFrame()->frameView()->setAllowsScrolling(NO);
    // Interaction is switched off with each new web view, so it has to be allowed after setHTML or
    // setURL has built one. Later loads into the same view keep the setting.
    m_allowUserInteraction = NO;
    setView(m_htmlView);
    setWrapping(YES);
}

void TScriptOutputController::unloadWebView()
{
    if (!m_htmlView)
        return;
    // Stopped and detached before it goes: a late callback of its page must
    // not reach this controller. Its load will not finish, so a hold it
    // started ends now.
    m_htmlView->close();
    // If the load has already finished, the flag is NO and the scheduled release ends the hold by
    // itself.
    if (m_windowFlushDisabled) {
        m_windowFlushDisabled = NO;
        enableFlushing(nullptr);
    }
    m_htmlView->removeFromSuperview();
    NSRelease(m_htmlView);
    m_htmlView = nullptr;
    setView(nullptr);
}

void TScriptOutputController::prepareTextView()
{
    // The old kind must go first, since its unloading ends with setView(nullptr) and would clear a
    // view installed before it. A text view that exists is reused, so repeated output does not
    // rebuild it.
    unloadWebView();
    if (!m_textView)
        loadTextView();
}

void TScriptOutputController::prepareWebView()
{
    unloadTextView();
    if (!m_htmlView)
        loadWebView();
}

// --- Content

void TScriptOutputController::setText(const NSString* text)
{
    prepareTextView();
    m_textView->setString(text ? text : NSString::string());
}

void TScriptOutputController::setText(const NSString* text, NSFont* font, NSColor* color)
{
    setText(text);
    m_textView->setFont(font ? font : NSFont::systemFontOfSize(12));
    // A fully transparent colour would make the text invisible, so alpha 0 falls back to black; an
    // alpha of 0.1 is used as given.
    m_textView->setTextColor(color && color->alphaComponent() != 0 ? color : NSColor::blackColor());
}

void TScriptOutputController::setText(const NSString* text, const NSDictionary* attributes)
{
    prepareTextView();
    auto* string = NSAutorelease(new NSAttributedString(text ? text : NSString::string(), attributes));
    m_textView->textStorage()->setAttributedString(string);
}

void TScriptOutputController::setRichText(const NSString* path)
{
    prepareTextView();
    NSAttributedString* string = nullptr;
    // An RTFD document is a folder, so it is read through a file wrapper, while other files are
    // read directly by path. Either way the string comes with a reference that is released at the
    // end. A null path or a failed read leaves it null and shows the message instead.
    if (path && NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeRTFD)) {
        if (NSFileWrapper* wrapper = NSFileWrapper::initWithURL(NSURL::fileURLWithPath(path), 0, nullptr)) {
            string = NSAttributedString::initWithRTFDFileWrapper(wrapper, nullptr);
            NSRelease(wrapper);
        }
    } else if (path) {
        string = NSAttributedString::initWithPath(path, nullptr);
    }
    if (!string) {
        m_textView->setString("Failed to load file."_ns);
        return;
    }
    m_textView->textStorage()->setAttributedString(string);
    NSRelease(string);
}

void TScriptOutputController::setHTML(const NSString* html, NSURL* baseURL)
{
    prepareWebView();
    m_htmlView->mainFrame()->loadHTMLString(html, baseURL);
}

void TScriptOutputController::setURL(NSURL* url)
{
    prepareWebView();
    m_htmlView->mainFrame()->loadRequest(NSURLRequest::requestWithURL(url));
}

NSString* TScriptOutputController::textContent() const
{
    if (m_textView)
        return m_textView->string();
    WebDataSource* source = m_htmlView ? m_htmlView->mainFrame()->dataSource() : nullptr;
    if (!source || !source->data())
        return nullptr;
    // This is the page as received, not as rendered: markup is included and changes made by its
    // scripts are not. Bytes that are not valid UTF-8 give null.
    return NSAutorelease(NSString::createWithData(source->data(), NSUTF8StringEncoding));
}

// --- Settings

void TScriptOutputController::setDelegate(id delegate)
{
    // Without this test, setting the same delegate again could free it at the release, before the
    // retain.
    if (delegate == m_delegate)
        return;
    NSRelease(m_delegate);
    m_delegate = NSRetain(delegate);
}

void TScriptOutputController::setAllowUserInteraction(BOOL flag)
{
    m_allowUserInteraction = flag;
}

void TScriptOutputController::setScrollable(BOOL flag)
{
    // Remembered as well as applied, because loadTextView reads it when the next text view is
    // built.
    m_scrollable = flag;
    if (m_scrollView) {
        m_scrollView->setHasVerticalScroller(flag);
        m_scrollView->setWantsLayer(flag);
    }
}

void TScriptOutputController::setWrapping(BOOL flag)
{
    m_wrapping = flag;
    // For a web view, wrapping means resizing along with its superview; with a mask of 0 it keeps
    // its own width. For text, the container follows the width of the text view.
    if (m_htmlView)
        m_htmlView->setAutoresizingMask(flag ? kWidthAndHeightSizable : 0);
    else if (m_textView)
        m_textView->textContainer()->setWidthTracksTextView(flag);
}

void TScriptOutputController::setWindowFlushDelay(float seconds)
{
    // Zero or less turns the hold off from the next commit on.
    m_windowFlushDelay = seconds;
}

void TScriptOutputController::setStyleSheet(id)
{
    if (!m_htmlView)
        return;
    // Placed first in the head, so the page's own rules come later and win at equal specificity. A
    // page without a head is left alone.
    m_htmlView->evaluateJavaScript(
        "(function(){var h=document.head;if(!h)return;var s=document.createElement('style');"
        "s.setAttribute('type','text/css');s.textContent='.standard-style {color:red}';"
        "if(h.firstElementChild)h.insertBefore(s,h.firstElementChild);else h.appendChild(s);})();"_ns);
}

// --- Natural size

NSSize TScriptOutputController::contentSize(NSView* view, NSSize maximumSize)
{
    if (!view)
        return NSZeroSize;
    // The classes are compared exactly, so a view of a subclass gives a zero size.
    if (view->getClass() == NSScrollView::classObject()) {
        auto* textView = dynamic_cast<NSTextView*>(static_cast<NSScrollView*>(view)->documentView());
        if (!textView)
            return NSZeroSize;
        // The text is laid out a second time in objects of its own, bounded by maximumSize.
        // Measuring in the live view would give the size for its present width and disturb what is
        // on screen.
        auto* storage = new NSTextStorage;
        storage->setAttributedString(textView->textStorage());
        auto* manager = new NSLayoutManager;
        manager->setTypesetterBehavior(-1);
        manager->setHyphenationFactor(0);
        auto* container = new NSTextContainer(maximumSize);
        manager->addTextContainer(container);
        storage->addLayoutManager(manager);
        // Layout is lazy; asking for the glyph range forces it, and without that the used
        // rectangle could still be empty.
        manager->glyphRangeForTextContainer(container);
        NSSize size = manager->usedRectForTextContainer(container).size;
        // Text that ends in a newline gets an empty last line, which is not counted. With 14-point
        // lines, "a\nb\n" uses 42 points, of which 14 are the extra line, so 28 are returned.
        const NSRect extra = manager->extraLineFragmentRect();
        if (extra.size.height > 0)
            size.height -= extra.size.height;
        // The margin is added after layout, so the width can exceed the maximum: text filling 200
        // points is reported as 203.
        size.width += 3.0f;
        NSRelease(container);
        NSRelease(manager);
        NSRelease(storage);
        return size;
    }
    if (view->getClass() == WebView::classObject()) {
        WebFrameView* frameView = static_cast<WebView*>(view)->mainFrame()->frameView();
        frameView->setAllowsScrolling(NO);
        // The size of the page as it is laid out now; maximumSize plays no part for a web view.
        return frameView->documentView()->frame().size;
    }
    return NSZeroSize;
}

// --- The web view's delegates

NSUInteger TScriptOutputController::dragSourceActionMaskForPoint(WebView*, NSPoint)
{
    // Dragging, the contextual menu and selecting all depend on this one flag. Clicking a link
    // does not: it is handled below whatever the flag says.
    return m_allowUserInteraction ? WebDragSourceActionAny : WebDragSourceActionNone;
}

NSArray* TScriptOutputController::contextMenuItemsForElement(WebView*, NSDictionary*, NSArray* defaultItems)
{
    return m_allowUserInteraction ? defaultItems : nullptr;
}

BOOL TScriptOutputController::shouldChangeSelectedDOMRange(WebView*, DOMRange*, DOMRange*, NSSelectionAffinity, BOOL)
{
    return m_allowUserInteraction;
}

void TScriptOutputController::decidePolicyForNavigationAction(WebView* sender, NSDictionary* actionInformation,
                                                              NSURLRequest* request, WebFrame* frame,
                                                              WebPolicyDecisionListener* listener)
{
    auto* type =
        dynamic_cast<NSNumber*>(static_cast<NSObject*>(actionInformation->objectForKey(WebActionNavigationTypeKey)));
    // Loads started by setHTML or setURL come through here too and must be let through, as must an
    // action without a type. The listener has to be answered once on each path, or the navigation
    // would stay undecided.
    if (!type || type->integerValue() != WebNavigationTypeLinkClicked) {
        listener->use();
        return;
    }
    NSURL* url = request->URL();
    printLine(CountedText::cut("clicked: " + std::string(url ? url->absoluteString()->UTF8String() : "")));
    NSString* scheme = url ? url->scheme() : nullptr;
    // The scheme picks the action, and one that matches none of the three, such as https, is
    // merely logged above. A URL without a scheme is treated the same way.
    if (scheme && scheme->isEqualToString("reload"_ns))
        CocoaUtilities::NSShow(url->path());
    else if (scheme && scheme->isEqualToString("shell"_ns))
        CocoaUtilities::NSShow(url->absoluteString());
    else if (scheme && scheme->isEqualToString("open"_ns))
        openLink(url, frame);
    // Clicked links never navigate the view, whatever their scheme.
    listener->ignore();
}

void TScriptOutputController::openLink(NSURL* url, WebFrame* frame)
{
    // The verdict depends on the page that holds the link as well as on the path, so the document
    // of the clicked frame is passed along. A refusal prints its reason and opens nothing.
    const OpenLinkPolicy::Verdict verdict = OpenLinkPolicy::judge(url->path(), frame ? frame->documentURL() : nullptr);
    if (verdict.allowed)
        NSWorkspace::sharedWorkspace()->openFile(url->path());
    else
        printLine(verdict.message);
}

NSURLRequest* TScriptOutputController::willSendRequest(WebView*, id, NSURLRequest* request, id, WebDataSource*)
{
    if (!request || request->cachePolicy() == NSURLRequestReloadIgnoringLocalCacheData)
        return request;
    // Requests for images and scripts pass through here as well as the page itself, so a refreshed
    // widget does not show stale copies from the cache. The new request takes over the URL and the
    // timeout.
    return NSURLRequest::requestWithURL(request->URL(), NSURLRequestReloadIgnoringLocalCacheData,
                                        request->timeoutInterval());
}

// --- The flush hold

void TScriptOutputController::didCommitLoadForFrame(WebView* sender, WebFrame*)
{
    NSWindow* window = sender->window();
    // Frames commit one by one, and a hold already begun in this load covers the later ones.
    // Without a window or a positive delay there is nothing to hold.
    if (m_windowFlushDisabled || !window || m_windowFlushDelay <= 0)
        return;
    // Disabling is counted by the window, so a second disableFlushWindow would need a second
    // enable. Keeping the existing hold leaves the count at one.
    if (window == m_heldWindow) {
        // The release of the last load's hold is still pending: this load keeps it.
        NSObject::cancelPreviousPerformRequestsWithTarget(this);
    } else {
        // Ends a hold on a window the view has since left, and does nothing when there is none. It
        // also clears the flag, which is why the flag is set last.
        enableFlushing(nullptr);
        window->disableFlushWindow();
        m_heldWindow = NSRetain(window);
    }
    m_windowFlushDisabled = YES;
}

void TScriptOutputController::releaseFlushHold(WebView* sender, WebFrame* frame)
{
    if (m_windowFlushDisabled) {
        // With a delay of 0.5 the window is shown half a second after the first frame finishes.
        // The flag drops at once while m_heldWindow stays set, and that pair is how the next
        // commit recognises a pending release.
        performSelector(sel_registerName("enableFlushing:"), sender, double(m_windowFlushDelay));
        m_windowFlushDisabled = NO;
    }
    // Subframes finish too, but the delegate hears about the main frame alone.
    if (frame != sender->mainFrame() || !m_delegate)
        return;
    const SEL loaded = sel_registerName(TScriptOutputDelegate::kLoadedMainFrame);
    if (auto* responder = dynamic_cast<NSResponder*>(static_cast<NSObject*>(m_delegate)))
        responder->tryToPerform(loaded, sender);
    else if (m_delegate->respondsToSelector(loaded))
        m_delegate->performSelector(loaded, sender);
}

void TScriptOutputController::didFinishLoadForFrame(WebView* sender, WebFrame* frame)
{
    releaseFlushHold(sender, frame);
}

void TScriptOutputController::didFailLoadWithError(WebView* sender, NSError*, WebFrame* frame)
{
    // A load that fails after its commit will not finish, so its hold is released here; otherwise
    // the window would stay frozen.
    if (m_windowFlushDisabled)
        releaseFlushHold(sender, frame);
}

void TScriptOutputController::enableFlushing(id)
{
    // The window that was held, wherever the view went since.
    if (NSWindow* window = m_heldWindow) {
        // Cleared before the window is called, so a nested call finds nothing to release and the
        // disable is undone exactly once. The final release matches the retain made at the commit.
        m_heldWindow = nullptr;
        window->enableFlushWindow();
        // Shows what was drawn while the hold was in force.
        window->flushWindowIfNeeded();
        NSRelease(window);
    }
    m_windowFlushDisabled = NO;
}
