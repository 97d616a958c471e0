/*
 * Exercises the file and directory monitors against real temporary folders. A target object or a
 * delegate records each report, and the tests compare those records with the writes they made.
 * Three tests write to disk and then move a VirtualClock forward so that the stream's latency can
 * pass; the other calls HandleEvent itself with batches of folder paths. The target outlives the
 * monitors, so its counters can still be read once a monitor is stopped or gone.
 */
#include "Units/UPathMonitor.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "TestEnvironment.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A monitor's target: what each report handed over.
class TMonitorTarget : public TObject {
    T_CLASS(TMonitorTarget, TObject)
public:
    std::vector<std::vector<std::string>> batches;   // the paths of each report
    int reports = 0;
    int nilReports = 0;

    // A nil report is counted but adds no batch, so reports equals batches.size() plus nilReports.
    void Changed(void* params)
    {
        ++reports;
        if (!params) {
            ++nilReports;
            return;
        }
        std::vector<std::string> paths;
        for (id path : *static_cast<NSArray*>(params))
            paths.push_back(static_cast<NSString*>(path)->UTF8String());
        batches.push_back(paths);
    }
};

class PathDelegate : public NSObject {
    NS_DECLARE_CLASS(PathDelegate, NSObject)
public:
    // Nil is stored as a visible text, so an unexpected nil fails a comparison instead of crashing
    // here.
    void pathChanged(NSString* path) { paths.push_back(path ? path->UTF8String() : "(nil)"); }
    std::vector<std::string> paths;
};

constexpr TMethod kChanged = TMethodOf<&TMonitorTarget::Changed>;

NSString* Str(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

void Write(const std::string& path, const std::string& text)
{
    // The unnamed stream is flushed and closed at the end of this statement, so the text is
    // written out before the caller moves the clock.
    std::ofstream(path) << text;
}

}   // namespace

// Ties the one-argument selector to pathChanged; without this entry the delegate would have no
// method under that name.
NS_DEFINE_CLASS(PathDelegate, NSObject, NS_METHOD(PathDelegate, "directoryMonitorPathChanged:", pathChanged))

TEST(UPathMonitorTest, FileMonitorReportsItsFileOncePerWindowAndIgnoresSiblings)
{
    VirtualClock clock;
    const std::string folder = TestEnvironment::makeTemporaryFolder("watch");
    const std::string file = folder + "/watched.txt";
    // Both files exist before Start, so the writes that follow are changes and not creations.
    Write(file, "0");
    Write(folder + "/sibling.txt", "0");

    TMonitorTarget* target = TMonitorTarget::Create();
    TFileMonitor* monitor = TFileMonitor::Create(kChanged, target);
    monitor->Start(Str(file), 0.3, 0);
    ASSERT_TRUE(monitor->IsRunning());
    EXPECT_STREQ(monitor->GetPath()->UTF8String(), file.c_str());

    Write(folder + "/sibling.txt", "changed");
    // 0.8 is well past the latency of 0.3, so a wrongly accepted sibling change would have been
    // reported by now.
    clock.advance(0.8);
    EXPECT_EQ(target->reports, 0) << "a sibling's change is not the file's";

    // Several writes inside one latency window: one report.
    for (int i = 0; i < 3; ++i) {
        Write(file, std::to_string(i));
        // Three steps of 0.05 add up to 0.15, half of the 0.3 window.
        clock.advance(0.05);
    }
    ASSERT_TRUE(clock.advanceUntil([&] { return target->reports > 0; }, 5.0));
    // Two more windows pass, giving a second, unwanted report time to show up before the count is
    // checked.
    clock.advance(0.6);
    EXPECT_EQ(target->reports, 1);
    EXPECT_EQ(target->nilReports, 1) << "a file monitor's action receives nil";

    Write(file, "again");
    ASSERT_TRUE(clock.advanceUntil([&] { return target->reports > 1; }, 5.0));
    EXPECT_EQ(target->reports, 2);

    monitor->Stop();
    EXPECT_FALSE(monitor->IsRunning());
    Write(file, "stopped");
    clock.advance(0.6);
    EXPECT_EQ(target->reports, 2) << "a stopped monitor reports nothing";
    monitor->Release();
    target->Release();
}

TEST(UPathMonitorTest, FileMonitorMatchesItsFolderLooselyAndWaitsForADeletedFile)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("Case");
    const std::string file = folder + "/note.txt";
    Write(file, "0");
    TMonitorTarget* target = TMonitorTarget::Create();
    TFileMonitor* monitor = TFileMonitor::Create(kChanged, target);
    monitor->Start(Str(file), 10.0, 0);   // batches are handed in below

    std::string upper = folder;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The matching folder comes second, so the monitor has to look through the whole batch and not
    // just at its first path.
    NSArray* batch = NSArray::arrayWithObjects({Str(folder + "/other/"), Str(upper + "/")});

    monitor->HandleEvent(2, batch, nullptr, nullptr);
    EXPECT_EQ(target->reports, 0) << "the date has not changed";

    // A real pause, since file dates do not follow a virtual clock: the next write needs a date
    // that differs from the one already seen.
    usleep(20000);
    Write(file, "1");
    monitor->HandleEvent(2, batch, nullptr, nullptr);
    EXPECT_EQ(target->reports, 1) << "a trailing slash and another letter case still match";

    // The file does change before this batch is handed in, so only the folder comparison can keep
    // the count at 1.
    NSArray* elsewhere = NSArray::arrayWithObject(Str(folder + "/other/"));
    usleep(20000);
    Write(file, "2");
    monitor->HandleEvent(1, elsewhere, nullptr, nullptr);
    EXPECT_EQ(target->reports, 1) << "only other folders: skipped";

    ASSERT_EQ(unlink(file.c_str()), 0);
    monitor->HandleEvent(2, batch, nullptr, nullptr);
    EXPECT_EQ(target->reports, 1) << "a missing file reports nothing";
    Write(file, "back");
    monitor->HandleEvent(2, batch, nullptr, nullptr);
    EXPECT_EQ(target->reports, 2) << "its return is reported";

    monitor->Release();
    target->Release();
}

TEST(UPathMonitorTest, DirectoryMonitorReportsToItsTargetOrItsDelegate)
{
    VirtualClock clock;
    const std::string folder = TestEnvironment::makeTemporaryFolder("dir");

    TMonitorTarget* target = TMonitorTarget::Create();
    TDirectoryMonitor* withTarget = TDirectoryMonitor::Create(kChanged, target);
    withTarget->Start(Str(folder), 0.2, 0);

    auto* delegate = new PathDelegate;
    TDirectoryMonitor* withDelegate = TDirectoryMonitor::Create();
    withDelegate->SetDelegate(delegate);
    // One reference from new and one taken by SetDelegate; releasing the monitor below brings the
    // count back to 1.
    EXPECT_EQ(delegate->retainCount(), 2u);
    withDelegate->Start(Str(folder), 0.2, 0);

    // Has neither target nor delegate, so its report must pass without effect.
    TDirectoryMonitor* silent = TDirectoryMonitor::Create();
    silent->Start(Str(folder), 0.2, 0);

    Write(folder + "/new.txt", "x");
    // The two monitors deliver separately, so the wait ends only when both have reported.
    ASSERT_TRUE(clock.advanceUntil([&] { return target->reports > 0 && !delegate->paths.empty(); }, 5.0));
    ASSERT_EQ(target->batches.size(), 1u);
    ASSERT_FALSE(target->batches[0].empty());
    EXPECT_EQ(target->batches[0].back(), folder + "/") << "the whole batch of folder paths";
    EXPECT_EQ(delegate->paths, (std::vector<std::string>{folder + "/"})) << "the delegate gets the last path";

    silent->Release();
    withDelegate->Release();
    EXPECT_EQ(delegate->retainCount(), 1u);
    delegate->release();
    withTarget->Release();
    target->Release();
}

TEST(UPathMonitorTest, StartingAgainReplacesTheStream)
{
    VirtualClock clock;
    const std::string first = TestEnvironment::makeTemporaryFolder("first");
    const std::string second = TestEnvironment::makeTemporaryFolder("second");
    TMonitorTarget* target = TMonitorTarget::Create();
    TDirectoryMonitor* monitor = TDirectoryMonitor::Create(kChanged, target);
    monitor->Start(Str(first), 0.2, 0);
    monitor->Start(Str(second), 0.2, 0);
    EXPECT_STREQ(monitor->GetPath()->UTF8String(), second.c_str());

    Write(first + "/a.txt", "x");
    clock.advance(0.6);
    EXPECT_EQ(target->reports, 0) << "the old stream is stopped";
    Write(second + "/b.txt", "x");
    ASSERT_TRUE(clock.advanceUntil([&] { return target->reports > 0; }, 5.0));
    EXPECT_EQ(target->batches[0].back(), second + "/");

    // Its own path and delegate again, held by the monitor alone: kept
    // alive across the replacement (ASan reports a use after free otherwise).
    NSMutableString* own = Str(first)->mutableCopy();
    monitor->Start(own, 0.2, 0);
    own->release();
    monitor->Start(monitor->GetPath(), 0.2, 0);
    EXPECT_STREQ(monitor->GetPath()->UTF8String(), first.c_str());
    auto* delegate = new PathDelegate;
    monitor->SetDelegate(delegate);
    delegate->release();
    // Setting the same delegate must balance its retain and release: the monitor's reference is
    // the only one left, hence a count of 1.
    monitor->SetDelegate(monitor->GetDelegate());
    EXPECT_EQ(monitor->GetDelegate()->retainCount(), 1u);
    // Puts a live stream on the second folder, so that the write after Release really tests that
    // deallocation stopped it.
    monitor->Start(Str(second), 0.2, 0);

    monitor->Release();   // deallocation stops the stream
    Write(second + "/c.txt", "x");
    clock.advance(0.5);
    EXPECT_EQ(target->reports, 1);
    target->Release();
}
