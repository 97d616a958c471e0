// Main of every test binary: points HOME, XDG folders and TMPDIR at a fresh
// temporary tree (no test touches the real home), starts a core application
// for the main loop (a widgets binary makes its own, TestEnvironment.h), and
// wraps each test in an autorelease pool.
#include "TestEnvironment.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

class PoolPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { m_pool = new NSAutoreleasePool; }
    void OnTestEnd(const testing::TestInfo&) override { m_pool->drain(); }

private:
    NSAutoreleasePool* m_pool = nullptr;
};

void pointAt(const char* variable, const std::string& path)
{
    mkdir(path.c_str(), 0700);
    setenv(variable, path.c_str(), 1);
}

}   // namespace

int main(int argc, char** argv)
{
    const std::string& root = TestEnvironment::root();
    pointAt("HOME", root + "/home");
    mkdir((root + "/home/.local").c_str(), 0700);
    pointAt("XDG_DATA_HOME", root + "/home/.local/share");
    pointAt("XDG_CONFIG_HOME", root + "/home/.config");
    pointAt("XDG_CACHE_HOME", root + "/home/.cache");
    pointAt("TMPDIR", root + "/tmp");

    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest does, as it starts) needs no application.
    std::unique_ptr<QCoreApplication> app;
    if (!GTEST_FLAG_GET(list_tests))
        app.reset(TestEnvironment::createApplication ? TestEnvironment::createApplication(argc, argv)
                                                     : new QCoreApplication(argc, argv));
    testing::UnitTest::GetInstance()->listeners().Append(new PoolPerTest);
    int status = RUN_ALL_TESTS();
    // One last pass, as an application's last: what waits for the loop (objects
    // autoreleased on its zero-delay timer) goes before the leak check, also
    // when ctest runs a single test that never ran the loop itself.
    if (app)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);

    std::error_code ignored;
    if (!std::getenv("PENDRELS_KEEP_TEST_FILES"))
        std::filesystem::remove_all(root, ignored);
    return status;
}
