// ScriptOutputController: the view that shows a widget's output. Text
// (plain, attributed, RTF and RTFD files) goes into a non-editable text
// view inside a scroll view; HTML strings and URLs (pages, images, PDF,
// movies) into a web view. At most one of the two kinds exists at a time:
// a content operation of the other kind destroys the old view and makes
// the new one the controller's view, which the host then places itself.
//
// While a page loads the window's flushing is held back, from the commit
// until windowFlushDelay seconds after the finish or failure; the window
// that was held is remembered and released whatever happens to the view
// in between (kind switched, view moved, controller gone).
//
// The controller is the web view's delegate of every kind: link clicks
// never navigate the view (they are logged, and "open:", "reload:" and
// "shell:" links do their job), drags, context menu and selection follow
// allowUserInteraction. Main thread only.
#pragma once

#include "Platform/AppKit/NSViewController.h"
#include "Platform/WebKit/WebView.h"

class NSColor;
class NSDictionary;
class NSFont;
class NSScrollView;
class NSTextView;
class NSURL;
class NSWindow;

// The output delegate's one optional message, sent with tryToPerform:with:
// (so a delegate that does not answer it is passed over): the page of the
// web view (the argument) has loaded its main frame.
namespace TScriptOutputDelegate {
inline constexpr const char* kLoadedMainFrame = "scriptOutputLoadedMainFrame:";
}

class TScriptOutputController : public NSViewController,
                                public WebFrameLoadDelegate,
                                public WebPolicyDelegate,
                                public WebResourceLoadDelegate,
                                public WebUIDelegate,
                                public WebEditingDelegate {
    NS_DECLARE_CLASS(TScriptOutputController, NSViewController)
public:
    TScriptOutputController();   // init: only the placeholder view until content is set

    // --- Content (each switches to its kind of view first)
    void setText(const NSString* text);
    // nil font: the 12-point system font; a colour of alpha 0 (nil too): black.
    void setText(const NSString* text, NSFont* font, NSColor* color);
    // Replaces the whole text storage with the string and the attributes.
    void setText(const NSString* text, const NSDictionary* attributes);
    // An RTF or RTFD file (by extension); "Failed to load file." when unreadable.
    void setRichText(const NSString* path);
    void setHTML(const NSString* html, NSURL* baseURL);
    void setURL(NSURL* url);

    // --- The views (nil when that kind is not shown)
    NSTextView* textView() const { return m_textView; }
    WebView* HTMLView() const { return m_htmlView; }
    NSScrollView* scrollView() const { return m_scrollView; }
    // The text view's string; else the main frame's source decoded as UTF-8
    // (nil before any page).
    NSString* textContent() const;

    // --- Settings
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);   // retained
    BOOL allowUserInteraction() const { return m_allowUserInteraction; }
    // For the web view that exists now; a web view made later starts with NO.
    void setAllowUserInteraction(BOOL flag);
    BOOL isScrollable() const { return m_scrollable; }
    void setScrollable(BOOL flag);
    BOOL wrapping() const { return m_wrapping; }
    void setWrapping(BOOL flag);
    BOOL windowFlushDisabled() const { return m_windowFlushDisabled; }
    float windowFlushDelay() const { return m_windowFlushDelay; }
    void setWindowFlushDelay(float seconds);   // 0 turns the hold off
    // Puts a style element (".standard-style {color:red}") first in the
    // current page's head; the argument is not used.
    void setStyleSheet(id sheet);

    void loadView() override;

    // The natural size of an output view within a maximum size: the laid-out
    // text of a scroll view (without an empty last line, plus 3 points of
    // width), the document size of a web view (the maximum unused), else (0, 0).
    static NSSize contentSize(NSView* view, NSSize maximumSize);

    // Releases the held window's flushing; scheduled after a load (the
    // argument, the web view, is not needed: the held window is remembered).
    void enableFlushing(id sender);

    // --- The web view's delegates
    NSUInteger dragSourceActionMaskForPoint(WebView* sender, NSPoint point) override;
    NSArray* contextMenuItemsForElement(WebView* sender, NSDictionary* element, NSArray* defaultItems) override;
    BOOL shouldChangeSelectedDOMRange(WebView* sender, DOMRange* current, DOMRange* proposed,
                                      NSSelectionAffinity affinity, BOOL stillSelecting) override;
    void decidePolicyForNavigationAction(WebView* sender, NSDictionary* actionInformation, NSURLRequest* request,
                                         WebFrame* frame, WebPolicyDecisionListener* listener) override;
    NSURLRequest* willSendRequest(WebView* sender, id identifier, NSURLRequest* request, id redirectResponse,
                                  WebDataSource* dataSource) override;
    void didCommitLoadForFrame(WebView* sender, WebFrame* frame) override;
    void didFinishLoadForFrame(WebView* sender, WebFrame* frame) override;
    void didFailLoadWithError(WebView* sender, NSError* error, WebFrame* frame) override;

protected:
    ~TScriptOutputController() override;

private:
    void loadTextView();
    void unloadTextView();
    void loadWebView();
    void unloadWebView();
    void prepareTextView();
    void prepareWebView();
    void releaseFlushHold(WebView* sender, WebFrame* frame);
    void openLink(NSURL* url, WebFrame* frame);

    WebView* m_htmlView = nullptr;   // retained
    NSTextView* m_textView = nullptr;   // retained
    NSScrollView* m_scrollView = nullptr;   // retained
    id m_delegate = nullptr;   // retained
    NSWindow* m_heldWindow = nullptr;   // retained while its flushing is held
    BOOL m_allowUserInteraction = NO;
    BOOL m_scrollable = NO;
    BOOL m_windowFlushDisabled = NO;
    BOOL m_wrapping = NO;
    float m_windowFlushDelay = 0;
};
