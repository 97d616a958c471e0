/*
 * Checks network reachability in three settings. The fixture's tests replace the route lookup with
 * a map of answers and announce changes by hand, which makes callback counts and object lifetimes
 * testable without a network. Others ask the real routing table and compare with what the ip
 * command lists. The last two tests are parent and child: the child changes routes in a network
 * namespace of its own and writes key=value lines to a pipe, and the parent compares them with a
 * table. Callbacks arrive on the main run loop, so a test must run it before looking at recorded
 * calls.
 */
#include "Platform/SystemConfiguration/SCNetworkReachability.h"

#include "TestEnvironment.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Copied by the namespace test to build the environment of its child.
extern char** environ;

using namespace SCNetworkReachabilityDetail;

namespace {

// In hex this flag and the two sets below are 0x2, 0x20002 and 0x30002, the forms used in the
// namespace test's table.
constexpr SCNetworkReachabilityFlags kReachable = kSCNetworkReachabilityFlagsReachable;
constexpr SCNetworkReachabilityFlags kDirect =
    kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
constexpr SCNetworkReachabilityFlags kLocal = kDirect | kSCNetworkReachabilityFlagsIsLocalAddress;

// Tries IPv4 first, then IPv6, writing into the same zeroed storage. Text that is neither leaves
// the family at 0, which is AF_UNSPEC.
sockaddr_storage address(const char* text)
{
    sockaddr_storage storage{};
    auto& in = reinterpret_cast<sockaddr_in&>(storage);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (inet_pton(AF_INET, text, &in.sin_addr) == 1)
        in.sin_family = AF_INET;
    else if (inet_pton(AF_INET6, text, &in6.sin6_addr) == 1)
        in6.sin6_family = AF_INET6;
    return storage;
}

// The Create function returns a reference the caller owns; adopting it hands that reference to the
// CFRef without another retain.
CFRef<SCNetworkReachabilityRef> forAddress(const char* text)
{
    sockaddr_storage storage = address(text);
    return CFRef<SCNetworkReachabilityRef>::adopt(
        SCNetworkReachabilityCreateWithAddress(nullptr, reinterpret_cast<const sockaddr*>(&storage)));
}

CFRef<SCNetworkReachabilityRef> forName(const char* name)
{
    return CFRef<SCNetworkReachabilityRef>::adopt(SCNetworkReachabilityCreateWithName(nullptr, name));
}

// Keeps a failed query apart from a successful answer of 0. The odd start value would show in a
// comparison if a call succeeded without writing the flags.
std::optional<SCNetworkReachabilityFlags> flagsOf(SCNetworkReachabilityRef target)
{
    SCNetworkReachabilityFlags flags = 0xdead;
    if (!SCNetworkReachabilityGetFlags(target, &flags))
        return std::nullopt;
    return flags;
}

// Both lists grow together in record, so entry i of each belongs to the same callback.
struct Calls {
    std::vector<SCNetworkReachabilityFlags> flags;
    std::vector<SCNetworkReachabilityRef> targets;
};

void record(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags flags, void* info)
{
    auto* calls = static_cast<Calls*>(info);
    calls->flags.push_back(flags);
    calls->targets.push_back(target);
}

// Installs the recorder, then schedules on the main loop. The context has no retain or release
// function, so the Calls object must live as long as callbacks can come. A failed ASSERT returns
// from this helper only, not from the test that called it.
void watch(SCNetworkReachabilityRef target, Calls& calls)
{
    SCNetworkReachabilityContext context{0, &calls, nullptr, nullptr, nullptr};
    ASSERT_TRUE(SCNetworkReachabilitySetCallback(target, record, &context));
    ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
}

// Longer than the coalescing delay: what has not come by then does not come.
void settle()
{
    // Passing false makes the loop run for the whole half second instead of returning after the
    // first source it handles.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.5, false);
}

// Answers each query from m_answers, with 0 for a host that has no entry, and logs it in
// m_queries. The installed lambda captures the fixture, so TearDown has to remove it before the
// fixture is destroyed.
class SCNetworkReachabilityFakeTest : public testing::Test {
protected:
    void SetUp() override
    {
        setOracleForTesting([this](const Query& query) {
            m_queries.push_back(query);
            auto found = m_answers.find(query.host);
            return found == m_answers.end() ? SCNetworkReachabilityFlags(0) : found->second;
        });
    }
    void TearDown() override { setOracleForTesting(nullptr); }

    std::map<std::string, SCNetworkReachabilityFlags> m_answers;
    std::vector<Query> m_queries;
};

}   // namespace

TEST_F(SCNetworkReachabilityFakeTest, FlagsComeFromTheOracleForEachKindOfTarget)
{
    m_answers = {{"0.0.0.0", kReachable}, {"2001:db8::1", kDirect}, {"example.org", kReachable}, {"192.0.2.5", kLocal}};
    struct Case {
        const char* text;
        bool byName;
        const char* host;
        SCNetworkReachabilityFlags flags;
    };
    const Case cases[] = {
        {"0.0.0.0", false, "0.0.0.0", kReachable},      {"198.51.100.7", false, "198.51.100.7", 0},
        {"2001:db8::1", false, "2001:db8::1", kDirect}, {"example.org", true, "example.org", kReachable},
        {"192.0.2.5", true, "192.0.2.5", kLocal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that the size check below counts one target's queries.
        m_queries.clear();
        auto target = c.byName ? forName(c.text) : forAddress(c.text);
        ASSERT_TRUE(target);
        EXPECT_EQ(flagsOf(target), c.flags);
        ASSERT_EQ(m_queries.size(), 1u);
        EXPECT_EQ(m_queries[0].byName, c.byName);
        EXPECT_EQ(m_queries[0].host, c.host);
    }
}

TEST_F(SCNetworkReachabilityFakeTest, OneCallbackPerChangeOfFlags)
{
    // The map is still empty when the target is scheduled, so its starting flags are 0 and
    // kReachable counts as the first change.
    auto target = forAddress("0.0.0.0");
    Calls calls;
    watch(target, calls);
    ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode))
        << "scheduling twice keeps one watch";

    m_answers["0.0.0.0"] = kReachable;
    for (int i = 0; i < 3; ++i)
        announceChangeForTesting();   // a burst
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !calls.flags.empty(); }, 3.0));
    // The first callback has come by now; the extra wait would let a second or third one from the
    // burst show up.
    settle();
    ASSERT_EQ(calls.flags, std::vector<SCNetworkReachabilityFlags>{kReachable});
    EXPECT_EQ(calls.targets[0], target.get());

    announceChangeForTesting();   // same flags: nothing to report
    settle();
    EXPECT_EQ(calls.flags.size(), 1u);

    m_answers["0.0.0.0"] = kDirect;
    announceChangeForTesting();
    // Each change must be reported before the next is made. Otherwise kDirect and 0 could merge
    // into one callback, and the list would lack its middle entry.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return calls.flags.size() == 2; }, 3.0));
    m_answers["0.0.0.0"] = 0;
    announceChangeForTesting();
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return calls.flags.size() == 3; }, 3.0));
    settle();
    EXPECT_EQ(calls.flags, (std::vector<SCNetworkReachabilityFlags>{kReachable, kDirect, 0}));

    EXPECT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
}

TEST_F(SCNetworkReachabilityFakeTest, ChangesBeforeSchedulingAreNotReported)
{
    // Set before watch is called, so the later announcement finds the same flags as at scheduling
    // time.
    m_answers["example.org"] = kReachable;
    auto target = forName("example.org");
    Calls calls;
    watch(target, calls);
    announceChangeForTesting();
    settle();
    EXPECT_TRUE(calls.flags.empty()) << "the flags at scheduling time are the starting point";
    SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode);
}

TEST_F(SCNetworkReachabilityFakeTest, UnscheduleStopsCallbacks)
{
    auto target = forAddress("0.0.0.0");
    auto other = forName("example.org");
    Calls calls, otherCalls;
    watch(target, calls);
    watch(other, otherCalls);
    EXPECT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
    // The target is no longer on the loop, so a second removal has nothing to remove and reports
    // failure.
    EXPECT_FALSE(SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode));

    m_answers = {{"0.0.0.0", kReachable}, {"example.org", kReachable}};
    announceChangeForTesting();
    // Once the other target has been called, the change is known to have gone out, and an empty
    // list for the first target means more than a slow delivery.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !otherCalls.flags.empty(); }, 3.0)) << "the other one still watches";
    settle();
    EXPECT_TRUE(calls.flags.empty());

    // A change already pending when the last target goes is dropped.
    m_answers["example.org"] = 0;
    announceChangeForTesting();
    // The loop does not run between the announcement and this call, so the change is still
    // waiting. The count stays at 1, from the earlier callback.
    EXPECT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(other, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
    settle();
    EXPECT_EQ(otherCalls.flags.size(), 1u);
}

TEST_F(SCNetworkReachabilityFakeTest, ContextInfoIsRetainedAndReleased)
{
    struct Counted {
        int retains = 0;
        int releases = 0;
    } first, second;
    // Lambdas without captures convert to the plain function pointers the context takes, so the
    // counters have to be reached through info.
    auto retain = [](const void* info) -> const void* {
        ++static_cast<Counted*>(const_cast<void*>(info))->retains;
        return info;
    };
    auto release = [](const void* info) { ++static_cast<Counted*>(const_cast<void*>(info))->releases; };
    auto noop = [](SCNetworkReachabilityRef, SCNetworkReachabilityFlags, void*) {};

    // Takes the reference out of the CFRef, so that the CFRelease below is what ends the target.
    SCNetworkReachabilityRef target = forAddress("0.0.0.0").release();
    SCNetworkReachabilityContext context{0, &first, retain, release, nullptr};
    EXPECT_TRUE(SCNetworkReachabilitySetCallback(target, noop, &context));
    EXPECT_EQ(first.retains, 1);
    context.info = &second;
    EXPECT_TRUE(SCNetworkReachabilitySetCallback(target, noop, &context));
    EXPECT_EQ(first.releases, 1) << "replacing the callback releases the old info";
    EXPECT_EQ(second.retains, 1);
    CFRelease(target);
    EXPECT_EQ(second.releases, 1) << "the target's end releases its info";
}

TEST_F(SCNetworkReachabilityFakeTest, TheLoopHoldsAScheduledTarget)
{
    struct Watcher {
        bool freed = false;
        int calls = 0;
    } watcher;
    // The target releases its info when it goes away, so this flag makes the end of its life
    // visible to the test.
    auto release = [](const void* info) { static_cast<Watcher*>(const_cast<void*>(info))->freed = true; };
    // The callback unschedules its own target, which then goes away.
    auto callback = [](SCNetworkReachabilityRef target, SCNetworkReachabilityFlags, void* info) {
        ++static_cast<Watcher*>(info)->calls;
        SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode);
    };
    SCNetworkReachabilityRef target = forAddress("0.0.0.0").release();
    SCNetworkReachabilityContext context{0, &watcher, nullptr, release, nullptr};
    SCNetworkReachabilitySetCallback(target, callback, &context);
    SCNetworkReachabilityScheduleWithRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode);
    // Gives up the test's own reference; from here on the schedule alone keeps the target alive.
    CFRelease(target);
    EXPECT_FALSE(watcher.freed);

    m_answers["0.0.0.0"] = kReachable;
    announceChangeForTesting();
    // The callback removes the target from the loop and with it the last reference, so freed turns
    // true after that one call.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return watcher.freed; }, 3.0));
    EXPECT_EQ(watcher.calls, 1);
}

TEST(SCNetworkReachabilityTest, BadArguments)
{
    EXPECT_EQ(SCNetworkReachabilityCreateWithAddress(nullptr, nullptr), nullptr);
    // A Unix socket address is a valid sockaddr but of neither internet family, so no target is
    // made from it.
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_EQ(SCNetworkReachabilityCreateWithAddress(nullptr, reinterpret_cast<const sockaddr*>(&local)), nullptr);
    EXPECT_EQ(SCNetworkReachabilityCreateWithName(nullptr, nullptr), nullptr);
    EXPECT_EQ(SCNetworkReachabilityCreateWithName(nullptr, ""), nullptr);

    SCNetworkReachabilityFlags flags = 0;
    EXPECT_FALSE(SCNetworkReachabilityGetFlags(nullptr, &flags));
    auto target = forAddress("127.0.0.1");
    EXPECT_FALSE(SCNetworkReachabilityGetFlags(target, nullptr));
    EXPECT_FALSE(SCNetworkReachabilitySetCallback(nullptr, nullptr, nullptr));
    EXPECT_FALSE(SCNetworkReachabilityScheduleWithRunLoop(nullptr, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
    EXPECT_FALSE(SCNetworkReachabilityScheduleWithRunLoop(target, nullptr, kCFRunLoopDefaultMode));
    // This target was never scheduled, since the attempt above had no run loop.
    EXPECT_FALSE(SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
}

// --- The kernel's routing table -------------------------------------------------

namespace {

// Each line of this file starts with an address as 32 hex digits without colons, so ::1 is 31
// zeros and a 1. Searching backwards from position 0 tests for that prefix. If the file cannot be
// opened, no line is read and the answer is false.
bool haveIPv6Loopback()
{
    std::ifstream interfaces("/proc/net/if_inet6");
    std::string line;
    while (std::getline(interfaces, line)) {
        if (line.rfind("00000000000000000000000000000001", 0) == 0)
            return true;
    }
    return false;
}

// Returns what the command printed, or just "failed" if it ended with a non-zero status; its error
// output is thrown away.
std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        if (pclose(pipe) != 0)
            return "failed";
    }
    return output;
}

bool haveIp()
{
    return std::system("ip -V >/dev/null 2>&1") == 0;
}

}   // namespace

TEST(SCNetworkReachabilityTest, LoopbackIsLocal)
{
    std::vector<CFRef<SCNetworkReachabilityRef>> targets = {forAddress("127.0.0.1"), forAddress("127.1.2.3"),
                                                            forName("localhost"), forName("127.0.0.1")};
    // A host with IPv6 turned off has no ::1 to reach, so the address is tested only where it
    // exists.
    if (haveIPv6Loopback())
        targets.push_back(forAddress("::1"));
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(targets[i]);
        EXPECT_EQ(flagsOf(targets[i]), kLocal);
    }
}

TEST(SCNetworkReachabilityTest, TheNetworkIsReachableExactlyWithADefaultRoute)
{
    if (!haveIp())
        GTEST_SKIP() << "needs the ip command to read the routing table another way";
    // Read only: ip lists the host's usable default routes.
    std::string routes = run("ip -4 route show table all type unicast exact 0/0") +
        run("ip -6 route show table all type unicast exact ::/0");
    // The two outputs are joined, so one search finds a failure of either command.
    ASSERT_EQ(routes.find("failed"), std::string::npos);
    bool expected = false;
    std::istringstream lines(routes);
    for (std::string line; std::getline(lines, line);) {
        // A route listed but marked linkdown or dead does not count. One usable route of either
        // family is enough.
        if (!line.empty() && line.find("linkdown") == std::string::npos && line.find("dead") == std::string::npos)
            expected = true;
    }
    // The same answer is expected for both families: with just an IPv4 default route, "::" counts
    // as reachable too.
    SCNetworkReachabilityFlags want = expected ? kReachable : 0;
    EXPECT_EQ(flagsOf(forAddress("0.0.0.0")), want);
    EXPECT_EQ(flagsOf(forAddress("::")), want);
    EXPECT_EQ(flagsOf(forName("example.invalid")), want) << "a name asks for the default route, with no DNS";
}

TEST(SCNetworkReachabilityTest, SchedulingOnTheKernelsTableWorks)
{
    auto target = forAddress("127.0.0.1");
    Calls calls;
    watch(target, calls);
    settle();
    EXPECT_TRUE(calls.flags.empty()) << "loopback does not change";
    EXPECT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(target, CFRunLoopGetMain(), kCFRunLoopDefaultMode));
}

// --- Real route changes, inside a network namespace of the test's own -----------
//
// The parent re-runs this binary in a fresh network namespace (unshare, as
// root) with only the test below, which changes that namespace's links and
// routes with `ip` and reports what it sees through a pipe. The host's own
// network is never touched, and nothing is sent anywhere.

namespace {

// Carries the number of the pipe's write end, which stays open in the child across exec.
constexpr const char* kReportVariable = "PENDRELS_NETNS_REPORT_FD";
// Carries the parent's namespace number, which the child compares with its own.
constexpr const char* kParentVariable = "PENDRELS_NETNS_PARENT";

// Processes in the same network namespace see the same inode here. The result is 0 if it cannot be
// read, and the child then takes itself as not isolated.
ino_t networkNamespace()
{
    struct stat info {};
    return stat("/proc/self/ns/net", &info) == 0 ? info.st_ino : 0;
}

// The prefix is written out because the # form of printf leaves it off for zero; flags of 0 give
// "0x0".
std::string hex(std::optional<SCNetworkReachabilityFlags> flags)
{
    if (!flags)
        return "failed";
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", *flags);
    return text;
}

// Joins the flags with commas and no spaces: kReachable followed by 0 gives "0x2,0x0", and an
// empty list gives an empty string.
std::string hexList(const std::vector<SCNetworkReachabilityFlags>& flags)
{
    std::string text;
    for (auto f : flags)
        text += (text.empty() ? "" : ",") + hex(f);
    return text;
}

}   // namespace

// The child's half of the pair. The DISABLED_ prefix keeps it out of normal runs; the parent
// selects it by name and adds the flag that allows disabled tests.
TEST(SCNetworkReachabilityNamespaceTest, DISABLED_InsideTheNamespace)
{
    const char* reportFd = std::getenv(kReportVariable);
    const char* parent = std::getenv(kParentVariable);
    ASSERT_TRUE(reportFd && parent) << "run by RouteChangesInAFreshNetworkNamespace only";
    FILE* report = fdopen(std::atoi(reportFd), "w");
    ASSERT_NE(report, nullptr);
    // Flushes after each line, so that everything reported before a failed ASSERT is already in
    // the pipe.
    auto say = [&](const std::string& key, const std::string& value) {
        std::fprintf(report, "%s=%s\n", key.c_str(), value.c_str());
        std::fflush(report);
    };
    // Never run ip commands in the host's namespace.
    bool isolated = networkNamespace() != 0 && std::to_string(networkNamespace()) != parent;
    // Reported before the ASSERT, so the parent learns of it even when the test stops here.
    say("isolated", isolated ? "yes" : "no");
    ASSERT_TRUE(isolated);
    // A failing command is reported along with its arguments. The parent stores lines by key, so
    // it keeps the last failure.
    auto ip = [&](const std::string& arguments) {
        int status = std::system(("ip " + arguments + " >/dev/null 2>&1").c_str());
        if (status != 0)
            say("failed", "ip " + arguments);
        return status == 0;
    };

    // Loopback starts out down in a new network namespace.
    ASSERT_TRUE(ip("link set lo up"));
    auto network = forAddress("0.0.0.0");
    auto far = forAddress("203.0.113.7");
    auto onLink = forAddress("198.51.100.9");
    auto own = forAddress("198.51.100.2");
    auto name = forName("example.invalid");
    Calls networkCalls, farCalls;
    watch(network, networkCalls);
    watch(far, farCalls);
    auto snapshot = [&](const std::string& stage) {
        say(stage + ".network", hex(flagsOf(network)));
        say(stage + ".far", hex(flagsOf(far)));
        say(stage + ".onlink", hex(flagsOf(onLink)));
        say(stage + ".own", hex(flagsOf(own)));
        say(stage + ".name", hex(flagsOf(name)));
        say(stage + ".calls.network", hexList(networkCalls.flags));
        say(stage + ".calls.far", hexList(farCalls.flags));
    };
    // Waits for the watched target's next callback, then a while longer so
    // that a second one for the same change would show.
    auto after = [&](const std::string& stage, bool callbackExpected) {
        // Callbacks come only while the loop runs, so this count is still the one from before the
        // change just made by ip.
        size_t before = networkCalls.flags.size();
        // The result is not checked here: a callback that does not come within 5 seconds is
        // missing from the list in the snapshot, and the parent's comparison fails.
        if (callbackExpected)
            CFRunLoopRunUntil([&] { return networkCalls.flags.size() > before; }, 5.0);
        settle();
        snapshot(stage);
    };
    snapshot("start");

    // A veth pair is two linked interfaces: pd0 has a carrier only while pd1 is up, which lets the
    // stages below cut and restore the link.
    if (!ip("link add pd0 type veth peer name pd1")) {
        say("skip", "no veth links in this kernel");
        return;
    }
    ASSERT_TRUE(ip("addr add 198.51.100.2/24 dev pd0"));
    ASSERT_TRUE(ip("link set pd1 up"));
    ASSERT_TRUE(ip("link set pd0 up"));
    // No callback is expected: the new subnet covers neither the default route nor the far
    // address.
    after("link", false);
    // No interface has the gateway's address. The route only has to be in the table, as nothing is
    // sent through it.
    ASSERT_TRUE(ip("route add default via 198.51.100.1 dev pd0"));
    after("route", true);
    ASSERT_TRUE(ip("link set pd1 down"));   // pd0 loses its carrier
    after("carrier-lost", true);
    ASSERT_TRUE(ip("link set pd1 up"));
    after("carrier-back", true);
    ASSERT_TRUE(ip("route del default"));
    after("route-removed", true);
    // Written last, so its absence tells the parent that the child stopped early.
    say("done", "yes");
    std::fclose(report);
}

// The parent's half: it forks a child into a new namespace, collects the report until the pipe
// closes, waits for the child to end, and then compares the report with the table. What the host
// cannot provide leads to a skip, not a failure.
TEST(SCNetworkReachabilityNamespaceTest, RouteChangesInAFreshNetworkNamespace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a network namespace needs root";
    if (!haveIp())
        GTEST_SKIP() << "needs the ip command";

    std::string log = TestEnvironment::makeTemporaryFolder("netns") + "/child.log";
    int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(logFd, 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Only the read end is closed on exec. The write end must stay open, as the re-run binary
    // reports through it.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls until exec.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kReportVariable) + "=" + std::to_string(fds[1]));
    environment.push_back(std::string(kParentVariable) + "=" + std::to_string(networkNamespace()));
    // These pointers lead into the strings of environment, so that vector must not change again
    // before execve.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // In the child this link leads to the same test binary, whatever path it was started by.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=SCNetworkReachabilityNamespaceTest.DISABLED_InsideTheNamespace";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Called in the child alone, so this process stays in the host's namespace. Status 77 is
        // turned into a skip below.
        if (unshare(CLONE_NEWNET) != 0)
            _exit(77);
        // The copies made by dup2 do not inherit close-on-exec, so the test's output goes on into
        // the log after exec.
        dup2(logFd, 1);
        dup2(logFd, 2);
        execve(self.c_str(), argv, envp.data());
        // Reached only if execve fails. _exit skips exit handlers and does not write out stdio
        // buffers copied from the parent.
        _exit(127);
    }
    // As long as this process held the write end, reading would never reach the end of the pipe.
    close(fds[1]);
    close(logFd);

    std::string text;
    pollfd readable{fds[0], POLLIN, 0};
    // Each round counts as a full second, even when data comes sooner, so the loop ends after at
    // most 60 rounds.
    for (int waited = 0; waited < 60000;) {
        int ready = poll(&readable, 1, 1000);
        waited += 1000;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[1024];
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        // A read of 0 means that the last write end has closed, so the report is complete.
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    // The report ends a little before the child does.
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG the call gives 0 while the child still runs. Steps of 20 ms up to 30000 make at
    // most 1500 tries.
    for (int waited = 0; waited < 30000 && (ended = waitpid(child, &status, WNOHANG)) == 0; waited += 20)
        usleep(20 * 1000);
    if (ended == 0) {
        kill(child, SIGKILL);
        // After the kill a blocking wait is short, and it collects the child so that no zombie
        // remains.
        waitpid(child, &status, 0);
        FAIL() << "the namespace child hung; its log: " << log;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace can be made here";

    std::map<std::string, std::string> seen;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign: "route.far=0x2" is stored under "route.far" with the
        // value "0x2".
        auto equals = line.find('=');
        if (equals != std::string::npos)
            seen[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::ifstream logStream(log);
    std::string childLog((std::istreambuf_iterator<char>(logStream)), std::istreambuf_iterator<char>());
    // A key that was not reported reads as an empty string, so a child that never got as far as
    // its first line fails here, with its log shown.
    ASSERT_EQ(seen["isolated"], "yes") << childLog;
    // Must come before the check for "done", which the child does not write when it skips.
    if (seen.count("skip"))
        GTEST_SKIP() << seen["skip"];
    EXPECT_EQ(seen["failed"], "") << childLog;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childLog;
    ASSERT_EQ(seen["done"], "yes") << childLog;

    // The calls lists keep growing from stage to stage: "0x2,0x0" after the carrier is lost is the
    // callback from the route stage followed by the new one.
    const std::pair<const char*, const char*> expected[] = {
        // Only loopback: nothing else is reachable.
        {"start.network", "0x0"},
        {"start.far", "0x0"},
        {"start.onlink", "0x0"},
        {"start.own", "0x0"},
        {"start.name", "0x0"},
        // A link with an address: its own address is local, its subnet direct.
        {"link.network", "0x0"},
        {"link.far", "0x0"},
        {"link.onlink", "0x20002"},
        {"link.own", "0x30002"},
        {"link.name", "0x0"},
        {"link.calls.network", ""},
        {"link.calls.far", ""},
        // A default route: the network, any name and the far address are reachable, one callback each.
        {"route.network", "0x2"},
        {"route.far", "0x2"},
        {"route.onlink", "0x20002"},
        {"route.name", "0x2"},
        {"route.calls.network", "0x2"},
        {"route.calls.far", "0x2"},
        // No carrier: the link's routes are down, its own address stays.
        {"carrier-lost.network", "0x0"},
        {"carrier-lost.far", "0x0"},
        {"carrier-lost.onlink", "0x0"},
        {"carrier-lost.own", "0x30002"},
        {"carrier-lost.calls.network", "0x2,0x0"},
        {"carrier-lost.calls.far", "0x2,0x0"},
        {"carrier-back.network", "0x2"},
        {"carrier-back.calls.network", "0x2,0x0,0x2"},
        {"carrier-back.calls.far", "0x2,0x0,0x2"},
        // The default route goes.
        {"route-removed.network", "0x0"},
        {"route-removed.far", "0x0"},
        {"route-removed.onlink", "0x20002"},
        {"route-removed.calls.network", "0x2,0x0,0x2,0x0"},
        {"route-removed.calls.far", "0x2,0x0,0x2,0x0"},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(seen[key], value);
    }
}
