#include "Platform/WebKit/LocalContent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unordered_map>

namespace LocalContent {

namespace {

// What a host of ours stands for: a folder whose files it serves, or one file.
struct Root {
    QString path;   // canonical when it existed at registration, else cleaned
    bool folder = true;
};

std::unordered_map<QString, Root>& roots()
{
    static auto* table = new std::unordered_map<QString, Root>;
    return *table;
}

SharedFileTest g_sharedFileTest = nullptr;

QString canonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// A letter first: a host of digits alone would read as an IPv4 address.
QString hostFor(const Root& root)
{
    const QByteArray digest = QCryptographicHash::hash(root.path.toUtf8(), QCryptographicHash::Sha256).toHex();
    QString host = QString::fromLatin1(root.folder ? "b" : "f") + QString::fromLatin1(digest.left(24));
    roots().emplace(host, root);
    return host;
}

const Root* rootOf(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kScheme))
        return nullptr;
    const auto found = roots().find(url.host());
    return found == roots().end() ? nullptr : &found->second;
}

bool isRegularFile(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The request's path as the file system sees it; empty when it cannot name a file.
QString decodedPath(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    return path;
}

bool isShared(const QString& path)
{
    return g_sharedFileTest && !path.isEmpty() && g_sharedFileTest(path) && isRegularFile(path);
}

}   // namespace

QUrl pageBase(const QUrl& fileBase)
{
    if (!fileBase.isLocalFile())
        return fileBase;
    const QString path = fileBase.toLocalFile();
    const bool isFolder = path.endsWith(QLatin1Char('/'));
    const QFileInfo info(path);
    Root root{canonicalOrClean(isFolder ? path : info.absolutePath()), true};
    QUrl base;
    base.setScheme(QString::fromLatin1(kScheme));
    base.setHost(hostFor(root));
    base.setPath(QLatin1Char('/') + (isFolder ? QString() : info.fileName()));
    return base;
}

QUrl fileDocument(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile())
        return fileURL;
    Root root{canonicalOrClean(fileURL.toLocalFile()), false};
    QUrl document;
    document.setScheme(QString::fromLatin1(kScheme));
    document.setHost(hostFor(root));
    document.setPath(QLatin1Char('/') + QFileInfo(root.path).fileName());
    document.setFragment(fileURL.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return document;
}

QUrl fileURL(const QUrl& engineURL)
{
    const Root* root = rootOf(engineURL);
    if (!root)
        return engineURL;
    QUrl file = QUrl::fromLocalFile(root->folder ? QDir::cleanPath(root->path + engineURL.path(QUrl::FullyDecoded))
                                                 : root->path);
    if (root->folder && engineURL.path().endsWith(QLatin1Char('/')) && !file.path().endsWith(QLatin1Char('/')))
        file.setPath(file.path() + QLatin1Char('/'));
    if (engineURL.hasQuery())
        file.setQuery(engineURL.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (engineURL.hasFragment())
        file.setFragment(engineURL.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return file;
}

QString fileForRequest(const QUrl& url, const QUrl& initiator)
{
    const Root* root = rootOf(url);
    if (!root)
        return {};
    // A page reads its own origin's files; the view's own loads have no initiator.
    if (!initiator.isEmpty() &&
        (initiator.scheme() != QLatin1String(kScheme) || initiator.host() != url.host() || initiator.port() != -1))
        return {};
    const QString path = decodedPath(url);
    if (path.isEmpty())
        return {};
    if (!root->folder)
        return path == QLatin1Char('/') + QFileInfo(root->path).fileName() && isRegularFile(root->path) ? root->path
                                                                                                        : QString();
    // Links are followed, but only to files below the folder.
    const QString canonical = QFileInfo(root->path + QDir::cleanPath(path)).canonicalFilePath();
    if (!canonical.isEmpty() && isInside(canonical, root->path) && isRegularFile(canonical))
        return canonical;
    // A shared file named by its own path, as a page writes the path of its
    // standard styles sheet (relative to the page, so under its origin).
    const QString shared = QFileInfo(QDir::cleanPath(path)).canonicalFilePath();
    return isShared(QDir::cleanPath(path)) && !shared.isEmpty() ? shared : QString();
}

bool mayLoadFileURL(const QUrl& url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    return isShared(path);
}

void setSharedFileTest(SharedFileTest test)
{
    g_sharedFileTest = test;
}

}   // namespace LocalContent
