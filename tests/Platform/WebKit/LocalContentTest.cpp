// What local pages may read, without the engine: the origins made for folders
// and files, and the file that answers each request (or none).
#include "Platform/WebKit/LocalContent.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString g_shared;   // the one file the shared test admits

bool sharedTest(const QString& path)
{
    return !g_shared.isEmpty() && path == g_shared;
}

// A bundle folder with a picture, a sheet in a sub-folder, links in and out,
// a FIFO and a folder; beside it a secret and a sheet of the standard kind.
struct Fixture {
    Fixture()
    {
        root = TestEnvironment::makeTemporaryFolder();
        bundle = root + "/Clock.pendrel";
        QDir().mkpath(q(bundle + "/Contents/Resources"));
        QDir().mkpath(q(bundle + "/Folder"));
        TestEnvironment::writeFile(bundle + "/picture.png", "png");
        TestEnvironment::writeFile(bundle + "/Contents/Resources/style.css", "css");
        TestEnvironment::writeFile(bundle + "/with space & more.txt", "odd");
        TestEnvironment::writeFile(root + "/secret.txt", "secret");
        TestEnvironment::writeFile(root + "/standard.css", "sheet");
        symlink((root + "/secret.txt").c_str(), (bundle + "/out").c_str());
        symlink("Contents/Resources/style.css", (bundle + "/in.css").c_str());
        mkfifo((bundle + "/fifo").c_str(), 0600);
        g_shared = q(root + "/standard.css");
        LocalContent::setSharedFileTest(sharedTest);
    }
    ~Fixture()
    {
        LocalContent::setSharedFileTest(nullptr);
        g_shared.clear();
    }
    QUrl base() const { return LocalContent::pageBase(QUrl::fromLocalFile(q(bundle + "/"))); }
    QUrl at(const QString& path) const
    {
        QUrl url = base();
        url.setPath(path, QUrl::TolerantMode);
        return url;
    }

    std::string root;
    std::string bundle;
};

}   // namespace

TEST(LocalContentTest, EachFolderIsAnOriginOfItsOwnUnderOurScheme)
{
    Fixture fixture;
    const QUrl base = fixture.base();
    EXPECT_EQ(base.scheme(), QStringLiteral("pendrels-local"));
    EXPECT_EQ(base.path(), QStringLiteral("/"));
    EXPECT_TRUE(base.host().at(0).isLetter()) << base.host().toStdString();
    // The same folder, however named, is the same origin; another is another.
    EXPECT_EQ(LocalContent::pageBase(QUrl::fromLocalFile(q(fixture.bundle + "/Folder/../"))).host(), base.host());
    const QUrl other = LocalContent::pageBase(QUrl::fromLocalFile(q(fixture.root + "/")));
    EXPECT_NE(other.host(), base.host());
    // A base naming a file: its folder is the origin, the page keeps its name.
    const QUrl page = LocalContent::pageBase(QUrl::fromLocalFile(q(fixture.bundle + "/index.html")));
    EXPECT_EQ(page.host(), base.host());
    EXPECT_EQ(page.path(), QStringLiteral("/index.html"));
    // What is not a file: URL stays as it is.
    EXPECT_EQ(LocalContent::pageBase(QUrl(QStringLiteral("https://example.org/"))),
              QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(LocalContent::pageBase(QUrl()), QUrl());
}

TEST(LocalContentTest, APageReadsItsOwnFolderAndNothingElse)
{
    Fixture fixture;
    const QUrl own = fixture.base();
    const QString bundle = QFileInfo(q(fixture.bundle)).canonicalFilePath();
    struct Case {
        const char* path;
        QString served;   // empty: refused
    } cases[] = {
        {"/picture.png", bundle + "/picture.png"},
        {"/Contents/Resources/style.css", bundle + "/Contents/Resources/style.css"},
        {"/with%20space%20&%20more.txt", bundle + "/with space & more.txt"},
        {"/in.css", bundle + "/Contents/Resources/style.css"},   // a link that stays inside
        {"/out", {}},   // a link that leads out
        {"/../secret.txt", {}},
        {"/%2e%2e/secret.txt", {}},
        {"/Folder/..%2f..%2fsecret.txt", {}},
        {"/fifo", {}},
        {"/Folder", {}},
        {"/", {}},
        {"/missing.png", {}},
        {"/picture.png%00.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LocalContent::fileForRequest(fixture.at(QString::fromLatin1(c.path)), own), c.served);
    }
    // The view's own load has no initiator; another origin gets nothing.
    EXPECT_EQ(LocalContent::fileForRequest(fixture.at(QStringLiteral("/picture.png")), QUrl()),
              bundle + "/picture.png");
    const QUrl other = LocalContent::pageBase(QUrl::fromLocalFile(q(fixture.root + "/")));
    for (const QUrl& initiator : {other, QUrl(QStringLiteral("null")), QUrl(QStringLiteral("https://example.org")),
                                  QUrl(QStringLiteral("file:///"))}) {
        SCOPED_TRACE(initiator.toString().toStdString());
        EXPECT_TRUE(LocalContent::fileForRequest(fixture.at(QStringLiteral("/picture.png")), initiator).isEmpty());
    }
    // A host we never made serves nothing.
    QUrl unknown = fixture.at(QStringLiteral("/picture.png"));
    unknown.setHost(QStringLiteral("b0000"));
    EXPECT_TRUE(LocalContent::fileForRequest(unknown, QUrl()).isEmpty());
}

TEST(LocalContentTest, TheStandardStylesSheetIsReadByItsPathOrFileURLAndNoOtherFileIs)
{
    Fixture fixture;
    const QString sheet = q(fixture.root + "/standard.css");
    // Written as the path it is, relative to the page: under the page's origin.
    EXPECT_EQ(LocalContent::fileForRequest(fixture.at(sheet), fixture.base()), QFileInfo(sheet).canonicalFilePath());
    EXPECT_TRUE(LocalContent::fileForRequest(fixture.at(q(fixture.root + "/secret.txt")), fixture.base()).isEmpty());
    EXPECT_TRUE(LocalContent::mayLoadFileURL(QUrl::fromLocalFile(sheet)));
    EXPECT_FALSE(LocalContent::mayLoadFileURL(QUrl::fromLocalFile(q(fixture.root + "/secret.txt"))));
    EXPECT_FALSE(LocalContent::mayLoadFileURL(QUrl::fromLocalFile(q(fixture.bundle + "/picture.png"))));
    EXPECT_FALSE(LocalContent::mayLoadFileURL(QUrl(QStringLiteral("file://otherhost") + sheet)));
    // Once the sheet is gone from the test, it is a file like any other.
    LocalContent::setSharedFileTest(nullptr);
    EXPECT_FALSE(LocalContent::mayLoadFileURL(QUrl::fromLocalFile(sheet)));
    EXPECT_TRUE(LocalContent::fileForRequest(fixture.at(sheet), fixture.base()).isEmpty());
}

TEST(LocalContentTest, AFileShownByItselfServesThatFileAlone)
{
    Fixture fixture;
    const QUrl file = QUrl::fromLocalFile(q(fixture.bundle + "/picture.png"));
    QUrl withFragment = file;
    withFragment.setFragment(QStringLiteral("page=2"));
    const QUrl document = LocalContent::fileDocument(withFragment);
    EXPECT_EQ(document.scheme(), QStringLiteral("pendrels-local"));
    EXPECT_EQ(document.path(), QStringLiteral("/picture.png"));
    EXPECT_EQ(document.fragment(), QStringLiteral("page=2"));
    EXPECT_NE(document.host(), fixture.base().host());
    QUrl bare = document;
    bare.setFragment(QString());
    EXPECT_EQ(LocalContent::fileForRequest(bare, QUrl()), QFileInfo(file.toLocalFile()).canonicalFilePath());
    for (const char* path : {"/in.css", "/../secret.txt", "/", "/picture.png/x"}) {
        SCOPED_TRACE(path);
        QUrl beside = document;
        beside.setPath(QString::fromLatin1(path));
        EXPECT_TRUE(LocalContent::fileForRequest(beside, document).isEmpty());
    }
    // Delegates see the file: URL again.
    EXPECT_EQ(LocalContent::fileURL(document).toLocalFile(), QFileInfo(file.toLocalFile()).canonicalFilePath());
    EXPECT_EQ(LocalContent::fileURL(document).fragment(), QStringLiteral("page=2"));
    // A FIFO is never served, even named by itself.
    const QUrl fifo = LocalContent::fileDocument(QUrl::fromLocalFile(q(fixture.bundle + "/fifo")));
    EXPECT_TRUE(LocalContent::fileForRequest(fifo, QUrl()).isEmpty());
}

TEST(LocalContentTest, EngineURLsTurnBackIntoTheFileURLsTheyStandFor)
{
    Fixture fixture;
    const QString bundle = QFileInfo(q(fixture.bundle)).canonicalFilePath();
    QUrl url = fixture.at(QStringLiteral("/Contents/page.html"));
    url.setQuery(QStringLiteral("a=1"));
    url.setFragment(QStringLiteral("top"));
    const QUrl file = LocalContent::fileURL(url);
    EXPECT_EQ(file.toLocalFile(), bundle + "/Contents/page.html");
    EXPECT_EQ(file.query(), QStringLiteral("a=1"));
    EXPECT_EQ(file.fragment(), QStringLiteral("top"));
    EXPECT_EQ(LocalContent::fileURL(fixture.base()).toLocalFile(), bundle + "/");
    for (const char* other :
         {"https://example.org/a", "open:/tmp/x.pdf", "data:text/html,x", "pendrels-local://b0/x"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(LocalContent::fileURL(QUrl(QString::fromLatin1(other))), QUrl(QString::fromLatin1(other)));
    }
}
