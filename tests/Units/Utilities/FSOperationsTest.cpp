/*
 * Runs the FSUtilities functions against real files and checks the outcome with plain POSIX calls,
 * so that the functions under test do not vouch for themselves. Apart from the drag test, which
 * needs no files, each test builds its own temporary folder, turns paths into FSRefs with refOf
 * and back with pathOf, and feeds a zeroed FSRef{} where an invalid reference must be refused.
 * Tests that depend on what the machine offers, such as user attributes, locking or the session
 * bus, probe for it first and skip or adapt. Some change process-wide state (the file-size limit,
 * a signal handler, PATH) and put it back before checking results.
 */
#include "Units/Utilities/FSUtilities.h"

#include "FSTestSupport.h"
#include "Platform/Carbon/Folders.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"
#include "Units/Utilities/ToolboxAll.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace FSUtilities;

namespace {

using TestEnvironment::readFile;
using TestEnvironment::writeFile;

// Tries the real operation instead of asking for the file system type: setxattr needs an existing
// file, so an empty one is written first, and success of a one-byte attribute is the answer.
bool userAttributesWork(const std::string& folder)
{
    writeFile(folder + "/.probe", "");
    return setxattr((folder + "/.probe").c_str(), "user.probe", "1", 1, 0) == 0;
}

// The catalog info holds the Finder info as raw bytes, so it is copied into a FileInfo instead of
// being read through a cast pointer. The status of the call is not looked at; a caller sees a
// failure only as an unexpected type or creator.
FileInfo finderInfoOf(const FSRef& ref)
{
    FSCatalogInfo info{};
    FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
    FileInfo finder;
    std::memcpy(&finder, info.finderInfo, sizeof finder);
    return finder;
}

}   // namespace

TEST(FSOperationsTest, CreatingUsesAnExistingItemOfTheSameKindOnly)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("create");
    const FSRef parent = refOf(folder);
    writeFile(folder + "/file", "keep");
    mkdir((folder + "/dir").c_str(), 0755);

    // One reference serves all the calls below, so each check also shows that the call replaced
    // what the one before had left in it.
    FSRef made;
    EXPECT_EQ(FSCreateFolder("new folder"_cf, parent, made), 0);
    EXPECT_EQ(pathOf(made), folder + "/new folder");
    EXPECT_EQ(FSCreateFolder("dir"_cf, parent, made), 0);
    EXPECT_EQ(pathOf(made), folder + "/dir");
    // The file already holds "keep": success here must mean that the existing file was found, not
    // that it was truncated and made anew.
    EXPECT_EQ(FSCreateFile("file"_cf, parent, made), 0);
    EXPECT_EQ(pathOf(made), folder + "/file");
    EXPECT_EQ(readFile(folder + "/file"), "keep");

    // An item of the other kind is no success.
    EXPECT_EQ(FSCreateFolder("file"_cf, parent, made), dupFNErr);
    // The last success left the path of "file" in made, so a zero reference proves that a failing
    // call clears its result.
    EXPECT_TRUE(isZero(made));
    EXPECT_EQ(FSCreateFile("dir"_cf, parent, made), dupFNErr);
    EXPECT_TRUE(isZero(made));
    EXPECT_EQ(FSCreateFile("x"_cf, FSRef{}, made), errFSBadFSRef);
    // A slash would make the name a path into another folder, so it is refused as a name.
    EXPECT_EQ(FSCreateFile("a/b"_cf, parent), bdNamErr);

    // Type and creator can only be read back where user attributes work. The skip leaves the test
    // at this point, which is why the checks that do not need them come first.
    if (!userAttributesWork(folder))
        GTEST_SKIP() << "the file system keeps no user attributes";
    ASSERT_EQ(FSCreateFile("unknown"_cf, parent, made), 0);
    EXPECT_EQ(finderInfoOf(made).fileType, 0x3F3F3F3Fu) << "four question marks";
    EXPECT_EQ(finderInfoOf(made).fileCreator, 0x3F3F3F3Fu);
    ASSERT_EQ(FSCreateFile("typed"_cf, parent, FOUR_CHAR_CODE("TEXT"), FOUR_CHAR_CODE("ttxt"), made), 0);
    EXPECT_EQ(finderInfoOf(made).fileType, FOUR_CHAR_CODE("TEXT"));
    ASSERT_EQ(FSCreateFile("typed"_cf, parent, FOUR_CHAR_CODE("PNGf"), FOUR_CHAR_CODE("8BIM"), made), 0);
    EXPECT_EQ(finderInfoOf(made).fileType, FOUR_CHAR_CODE("TEXT")) << "an existing file is not touched";
}

TEST(FSOperationsTest, ReadAndWriteTheDataFork)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("fork");
    writeFile(folder + "/three", "abc");
    writeFile(folder + "/hundred", std::string(100, 'h'));
    // The mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a
    // write that replaced the file and lost its mode would show in the check below.
    chmod((folder + "/hundred").c_str(), 0640);

    EXPECT_FALSE(FSReadDataFork(FSRef{}));
    EXPECT_FALSE(FSReadDataFork(refOf(folder))) << "a folder has no data to read";
    Ptr block = FSReadDataFork(refOf(folder + "/three"));
    ASSERT_TRUE(block);
    // The length comes from the block itself through GetPtrSize, because the data carries no
    // terminating zero to rely on. The caller owns the block and disposes of it.
    EXPECT_EQ(std::string(block, static_cast<size_t>(ToolboxAll::GetPtrSize(block))), "abc");
    ToolboxAll::DisposePtr(block);

    const FSRef hundred = refOf(folder + "/hundred");
    const bool attributes = userAttributesWork(folder);
    if (attributes)
        setxattr((folder + "/hundred").c_str(), "user.keep", "me", 2, 0);
    // FSWriteDataFork takes no length; the size of the block says how much to write. Ten bytes
    // over a file of a hundred also show that the old tail goes: the file must then read as
    // exactly these ten.
    Ptr ten = ToolboxAll::NewPtr(10);
    std::memcpy(ten, "0123456789", 10);
    EXPECT_EQ(FSWriteDataFork(hundred, ten), 0);
    ToolboxAll::DisposePtr(ten);
    EXPECT_EQ(readFile(folder + "/hundred"), "0123456789");
    struct stat info {};
    ASSERT_EQ(stat((folder + "/hundred").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (attributes) {
        char value[4] = {};
        // getxattr returns the length of the value, which is 2 for "me". The attribute must
        // outlive the write just as the mode does.
        EXPECT_EQ(getxattr((folder + "/hundred").c_str(), "user.keep", value, sizeof value), 2);
    }
    EXPECT_EQ(FSGetDataForkSize(hundred), 10) << "the reference still names the file";

    EXPECT_EQ(FSClearFile(hundred), 0);
    EXPECT_EQ(FSGetDataForkSize(hundred), 0);
    // No temporary file is left behind.
    std::vector<std::string> names;
    FSRefHandle items = nullptr;
    UInt32 count = 0;
    Boolean changed = false;
    ASSERT_EQ(FSGetDirectoryItems(refOf(folder), items, count, changed), 0);
    EXPECT_EQ(count, attributes ? 3u : 2u);
    DisposeHandle(items);

    Ptr one = ToolboxAll::NewPtr(1);
    // Three different refusals: a folder, a reference that names nothing, and a missing block each
    // have their own error code.
    EXPECT_EQ(FSWriteDataFork(refOf(folder), one), notAFileErr);
    EXPECT_EQ(FSWriteDataFork(FSRef{}, one), errFSBadFSRef);
    EXPECT_EQ(FSWriteDataFork(hundred, nullptr), paramErr);
    ToolboxAll::DisposePtr(one);
}

TEST(FSOperationsTest, AFailedWriteLeavesTheFileAsItWas)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("short");
    writeFile(folder + "/file", "original");
    const FSRef file = refOf(folder + "/file");
    Ptr block = ToolboxAll::NewPtr(4096);
    std::memset(block, 'n', 4096);

    // A file-size limit cuts the write short, as a full disk would; it binds
    // the superuser too.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead, so this must come before the limit is lowered.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the saved value can be
    // restored without privileges. Of the 4096 bytes at most 100 fit.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SInt32 status = FSWriteDataFork(file, block);
    // Limit and handler belong to the whole process, so they are restored before the first check:
    // a failing check cannot leave them changed, and nothing else is written under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    ToolboxAll::DisposePtr(block);

    EXPECT_NE(status, 0) << "a short write is no success";
    EXPECT_EQ(readFile(folder + "/file"), "original");
    FSRefHandle items = nullptr;
    UInt32 count = 0;
    Boolean changed = false;
    ASSERT_EQ(FSGetDirectoryItems(refOf(folder), items, count, changed), 0);
    EXPECT_EQ(count, 1u) << "the temporary file is gone";
    DisposeHandle(items);
}

TEST(FSOperationsTest, Sizes)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("sizes");
    writeFile(folder + "/hundred", std::string(100, 'x'));
    mkdir((folder + "/sub").c_str(), 0755);
    writeFile(folder + "/sub/fifty", std::string(50, 'y'));
    mkdir((folder + "/only").c_str(), 0755);
    mkdir((folder + "/only/sub").c_str(), 0755);
    writeFile(folder + "/only/sub/fifty", std::string(50, 'z'));

    EXPECT_EQ(FSGetDataForkSize(refOf(folder + "/hundred")), 100);
    // A size of -1 stands for "no data fork", which keeps a folder or a bad reference apart from
    // an empty file with size 0. FSGetFileSize below gives 0 for a bad reference instead.
    EXPECT_EQ(FSGetDataForkSize(refOf(folder)), -1);
    EXPECT_EQ(FSGetDataForkSize(FSRef{}), -1);
    EXPECT_EQ(FSGetFileSize(refOf(folder + "/hundred")), 100u);
    EXPECT_EQ(FSGetFileSize(FSRef{}), 0u);

    EXPECT_EQ(FSGetDirectorySize(refOf(folder + "/sub")), 50u);
    const FSRef top = refOf(folder);
    // hundred + sub/fifty + only/sub/fifty
    EXPECT_EQ(FSGetDirectorySize(top), 200u);
    EXPECT_EQ(FSGetObjectSize(top), 200u);
    EXPECT_EQ(FSGetObjectSize(refOf(folder + "/hundred")), 100u);
    // The filter is called with each subfolder and the caller's data pointer; returning true
    // leaves that subfolder out of the sum. Neither lambda captures anything, which is what allows
    // them to be passed as plain function pointers.
    auto skip = [](const FSRef&, void*) -> Boolean { return true; };
    auto count = [](const FSRef&, void* data) -> Boolean {
        ++*static_cast<int*>(data);
        return false;
    };
    // The 50 bytes lie in only/sub, not directly in "only", so refusing the subfolder brings the
    // sum down to 0.
    EXPECT_EQ(FSGetDirectorySize(refOf(folder + "/only"), skip, nullptr), 0u);
    int folders = 0;
    // The filter runs for subfolders at every depth, but neither for the starting folder nor for
    // files: three calls, although the tree also holds three files. As it returns false each time,
    // the sum stays 100 + 50 + 50 = 200.
    EXPECT_EQ(FSGetDirectorySize(top, count, &folders), 200u);
    EXPECT_EQ(folders, 3) << "only, only/sub and sub";
    EXPECT_EQ(FSGetDirectorySize(FSRef{}), 0u);
}

namespace {

// Passed through the data pointer of the iteration to record. A stopAt of 0 means no early stop,
// since the count is compared after an item is added and is then at least 1.
struct Walk {
    std::vector<std::string> seen;
    size_t stopAt = 0;
};

// Notes the last component of the path, with a slash added when the iteration calls the item a
// folder, so one string checks both name and kind. The item is added before the stop is requested,
// so the stopping item is itself in the list.
void record(const FSRef& item, Boolean isFolder, Boolean& stop, void* data)
{
    auto* walk = static_cast<Walk*>(data);
    walk->seen.push_back(pathOf(item).substr(pathOf(item).rfind('/') + 1) + (isFolder ? "/" : ""));
    if (walk->seen.size() == walk->stopAt)
        stop = true;
}

}   // namespace

TEST(FSOperationsTest, IterationWithEarlyStop)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("walk");
    mkdir((folder + "/a").c_str(), 0755);
    writeFile(folder + "/a/x", "");
    writeFile(folder + "/a/y", "");
    // A directory on disk, but one the iteration must report without the folder flag and must not
    // enter: "b.app" appears without a slash, and "inside" never appears.
    mkdir((folder + "/b.app").c_str(), 0755);
    writeFile(folder + "/b.app/inside", "");
    writeFile(folder + "/c", "");
    const FSRef top = refOf(folder);

    Walk all;
    // With true the walk goes into subfolders and reports a folder before its contents, so x and y
    // come between "a/" and "b.app".
    EXPECT_EQ(FSIterateContainer(top, record, true, &all), 0);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"a/", "x", "y", "b.app", "c"})) << "packages are not folders";

    Walk flat;
    EXPECT_EQ(FSIterateContainer(top, record, false, &flat), 0);
    EXPECT_EQ(flat.seen, (std::vector<std::string>{"a/", "b.app", "c"}));

    // Stopping at the third item, which lies in a subfolder.
    Walk stopped;
    stopped.stopAt = 3;
    // The stop is requested while the walk is inside "a". It must end the outer level too, so
    // b.app and c are not reported, and stopping counts as success, not as an error.
    EXPECT_EQ(FSIterateContainer(top, record, true, &stopped), 0);
    EXPECT_EQ(stopped.seen, (std::vector<std::string>{"a/", "x", "y"}));

    Walk none;
    EXPECT_EQ(FSIterateContainer(refOf(folder + "/c"), record, true, &none), errFSNotAFolder);
    EXPECT_TRUE(none.seen.empty());

    EXPECT_TRUE(FSDirectoryHasItems(top));
    mkdir((folder + "/empty").c_str(), 0755);
    EXPECT_FALSE(FSDirectoryHasItems(refOf(folder + "/empty")));
    EXPECT_FALSE(FSDirectoryHasItems(FSRef{}));
}

TEST(FSOperationsTest, DirectoryItemsFillAHandle)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("items");
    // The numbers 100 to 124 all have three digits, so sorting by name gives the same order as
    // counting, and the last of the 25 is item124.
    for (int i = 0; i < 25; ++i)
        writeFile(folder + "/item" + std::to_string(100 + i), "");
    FSRefHandle items = nullptr;
    UInt32 count = 0;
    // Starts as true so that the false expected below must have been written by the call.
    Boolean changed = true;
    ASSERT_EQ(FSGetDirectoryItems(refOf(folder), items, count, changed), 0);
    EXPECT_EQ(count, 25u);
    EXPECT_FALSE(changed);
    ASSERT_TRUE(items);
    // The handle holds the references one after another without a header: 25 of 80 bytes each make
    // 2000.
    EXPECT_EQ(GetHandleSize(items), 2000);
    FSRef last;
    // Dereferencing the handle gives the start of its block, and the offset is in bytes: 24 * 80 =
    // 1920 is where the 25th reference begins. It is copied out because the block is only bytes,
    // not typed references.
    std::memcpy(&last, *items + 24 * sizeof(FSRef), sizeof last);
    EXPECT_EQ(pathOf(last), folder + "/item124");
    DisposeHandle(items);

    // A file is not a folder to list. The variable still holds the handle disposed of above, so
    // the call must reset it to null for a caller not to dispose of it twice.
    EXPECT_NE(FSGetDirectoryItems(refOf(folder + "/item100"), items, count, changed), 0);
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(FSOperationsTest, DeleteContainerItemsKeepsFoldersAndWhatCannotGo)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("empty-tree");
    mkdir((folder + "/sub").c_str(), 0755);
    mkdir((folder + "/sub/deeper").c_str(), 0755);
    writeFile(folder + "/a", "");
    writeFile(folder + "/sub/b", "");
    writeFile(folder + "/sub/deeper/c", "");
    mkdir((folder + "/kept").c_str(), 0755);
    writeFile(folder + "/kept/locked", "");

    // Locked: the immutable attribute where it can be set, else a folder
    // that may not be written.
    const FSRef locked = refOf(folder + "/kept/locked");
    FSCatalogInfo info{};
    info.nodeFlags = kFSNodeLockedMask;
    // The attempt itself tells whether the immutable attribute is available, as this depends on
    // both the file system and the privileges of the process.
    const bool immutable = FSSetCatalogInfo(&locked, kFSCatInfoNodeFlags, &info) == noErr;
    if (!immutable) {
        // The superuser is not held back by folder permissions, so the fallback below would not
        // keep the file from being deleted.
        if (geteuid() == 0)
            GTEST_SKIP() << "no way to lock a file here";
        // Deleting a file needs write permission on its folder, not on the file, so the folder is
        // made read-only.
        chmod((folder + "/kept").c_str(), 0555);
    }
    FSDeleteContainerItems(refOf(folder));
    // The lock is taken off before the checks, or the temporary folder could not be cleared away
    // later.
    if (immutable) {
        info.nodeFlags = 0;
        ASSERT_EQ(FSSetCatalogInfo(&locked, kFSCatInfoNodeFlags, &info), noErr);
    } else {
        chmod((folder + "/kept").c_str(), 0755);
    }
    EXPECT_EQ(access((folder + "/kept/locked").c_str(), F_OK), 0);
    // One item that cannot be deleted must not keep the others from going, including those in
    // nested folders. The folders themselves stay, even once they are empty.
    for (const char* gone : {"/a", "/sub/b", "/sub/deeper/c"})
        EXPECT_EQ(access((folder + gone).c_str(), F_OK), -1) << gone;
    for (const char* stays : {"/sub", "/sub/deeper", "/kept"})
        EXPECT_EQ(access((folder + stays).c_str(), F_OK), 0) << stays;
}

TEST(FSOperationsTest, Dates)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("dates");
    writeFile(folder + "/old", "");
    writeFile(folder + "/new", "");
    // utimensat takes the access time first and the modification time second; both are set to the
    // same second.
    const timespec oldTimes[2] = {{1000000000, 0}, {1000000000, 0}};   // September 2001
    utimensat(AT_FDCWD, (folder + "/old").c_str(), oldTimes, 0);
    const FSRef old = refOf(folder + "/old"), fresh = refOf(folder + "/new");

    CFDateRef date = FSCopyModifiedDate(old);
    ASSERT_TRUE(date);
    // Core Foundation counts seconds from the start of 2001, Unix from 1970. The difference is
    // 978307200, so 1000000000 becomes 21692800.
    EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(date), 1000000000.0 - kCFAbsoluteTimeIntervalSince1970);
    CFRelease(date);
    date = FSCopyCreatedDate(fresh);
    ASSERT_TRUE(date);
    // The file was made moments ago, so its creation date has to be near the present; a minute
    // leaves room for a slow machine.
    EXPECT_NEAR(CFDateGetAbsoluteTime(date), CFAbsoluteTimeGetCurrent(), 60);
    CFRelease(date);
    EXPECT_FALSE(FSCopyModifiedDate(FSRef{}));

    // The result is -1 when the first item is the older one, 1 when it is the newer and 0 when the
    // dates are equal.
    EXPECT_EQ(FSCompareModificationDates(old, fresh), -1);
    EXPECT_EQ(FSCompareModificationDates(fresh, old), 1);
    EXPECT_EQ(FSCompareModificationDates(old, old), 0);

    EXPECT_FALSE(FSGetModifiedDate(old).empty());
    EXPECT_NE(FSGetModifiedDate(old, 1, 0), FSGetModifiedDate(old, 4, 4));
    EXPECT_TRUE(FSGetModifiedDate(FSRef{}).empty());
}

TEST(FSOperationsTest, CopyRenameMoveAndTrash)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("moves");
    writeFile(folder + "/doc", "contents");
    mkdir((folder + "/dest").c_str(), 0755);
    const FSRef dest = refOf(folder + "/dest");

    FSRef copy;
    EXPECT_EQ(FSCopyToPath(refOf(folder + "/doc"), "copy", ShortString(folder + "/dest"), copy), 0);
    EXPECT_EQ(readFile(folder + "/dest/copy"), "contents");
    EXPECT_EQ(FSCopyToPath(refOf(folder + "/doc"), "copy", ShortString(folder + "/missing"), copy), -1);

    FSRef doc = refOf(folder + "/doc");
    // A rename updates the reference passed in. The move below relies on that, as it uses doc to
    // find the file under its new name.
    EXPECT_EQ(FSRename(doc, "renamed doc"_cf), 0);
    EXPECT_EQ(pathOf(doc), folder + "/renamed doc");
    EXPECT_EQ(FSRename(doc, "dest"_cf), dupFNErr);
    EXPECT_EQ(pathOf(doc), folder + "/renamed doc") << "unchanged on failure";

    FSRef moved;
    EXPECT_EQ(FSMoveObject(doc, dest, &moved), 0);
    EXPECT_EQ(pathOf(moved), folder + "/dest/renamed doc");
    EXPECT_EQ(FSMoveObject(FSRef{}, dest, &moved), -43) << "no name to read";

    writeFile(folder + "/later", "x");
    // A result of 0 only says that the move was accepted. The run loop has to turn for it to
    // finish, so the test runs it until the file shows up, for at most five seconds.
    EXPECT_EQ(FSMoveObjectAsync(refOf(folder + "/later"), dest), 0);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return access((folder + "/dest/later").c_str(), F_OK) == 0; }, 5));

    // The space and the quotes tell the two places apart: the file keeps its name as it is under
    // files, while the Path line under info has it percent-encoded, with %20 for the space and %22
    // for each quote.
    writeFile(folder + "/rubbish \"1\"", "bin me");
    EXPECT_EQ(FSTrashObject(refOf(folder + "/rubbish \"1\"")), 0);
    EXPECT_EQ(access((folder + "/rubbish \"1\"").c_str(), F_OK), -1);
    const std::string trash = FilesDetail::homeTrashPath();
    EXPECT_EQ(readFile(trash + "/files/rubbish \"1\""), "bin me");
    EXPECT_NE(readFile(trash + "/info/rubbish \"1\".trashinfo").find("Path=" + folder + "/rubbish%20%221%22\n"),
              std::string::npos);
    EXPECT_NE(FSTrashObject(FSRef{}), 0);
}

TEST(FSOperationsTest, LoginItems)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("login");
    writeFile(folder + "/Start Me.sh", "#!/bin/sh\n");
    chmod((folder + "/Start Me.sh").c_str(), 0755);
    const FSRef item = refOf(folder + "/Start Me.sh");

    EXPECT_FALSE(FSWillOpenAtLogin(item));
    FSOpenAtLogin(item);
    EXPECT_TRUE(FSWillOpenAtLogin(item));
    LSSharedFileListItemRef found = FSFindLoginItem(item);
    ASSERT_TRUE(found);
    // The space in the name is why the path must be in quotes on the Exec line; without them it
    // would read as a command and an argument. The item is released only after its entryPath has
    // been used.
    EXPECT_NE(readFile(found->entryPath).find("Exec=\"" + folder + "/Start Me.sh\"\n"), std::string::npos)
        << "an executable runs itself";
    CFRelease(found);
    FSRemoveFromLoginList(item);
    EXPECT_FALSE(FSWillOpenAtLogin(item));
    EXPECT_FALSE(FSFindLoginItem(item));
}

TEST(FSOperationsTest, PermissionsGoToChmodAsArguments)
{
    // Folder and file names hold a variable, quotes, a semicolon and spaces. Only a path handed
    // over as one argument reaches the file; a shell reading it as text would change or split it.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("mode $HOME \"x\"");
    writeFile(folder + "/it's; rm -rf x", "");
    const FSRef file = refOf(folder + "/it's; rm -rf x");
    struct Case {
        const char* mode;
        mode_t result;
    };
    // The order matters, as the relative modes build on the result before them: 0750 without the
    // owner's execute bit is 0650, and read for all adds the missing 4 for others, giving 0654.
    for (const Case& c : {Case{"750", 0750}, Case{"u-x", 0650}, Case{"a+r", 0654}}) {
        SCOPED_TRACE(c.mode);
        FSSetPermissions(file, c.mode);
        struct stat info {};
        ASSERT_EQ(stat((folder + "/it's; rm -rf x").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.result);
    }
    FSSetPermissions(FSRef{}, "777");   // nothing to change, nothing run
}

TEST(FSOperationsTest, RevealOpensTheVeryFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        (bus.interface()->isServiceRegistered("org.freedesktop.FileManager1").value() ||
         bus.interface()->activatableServiceNames().value().contains("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager on the session bus takes the request";
    const std::string bin = TestEnvironment::makeRealTemporaryFolder("bin");
    const std::string log = bin + "/log";
    // A replacement for xdg-open that appends each argument to the log on a line of its own, so
    // the log shows both the text and the number of arguments.
    writeFile(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + log + "\"\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);

    const std::string folder = TestEnvironment::makeRealTemporaryFolder("a \"quoted\" $dollar");
    writeFile(folder + "/the item", "");
    EXPECT_EQ(FSReveal(refOf(folder + "/the item")), 0);
    // The opener runs as a separate process, so its log may appear after FSReveal has returned.
    // This waits up to 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && readFile(log).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", savedPath.c_str(), 1);
    // Exactly one line, the folder and not the item in it. A path split at its space or with
    // $dollar expanded would give a different log.
    EXPECT_EQ(readFile(log), folder + "\n");
    EXPECT_NE(FSReveal(FSRef{}), 0);
}

TEST(FSOperationsTest, DragFinderAliasFlavours)
{
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    // Seventy characters fit a Str255 but not the 63-byte name of a file spec, so the same name
    // must come out whole in one flavour and cut in another.
    const ShortString name = std::string(70, 'n');
    FSAddDragFinderAlias(drag, 1, name);

    UInt16 count = 0;
    ASSERT_EQ(CountDragItemFlavors(drag, 1, &count), noErr);
    ASSERT_EQ(count, 3);
    const FlavorType kOrder[] = {FOUR_CHAR_CODE("alia"), FOUR_CHAR_CODE("hfs "), FOUR_CHAR_CODE("phfs")};
    for (UInt16 i = 0; i < 3; ++i) {
        FlavorType type = 0;
        // Starts at 1 so that the 0 expected below must come from the call. Flavour indexes count
        // from 1, hence the i + 1.
        FlavorFlags flags = 1;
        GetFlavorType(drag, 1, static_cast<UInt16>(i + 1), &type);
        EXPECT_EQ(type, kOrder[i]);
        GetFlavorFlags(drag, 1, type, &flags);
        EXPECT_EQ(flags, 0u);
    }
    Str255 alias = {};
    // The size goes in as the room available and comes out as the length of the data, so it has to
    // be set again before each call.
    Size size = sizeof alias;
    ASSERT_EQ(GetFlavorData(drag, 1, FOUR_CHAR_CODE("alia"), alias, &size, 0), noErr);
    // The whole Str255 is stored, a length byte and 255 characters, whatever the length of the
    // name; the 70 is found in its first byte.
    EXPECT_EQ(size, 256);
    EXPECT_EQ(alias[0], 70);

    HFSFlavor hfs;
    size = sizeof hfs;
    ASSERT_EQ(GetFlavorData(drag, 1, FOUR_CHAR_CODE("hfs "), &hfs, &size, 0), noErr);
    EXPECT_EQ(size, 80);
    EXPECT_EQ(hfs.fileSpec.name[0], 63) << "cut at 63 bytes";
    // The structure is packed, and the check macros take their arguments by reference, which
    // cannot bind to a packed field. The values are therefore copied out first.
    const OSType fileType = hfs.fileType;
    const FSVolumeRefNum volume = hfs.fileSpec.vRefNum;
    EXPECT_EQ(fileType, 0u);
    EXPECT_EQ(volume, 0);

    PromiseHFSFlavor promise;
    size = sizeof promise;
    ASSERT_EQ(GetFlavorData(drag, 1, FOUR_CHAR_CODE("phfs"), &promise, &size, 0), noErr);
    EXPECT_EQ(size, 14);
    const FlavorType promised = promise.promisedFlavor;   // a packed field: read by value
    EXPECT_EQ(promised, FOUR_CHAR_CODE("hfs "));
    const OSType promisedType = promise.fileType;
    EXPECT_EQ(promisedType, 0u);
    DisposeDrag(drag);
}
