/*
 * Finds the engine's plugin file, loads it at most once per process and hands it the object
 * through which it asks LocalContent what local pages may read. engine() tries the load on its
 * first call and keeps the result, success or failure, in file-level state that
 * engineModuleLoaded() only reads. The test switch sits in front of that state and hides the
 * engine without changing it.
 */
#include "Platform/WebKit/Qt/WebEngineLoader.h"

#include "Platform/WebKit/LocalContent.h"
#include "Platform/WebKit/WebEngineLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>

namespace {

QPluginLoader* g_loader = nullptr;   // kept for the life of the process: the engine cannot start twice
WebEngineModule::Engine* g_engine = nullptr;
bool g_tried = false;
bool g_disabled = false;

// The engine asks, LocalContent decides.
class LocalFiles final : public WebEngineModule::LocalFiles {
public:
    QUrl pageBase(const QUrl& fileBase) override { return LocalContent::pageBase(fileBase); }
    QUrl fileDocument(const QUrl& fileURL) override { return LocalContent::fileDocument(fileURL); }
    QUrl fileURL(const QUrl& engineURL) override { return LocalContent::fileURL(engineURL); }
    QString fileForRequest(const QUrl& url, const QUrl& initiator) override
    {
        return LocalContent::fileForRequest(url, initiator);
    }
    bool mayLoadFileURL(const QUrl& url) override { return LocalContent::mayLoadFileURL(url); }
};

}   // namespace

namespace WebKitDetail {

std::string engineModulePath()
{
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("PENDRELS_WEBENGINE_MODULE"); path && *path)
        return path;
    const QString file = QStringLiteral(PENDRELS_WEBENGINE_MODULE_FILE);
    // applicationDirPath() needs the application object, so a call made before it exists skips the
    // installed place and gets the build tree's path.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() +
            QStringLiteral("/../" PENDRELS_WEBENGINE_MODULE_INSTALL_DIR "/") + file;
        if (QFileInfo::exists(installed))
            return QFileInfo(installed).canonicalFilePath().toStdString();
    }
    return PENDRELS_WEBENGINE_MODULE_BUILD_PATH;
}

bool engineModuleLoaded()
{
    return g_engine != nullptr;
}

void setEngineDisabledForTesting(bool disabled)
{
    g_disabled = disabled;
}

}   // namespace WebKitDetail

namespace WebEngineLoader {

WebEngineModule::Engine* engine()
{
    // Asked before g_tried, so a call made while disabled doesn't use up the one attempt: once the
    // switch is off again, the engine loads as usual.
    if (g_disabled)
        return nullptr;
    if (g_tried)
        return g_engine;
    // Set before the attempt, so a failed load is neither repeated nor reported again.
    g_tried = true;
    const QString path = QString::fromStdString(WebKitDetail::engineModulePath());
    g_loader = new QPluginLoader(path);
    g_loader->setLoadHints(QLibrary::PreventUnloadHint);
    QObject* root = g_loader->instance();
    g_engine = root ? qobject_cast<WebEngineModule::Engine*>(root) : nullptr;
    if (g_engine) {
        // Static because the engine holds this pointer for as long as the process runs.
        static LocalFiles files;
        g_engine->setLocalFiles(&files);
    } else {
        std::printf("Warning: the web engine module %s could not be loaded: %s\n", qPrintable(path),
                    qPrintable(g_loader->errorString()));
        std::fflush(stdout);
    }
    return g_engine;
}

}   // namespace WebEngineLoader
