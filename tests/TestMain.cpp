// Main of every test binary: points HOME, XDG folders and TMPDIR at a fresh
// temporary tree (no test touches the real home), starts a core application
// for the main loop (a widgets binary makes its own, TestEnvironment.h), and
// wraps each test in an autorelease pool.
//
// With PENDRELS_TEST_WAIT_LOG naming a file, each run appends one line to it:
// the binary, the first test, and the seconds the main thread spent blocked
// in the event loop (waiting on the real clock, for timers, children or the
// display), to find the tests that make CI wait.
#include "TestEnvironment.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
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

// Sums the time between the dispatcher's aboutToBlock and awake.
class WaitLog {
public:
    void watch()
    {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher)
            return;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                         [this] { m_blockedSince = std::chrono::steady_clock::now(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (m_blockedSince) {
                m_blocked += std::chrono::steady_clock::now() - *m_blockedSince;
                m_blockedSince.reset();
            }
        });
    }
    void write(const char* path, const char* binary) const
    {
        const testing::TestInfo* first = nullptr;
        for (int i = 0; i < testing::UnitTest::GetInstance()->total_test_suite_count() && !first; ++i) {
            const testing::TestSuite* suite = testing::UnitTest::GetInstance()->GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count() && !first; ++j) {
                if (suite->GetTestInfo(j)->should_run())
                    first = suite->GetTestInfo(j);
            }
        }
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s %s.%s %.3f\n", binary, first ? first->test_suite_name() : "-",
                         first ? first->name() : "-", std::chrono::duration<double>(m_blocked).count());
            std::fclose(file);
        }
    }

private:
    std::chrono::steady_clock::duration m_blocked{};
    std::optional<std::chrono::steady_clock::time_point> m_blockedSince;
};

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
    const char* waitLog = std::getenv("PENDRELS_TEST_WAIT_LOG");
    WaitLog waits;
    if (app && waitLog)
        waits.watch();
    int status = RUN_ALL_TESTS();
    // One last pass, as an application's last: what waits for the loop (objects
    // autoreleased on its zero-delay timer) goes before the leak check, also
    // when ctest runs a single test that never ran the loop itself.
    if (app)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);

    if (app && waitLog)
        waits.write(waitLog, argv[0]);

    std::error_code ignored;
    if (!std::getenv("PENDRELS_KEEP_TEST_FILES"))
        std::filesystem::remove_all(root, ignored);
    return status;
}
