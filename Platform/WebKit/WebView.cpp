/*
 * Joins an AppKit-style web view to the engine's page: loads go down through WebFrame, and events
 * and questions come back through Client to the view's page... methods, which ask the delegates. A
 * load first stores its bytes and request as the pending source, then makes the page if there is
 * none; the commit turns that pair into the main frame's data source. The engine page is made
 * lazily, so settings are kept in the view's objects and applied when it appears. After close()
 * the delegates are gone, no page is made again, and late questions get a fixed answer.
 */
#include "Platform/WebKit/WebView.h"

#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSNibValues.h"
#include "Platform/AppKit/NSViewEmbedding.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/WebKit/LocalContent.h"
#include "Platform/WebKit/Qt/WebEngineLoader.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
// The engine deletes some of its own objects with another size than it made
// them with; AddressSanitizer would stop every program that shows a page.
// Every other check stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

NS_DEFINE_CLASS(WebPolicyDecisionListener, NSObject)
NS_DEFINE_CLASS(WebPreferences, NSObject)
NS_DEFINE_CLASS(WebDataSource, NSObject)
NS_DEFINE_CLASS(WebFrameView, NSView)
NS_DEFINE_CLASS(WebFrame, NSObject)
NS_DEFINE_CLASS(WebView, NSView)

// Interface files make it with its frame; the engine is not loaded until
// the view shows its first page.
NS_NIB_CLASS(WebView,
             {"WebView",
              NSNibValues::makeView<WebView>,
              {{"drawsBackground", NSNibValueKind::Boolean, [](id view, id value) {
                    NSNibValues::as<WebView>(view)->setDrawsBackground(NSNibValues::boolean(value));
                }}}});

NSString* const WebActionNavigationTypeKey = "WebActionNavigationTypeKey"_ns;
NSString* const WebActionOriginalURLKey = "WebActionOriginalURLKey"_ns;

namespace {

NSString* const kWebKitErrorDomain = "WebKitErrorDomain"_ns;

QUrl qUrl(NSURL* url)
{
    return url ? QUrl(url->absoluteString()->qString()) : QUrl();
}

// Fully encoded, so that characters a URL string can't hold survive the trip: a space in a path
// arrives as %20.
NSURL* nsURL(const QUrl& url)
{
    return NSURL::URLWithString(NSString::stringWithQString(url.toString(QUrl::FullyEncoded)));
}

// Keeps the view alive through a delegate callback, which may release it.
struct Hold {
    explicit Hold(WebView* view) : view(NSRetain(view)) {}
    ~Hold() { NSRelease(view); }
    WebView* view;
};

// What the engine's page tells the view, passed on while the view is open.
class Client final : public WebEngineModule::PageClient {
public:
    explicit Client(WebView* view) : m_view(view) {}
    void loadStarted() override { m_view->pageLoadStarted(); }
    void loadCommitted() override { m_view->pageLoadCommitted(); }
    void loadFinished(bool ok) override { m_view->pageLoadFinished(ok); }
    void loadRefused() override { m_view->pageLoadRefused(); }
    void contentsSizeChanged(QSizeF size) override
    {
        m_view->pageContentsSizeChanged(NSMakeSize(CGFloat(size.width()), CGFloat(size.height())));
    }
    void sourceReady(const QString& html) override { m_view->pageSourceReady(NSString::stringWithQString(html)); }
    bool acceptNavigation(const QUrl& url, int type, bool mainFrame, const QUrl& frameURL) override
    {
        return m_view->pageAcceptNavigation(nsURL(url), WebNavigationType(type), mainFrame,
                                            frameURL.isEmpty() ? nullptr : nsURL(frameURL));
    }
    bool willSendRequest(const QUrl& url) override { return m_view->pageWillSendRequest(nsURL(url)); }
    unsigned long dragMask(QPointF point) override
    {
        return m_view->pageDragMask(NSMakePoint(CGFloat(point.x()), CGFloat(point.y())));
    }
    bool maySelect() override { return m_view->pageMaySelect(); }
    QStringList contextMenu(const QStringList& defaultTitles) override
    {
        std::vector<std::string> titles;
        for (const QString& title : defaultTitles)
            titles.push_back(title.toStdString());
        QStringList result;
        for (const std::string& title : m_view->pageContextMenu(titles))
            result << QString::fromStdString(title);
        return result;
    }

private:
    WebView* m_view;
};

// The kit's test takes an NSString and LocalContent's a QString; sharedFile() converts between
// them, and a plain function pointer can't carry the test along, hence the global.
bool (*g_sharedFileTest)(const NSString* path) = nullptr;

bool sharedFile(const QString& path)
{
    return g_sharedFileTest && g_sharedFileTest(NSString::stringWithQString(path));
}

// On the heap because the engine is given the address of `client`, which must stay put until the
// page is closed. `page` is not deleted with this struct: its own close() frees it.
struct OwnedPage {
    WebEngineModule::Page* page;
    Client client;
};

}   // namespace

// --- WebPolicyDecisionListener, delegates

void WebPolicyDecisionListener::decide(Decision decision)
{
    // Later calls are dropped: use() followed by ignore() stays Use.
    if (m_decision == Undecided)
        m_decision = decision;
}

void WebPolicyDelegate::decidePolicyForNavigationAction(WebView*, NSDictionary*, NSURLRequest*, WebFrame*,
                                                        WebPolicyDecisionListener* listener)
{
    listener->use();
}

// --- WebPreferences, WebDataSource, WebFrameView

void WebPreferences::setDefaultFontSize(int size)
{
    // Kept even when there is no page yet; WebView::page() applies it when it makes one.
    m_defaultFontSize = size;
    if (m_view && m_view->enginePage())
        m_view->enginePage()->setDefaultFontSize(size);
}

WebDataSource::~WebDataSource()
{
    NSRelease(m_data);
    NSRelease(m_request);
}

WebFrameView::WebFrameView() : m_documentView(new NSView) {}

WebFrameView::~WebFrameView()
{
    NSRelease(m_documentView);
}

void WebFrameView::setAllowsScrolling(BOOL flag)
{
    m_allowsScrolling = flag;
    if (m_view && m_view->enginePage())
        m_view->enginePage()->setScrollbarsShown(flag);
}

// --- WebFrame

WebFrame::~WebFrame()
{
    NSRelease(m_frameView);
    NSRelease(m_dataSource);
    NSRelease(m_documentURL);
}

void WebFrame::loadHTMLString(const NSString* html, NSURL* baseURL)
{
    // ~WebView clears m_view, so a frame that someone still retains does nothing here once its
    // view is gone.
    WebView* view = m_view;
    if (!view || view->m_closed)
        return;
    const NSString* text = html ? html : NSString::string();
    // Comes before page() and setHtml(), since the commit takes whatever pair is pending at that
    // moment. Without a base the request names about:blank, while the engine below gets an empty
    // URL.
    view->setDataSource(text->dataUsingEncoding(NSUTF8StringEncoding, YES),
                        NSURLRequest::requestWithURL(baseURL ? baseURL : NSURL::URLWithString("about:blank"_ns)));
    if (WebEngineModule::Page* page = view->page())
        page->setHtml(text->qString(), baseURL ? qUrl(baseURL) : QUrl());
}

void WebFrame::loadRequest(NSURLRequest* request)
{
    WebView* view = m_view;
    if (!view || view->m_closed || !request)
        return;
    NSData* data = nullptr;
    // Only a file's bytes are read here. For other URLs the data stays nil, which later makes
    // pageLoadFinished() ask the engine for the page's source.
    if (NSURL* url = request->URL(); url && url->isFileURL())
        data = NSData::dataWithContentsOfFile(url->path());
    view->setDataSource(data, request);
    if (WebEngineModule::Page* page = view->page())
        page->load(qUrl(request->URL()));
}

void WebFrame::stopLoading()
{
    if (m_view)
        m_view->stopLoading(nullptr);
}

// --- WebView

WebView::WebView(NSRect frame) : NSView(frame), m_mainFrame(new WebFrame), m_preferences(new WebPreferences)
{
    // The back pointers are not retained: the view retains the frame and the preferences, so
    // retaining it in turn would make a cycle that is never freed.
    m_mainFrame->m_view = this;
    m_mainFrame->m_frameView = new WebFrameView;
    m_mainFrame->m_frameView->m_view = this;
    m_mainFrame->m_frameView->setFrame(bounds());
    m_mainFrame->m_frameView->documentView()->setFrame(bounds());
    m_preferences->m_view = this;
}

WebView::~WebView()
{
    // Others may have retained these objects, so they must forget the view before it goes; their
    // methods check for a null m_view.
    m_mainFrame->m_view = nullptr;
    m_mainFrame->m_frameView->m_view = nullptr;
    m_preferences->m_view = nullptr;
    NSRelease(m_mainFrame);
    NSRelease(m_preferences);
    NSRelease(m_pendingData);
    NSRelease(m_pendingRequest);
}

void WebView::dealloc()
{
    // Closes while the view is still whole, before the base class starts to take it down; the
    // destructor relies on the page being gone by then.
    close();
    NSView::dealloc();
}

WebEngineModule::Page* WebView::page()
{
    // close() clears m_page, so a closed view returns null here and never makes a second page.
    if (m_page || m_closed)
        return m_page;
    WebEngineModule::Engine* engine = WebEngineLoader::engine();
    if (!engine)
        return nullptr;
    QWidget* host = NSViewEmbedding::backingWidget(this);
    auto* owned = new OwnedPage{nullptr, Client(this)};
    owned->page = engine->createPage(host, &owned->client);
    // Stored as void* because OwnedPage is known only in this source file; close() casts it back
    // to delete it.
    m_pageOwner = owned;
    m_page = owned->page;
    // From here on the page catches up with settings made before it existed; later changes reach
    // it through the setters.
    m_page->setTransparent(!m_drawsBackground);
    m_page->setDefaultFontSize(m_preferences->defaultFontSize());
    m_page->setScrollbarsShown(m_mainFrame->frameView()->allowsScrolling());
    m_page->widget()->setGeometry(0, 0, host->width(), host->height());
    m_page->widget()->show();
    return m_page;
}

void WebView::setDataSource(NSData* data, NSURLRequest* request)
{
    NSRelease(m_pendingData);
    NSRelease(m_pendingRequest);
    m_pendingData = NSRetain(data);
    m_pendingRequest = NSRetain(request);
}

void WebView::setDrawsBackground(BOOL flag)
{
    m_drawsBackground = flag;
    if (m_page)
        m_page->setTransparent(!flag);
}

void WebView::stopLoading(id)
{
    if (m_page)
        m_page->stop();
}

void WebView::close()
{
    if (m_closed)
        return;
    // Set first, so a second close() returns at once and whatever the page still asks while it
    // stops meets a closed view.
    m_closed = YES;
    m_frameLoadDelegate = nullptr;
    m_policyDelegate = nullptr;
    m_resourceLoadDelegate = nullptr;
    m_uiDelegate = nullptr;
    m_editingDelegate = nullptr;
    m_loading = NO;
    if (m_page) {
        // The page stops and lets go of its client before anything else.
        m_page->close();
        m_page = nullptr;
    }
    // Only after the page's close(), which promises no more callbacks: until then the engine may
    // still call the client inside this struct. The cast lets the right destructor run.
    delete static_cast<OwnedPage*>(m_pageOwner);
    m_pageOwner = nullptr;
}

long WebView::rendererProcessIdentifier() const
{
    return m_page ? long(m_page->rendererProcessId()) : 0;
}

void WebView::setSharedFileTest(bool (*test)(const NSString* path))
{
    g_sharedFileTest = test;
    // A null test is passed on as null, not as the wrapper, so that LocalContent too knows there
    // is none.
    LocalContent::setSharedFileTest(test ? sharedFile : nullptr);
}

void WebView::evaluateJavaScript(const NSString* script)
{
    // Uses m_page and not page(): a script alone doesn't load the engine, and before the first
    // load it is dropped.
    if (m_page && script)
        m_page->runJavaScript(script->qString());
}

void WebView::setFrame(NSRect frame)
{
    NSView::setFrame(frame);
    m_mainFrame->m_frameView->setFrame(bounds());
    NSView* document = m_mainFrame->m_frameView->documentView();
    // The document only grows here: one of 800 by 2000 in a view resized to 1000 by 600 becomes
    // 1000 by 2000. It can shrink again when the page reports its size to
    // pageContentsSizeChanged().
    document->setFrameSize(NSMakeSize(std::max(document->frame().size.width, frame.size.width),
                                      std::max(document->frame().size.height, frame.size.height)));
    // Rounded to whole units, halves away from zero: a width of 300.5 becomes 301.
    if (m_page)
        m_page->widget()->setGeometry(0, 0, int(std::lround(frame.size.width)), int(std::lround(frame.size.height)));
}

void WebView::viewDidMoveToWindow()
{
    NSView::viewDidMoveToWindow();
    if (m_page)
        m_page->widget()->show();
}

// --- What the page tells

void WebView::pageLoadStarted()
{
    // Both flags change before the delegate is called, so it sees isLoading() as YES. Clearing
    // m_committed lets the next commit through.
    m_loading = YES;
    m_committed = NO;
    Hold hold(this);
    if (m_frameLoadDelegate)
        m_frameLoadDelegate->didStartProvisionalLoadForFrame(this, m_mainFrame);
}

void WebView::pageLoadCommitted()
{
    // A load can commit twice, once from the engine and once from pageLoadFinished(); the delegate
    // hears of it once.
    if (m_committed)
        return;
    m_committed = YES;
    auto* source = new WebDataSource;
    // The source takes references of its own, since the next load releases the pending pair while
    // this page may still be showing.
    source->m_data = NSRetain(m_pendingData);
    source->m_request = NSRetain(m_pendingRequest);
    NSRelease(m_mainFrame->m_dataSource);
    m_mainFrame->m_dataSource = source;
    Hold hold(this);
    if (m_frameLoadDelegate)
        m_frameLoadDelegate->didCommitLoadForFrame(this, m_mainFrame);
}

void WebView::pageLoadFinished(bool ok)
{
    // Held across the whole method, because the commit and the finish may each call a delegate
    // that lets go of the view.
    Hold hold(this);
    // A load that ends well without a reported commit is committed now, so the delegate gets the
    // commit before the finish and the data source is in place. A failed load doesn't commit here,
    // and the earlier data source stays.
    if (ok)
        pageLoadCommitted();
    // The delegate may have closed the view during the commit above.
    if (m_closed)
        return;
    m_loading = NO;
    if (m_page) {
        pageContentsSizeChanged(
            NSMakeSize(CGFloat(m_page->contentsSize().width()), CGFloat(m_page->contentsSize().height())));
        WebDataSource* source = m_mainFrame->dataSource();
        // No data means the page was neither a string nor a file that could be read. The answer
        // comes through pageSourceReady(), so data() may still be nil when the delegate hears of
        // the finish.
        if (ok && source && !source->m_data)
            m_page->requestSource();
    }
    if (!m_frameLoadDelegate)
        return;
    if (ok)
        m_frameLoadDelegate->didFinishLoadForFrame(this, m_mainFrame);
    else
        m_frameLoadDelegate->didFailLoadWithError(this, NSError::errorWithDomain(kWebKitErrorDomain, -1, nullptr),
                                                  m_mainFrame);
}

void WebView::pageLoadRefused()
{
    // The page on show stays, so its data source must too: marking the load as committed turns a
    // stray commit into a no-op until the next start. No delegate is told.
    m_loading = NO;
    m_committed = YES;
}

void WebView::pageContentsSizeChanged(NSSize size)
{
    // The document view is never smaller than the visible area: contents of 400 by 3000 in a view
    // of 600 by 500 give 600 by 3000.
    const NSSize visible = bounds().size;
    m_mainFrame->m_frameView->documentView()->setFrameSize(
        NSMakeSize(std::max(size.width, visible.width), std::max(size.height, visible.height)));
}

void WebView::pageSourceReady(const NSString* source)
{
    WebDataSource* dataSource = m_mainFrame->dataSource();
    // Data already there is kept, so the engine's serialisation never replaces the bytes that were
    // loaded.
    if (!dataSource || dataSource->m_data || !source)
        return;
    dataSource->m_data = NSRetain(source->dataUsingEncoding(NSUTF8StringEncoding, YES));
}

bool WebView::pageAcceptNavigation(NSURL* url, WebNavigationType type, bool mainFrame, NSURL* frameURL)
{
    if (m_closed)
        return false;
    if (!m_policyDelegate)
        return true;
    Hold hold(this);
    auto* listener = NSAutorelease(new WebPolicyDecisionListener);
    // A dictionary can't hold nil, so a missing URL is entered as NSNull.
    const NSObject* original = url ? static_cast<const NSObject*>(url) : NSNull::null();
    NSDictionary* information = NSDictionary::dictionary(
        {{WebActionNavigationTypeKey, NSNumber::numberWithInteger(type)}, {WebActionOriginalURLKey, original}});
    // Another frame is one of its own, which says only that its document is
    // not known.
    WebFrame* frame = m_mainFrame;
    if (!mainFrame) {
        // This frame has no frame view or data source, and lives until the autorelease pool drains
        // unless the delegate retains it.
        frame = NSAutorelease(new WebFrame);
        frame->m_view = this;
    }
    // The main frame is reused for each decision, so the address of the one before must go, even
    // when the new one is nil.
    NSRelease(frame->m_documentURL);
    frame->m_documentURL = NSRetain(frameURL);
    // The delegate has to call the listener within this call. Only Use lets the navigation go on:
    // Ignore and Download refuse it just as no decision does.
    m_policyDelegate->decidePolicyForNavigationAction(this, information, NSURLRequest::requestWithURL(url), frame,
                                                      listener);
    // Undecided on return: the engine cannot wait, so nothing happens.
    return listener->decision() == WebPolicyDecisionListener::Use;
}

bool WebView::pageWillSendRequest(NSURL* url)
{
    // False doesn't block the request; it only means that no fresh fetch is asked for.
    if (m_closed || !m_resourceLoadDelegate)
        return false;
    Hold hold(this);
    NSURLRequest* request = NSURLRequest::requestWithURL(url);
    NSURLRequest* sent =
        m_resourceLoadDelegate->willSendRequest(this, nullptr, request, nullptr, m_mainFrame->dataSource());
    // Of the request the delegate returns only the cache policy is read. A nil request counts as
    // no wish for a fresh fetch.
    return sent && sent->cachePolicy() == NSURLRequestReloadIgnoringLocalCacheData;
}

NSUInteger WebView::pageDragMask(NSPoint point)
{
    if (m_closed)
        return WebDragSourceActionNone;
    // Without a delegate every bit is set, so a test for any single action succeeds.
    return m_uiDelegate ? m_uiDelegate->dragSourceActionMaskForPoint(this, point) : WebDragSourceActionAny;
}

bool WebView::pageMaySelect()
{
    if (m_closed)
        return false;
    // Without a delegate selection is allowed. The engine's ranges aren't known here, so the
    // delegate can judge only by the view and its own state.
    return !m_editingDelegate ||
        m_editingDelegate->shouldChangeSelectedDOMRange(this, nullptr, nullptr, NSSelectionAffinityDownstream, YES);
}

std::vector<std::string> WebView::pageContextMenu(const std::vector<std::string>& defaultTitles)
{
    if (m_closed)
        return {};
    if (!m_uiDelegate)
        return defaultTitles;
    auto* items = NSMutableArray::array();
    // The items are stand-alone copies with a title and no action; the title is all that links
    // them to the engine's own menu entries.
    for (const std::string& title : defaultTitles)
        items->addObject(NSAutorelease(new NSMenuItem(NSString::stringWithUTF8String(title.c_str()), nullptr, ""_ns)));
    std::vector<std::string> result;
    NSArray* chosen = m_uiDelegate->contextMenuItemsForElement(this, NSDictionary::dictionary(), items);
    // A nil array gives an empty list, which means no menu. Entries that aren't NSMenuItems are
    // skipped, and the titles keep the delegate's order.
    for (NSUInteger i = 0; chosen && i < chosen->count(); ++i)
        if (auto* item = dynamic_cast<NSMenuItem*>(static_cast<NSObject*>(chosen->objectAtIndex(i))))
            result.push_back(item->title()->UTF8String());
    return result;
}
