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
    // type: WebNavigationType. true lets the navigation go on.
    virtual bool acceptNavigation(const QUrl& url, int type, bool mainFrame) = 0;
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
    // Stops the load, detaches the client (no callback after this returns)
    // and frees the page and its widget once control is back in the loop.
    virtual void close() = 0;

protected:
    ~Page() = default;
};

// The module's root object.
class Engine {
public:
    virtual ~Engine() = default;
    virtual Page* createPage(QWidget* parent, PageClient* client) = 0;
};

}   // namespace WebEngineModule

#define PendrelsWebEngineModule_iid "org.pendrels.WebEngineModule/1"
Q_DECLARE_INTERFACE(WebEngineModule::Engine, PendrelsWebEngineModule_iid)
