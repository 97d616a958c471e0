/*
 * Creates bookmarks for real files in temporary folders, then resolves them after the file was
 * left alone, replaced or deleted, and also feeds in data that is no bookmark. Resolution reports
 * through three channels that are checked together: the returned URL, the stale flag and a warning
 * on standard output. The start and stop calls both resolve the same data, but only a failing
 * start prints the warning.
 */
#include "Units/Cocoa/NSBookmarkUtilities.h"

#include "Platform/CoreFoundation/CFError.h"
#include "TestEnvironment.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace CocoaTestSupport;

TEST(NSBookmarkUtilitiesTest, BookmarksResolveToTheirPathAndAccessIsBalanced)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("bookmarks");
    TestEnvironment::writeFile(root + "/Widgets file.txt", "x");
    NSData* data = NSStringBookmarkUtilities::bookmarkData(Str(root + "/Widgets file.txt"));
    ASSERT_NE(data, nullptr);

    // Output is captured around both calls because a successful start and stop must print nothing.
    testing::internal::CaptureStdout();
    NSURL* started = NSDataBookmarkUtilities::startAccessingBookmarkURL(data);
    NSURL* stopped = NSDataBookmarkUtilities::stopAccessingBookmarkURL(data);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(text(started->path()), root + "/Widgets file.txt");
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->isEqual(started));

    mkdir((root + "/Folder").c_str(), 0755);
    NSData* folderData = NSURLBookmarkUtilities::bookmarkData(NSURL::fileURLWithPath(Str(root + "/Folder")));
    NSURL* folder = NSDataBookmarkUtilities::startAccessingBookmarkURL(folderData);
    ASSERT_NE(folder, nullptr);
    // The bookmark brings the folder back as a directory URL, although the path passed in had no
    // trailing slash.
    EXPECT_TRUE(folder->hasDirectoryPath());

    EXPECT_EQ(NSStringBookmarkUtilities::bookmarkData(Str(root + "/missing")), nullptr);
    EXPECT_EQ(NSStringBookmarkUtilities::bookmarkData(nullptr), nullptr);
}

TEST(NSBookmarkUtilitiesTest, StaleWhenTheFileIsGoneOrReplaced)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("stale");
    const std::string path = root + "/notes.txt";
    TestEnvironment::writeFile(path, "first");
    NSData* data = NSStringBookmarkUtilities::bookmarkData(Str(path));
    ASSERT_NE(data, nullptr);

    // The flag starts with the opposite of the expected value, so the check fails if the call
    // never writes it. The later checks do the same where they set it first.
    BOOL stale = YES;
    NSURL* url = NSURL::URLByResolvingBookmarkData(data, 0, nullptr, &stale, nullptr);
    ASSERT_NE(url, nullptr);
    EXPECT_FALSE(stale);

    // Saved over safely: a new file (another inode) now stands at the path.
    TestEnvironment::writeFile(root + "/notes.new", "second");
    // rename puts the new file at the old path in one step, so the path still resolves while the
    // file's identity has changed.
    ASSERT_EQ(std::rename((root + "/notes.new").c_str(), path.c_str()), 0);
    url = NSURL::URLByResolvingBookmarkData(data, 0, nullptr, &stale, nullptr);
    ASSERT_NE(url, nullptr) << "the path still finds a file";
    EXPECT_TRUE(stale);

    unlink(path.c_str());
    CFErrorRef error = nullptr;
    stale = NO;
    EXPECT_EQ(NSURL::URLByResolvingBookmarkData(data, 0, nullptr, &stale, &error), nullptr);
    EXPECT_TRUE(stale);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFErrorGetCode(error), 4);
    // The error handed back belongs to the caller and has to be released here.
    CFRelease(error);

    // One line for two calls: start warns and stop returns nil silently.
    testing::internal::CaptureStdout();
    EXPECT_EQ(NSDataBookmarkUtilities::startAccessingBookmarkURL(data), nullptr);
    EXPECT_EQ(NSDataBookmarkUtilities::stopAccessingBookmarkURL(data), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: failed to resolve bookmark data.\n");
}

TEST(NSBookmarkUtilitiesTest, DataThatIsNoBookmarkWarnsOnce)
{
    struct Case {
        const char* name;
        NSData* data;
    };
    const char plist[] = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Path</key><string>/</string>"
                         "</dict></plist>";
    // The lengths leave out the terminating zero: "not a bookmark" is 14 characters, and sizeof
    // plist counts one byte more than the text. The plist row is well-formed XML, so it gets past
    // parsing and has to be refused for its content.
    const Case cases[] = {
        {"bytes", NSData::dataWithBytes("not a bookmark", 14)},
        {"empty", NSData::data()},
        {"no version", NSData::dataWithBytes(plist, sizeof plist - 1)},
        {"nil", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NSDataBookmarkUtilities::startAccessingBookmarkURL(c.data), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: failed to resolve bookmark data.\n");
        BOOL stale = YES;
        EXPECT_EQ(NSURL::URLByResolvingBookmarkData(c.data, 0, nullptr, &stale, nullptr), nullptr);
        // Data that cannot be read is not stale; that flag is kept for a bookmark whose file has
        // changed or gone.
        EXPECT_FALSE(stale);
    }
}
