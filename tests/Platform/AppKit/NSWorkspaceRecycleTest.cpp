// The trash, the browser and the file manager as NSWorkspace reaches them.
#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"
#include "TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

NSURL* fileURL(const std::string& path)
{
    return NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()));
}

// Follows symbolic links, so a link whose target is gone counts as absent, as does a path that
// stat cannot reach for another reason.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A null string reads as an empty one, so a lookup that finds nothing shows up as a failed
// comparison and not as a crash.
std::string text(const NSString* string)
{
    return string ? std::string(string->UTF8String()) : std::string();
}

}   // namespace

// One request mixes a file, a path that does not exist and a folder. The two that exist must move
// and the third must be reported, so a single answer carries both a dictionary of moves and an
// error.
TEST(NSWorkspaceRecycleTest, FilesAndFoldersGoToTheTrashWithTheirPlacesThere)
{
    // The trash of the private home: $XDG_DATA_HOME/Trash, as the desktop keeps it.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("recycle");
    const std::string file = folder + "/notes.txt", bundle = folder + "/Home.pendspace";
    TestEnvironment::writeFile(file, "notes");
    ::mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist", "<plist/>");
    const std::string missing = folder + "/missing.txt";

    // Both results are read after the call has returned, so the handler retains them and the two
    // releases further down balance that.
    NSDictionary* moved = nullptr;
    NSError* failure = nullptr;
    int calls = 0;
    // Made while the folder is there: the URL of a folder ends with "/".
    NSURL* bundleURL = fileURL(bundle);
    // The missing path stands between the two real ones: the folder after it still has to move,
    // which shows that a failure does not end the run.
    NSWorkspace::sharedWorkspace()->recycleURLs(NSArray::arrayWithObjects({fileURL(file), fileURL(missing), bundleURL}),
                                                [&](NSDictionary* newURLs, NSError* error) {
                                                    ++calls;
                                                    moved = NSRetain(newURLs);
                                                    failure = NSRetain(error);
                                                });
    // The handler writes to locals captured by reference, and the checks below read them at once,
    // so it must have run by now, and just once.
    ASSERT_EQ(calls, 1) << "answered before the call returns";
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(bundle));
    EXPECT_TRUE(exists(trash + "/files/notes.txt"));
    EXPECT_TRUE(exists(trash + "/files/Home.pendspace/info.plist")) << "a folder goes whole";
    EXPECT_TRUE(exists(trash + "/info/Home.pendspace.trashinfo")) << "with where it came from";
    ASSERT_NE(moved, nullptr);
    // Three URLs went in and two were moved; the missing one has no entry.
    EXPECT_EQ(moved->count(), 2u);
    // The dictionary leads from the URL as it was handed in to the place in the trash, so the
    // lookup uses the URL made before the move.
    auto* place = static_cast<NSURL*>(moved->objectForKey(bundleURL));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(text(place->path()), trash + "/files/Home.pendspace");
    ASSERT_NE(failure, nullptr) << "the missing file is reported";
    EXPECT_EQ(text(static_cast<NSString*>(failure->userInfo()->objectForKey(NSFilePathErrorKey))), missing);
    NSRelease(moved);
    NSRelease(failure);

    // Nothing to move: no error, and no handler is fine too.
    failure = nullptr;
    NSWorkspace::sharedWorkspace()->recycleURLs(NSArray::array(),
                                                [&](NSDictionary*, NSError* error) { failure = error; });
    EXPECT_EQ(failure, nullptr);
    // The failing path is taken with an empty handler, so an error with nobody to tell must not
    // lead to a call of that handler.
    NSWorkspace::sharedWorkspace()->recycleURLs(NSArray::arrayWithObject(fileURL(missing)), {});
}

TEST(NSWorkspaceRecycleTest, WebPagesAndRevealedFilesGoThroughTheirSeams)
{
    std::vector<std::string> opened, shown;
    NSWorkspaceDetail::setURLOpenerForTesting([&](NSURL* url) {
        opened.push_back(text(url->absoluteString()));
        return YES;
    });
    NSWorkspaceDetail::setFileViewerForTesting([&](const NSArray* urls) {
        for (id url : *urls)
            shown.push_back(text(static_cast<NSURL*>(url)->path()));
    });
    NSWorkspace* workspace = NSWorkspace::sharedWorkspace();
    EXPECT_TRUE(workspace->openURL(NSURL::URLWithString("https://example.org/page"_ns)));
    // A null URL is answered with false and does not reach the opener: the list below holds the
    // one page only.
    EXPECT_FALSE(workspace->openURL(nullptr));
    workspace->activateFileViewerSelectingURLs(NSArray::arrayWithObject(fileURL("/tmp/x.pendrel")));
    workspace->activateFileViewerSelectingURLs(NSArray::array());
    NSWorkspaceDetail::setURLOpenerForTesting({});
    NSWorkspaceDetail::setFileViewerForTesting({});
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"/tmp/x.pendrel"})) << "an empty list shows nothing";
}
