/*
 * Checks the per-user temporary folder, the search paths and the user names against an environment
 * that each path test sets up for itself. The temporary folder tests point TMPDIR at a folder of
 * their own, and one of them plants something unsuitable at the expected place before the first
 * call. The search path test writes a user-dirs.dirs file into a made-up home and compares the
 * results with and without the XDG variables. Since the functions read the environment when
 * called, the calls have to stay inside the lifetime of the ScopedEnvironment.
 */
#include "Platform/Foundation/NSPathUtilities.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the last path of the list, which is also the first as long as the user domain yields a
// single one. An empty list becomes "(none)", which can't be mistaken for a path.
std::string firstPath(NSSearchPathDirectory directory, BOOL expandTilde = YES)
{
    NSArray* paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, expandTilde);
    return paths->count() ? static_cast<NSString*>(paths->lastObject())->UTF8String() : "(none)";
}

// Uses lstat so that a symbolic link is reported as a link and not as the folder it points to. A
// path that can't be examined gives 0, which fails the S_ISDIR checks of the callers.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(NSPathUtilitiesTest, TemporaryFolderIsPrivate)
{
    std::string base = TestEnvironment::makeTemporaryFolder("tmpbase");
    // TMPDIR ends in a slash here and has none in the next test; the result must have exactly one
    // slash at the join in both.
    ScopedEnvironment environment{{"TMPDIR", (base + "/").c_str()}};
    std::string expected = base + "/pendrels-" + std::to_string(getuid()) + "/";
    EXPECT_EQ(NSTemporaryDirectory()->UTF8String(), expected);
    mode_t mode = modeOf(expected);
    EXPECT_TRUE(S_ISDIR(mode));
    EXPECT_EQ(mode & 07777, 0700u);
    // The first call made the folder, so this one finds it in place and must accept it instead of
    // turning to a fallback.
    EXPECT_EQ(NSTemporaryDirectory()->UTF8String(), expected);
}

TEST(NSPathUtilitiesTest, TemporaryFolderRefusesOneThatIsNotOurs)
{
    struct Case {
        const char* name;
        void (*prepare)(const std::string& folder);
        bool needsRoot;
    };
    const Case cases[] = {
        {"open to others",
         [](const std::string& folder) {
             mkdir(folder.c_str(), 0700);
             // Unlike the mode given to mkdir, chmod is not cut down by the umask, so the folder
             // is sure to be open to others.
             chmod(folder.c_str(), 0755);
         },
         false},
        {"a link to a private folder",
         [](const std::string& folder) {
             // The target is a private folder that would pass by itself, so the link is the only
             // ground for refusing.
             std::string real = folder + "-real";
             mkdir(real.c_str(), 0700);
             symlink(real.c_str(), folder.c_str());
         },
         false},
        {"a plain file", [](const std::string& folder) { std::ofstream(folder) << "x"; }, false},
        {"owned by someone else",
         [](const std::string& folder) {
             // The mode is the right one, which leaves the owner as the only difference.
             mkdir(folder.c_str(), 0700);
             (void)!chown(folder.c_str(), 65534, 65534);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;   // only root can give a folder away
        std::string base = TestEnvironment::makeTemporaryFolder("shared");
        std::string usual = base + "/pendrels-" + std::to_string(getuid());
        // The object is planted at the very path the function would pick, and before it is called,
        // so the function meets it instead of making its own folder.
        c.prepare(usual);
        ScopedEnvironment environment{{"TMPDIR", base.c_str()}};

        testing::internal::CaptureStdout();
        std::string folder = NSTemporaryDirectory()->UTF8String();
        std::string output = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the warning.
        EXPECT_EQ(output.rfind("Warning: ", 0), 0u) << output;
        EXPECT_NE(folder, usual + "/");
        // The fallback must lie below this case's base, although an earlier case has already left
        // one in the same process. A kept fallback may therefore not survive a change of TMPDIR.
        EXPECT_EQ(folder.rfind(base + "/", 0), 0u) << folder;
        // The closing slash is cut off because lstat would follow a link through it and report the
        // target.
        mode_t mode = modeOf(folder.substr(0, folder.size() - 1));
        EXPECT_TRUE(S_ISDIR(mode));
        EXPECT_EQ(mode & 07777, 0700u);

        testing::internal::CaptureStdout();
        EXPECT_EQ(NSTemporaryDirectory()->UTF8String(), folder) << "the fallback is kept for the process";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST(NSPathUtilitiesTest, SearchPathsFollowTheXDGFolders)
{
    std::string home = TestEnvironment::makeTemporaryFolder("home");
    std::string config = home + "/config";
    mkdir(config.c_str(), 0700);
    // Three situations in one file: a folder below $HOME, an absolute one elsewhere, and no entry
    // for downloads, which must then fall back to Downloads in the home.
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                 "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                 "XDG_DESKTOP_DIR=\"/elsewhere/Schreibtisch\"\n";
    {
        ScopedEnvironment environment{{"HOME", home.c_str()},
                                      {"XDG_DATA_HOME", "/data/home"},
                                      {"XDG_CACHE_HOME", "/cache/home"},
                                      {"XDG_CONFIG_HOME", config.c_str()}};
        EXPECT_EQ(firstPath(NSApplicationSupportDirectory), "/data/home");
        EXPECT_EQ(firstPath(NSCachesDirectory), "/cache/home");
        EXPECT_EQ(firstPath(NSDocumentDirectory), home + "/Dokumente");
        EXPECT_EQ(firstPath(NSDesktopDirectory), "/elsewhere/Schreibtisch");
        EXPECT_EQ(firstPath(NSDownloadsDirectory), home + "/Downloads");
        // Without tilde expansion the home part is shortened to "~", but a path outside the home
        // stays absolute.
        EXPECT_EQ(firstPath(NSDocumentDirectory, NO), "~/Dokumente");
        EXPECT_EQ(firstPath(NSDesktopDirectory, NO), "/elsewhere/Schreibtisch");
        EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSLocalDomainMask, YES)->count(), 0u);
        EXPECT_EQ(NSHomeDirectory()->UTF8String(), home);
    }
    {
        // Unset or relative XDG variables fall back to the folders below the home.
        ScopedEnvironment environment{{"HOME", home.c_str()},
                                      {"XDG_DATA_HOME", "relative/data"},
                                      {"XDG_CACHE_HOME", nullptr},
                                      {"XDG_CONFIG_HOME", nullptr}};
        EXPECT_EQ(firstPath(NSApplicationSupportDirectory), home + "/.local/share");
        EXPECT_EQ(firstPath(NSLibraryDirectory), home + "/.local/share");
        EXPECT_EQ(firstPath(NSCachesDirectory), home + "/.cache");
        EXPECT_EQ(firstPath(NSApplicationSupportDirectory, NO), "~/.local/share");
        // The user-dirs.dirs file lies in home/config, which is no longer named by
        // XDG_CONFIG_HOME, so its Dokumente entry must not show up and the default name applies.
        EXPECT_EQ(firstPath(NSDocumentDirectory), home + "/Documents");
    }
}

TEST(NSPathUtilitiesTest, UserNames)
{
    // The names depend on the account that runs the tests, so only their presence can be checked.
    EXPECT_GT(NSUserName()->length(), 0u);
    EXPECT_GT(NSFullUserName()->length(), 0u);
}

}   // namespace
