// The web engine's module: WebView's pages on Qt WebEngine. Loaded with
// QPluginLoader on the first page, so that only programs that show web
// content map the engine.
//
// Kept light and apart: two off-the-record profiles without cache. The local
// one holds the pages from strings and the files shown by themselves, which
// share one renderer process and see their folders only under our own scheme
// (LocalContent.h); the other holds the pages from the web, which so never
// share a renderer with them (a renderer serves the pages of one profile).
// The software scene graph and no GPU process where the machine has no GPU.
#include "Platform/WebKit/Qt/WebEngineModule.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt's own (qopenglcontext_p.h): the context every context shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

constexpr int kAborted = -3;   // the network layer's "aborted"

bool machineHasGPU()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

WebEngineModule::LocalFiles* g_files = nullptr;

const QByteArray kLocalScheme = QByteArray(WebEngineModule::kLocalScheme);

void registerLocalScheme()
{
    QWebEngineUrlScheme scheme(kLocalScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, as the file: pages it stands for were. Local access lets a page
    // name its standard styles sheet by a file: URL (the local profile's
    // interceptor passes no other); CORS lets a page read its own files by
    // XHR (the handler answers no other origin).
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Before the engine starts: its process model, sandbox and rendering.
void configureEngine()
{
    registerLocalScheme();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // One renderer for the local pages: each folder of ours is a site of its
    // own to the engine, so sharing by site is not enough. A renderer never
    // serves two profiles, so the web's pages get one of their own.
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

QWebEngineScript clearImagePageScript(quint32 world)
{
    QWebEngineScript script;
    script.setName(kClearImagePage);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(world);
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

bool isRemote(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool isLocal(const QUrl& url)
{
    return url.scheme() == QLatin1String("file") || url.scheme() == QLatin1String(kLocalScheme) ||
        url.scheme() == QLatin1String("qrc");
}

QByteArray mimeTypeOf(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QByteArrayLiteral("application/octet-stream") : type.name().toLatin1();
}

// A regular file, opened without waiting on what is not one (a FIFO).
QFile* openRegularFile(const QString& path, QObject* parent)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto* file = new QFile(parent);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        return nullptr;
    }
    return file;
}

// Pages from strings that setHtml cannot take: it hands the engine a data:
// URL, which the engine drops past 2 MB once encoded (4/3 of the UTF-8). Such
// a page is served from memory by our scheme's handler, under the page's own
// origin (so it reads its folder as a small one does), while it is shown.
constexpr qsizetype kLargePage = 1024 * 1024;

QHash<QString, QByteArray>& largePages()
{
    static auto* pages = new QHash<QString, QByteArray>;
    return *pages;
}

// The key of an engine URL among the large pages: its origin and its query.
QString largePageKey(const QUrl& url)
{
    return url.host() + QLatin1Char('?') + url.query(QUrl::FullyEncoded);
}

// Serves the folders and files of local pages, as LocalContent allows.
class LocalSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        if (job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        if (const auto large = largePages().constFind(largePageKey(job->requestUrl()));
            large != largePages().constEnd() &&
            (job->initiator().isEmpty() || job->initiator().host() == job->requestUrl().host())) {
            auto* buffer = new QBuffer(job);
            buffer->setData(large.value());
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
            return;
        }
        const QString path = g_files ? g_files->fileForRequest(job->requestUrl(), job->initiator()) : QString();
        QFile* file = path.isEmpty() ? nullptr : openRegularFile(path, job);
        if (!file) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(mimeTypeOf(path), file);
    }
};

// Every request of a local page: no file: URL but those LocalContent admits.
class LocalRequests final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() == QLatin1String("file"))
            info.block(!(g_files && g_files->mayLoadFileURL(url)));
        else if (url.scheme() == QLatin1String("qrc"))
            info.block(true);
    }
};

// Pages from the web reach nothing local.
class RemoteRequests final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (isLocal(info.requestUrl()))
            info.block(true);
    }
};

// What a page shows: a page of ours from a string (scripts run), a file or
// other document by itself (passive: no script runs), a page from the web.
enum class Kind { Local, Passive, Remote };

class Profiles {
public:
    virtual QWebEngineProfile* profile(bool remote) = 0;

protected:
    ~Profiles() = default;
};

class PageImpl;

class EnginePage final : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, bool remote, PageImpl* owner, QObject* parent)
        : QWebEnginePage(profile, parent),
          m_owner(owner),
          m_remote(remote)
    {
    }
    void detach() { m_owner = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    PageImpl* m_owner;
    bool m_remote;   // in the web's profile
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
    PageImpl(Profiles* profiles, QWidget* parent, WebEngineModule::PageClient* client)
        : m_profiles(profiles),
          m_client(client),
          m_view(new EngineView(this, parent)),
          m_interceptor(new Interceptor(this))
    {
        m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
        m_later.setSingleShot(true);
        m_later.setInterval(0);
        connect(&m_later, &QTimer::timeout, this, [this] { runLater(); });
    }

    WebEngineModule::PageClient* client() const { return m_client; }
    Kind kind() const { return m_kind; }
    void refused(const QUrl& url) { m_refused = url; }

    // A navigation of the page's own that the other profile must make: it
    // goes on there, from the loop (the page is inside its own callback).
    void moveNavigation(const QUrl& url)
    {
        m_moved = url;
        m_later.start();
    }

    void finished(bool ok)
    {
        if (!m_client)
            return;
        if (!ok) {
            m_client->loadFinished(false);
            return;
        }
        // The size the page reports trails its layout: measure the document
        // as laid out now, then tell of the finish. A passive page runs no
        // script of its own, so it is measured from a world of ours.
        QPointer<PageImpl> self(this);
        const quint32 world =
            m_kind == Kind::Passive ? QWebEngineScript::ApplicationWorld : QWebEngineScript::MainWorld;
        m_page->runJavaScript(QStringLiteral("(function(){var d=document.documentElement;"
                                             "return d?[d.scrollWidth,d.scrollHeight]:[0,0];})()"),
                              world, [self](const QVariant& size) {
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
    void setHtml(const QString& html, const QUrl& baseUrl) override
    {
        m_moved.clear();   // the view's new content wins over a navigation still to move
        forgetLargePage();
        if (isRemote(baseUrl)) {
            use(Kind::Remote);
            m_page->setHtml(html, baseUrl);
            return;
        }
        use(Kind::Local);
        const QUrl base = baseUrl.isLocalFile() && g_files ? g_files->pageBase(baseUrl) : baseUrl;
        QByteArray text = html.toUtf8();
        if (text.size() <= kLargePage || base.scheme() != QLatin1String(kLocalScheme)) {
            m_page->setHtml(html, base);
            return;
        }
        static quint64 s_pages = 0;
        QUrl page = base;
        page.setQuery(QStringLiteral("pendrels-page=%1").arg(++s_pages));
        m_largePage = largePageKey(page);
        largePages().insert(m_largePage, std::move(text));
        m_page->load(page);
    }
    void load(const QUrl& url) override
    {
        m_moved.clear();
        forgetLargePage();
        if (url.scheme() == QLatin1String("javascript")) {
            // Script in whatever page is shown: never.
            m_failLoad = true;
            m_later.start();
            return;
        }
        use(isRemote(url) ? Kind::Remote : Kind::Passive);
        m_page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled,
                                         url.path().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
        m_page->load(url.isLocalFile() && g_files ? g_files->fileDocument(url) : url);
    }
    void stop() override
    {
        m_stopAsked = true;
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Stop);
    }
    void setTransparent(bool flag) override
    {
        m_transparent = flag;
        m_view->setAttribute(Qt::WA_TranslucentBackground, flag);
        if (m_page) {
            m_page->setBackgroundColor(flag ? Qt::transparent : Qt::white);
            applyScripts();
        }
    }
    void setDefaultFontSize(int size) override
    {
        m_fontSize = size;
        if (m_page)
            m_page->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, size);
    }
    void setScrollbarsShown(bool flag) override
    {
        m_scrollbars = flag;
        if (m_page)
            m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, flag);
    }
    void runJavaScript(const QString& script) override
    {
        if (m_page)
            m_page->runJavaScript(script);
    }
    void requestSource() override
    {
        if (!m_page)
            return;
        QPointer<PageImpl> self(this);
        m_page->toHtml([self](const QString& html) {
            if (self && self->m_client)
                self->m_client->sourceReady(html);
        });
    }
    QSizeF contentsSize() const override { return m_page ? m_page->contentsSize().expandedTo(m_measured) : m_measured; }
    qint64 rendererProcessId() const override { return m_page ? m_page->renderProcessPid() : 0; }
    void close() override
    {
        // No callback after this: the client may be gone once we return.
        m_client = nullptr;
        m_later.stop();
        forgetLargePage();
        m_view->detach();
        m_interceptor->detach();
        if (m_page)
            retire(m_page);
        m_page = nullptr;
        m_view->hide();
        m_view->setParent(nullptr);
        // The page may be inside one of its own signals: free it from the loop.
        m_view->deleteLater();
        m_interceptor->deleteLater();
        deleteLater();
    }

private:
    void forgetLargePage()
    {
        if (!m_largePage.isEmpty())
            largePages().remove(m_largePage);
        m_largePage.clear();
    }

    // What waited for the loop: a navigation moved to the other profile, the
    // failure of a load refused at once.
    void runLater()
    {
        if (!m_client)
            return;
        if (m_failLoad) {
            m_failLoad = false;
            m_client->loadFinished(false);
        }
        if (m_moved.isValid()) {
            const QUrl url = m_moved;
            m_moved.clear();
            load(url);
        }
    }

    // The engine's page for the kind of content, in its profile; a page of
    // the other profile makes way for a new one.
    void use(Kind kind)
    {
        QWebEngineProfile* profile = m_profiles->profile(kind == Kind::Remote);
        if (!m_page || m_page->profile() != profile) {
            EnginePage* old = m_page;
            m_page = makePage(profile, kind == Kind::Remote);
            m_view->setPage(m_page);
            if (old)
                retire(old);
            m_committed = false;
            m_refused.clear();
            m_measured = QSizeF();
        }
        m_kind = kind;
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, kind != Kind::Passive);
        applyScripts();
    }

    EnginePage* makePage(QWebEngineProfile* profile, bool remote)
    {
        auto* page = new EnginePage(profile, remote, this, m_view);
        page->setUrlRequestInterceptor(m_interceptor);
        QWebEngineSettings* settings = page->settings();
        // The PDF viewer is the engine's plugin; plugins cost every page
        // memory, so only a PDF file's load turns them on (load()).
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, m_scrollbars);
        if (m_fontSize > 0)
            settings->setFontSize(QWebEngineSettings::DefaultFontSize, m_fontSize);
        page->setBackgroundColor(m_transparent ? Qt::transparent : Qt::white);
        connect(page, &QWebEnginePage::urlChanged, this, [this, page] {
            if (page == m_page && m_client && !m_committed) {
                m_committed = true;
                m_measured = QSizeF();
                m_client->loadCommitted();
            }
        });
        connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo& info) {
            if (page != m_page)
                return;
            // A navigation the policy refused starts and stops here too; to
            // the view nothing happened, and the page it shows stays.
            const bool refused = m_refused.isValid() && info.url() == m_refused;
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                if (refused)
                    break;
                m_committed = false;
                m_stopAsked = false;
                if (m_client)
                    m_client->loadStarted();
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                finished(true);
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
            case QWebEngineLoadingInfo::LoadFailedStatus:
                if (refused) {
                    m_refused.clear();
                    m_committed = true;
                    if (m_client)
                        m_client->loadRefused();
                } else if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
                    // A movie or sound shown by itself: the engine's player fetches
                    // the file and drops the page's own load, which the page survives.
                    finished(m_committed && !m_stopAsked && info.errorCode() == kAborted);
                } else {
                    finished(false);
                }
                break;
            }
        });
        connect(page, &QWebEnginePage::contentsSizeChanged, this, [this, page](QSizeF size) {
            if (page == m_page && m_client)
                m_client->contentsSizeChanged(size);
        });
        return page;
    }

    // A page that goes: stopped, deaf, freed from the loop.
    void retire(EnginePage* page)
    {
        page->detach();
        page->disconnect(this);
        page->triggerAction(QWebEnginePage::Stop);
        page->setParent(nullptr);
        page->deleteLater();
    }

    // An image shown by itself stands on the engine's dark page, the picture
    // on a light box; on a clear view it stands alone, as any page of a widget
    // does. Pages of ours from strings are never image documents; a passive
    // page runs the script from a world of ours.
    void applyScripts()
    {
        QWebEngineScriptCollection& scripts = m_page->scripts();
        for (const QWebEngineScript& script : scripts.find(kClearImagePage))
            scripts.remove(script);
        if (m_transparent && m_kind != Kind::Local)
            scripts.insert(clearImagePageScript(m_kind == Kind::Passive ? QWebEngineScript::ApplicationWorld
                                                                        : QWebEngineScript::MainWorld));
    }

    Profiles* m_profiles;
    WebEngineModule::PageClient* m_client;
    EngineView* m_view;
    EnginePage* m_page = nullptr;   // made for the first content, anew when the profile changes
    Interceptor* m_interceptor;
    Kind m_kind = Kind::Local;
    bool m_committed = false;
    bool m_stopAsked = false;
    bool m_transparent = false;
    bool m_scrollbars = true;
    int m_fontSize = 0;
    QUrl m_refused;   // the main-frame navigation the policy refused last
    QTimer m_later;   // runs runLater() from the loop
    QUrl m_moved;   // a navigation to make in the other profile
    bool m_failLoad = false;   // a load to report failed
    QSizeF m_measured;   // the document's size when its load finished
    QString m_largePage;   // the key of the large page shown, served from memory
};

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    WebEngineModule::PageClient* client = m_owner ? m_owner->client() : nullptr;
    // The delegates see the file: URLs they gave.
    const QUrl shown = g_files ? g_files->fileURL(url) : url;
    const QUrl frame = isMainFrame ? (g_files ? g_files->fileURL(this->url()) : this->url()) : QUrl();
    bool accepted = client && client->acceptNavigation(shown, navigationType(type), isMainFrame, frame);
    if (accepted && isMainFrame) {
        if (!m_remote && isRemote(url)) {
            // A page of ours going to the web goes on in the web's profile.
            m_owner->moveNavigation(url);
            accepted = false;
        } else if (url.scheme() == QLatin1String("file") || (m_remote && isLocal(url))) {
            // Never a file: page, and nothing local from the web.
            accepted = false;
        }
    }
    if (!accepted && isMainFrame && m_owner)
        m_owner->refused(url);
    return accepted;
}

void Interceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    WebEngineModule::PageClient* client = m_owner ? m_owner->client() : nullptr;
    if (client && client->willSendRequest(g_files ? g_files->fileURL(info.requestUrl()) : info.requestUrl()))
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

class WebEngineModuleRoot final : public QObject, public WebEngineModule::Engine, public Profiles {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PendrelsWebEngineModule_iid)
    Q_INTERFACES(WebEngineModule::Engine)
public:
    WebEngineModuleRoot() { configureEngine(); }

    void setLocalFiles(WebEngineModule::LocalFiles* files) override { g_files = files; }
    WebEngineModule::Page* createPage(QWidget* parent, WebEngineModule::PageClient* client) override
    {
        return new PageImpl(this, parent, client);
    }
    QWebEngineProfile* profile(bool remote) override
    {
        QWebEngineProfile*& profile = remote ? m_remote : m_local;
        if (!profile) {
            // Off the record, for the life of the process: pages freed late at
            // quit must not outlive it.
            profile = new QWebEngineProfile;
            profile->setHttpCacheType(QWebEngineProfile::NoCache);
            profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
            if (remote) {
                profile->setUrlRequestInterceptor(new RemoteRequests(profile));
            } else {
                profile->setUrlRequestInterceptor(new LocalRequests(profile));
                profile->installUrlSchemeHandler(kLocalScheme, new LocalSchemeHandler(profile));
            }
        }
        return profile;
    }

private:
    QWebEngineProfile* m_local = nullptr;   // the pages of ours and the files shown by themselves
    QWebEngineProfile* m_remote = nullptr;   // the pages from the web
};

#include "WebEngineModuleQt.moc"
