// WebKit: a view that shows web content (HTML strings, files and URLs:
// pages, images, PDF, movies) with the delegate protocols the system uses:
// frame load, policy, resource load, UI and editing.
//
// Knowingly different from the platform:
// - The engine is Qt WebEngine, in a module of its own (WebEngineModule.h)
//   loaded when the first web view is made: a program that never makes one
//   never maps the engine.
// - A page from a string with a file: base URL reads the files below the
//   base's folder and no other file (but those the shared file test admits);
//   each such folder is an origin of its own. A file: URL loaded by request,
//   and any other document that is not from the web, shows as passive
//   content: no script runs in it, and it reads no other file. The
//   delegates still see the file: URLs (LocalContent.h says how).
// - Those local pages share one renderer process; pages from http: and
//   https: have a renderer of their own, never one of the local pages'. A
//   local page's main frame going to the web goes on in the web's renderer.
// - The engine's own cache is off; backgrounds are clear when
//   drawsBackground is NO.
// - There are no subframe objects: every callback names the main frame.
// - The policy delegate must decide before it returns (the engine asks
//   synchronously); a navigation left undecided is ignored.
// - Delegates are not retained, as on the platform; close() (also run when
//   the view goes) stops the load and detaches them first, so no callback
//   reaches an object after that.
// - Drags and selection are refused by holding back mouse moves with a
//   button down when the UI delegate allows no drag at the point and the
//   editing delegate refuses a change of selection.
#pragma once

#include "Platform/AppKit/NSView.h"
#include "Platform/Foundation/NSURLRequest.h"

#include <string>
#include <vector>

class NSData;
class NSError;
class NSURL;
class WebDataSource;
class WebFrame;
class WebFrameView;
class WebPreferences;
class WebView;

namespace WebEngineModule {
class Page;
}

// Action information of a navigation: the type, an NSNumber of WebNavigationType.
extern NSString* const WebActionNavigationTypeKey;
extern NSString* const WebActionOriginalURLKey;   // NSURL

enum WebNavigationType : NSInteger {
    WebNavigationTypeLinkClicked = 0,
    WebNavigationTypeFormSubmitted = 1,
    WebNavigationTypeBackForward = 2,
    WebNavigationTypeReload = 3,
    WebNavigationTypeFormResubmitted = 4,
    WebNavigationTypeOther = 5,
};

enum : NSUInteger {
    WebDragSourceActionNone = 0,
    WebDragSourceActionDHTML = 1,
    WebDragSourceActionImage = 2,
    WebDragSourceActionLink = 4,
    WebDragSourceActionSelection = 8,
    WebDragSourceActionAny = ~NSUInteger(0),
};

// AppKit's selection affinity, as the editing delegate is told it.
enum NSSelectionAffinity : NSUInteger { NSSelectionAffinityUpstream = 0, NSSelectionAffinityDownstream = 1 };

// A selection in the page; the engine does not hand out its ranges, so the
// editing delegate gets nil for both.
class DOMRange;

// The listener of one navigation decision.
class WebPolicyDecisionListener : public NSObject {
    NS_DECLARE_CLASS(WebPolicyDecisionListener, NSObject)
public:
    enum Decision { Undecided, Use, Ignore, Download };
    void use() { decide(Use); }
    void ignore() { decide(Ignore); }
    void download() { decide(Download); }
    // Not platform calls: the first decision counts.
    Decision decision() const { return m_decision; }

private:
    void decide(Decision decision);
    Decision m_decision = Undecided;
};

// --- Delegate protocols: every method optional (the defaults answer as the
// platform does for a delegate that does not implement it).
class WebFrameLoadDelegate {
public:
    virtual void didStartProvisionalLoadForFrame(WebView* sender, WebFrame* frame) {}
    virtual void didCommitLoadForFrame(WebView* sender, WebFrame* frame) {}
    virtual void didFinishLoadForFrame(WebView* sender, WebFrame* frame) {}
    virtual void didFailLoadWithError(WebView* sender, NSError* error, WebFrame* frame) {}

protected:
    ~WebFrameLoadDelegate() = default;
};

class WebPolicyDelegate {
public:
    // Default: use.
    virtual void decidePolicyForNavigationAction(WebView* sender, NSDictionary* actionInformation,
                                                 NSURLRequest* request, WebFrame* frame,
                                                 WebPolicyDecisionListener* listener);

protected:
    ~WebPolicyDelegate() = default;
};

class WebResourceLoadDelegate {
public:
    // The request to send instead (the one given by default). A request
    // whose cache policy ignores cached data is fetched afresh.
    virtual NSURLRequest* willSendRequest(WebView* sender, id identifier, NSURLRequest* request, id redirectResponse,
                                          WebDataSource* dataSource)
    {
        return request;
    }

protected:
    ~WebResourceLoadDelegate() = default;
};

class WebUIDelegate {
public:
    // The drag-source actions allowed at a point of the view. Default: any.
    virtual NSUInteger dragSourceActionMaskForPoint(WebView* sender, NSPoint point) { return WebDragSourceActionAny; }
    // The context menu's items (NSMenuItems, titles of the engine's own
    // menu); nil or empty: no menu. Default: the default items.
    virtual NSArray* contextMenuItemsForElement(WebView* sender, NSDictionary* element, NSArray* defaultItems)
    {
        return defaultItems;
    }

protected:
    ~WebUIDelegate() = default;
};

class WebEditingDelegate {
public:
    virtual BOOL shouldChangeSelectedDOMRange(WebView* sender, DOMRange* current, DOMRange* proposed,
                                              NSSelectionAffinity affinity, BOOL stillSelecting)
    {
        return YES;
    }

protected:
    ~WebEditingDelegate() = default;
};

class WebPreferences : public NSObject {
    NS_DECLARE_CLASS(WebPreferences, NSObject)
public:
    int defaultFontSize() const { return m_defaultFontSize; }
    void setDefaultFontSize(int size);

private:
    friend class WebView;
    WebView* m_view = nullptr;   // the owner
    int m_defaultFontSize = 16;
};

// The source of the page a frame shows.
class WebDataSource : public NSObject {
    NS_DECLARE_CLASS(WebDataSource, NSObject)
public:
    // The page's bytes: the string given, a local file's contents, else the
    // engine's serialised page once loaded. nil before.
    NSData* data() const { return m_data; }
    NSURLRequest* request() const { return m_request; }

protected:
    ~WebDataSource() override;

private:
    friend class WebView;
    friend class WebFrame;
    NSData* m_data = nullptr;   // retained
    NSURLRequest* m_request = nullptr;   // retained
};

// The view that scrolls a frame's document; its document view's frame size
// is the document's size (at least the visible size).
class WebFrameView : public NSView {
    NS_DECLARE_CLASS(WebFrameView, NSView)
public:
    BOOL allowsScrolling() const { return m_allowsScrolling; }
    void setAllowsScrolling(BOOL flag);
    NSView* documentView() const { return m_documentView; }

protected:
    ~WebFrameView() override;

private:
    friend class WebView;
    WebFrameView();
    WebView* m_view = nullptr;   // the owner
    NSView* m_documentView;   // retained
    BOOL m_allowsScrolling = YES;
};

class WebFrame : public NSObject {
    NS_DECLARE_CLASS(WebFrame, NSObject)
public:
    WebView* webView() const { return m_view; }
    WebFrameView* frameView() const { return m_frameView; }
    // The source of the page committed last; nil before any.
    WebDataSource* dataSource() const { return m_dataSource; }
    // What the frame shows as a navigation of it is decided: the document's
    // address (a file: URL for a local page), nil when not known. Differs
    // from the platform, whose frames are told apart and asked directly.
    NSURL* documentURL() const { return m_documentURL; }
    // Loads the string with the base URL (nil: none) for its relative links.
    void loadHTMLString(const NSString* html, NSURL* baseURL);
    void loadRequest(NSURLRequest* request);
    void stopLoading();

protected:
    ~WebFrame() override;

private:
    friend class WebView;
    WebFrame() = default;
    WebView* m_view = nullptr;   // the owner
    WebFrameView* m_frameView = nullptr;   // retained
    WebDataSource* m_dataSource = nullptr;   // retained
    NSURL* m_documentURL = nullptr;   // retained
};

class WebView : public NSView {
    NS_DECLARE_CLASS(WebView, NSView)
public:
    explicit WebView(NSRect frame);   // initWithFrame:frameName:groupName: without names

    WebFrame* mainFrame() const { return m_mainFrame; }
    WebPreferences* preferences() const { return m_preferences; }
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag);

    WebFrameLoadDelegate* frameLoadDelegate() const { return m_frameLoadDelegate; }
    void setFrameLoadDelegate(WebFrameLoadDelegate* delegate) { m_frameLoadDelegate = delegate; }
    WebPolicyDelegate* policyDelegate() const { return m_policyDelegate; }
    void setPolicyDelegate(WebPolicyDelegate* delegate) { m_policyDelegate = delegate; }
    WebResourceLoadDelegate* resourceLoadDelegate() const { return m_resourceLoadDelegate; }
    void setResourceLoadDelegate(WebResourceLoadDelegate* delegate) { m_resourceLoadDelegate = delegate; }
    WebUIDelegate* UIDelegate() const { return m_uiDelegate; }
    void setUIDelegate(WebUIDelegate* delegate) { m_uiDelegate = delegate; }
    WebEditingDelegate* editingDelegate() const { return m_editingDelegate; }
    void setEditingDelegate(WebEditingDelegate* delegate) { m_editingDelegate = delegate; }

    BOOL isLoading() const { return m_loading; }
    void stopLoading(id sender);
    // Stops the load and detaches every delegate; the view shows nothing more.
    void close();

    // Not a platform call: runs a script in the page (the result is dropped).
    void evaluateJavaScript(const NSString* script);
    // Not a platform call: the engine's page, made when the first page loads.
    WebEngineModule::Page* enginePage() const { return m_page; }
    // Not a platform call: the process id of the renderer showing the page; 0 when none.
    long rendererProcessIdentifier() const;
    // Not a platform call: the files every local page may read besides its
    // own folder's (the widgets' standard styles sheets); asked with a path.
    static void setSharedFileTest(bool (*test)(const NSString* path));

    void setFrame(NSRect frame) override;
    void viewDidMoveToWindow() override;

    // Not platform calls, for the engine's page: what happened to the load.
    void pageLoadStarted();
    void pageLoadCommitted();
    void pageLoadFinished(bool ok);
    void pageLoadRefused();
    void pageContentsSizeChanged(NSSize size);
    // The engine's serialisation of a page that came from outside.
    void pageSourceReady(const NSString* source);
    // The request a resource is fetched with: true to fetch it afresh.
    bool pageWillSendRequest(NSURL* url);
    // A navigation the engine asks about; true to let it go on.
    bool pageAcceptNavigation(NSURL* url, WebNavigationType type, bool mainFrame, NSURL* frameURL);
    NSUInteger pageDragMask(NSPoint point);
    bool pageMaySelect();
    // The context menu's item titles; an empty list: no menu.
    std::vector<std::string> pageContextMenu(const std::vector<std::string>& defaultTitles);

protected:
    ~WebView() override;
    void dealloc() override;

private:
    friend class WebFrame;
    friend class WebPreferences;
    friend class WebFrameView;
    WebEngineModule::Page* page();   // made on first use
    void setDataSource(NSData* data, NSURLRequest* request);

    WebFrame* m_mainFrame;   // retained
    WebPreferences* m_preferences;   // retained
    WebEngineModule::Page* m_page = nullptr;   // closed with the view; nil until the first load
    void* m_pageOwner = nullptr;   // the page with its client (WebView.cpp)
    WebFrameLoadDelegate* m_frameLoadDelegate = nullptr;
    WebPolicyDelegate* m_policyDelegate = nullptr;
    WebResourceLoadDelegate* m_resourceLoadDelegate = nullptr;
    WebUIDelegate* m_uiDelegate = nullptr;
    WebEditingDelegate* m_editingDelegate = nullptr;
    NSData* m_pendingData = nullptr;   // retained: the source of the load under way
    NSURLRequest* m_pendingRequest = nullptr;   // retained
    BOOL m_drawsBackground = YES;
    BOOL m_loading = NO;
    BOOL m_committed = NO;
    BOOL m_closed = NO;
};
