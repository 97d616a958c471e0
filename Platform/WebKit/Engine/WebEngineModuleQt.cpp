// The web engine's module: WebView's pages on Qt WebEngine. Loaded with
// QPluginLoader on the first page, so that only programs that show web
// content map the engine.
//
// Kept light: one off-the-record profile for every page, without cache;
// pages from strings and local files share one renderer process; the
// software scene graph and no GPU process where the machine has no GPU.
#include "Platform/WebKit/Qt/WebEngineModule.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

// Qt's own (qopenglcontext_p.h): the context every context shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

constexpr int kAborted = -3;   // the network layer's "aborted"

bool machineHasGPU()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

// Before the engine starts: its process model, sandbox and rendering.
void configureEngine()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // One renderer for the widgets' pages: each page from a string is a site
    // of its own to the engine, so sharing by site is not enough.
    flags += " --renderer-process-limit=1 --process-per-site --disable-site-isolation-trials";
    if (!machineHasGPU()) {
        flags += " --disable-gpu --disable-gpu-compositing";
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // The engine reads the format of the application's shared context, which
    // exists only when the application was told before it started; ours are
    // made before anyone knows a page will be shown. Without a GPU nothing is
    // shared, and a context that is never created loads no GL driver.
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        if (machineHasGPU())
            context->create();
        qt_gl_set_global_share_context(context);
    }
    // The engine refuses to run its sandbox as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The engine shows an image file on a dark page, the picture on a light box;
// on a clear view the picture stands alone, as any page of a widget does.
const QString kClearImagePage = QStringLiteral("pendrels-clear-image-page");

QWebEngineScript clearImagePageScript()
{
    QWebEngineScript script;
    script.setName(kClearImagePage);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("(function(){if((document.contentType||'').indexOf('image/')!==0)return;"
                                        "var s=document.createElement('style');"
                                        "s.textContent='html,body,img{background:transparent !important}';"
                                        "(document.head||document.documentElement).appendChild(s);})();"));
    return script;
}

int navigationType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return 0;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return 1;
    case QWebEnginePage::NavigationTypeBackForward:
        return 2;
    case QWebEnginePage::NavigationTypeReload:
        return 3;
    default:
        return 5;   // other: typed, redirects, loads of our own
    }
}

class PageImpl;

class EnginePage final : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, PageImpl* owner, QObject* parent)
        : QWebEnginePage(profile, parent),
          m_owner(owner)
    {
    }
    void detach() { m_owner = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    PageImpl* m_owner;
};

class Interceptor final : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(PageImpl* owner) : m_owner(owner) {}
    void detach() { m_owner = nullptr; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    PageImpl* m_owner;
};

class EngineView final : public QWebEngineView {
public:
    explicit EngineView(PageImpl* owner, QWidget* parent) : QWebEngineView(parent), m_owner(owner) {}
    void detach() { m_owner = nullptr; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageImpl* m_owner;
    bool m_holdMoves = false;
};

class PageImpl final : public QObject, public WebEngineModule::Page {
public:
    PageImpl(QWebEngineProfile* profile, QWidget* parent, WebEngineModule::PageClient* client)
        : m_client(client),
          m_view(new EngineView(this, parent)),
          m_interceptor(new Interceptor(this))
    {
        m_page = new EnginePage(profile, this, m_view);
        m_page->setUrlRequestInterceptor(m_interceptor);
        m_view->setPage(m_page);
        QWebEngineSettings* settings = m_page->settings();
        // The PDF viewer is the engine's plugin.
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
            m_committed = false;
            m_stopAsked = false;
            m_measured = QSizeF();
            if (m_client)
                m_client->loadStarted();
        });
        connect(m_page, &QWebEnginePage::urlChanged, this, [this] {
            if (m_client && !m_committed) {
                m_committed = true;
                m_client->loadCommitted();
            }
        });
        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                finished(true);
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                // A movie or sound shown by itself: the engine's player fetches
                // the file and drops the page's own load, which the page survives.
                finished(m_committed && !m_stopAsked && info.errorCode() == kAborted);
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                finished(false);
                break;
            default:
                break;
            }
        });
        connect(m_page, &QWebEnginePage::contentsSizeChanged, this, [this](QSizeF size) {
            if (m_client)
                m_client->contentsSizeChanged(size);
        });
    }

    WebEngineModule::PageClient* client() const { return m_client; }

    void finished(bool ok)
    {
        if (!m_client)
            return;
        if (!ok) {
            m_client->loadFinished(false);
            return;
        }
        // The size the page reports trails its layout: measure the document
        // as laid out now, then tell of the finish.
        QPointer<PageImpl> self(this);
        m_page->runJavaScript(QStringLiteral("(function(){var d=document.documentElement;"
                                             "return d?[d.scrollWidth,d.scrollHeight]:[0,0];})()"),
                              [self](const QVariant& size) {
                                  if (!self || !self->m_client)
                                      return;
                                  const QVariantList pair = size.toList();
                                  if (pair.size() == 2)
                                      self->m_measured = QSizeF(pair[0].toDouble(), pair[1].toDouble());
                                  self->m_client->contentsSizeChanged(self->contentsSize());
                                  self->m_client->loadFinished(true);
                              });
    }
    QWidget* widget() override { return m_view; }
    void setHtml(const QString& html, const QUrl& baseUrl) override { m_page->setHtml(html, baseUrl); }
    void load(const QUrl& url) override { m_page->load(url); }
    void stop() override
    {
        m_stopAsked = true;
        m_page->triggerAction(QWebEnginePage::Stop);
    }
    void setTransparent(bool flag) override
    {
        m_page->setBackgroundColor(flag ? Qt::transparent : Qt::white);
        m_view->setAttribute(Qt::WA_TranslucentBackground, flag);
        QWebEngineScriptCollection& scripts = m_page->scripts();
        for (const QWebEngineScript& script : scripts.find(kClearImagePage))
            scripts.remove(script);
        if (flag)
            scripts.insert(clearImagePageScript());
    }
    void setDefaultFontSize(int size) override
    {
        m_page->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, size);
    }
    void setScrollbarsShown(bool flag) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, flag);
    }
    void runJavaScript(const QString& script) override { m_page->runJavaScript(script); }
    void requestSource() override
    {
        QPointer<PageImpl> self(this);
        m_page->toHtml([self](const QString& html) {
            if (self && self->m_client)
                self->m_client->sourceReady(html);
        });
    }
    QSizeF contentsSize() const override { return m_page->contentsSize().expandedTo(m_measured); }
    void close() override
    {
        // No callback after this: the client may be gone once we return.
        m_client = nullptr;
        m_view->detach();
        static_cast<EnginePage*>(m_page)->detach();
        m_interceptor->detach();
        m_page->disconnect(this);
        m_page->triggerAction(QWebEnginePage::Stop);
        m_view->hide();
        m_view->setParent(nullptr);
        // The page may be inside one of its own signals: free it from the loop.
        m_view->deleteLater();
        m_interceptor->deleteLater();
        deleteLater();
    }

private:
    WebEngineModule::PageClient* m_client;
    EngineView* m_view;
    QWebEnginePage* m_page;
    Interceptor* m_interceptor;
    bool m_committed = false;
    bool m_stopAsked = false;
    QSizeF m_measured;   // the document's size when its load finished
};

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    WebEngineModule::PageClient* client = m_owner ? m_owner->client() : nullptr;
    return client && client->acceptNavigation(url, navigationType(type), isMainFrame);
}

void Interceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    WebEngineModule::PageClient* client = m_owner ? m_owner->client() : nullptr;
    if (client && client->willSendRequest(info.requestUrl()))
        info.setHttpHeader("Cache-Control", "no-cache");
}

void EngineView::contextMenuEvent(QContextMenuEvent* event)
{
    WebEngineModule::PageClient* client = m_owner ? m_owner->client() : nullptr;
    if (!client)
        return;
    QMenu* menu = createStandardContextMenu();
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            titles << action->text();
    const QStringList chosen = client->contextMenu(titles);
    if (chosen.isEmpty()) {
        delete menu;
        return;
    }
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !chosen.contains(action->text()))
            menu->removeAction(action);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The engine's input goes to the widget it adds as a child.
void EngineView::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool EngineView::eventFilter(QObject* watched, QEvent* event)
{
    WebEngineModule::PageClient* client = m_owner ? m_owner->client() : nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (client) {
            const QPointF point = static_cast<QMouseEvent*>(event)->position();
            m_holdMoves = client->dragMask(point) == 0 && !client->maySelect();
        }
        break;
    case QEvent::MouseButtonDblClick:
        // A double click selects a word.
        if (client && !client->maySelect())
            return true;
        break;
    case QEvent::MouseMove:
        // Drags and selections need moves with a button down.
        if (m_holdMoves && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton)
            return true;
        break;
    case QEvent::MouseButtonRelease:
        m_holdMoves = false;
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

}   // namespace

class WebEngineModuleRoot final : public QObject, public WebEngineModule::Engine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PendrelsWebEngineModule_iid)
    Q_INTERFACES(WebEngineModule::Engine)
public:
    WebEngineModuleRoot() { configureEngine(); }

    WebEngineModule::Page* createPage(QWidget* parent, WebEngineModule::PageClient* client) override
    {
        return new PageImpl(profile(), parent, client);
    }

private:
    QWebEngineProfile* profile()
    {
        if (!m_profile) {
            // Off the record, for the life of the process: pages freed late at
            // quit must not outlive it.
            m_profile = new QWebEngineProfile;
            m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
            m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        }
        return m_profile;
    }

    QWebEngineProfile* m_profile = nullptr;
};

#include "WebEngineModuleQt.moc"
