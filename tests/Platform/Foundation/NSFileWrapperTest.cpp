/*
 * Runs NSFileWrapper against real temporary folders: trees are read from disk, written out again,
 * and built in memory. The helpers turn std::string paths into URLs, look up a child by name and
 * copy out its bytes, and makeFolder lays out the tree for the round-trip test. That test reads
 * the tree, writes it to a second place and compares modes, links and contents there. The
 * remaining tests cover a link as the starting point, entries that are left out, entries that make
 * an immediate read fail, and naming when children collide.
 */
#include "Platform/Foundation/NSFileWrapper.h"

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

NSURL* url(const std::string& path)
{
    return NSURL::fileURLWithPath(ns(path));
}

// lstat describes a link itself, where stat would describe its target and S_ISLNK could never
// hold. A path that cannot be examined gives 0, which matches no file type, so the S_ISDIR and
// S_ISLNK checks fail on it.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// The folder must be a directory wrapper, since the result of fileWrappers() is used unchecked. An
// absent name gives null, so callers test the result or hand it to contentsOf, which accepts null.
NSFileWrapper* child(NSFileWrapper* folder, const char* name)
{
    return dynamic_cast<NSFileWrapper*>(folder->fileWrappers()->objectForKey(ns(name)));
}

// Null file, no data and zero bytes all come back as an empty string. The explicit length keeps
// any zero bytes inside the contents.
std::string contentsOf(NSFileWrapper* file)
{
    NSData* data = file ? file->regularFileContents() : nullptr;
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string();
}

// A bundle-like folder: an executable, a read-only file, a sub-folder and
// links inside and outside it.
std::string makeFolder(const std::string& outside)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("wrapper") + "/Widget.pendrel";
    // mkdir applies the umask: with 022, 0750 stays 0750, but a umask of 077 would give 0700 and
    // upset the mode check in the round trip.
    mkdir(folder.c_str(), 0750);
    TestEnvironment::writeFile(folder + "/script.sh", "#!/bin/sh\necho hi\n");
    // chmod ignores the umask, so this mode is exact whatever the process was started with.
    chmod((folder + "/script.sh").c_str(), 0755);
    TestEnvironment::writeFile(folder + "/notes.txt", "read only");
    // The text has to be written first; once the mode is 0444 an ordinary user could not open the
    // file for writing.
    chmod((folder + "/notes.txt").c_str(), 0444);
    mkdir((folder + "/images").c_str(), 0700);
    TestEnvironment::writeFile(folder + "/images/a.png", "png");
    // A relative target is resolved from the folder that holds the link, so the same link in a
    // copy leads to the copy's own image.
    symlink("images/a.png", (folder + "/inside").c_str());
    symlink(outside.c_str(), (folder + "/outside").c_str());
    return folder;
}

TEST(NSFileWrapperTest, FolderRoundTripKeepsModesAndLinks)
{
    const std::string elsewhere = TestEnvironment::makeTemporaryFolder("elsewhere");
    TestEnvironment::writeFile(elsewhere + "/big.txt", "not part of the bundle");
    const std::string folder = makeFolder(elsewhere);

    NSError* error = nullptr;
    auto wrapper =
        CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initWithURL(url(folder), NSFileWrapperReadingImmediate, &error));
    ASSERT_TRUE(wrapper) << (error ? error->localizedDescription()->UTF8String() : "");
    ASSERT_TRUE(wrapper->isDirectory());
    // The five are script.sh, notes.txt, images, inside and outside; a.png belongs to images and
    // is not counted here.
    EXPECT_EQ(wrapper->fileWrappers()->count(), 5u);
    EXPECT_EQ(contentsOf(child(wrapper, "script.sh")), "#!/bin/sh\necho hi\n");
    // A link is read as a link: the folder it leads to is not read.
    NSFileWrapper* outside = child(wrapper, "outside");
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->isSymbolicLink());
    EXPECT_FALSE(outside->isRegularFile());
    EXPECT_FALSE(outside->fileWrappers());
    EXPECT_STREQ(outside->symbolicLinkDestination()->UTF8String(), elsewhere.c_str());
    EXPECT_STREQ(child(wrapper, "inside")->symbolicLinkDestination()->UTF8String(), "images/a.png");

    const std::string copy = TestEnvironment::makeTemporaryFolder("copy") + "/Widget.pendrel";
    ASSERT_TRUE(wrapper->writeToURL(url(copy), 0, nullptr, &error));
    // The mask drops the file type and keeps the permission bits: a directory's 040750 becomes
    // 0750.
    EXPECT_EQ(modeOf(copy) & 07777, 0750u);
    EXPECT_EQ(modeOf(copy + "/script.sh") & 07777, 0755u);
    EXPECT_EQ(modeOf(copy + "/notes.txt") & 07777, 0444u);
    EXPECT_EQ(modeOf(copy + "/images") & 07777, 0700u);
    EXPECT_EQ(TestEnvironment::readFile(copy + "/images/a.png"), "png");
    EXPECT_TRUE(S_ISLNK(modeOf(copy + "/inside")));
    // readFile goes through the link, so this also shows that the relative target resolves within
    // the copy.
    EXPECT_EQ(TestEnvironment::readFile(copy + "/inside"), "png");
    EXPECT_TRUE(S_ISLNK(modeOf(copy + "/outside")));
    // Nothing was written through the link.
    EXPECT_EQ(TestEnvironment::readFile(elsewhere + "/big.txt"), "not part of the bundle");
}

TEST(NSFileWrapperTest, LinkAtTheURLIsFollowed)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("followed");
    TestEnvironment::writeFile(folder + "/real.rtf", "{\\rtf1 x}");
    // Only a link given as the URL itself is read through; links found among a folder's entries
    // stay links, as the round trip expects.
    symlink((folder + "/real.rtf").c_str(), (folder + "/link.rtf").c_str());
    auto wrapper = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initWithURL(url(folder + "/link.rtf"), 0, nullptr));
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isRegularFile());
    EXPECT_EQ(contentsOf(wrapper), "{\\rtf1 x}");
}

TEST(NSFileWrapperTest, PipesAndSocketsAreLeftOut)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("pipes");
    TestEnvironment::writeFile(folder + "/file", "x");
    // Reading a pipe would wait for a writer for ever.
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0644), 0);
    auto wrapper =
        CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initWithURL(url(folder), NSFileWrapperReadingImmediate, nullptr));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->fileWrappers()->count(), 1u);
    EXPECT_TRUE(child(wrapper, "file"));
}

// Each case reads one folder twice. With immediate reading a single bad entry must fail the whole
// read and set the error; with options 0 the same folder must still give a wrapper holding the
// rest.
TEST(NSFileWrapperTest, ImmediateReadingFailsOnAnEntryItCannotRead)
{
    struct Case {
        const char* name;
        // Makes the entry "bad" in the folder; false when it cannot be made to fail here.
        bool (*make)(const std::string& folder);
        // The errno value expected as the NSError's code.
        int code;
        // The entries a lenient read keeps (a deep folder down to the limit).
        NSUInteger kept;
    };
    const Case cases[] = {
        {"folders nested too deep",
         [](const std::string& folder) {
             std::string path = folder + "/bad";
             // The path grows after each mkdir, so the 17 rounds make "bad" and 16 folders named
             // "d" below it. The lenient read still keeps "bad" at the top, which with open.txt
             // makes 2.
             for (int level = 0; level < 17; ++level, path += "/d")
                 mkdir(path.c_str(), 0755);
             return true;
         },
         ELOOP, 2},
        {"a file without read permission",
         [](const std::string& folder) {
             TestEnvironment::writeFile(folder + "/bad", "y");
             chmod((folder + "/bad").c_str(), 0);
             // Permissions do not stop root.
             return access((folder + "/bad").c_str(), R_OK) != 0;
         },
         EACCES, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = TestEnvironment::makeTemporaryFolder("unreadable");
        TestEnvironment::writeFile(folder + "/open.txt", "x");
        if (!c.make(folder)) {
            std::printf("(not tried here: %s; permissions do not stop this user)\n", c.name);
            continue;
        }
        NSError* error = nullptr;
        // Autoreleasing the result keeps a wrapper from leaking if one is returned against
        // expectation.
        EXPECT_FALSE(NSAutorelease(NSFileWrapper::initWithURL(url(folder), NSFileWrapperReadingImmediate, &error)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        // Without the option what cannot be read is left out.
        auto lenient = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initWithURL(url(folder), 0, nullptr));
        ASSERT_TRUE(lenient);
        EXPECT_EQ(lenient->fileWrappers()->count(), c.kept);
    }
}

TEST(NSFileWrapperTest, ChildrenAreAddedAndRemoved)
{
    auto folder = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initDirectoryWithFileWrappers(nullptr));
    NSString* first = folder->addRegularFileWithContents(NSData::dataWithBytes("1", 1), "a.txt"_ns);
    // The name is already taken, so a number goes in before the extension and the name really used
    // is returned. Callers need that returned name to find the child again.
    NSString* second = folder->addRegularFileWithContents(NSData::dataWithBytes("2", 1), "a.txt"_ns);
    EXPECT_STREQ(first->UTF8String(), "a.txt");
    EXPECT_STREQ(second->UTF8String(), "a 2.txt");
    NSFileWrapper* taken = child(folder, "a.txt");
    ASSERT_TRUE(taken);
    folder->removeFileWrapper(taken);
    EXPECT_FALSE(child(folder, "a.txt"));
    EXPECT_EQ(contentsOf(child(folder, "a 2.txt")), "2");
    // Another folder's child is not this one's to remove.
    auto stranger = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initRegularFileWithContents(nullptr));
    // Removing a wrapper that is not a child must change nothing: "a 2.txt" remains, so the count
    // stays 1.
    folder->removeFileWrapper(stranger);
    EXPECT_EQ(folder->fileWrappers()->count(), 1u);

    // A wrapper made in memory gets the default modes.
    const std::string written = TestEnvironment::makeTemporaryFolder("made") + "/out";
    ASSERT_TRUE(folder->writeToURL(url(written), 0, nullptr, nullptr));
    EXPECT_TRUE(S_ISDIR(modeOf(written)));
    EXPECT_EQ(TestEnvironment::readFile(written + "/a 2.txt"), "2");
}

}   // namespace
