/*
 * Sets up a private process environment for a fuzz target before its first input.
 * LLVMFuzzerInitialize calls initialize, which creates the folder kept in g_root, points the
 * environment into it and constructs the Qt application; setUp follows if the target defines one.
 * makeFolder builds its paths on g_root, so it has to wait for initialize. A failed mkdtemp, mkdir
 * or write aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FuzzSupport {

namespace {

std::string g_root;
int g_folders = 0;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

void initialize(int* argc, char*** argv)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pendrels-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_root = pattern;
    // Registered before the static application object is constructed, so at exit that object is
    // destroyed first.
    std::atexit([] { removeFolder(g_root); });
    // These take folders 1 to 7, so the first one setUp makes is 8.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        setenv(name, makeFolder().c_str(), 1);
    if (application && application() == Application::Gui) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QGuiApplication gui(*argc, *argv);
    } else {
        static QCoreApplication core(*argc, *argv);
    }
}

}   // namespace

const std::string& root()
{
    return g_root;
}

std::string makeFolder()
{
    std::string path = g_root + "/" + std::to_string(++g_folders);
    if (mkdir(path.c_str(), 0700) != 0)
        std::abort();
    return path;
}

void removeFolder(const std::string& path)
{
    // Depth first, since remove takes a folder only once it is empty; symbolic links are removed,
    // not followed.
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void writeFile(const std::string& path, const void* bytes, size_t size)
{
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = file >= 0 && write(file, bytes, size) == static_cast<ssize_t>(size);
    if (file >= 0)
        close(file);
    if (!ok)
        std::abort();
}

void check(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "Invariant broken: %s\n", what);
    std::abort();
}

}   // namespace FuzzSupport

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    if (FuzzSupport::setUp)
        FuzzSupport::setUp();
    return 0;
}
