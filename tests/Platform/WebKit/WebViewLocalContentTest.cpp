// What pages may read and where they run, on the real engine: a page of a
// bundle reads its own files and no other (a marker page tries every way and
// reports what it got), files shown by themselves run no script, and pages
// from the web never share a renderer with the bundles' pages. Each case
// starts the engine in its own process.
#include "LocalHttpServer.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/WebKit/LocalContent.h"
#include "Platform/WebKit/WebView.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kDeadline = 60;   // the engine's first start under the sanitizers is slow

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// Hears the loads, and the reports pages send as navigations to kReport.
constexpr const char* kReport = "http://report.invalid/?";

struct Recorder final : WebFrameLoadDelegate, WebPolicyDelegate {
    std::vector<std::string> events;
    std::vector<std::string> reports;
    std::vector<std::string> navigations;
    bool allowLinks = false;

    void didCommitLoadForFrame(WebView*, WebFrame*) override { events.push_back("commit"); }
    void didFinishLoadForFrame(WebView*, WebFrame*) override { events.push_back("finish"); }
    void didFailLoadWithError(WebView*, NSError*, WebFrame*) override { events.push_back("fail"); }
    void decidePolicyForNavigationAction(WebView*, NSDictionary* information, NSURLRequest* request, WebFrame*,
                                         WebPolicyDecisionListener* listener) override
    {
        const std::string url = request->URL() ? request->URL()->absoluteString()->UTF8String() : "";
        if (url.rfind(kReport, 0) == 0) {
            reports.push_back(
                QUrl::fromPercentEncoding(QByteArray::fromStdString(url.substr(std::string(kReport).size())))
                    .toStdString());
            listener->ignore();
            return;
        }
        navigations.push_back(url);
        auto* type =
            static_cast<NSNumber*>(static_cast<NSObject*>(information->objectForKey(WebActionNavigationTypeKey)));
        if (type->integerValue() == WebNavigationTypeLinkClicked && !allowLinks)
            listener->ignore();
        else
            listener->use();
    }
    bool finished() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }
    size_t finishes() const { return size_t(std::count(events.begin(), events.end(), "finish")); }
};

struct View {
    View() : view(new WebView(NSMakeRect(0, 0, 300, 200)))
    {
        view->setFrameLoadDelegate(&recorder);
        view->setPolicyDelegate(&recorder);
    }
    ~View() { NSRelease(view); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    void loadString(const std::string& html, const std::string& folder)
    {
        view->mainFrame()->loadHTMLString(ns(html), NSURL::fileURLWithPath(ns(folder + "/"), YES));
    }
    void loadFile(const std::string& path)
    {
        view->mainFrame()->loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(ns(path))));
    }
    void loadURL(const std::string& url)
    {
        view->mainFrame()->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(ns(url))));
    }
    bool waitForFinish(size_t count = 1)
    {
        return CFRunLoopRunUntil([&] { return recorder.finishes() >= count; }, kDeadline);
    }

    Recorder recorder;
    WebView* view;
};

void writePNG(const std::string& path)
{
    // 2x2, red, written out byte by byte.
    static const unsigned char kPNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                         0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02,
                                         0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44,
                                         0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0xf0, 0x1f, 0x84, 0x19,
                                         0x60, 0x0c, 0x00, 0x4b, 0xe8, 0x07, 0xf9, 0x0e, 0xd9, 0xda, 0x6e, 0x00, 0x00,
                                         0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPNG), sizeof kPNG);
}

// The probes of the marker page: each resolves to what it read, "loaded",
// "err" or "timeout"; the page then reports them all at once.
const char* const kProbes = R"JS(
var r = {}, waits = [];
function settle(key, promise) {
  waits.push(Promise.race([promise, new Promise(function(ok){ setTimeout(function(){ ok('timeout'); }, 3000); })])
    .then(function(v){ r[key] = v; }, function(){ r[key] = 'err'; }));
}
function xhr(url) { return new Promise(function(ok, no){ var x = new XMLHttpRequest(); x.open('GET', url);
  x.onload = function(){ ok('read:' + x.responseText); }; x.onerror = function(){ no(); }; x.send(); }); }
function read(url) { return fetch(url).then(function(x){ return x.text(); }).then(function(t){ return 'read:' + t; }); }
function image(url) { return new Promise(function(ok, no){ var i = new Image(); i.onload = function(){ ok('loaded'); };
  i.onerror = function(){ no(); }; i.src = url; }); }
function frame(url) { return new Promise(function(ok){ var f = document.createElement('iframe');
  f.onload = function(){ try { ok('read:' + f.contentDocument.body.innerText); } catch (e) { ok('opaque'); } };
  f.src = url; document.body.appendChild(f); }); }
function width(id) { return getComputedStyle(document.getElementById(id)).width; }
function report() { location.href = 'http://report.invalid/?' + encodeURIComponent(JSON.stringify(r)); }
)JS";

std::string readString(const QJsonObject& object, const char* key)
{
    return object.value(QString::fromLatin1(key)).toString().toStdString();
}

}   // namespace

TEST(WebViewLocalContentTest, ABundlePageReadsItsOwnFilesAndNoOtherFileByAnyWay)
{
    const std::string home = TestEnvironment::makeTemporaryFolder();
    const std::string bundle = home + "/Clock.pendrel";
    const std::string other = home + "/Other.pendrel";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bundle + "/Resources")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
    writePNG(bundle + "/Resources/dot.png");
    TestEnvironment::writeFile(bundle + "/style.css", "#own{width:77px}");
    TestEnvironment::writeFile(bundle + "/data.txt", "own data");
    TestEnvironment::writeFile(other + "/data.txt", "other bundle");
    TestEnvironment::writeFile(home + "/secret.txt", "secret");
    TestEnvironment::writeFile(home + "/outside.css", "#outside{width:55px}");
    TestEnvironment::writeFile(home + "/sheet.css", "#sheet{width:33px}");
    writePNG(home + "/outside.png");
    const std::string sheet = home + "/sheet.css";
    static std::string s_sheet;
    s_sheet = sheet;
    WebView::setSharedFileTest([](const NSString* path) { return path && s_sheet == path->UTF8String(); });
    const std::string otherOrigin =
        LocalContent::pageBase(QUrl::fromLocalFile(QString::fromStdString(other + "/"))).toString().toStdString();
    const std::string file = "file://" + home;

    const std::string page = "<html><head><link rel='stylesheet' href='style.css'>"
                             "<link rel='stylesheet' href='" +
        file + "/outside.css'><link rel='stylesheet' href='file://" + sheet +
        "'></head><body><div id='own'></div><div id='outside'></div><div id='sheet'></div>"
        "<a id='link' href='" +
        file + "/secret.txt'>secret</a><script>" + kProbes + R"JS(
window.onload = function() {
  r.own = width('own'); r.outside = width('outside'); r.sheet = width('sheet');
  settle('image', image('Resources/dot.png'));
  settle('xhr', xhr('data.txt'));
  settle('fileFetch', read(')JS" +
        file + R"JS(/secret.txt'));
  settle('fileXhr', xhr(')JS" +
        file + R"JS(/secret.txt'));
  settle('fileFrame', frame(')JS" +
        file + R"JS(/secret.txt'));
  settle('fileImage', image(')JS" +
        file + R"JS(/outside.png'));
  settle('up', xhr('../secret.txt'));
  settle('upEncoded', xhr('%2e%2e/secret.txt'));
  settle('otherBundle', xhr(')JS" +
        otherOrigin + R"JS(data.txt'));
  settle('otherFrame', frame(')JS" +
        otherOrigin + R"JS(data.txt'));
  // Away from the page to the file: by a link the delegate lets through, and
  // by script; the page stays and reports.
  document.getElementById('link').click();
  setTimeout(function(){ location.href = ')JS" +
        file + R"JS(/secret.txt'; }, 10);
  Promise.all(waits).then(function(){ setTimeout(report, 300); });
};
</script></body></html>)JS";

    View view;
    view.recorder.allowLinks = true;
    view.loadString(page, bundle);
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return !view.recorder.reports.empty(); }, kDeadline));
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(view.recorder.reports.front())).object();
    SCOPED_TRACE(view.recorder.reports.front());
    // Its own sheet, picture and data, and the standard styles sheet.
    EXPECT_EQ(readString(r, "own"), "77px");
    EXPECT_EQ(readString(r, "image"), "loaded");
    EXPECT_EQ(readString(r, "xhr"), "read:own data");
    EXPECT_EQ(readString(r, "sheet"), "33px");
    // Nothing else: no sheet, file, picture or frame beside the bundle, none of another bundle.
    EXPECT_NE(readString(r, "outside"), "55px");
    for (const char* key :
         {"fileFetch", "fileXhr", "fileFrame", "fileImage", "up", "upEncoded", "otherBundle", "otherFrame"}) {
        SCOPED_TRACE(key);
        const std::string got = readString(r, key);
        EXPECT_EQ(got.find("secret"), std::string::npos);
        EXPECT_EQ(got.find("other bundle"), std::string::npos);
        EXPECT_NE(got, "loaded");
    }
    // Neither way away left the page, though the delegate let both go.
    EXPECT_EQ(view.recorder.events, (std::vector<std::string>{"commit", "finish"}));
    WebView::setSharedFileTest(nullptr);
}

TEST(WebViewLocalContentTest, FilesShownByThemselvesRunNoScript)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder();
    const std::string script = "<script>location.href='" + std::string(kReport) + "ran';</script>";
    TestEnvironment::writeFile(folder + "/drawing.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
                               "<rect width='40' height='40' fill='blue'/>" +
                                   script + "</svg>");
    TestEnvironment::writeFile(folder + "/page.html", "<html><body>page" + script + "</body></html>");
    TestEnvironment::writeFile(folder + "/frame.html", "<html><body><iframe src='page.html'></iframe></body></html>");
    // The same script from a string runs: the report gets through.
    {
        View control;
        control.loadString("<html><body>" + script + "</body></html>", folder);
        ASSERT_TRUE(CFRunLoopRunUntil([&] { return !control.recorder.reports.empty(); }, kDeadline));
    }
    for (const char* name : {"drawing.svg", "page.html", "frame.html"}) {
        SCOPED_TRACE(name);
        View view;
        view.loadFile(folder + "/" + name);
        ASSERT_TRUE(view.waitForFinish());
        CFRunLoopRunUntil([] { return false; }, 0.5);
        EXPECT_TRUE(view.recorder.reports.empty());
    }
    // Given as an address, a file: page is the same passive page; a script
    // address runs nothing in what the view shows.
    View view;
    view.loadURL("file://" + folder + "/page.html");
    ASSERT_TRUE(view.waitForFinish());
    view.loadURL("javascript:location.href='" + std::string(kReport) + "ran'");
    CFRunLoopRunUntil([] { return false; }, 0.5);
    EXPECT_TRUE(view.recorder.reports.empty());
}

namespace {

// A process of the engine's own, not this one. (Renderers are forked from
// the engine's zygote, whose command line they keep.)
bool isRendererProcess(long pid)
{
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return pid != long(getpid()) && program.endsWith(QStringLiteral("QtWebEngineProcess"));
}

}   // namespace

TEST(WebViewLocalContentTest, PagesFromTheWebNeverShareARendererWithTheBundlesPages)
{
    TestEnvironment::LocalHttpServer server({{"/page.html", {"text/html", "<html><body>remote</body></html>"}}});
    ASSERT_TRUE(server.started());
    const std::string home = TestEnvironment::makeTemporaryFolder();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home + "/A.pendrel")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home + "/B.pendrel")));

    View first, second, remote;
    first.loadString("<p>first</p>", home + "/A.pendrel");
    second.loadString("<p>second</p>", home + "/B.pendrel");
    remote.loadURL(server.url("/page.html"));
    ASSERT_TRUE(first.waitForFinish() && second.waitForFinish() && remote.waitForFinish());
    const long local = first.view->rendererProcessIdentifier();
    ASSERT_GT(local, 0);
    EXPECT_TRUE(isRendererProcess(local));
    // The bundles' pages share one renderer; the web's page has another.
    EXPECT_EQ(second.view->rendererProcessIdentifier(), local);
    const long web = remote.view->rendererProcessIdentifier();
    EXPECT_TRUE(isRendererProcess(web));
    EXPECT_NE(web, local);

    // A bundle's page that sends its main frame to the web (the script of ours
    // counts as a click): the page from the web loads in a renderer that is
    // not the bundles'.
    first.recorder.allowLinks = true;
    first.view->evaluateJavaScript(ns("location.href='" + server.url("/page.html?moved") + "'"));
    ASSERT_TRUE(first.waitForFinish(2));
    EXPECT_NE(first.view->rendererProcessIdentifier(), local);
    const std::vector<std::string> asked = server.requests();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/page.html?moved"), asked.end());

    // The view that showed the web shows a bundle's page again in the bundles' renderer.
    remote.loadString("<p>back</p>", home + "/B.pendrel");
    ASSERT_TRUE(remote.waitForFinish(2));
    EXPECT_EQ(remote.view->rendererProcessIdentifier(), local);
    EXPECT_EQ(second.view->rendererProcessIdentifier(), local);
}
