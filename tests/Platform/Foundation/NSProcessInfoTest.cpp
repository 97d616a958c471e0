/*
 * Compares what NSProcessInfo reports with the system's own answers: environ, getpid, gethostname
 * and /proc/uptime. The tests ask the one shared object for everything. The environment test
 * changes the variables of this process and removes its probe again, so the order of its steps
 * decides what each check sees.
 */
#include "Platform/Foundation/NSProcessInfo.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

std::string utf8(const NSString* s)
{
    return s ? s->UTF8String() : "(nil)";
}

}   // namespace

TEST(NSProcessInfoTest, EnvironmentIsTheCurrentOne)
{
    NSProcessInfo* info = NSProcessInfo::processInfo();
    EXPECT_EQ(info, NSProcessInfo::processInfo());

    // The value holds an equals sign itself, so an entry must be split at its first one only.
    setenv("PF_INFO_PROBE", "value with = sign", 1);
    NSDictionary* environment = info->environment();
    // The probe is removed before the dictionary is looked at, which shows that the dictionary is
    // a copy. It also leaves environ one entry shorter, hence the count + 1 below.
    unsetenv("PF_INFO_PROBE");
    EXPECT_EQ(utf8(static_cast<NSString*>(environment->objectForKey("PF_INFO_PROBE"_ns))), "value with = sign");
    EXPECT_EQ(utf8(static_cast<NSString*>(environment->objectForKey("HOME"_ns))), std::getenv("HOME"));
    size_t count = 0;
    for (char** entry = environ; *entry; ++entry)
        ++count;
    EXPECT_EQ(environment->count(), count + 1) << "every variable, the probe included";
    EXPECT_EQ(info->environment()->objectForKey("PF_INFO_PROBE"_ns), nullptr) << "read afresh each time";
}

TEST(NSProcessInfoTest, IdentityOfThisProcess)
{
    NSProcessInfo* info = NSProcessInfo::processInfo();
    EXPECT_EQ(info->processIdentifier(), getpid());
    // This is the name of the test executable, so renaming the binary means changing it here and
    // below.
    EXPECT_EQ(utf8(info->processName()), "pf_foundation_tests");

    NSArray* arguments = info->arguments();
    ASSERT_GE(arguments->count(), 1u);
    EXPECT_EQ(utf8(static_cast<NSString*>(arguments->objectAtIndex(0))->lastPathComponent()), "pf_foundation_tests");

    // The zeroed buffer and the length one short of its size keep the name terminated, even if
    // gethostname cuts it off.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(utf8(info->hostName()), host);
}

TEST(NSProcessInfoTest, GloballyUniqueStrings)
{
    // A random (version 4) UUID in capitals, then the process number in decimal, then 16
    // hexadecimal digits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}-" +
                          std::to_string(getpid()) + "-[0-9A-F]{16}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string unique = utf8(NSProcessInfo::processInfo()->globallyUniqueString());
        if (i == 0) {
            EXPECT_TRUE(std::regex_match(unique, form)) << unique;
        }
        seen.insert(unique);
    }
    // The set drops duplicates, so a single repeat would leave 999.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(NSProcessInfoTest, SystemUptimeIsSinceBoot)
{
    double first = NSProcessInfo::processInfo()->systemUptime();
    double sinceBoot = 0;
    std::ifstream("/proc/uptime") >> sinceBoot;
    double second = NSProcessInfo::processInfo()->systemUptime();
    EXPECT_GT(first, 0);
    EXPECT_GE(second, first);
    // /proc/uptime also counts time asleep, so it is never less.
    EXPECT_LE(first, sinceBoot + 0.5);
}
