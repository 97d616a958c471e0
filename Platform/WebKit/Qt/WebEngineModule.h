// The seam between WebView and Qt WebEngine. The engine lives in a module of
// its own (Platform/WebKit/Engine), loaded with QPluginLoader when the first
// page is made; this header names only Qt Core and Widgets types, so nothing
// but the module links the engine.
#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

class QWidget;

namespace WebEngineModule {

// The scheme under which the engine sees local pages and files (LocalContent.h).
inline constexpr const char* kLocalScheme = "pendrels-local";

// What a page tells its view, on the main thread.
class PageClient {
public:
    virtual void loadStarted() = 0;
    virtual void loadCommitted() = 0;
    virtual void loadFinished(bool ok) = 0;
    // A navigation the policy refused came to its end; the page stays.
    virtual void loadRefused() = 0;
    virtual void contentsSizeChanged(QSizeF size) = 0;
    virtual void sourceReady(const QString& html) = 0;
    // type: WebNavigationType; frameURL: the document shown by the frame
    // that navigates (the main frame's; empty for another frame, whose
    // document the engine does not say). true lets the navigation go on.
    virtual bool acceptNavigation(const QUrl& url, int type, bool mainFrame, const QUrl& frameURL) = 0;
    // true: fetch the resource afresh.
    virtual bool willSendRequest(const QUrl& url) = 0;
    // WebDragSourceAction bits at a point of the page.
    virtual unsigned long dragMask(QPointF point) = 0;
    virtual bool maySelect() = 0;
    // The titles of the context menu to show; empty: none.
    virtual QStringList contextMenu(const QStringList& defaultTitles) = 0;

protected:
    ~PageClient() = default;
};

// One page and the widget that shows it.
class Page {
public:
    // The widget, a child of the view's backing widget, filling it.
    virtual QWidget* widget() = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual void setTransparent(bool flag) = 0;
    virtual void setDefaultFontSize(int size) = 0;
    virtual void setScrollbarsShown(bool flag) = 0;
    virtual void runJavaScript(const QString& script) = 0;
    // Asks for the page's serialisation (answered by sourceReady).
    virtual void requestSource() = 0;
    virtual QSizeF contentsSize() const = 0;
    // The renderer process that shows the page now; 0 before it has one.
    virtual qint64 rendererProcessId() const = 0;
    // Stops the load, detaches the client (no callback after this returns)
    // and frees the page and its widget once control is back in the loop.
    virtual void close() = 0;

protected:
    ~Page() = default;
};

// What local pages may read, decided outside the engine (LocalContent.h).
class LocalFiles {
public:
    // The engine's base for a page from a string with a file: base URL.
    virtual QUrl pageBase(const QUrl& fileBase) = 0;
    // The engine's URL for a file: URL shown by itself.
    virtual QUrl fileDocument(const QUrl& fileURL) = 0;
    // The file: URL that an engine URL of ours stands for (others unchanged).
    virtual QUrl fileURL(const QUrl& engineURL) = 0;
    // The file answering a request for an engine URL of ours; empty: refused.
    virtual QString fileForRequest(const QUrl& url, const QUrl& initiator) = 0;
    // Whether a local page may load this file: URL.
    virtual bool mayLoadFileURL(const QUrl& url) = 0;

protected:
    ~LocalFiles() = default;
};

// The module's root object.
class Engine {
public:
    virtual ~Engine() = default;
    // Before the first page; lives as long as the process.
    virtual void setLocalFiles(LocalFiles* files) = 0;
    virtual Page* createPage(QWidget* parent, PageClient* client) = 0;
};

}   // namespace WebEngineModule

#define PendrelsWebEngineModule_iid "org.pendrels.WebEngineModule/2"
Q_DECLARE_INTERFACE(WebEngineModule::Engine, PendrelsWebEngineModule_iid)
