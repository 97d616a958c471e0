/*
 * Checks the file manager against a real folder: attributes, existence, listings, creating,
 * copying, moving, removing and links. Each test gets a temporary folder of its own and mostly
 * prepares it with plain POSIX calls, so the manager is measured against something other than
 * itself. Failures are checked for their error too: a Cocoa code on the outside, the POSIX cause
 * beneath it and the path concerned. Paths are built relative to the test's folder, and one test
 * changes the current folder of the process and has to restore it.
 */
#include "Platform/Foundation/NSFileManager.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSError.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

using TestEnvironment::readFile;

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    TestEnvironment::writeFile(path, text);
    // chmod sets exactly this mode, whereas the mode given when a file is created is cut down by
    // the umask.
    chmod(path.c_str(), mode);
}

// Sets access and modification time to a whole second, on a link itself and not on its target. The
// assertion returns from this helper only; the calling test goes on, marked as failed.
void setModificationTime(const std::string& path, time_t seconds)
{
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> strings(const NSArray* array)
{
    std::vector<std::string> result;
    // A null array gives an empty vector, so a failed listing shows as a mismatch and does not
    // crash.
    if (array) {
        for (id item : *array)
            result.push_back(static_cast<NSString*>(item)->UTF8String());
    }
    return result;
}

long numberFor(const NSDictionary* attributes, NSString* key)
{
    // -1 stands for an attribute that is absent or no number; the values compared with it in these
    // tests are not negative. The dictionary itself must not be null.
    auto* number = dynamic_cast<NSNumber*>(attributes->objectForKey(key));
    return number ? number->longValue() : -1;
}

// An error of the Cocoa domain with the POSIX cause beneath it.
void expectFileError(const NSError* error, NSInteger code, int posixCode, const std::string& path)
{
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
    EXPECT_EQ(error->code(), code);
    // The outer error says what went wrong in Cocoa terms, the one beneath it keeps the errno
    // value: ENOENT, for example, lies under NSFileNoSuchFileError.
    auto* underlying = dynamic_cast<NSError*>(error->userInfo()->objectForKey(NSUnderlyingErrorKey));
    ASSERT_NE(underlying, nullptr);
    EXPECT_TRUE(underlying->domain()->isEqualToString(NSPOSIXErrorDomain));
    EXPECT_EQ(underlying->code(), posixCode);
    auto* where = dynamic_cast<NSString*>(error->userInfo()->objectForKey(NSFilePathErrorKey));
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(std::string(where->UTF8String()), path);
    // The description is the system's text for the errno value, so it is compared with strerror()
    // and not with a fixed sentence.
    EXPECT_STREQ(error->localizedDescription()->UTF8String(), std::strerror(posixCode));
}

// Gives each test an empty folder, with at() to build paths in it; the file manager is the shared
// default one and keeps no link to that folder.
class NSFileManagerTest : public testing::Test {
protected:
    void SetUp() override { m_root = TestEnvironment::makeTemporaryFolder("files"); }
    std::string at(const std::string& relative) const { return m_root + "/" + relative; }

    NSFileManager* m_files = NSFileManager::defaultManager();
    std::string m_root;
};

TEST_F(NSFileManagerTest, AttributesOfFilesFoldersAndLinks)
{
    // Passed at creation, so the 0640 read back below shows that the attributes were applied to
    // the new file.
    NSDictionary* mode = NSDictionary::dictionary({{NSFilePosixPermissions, NSNumber::numberWithInt(0640)}});
    ASSERT_TRUE(m_files->createFileAtPath(ns(at("file.txt")), NSData::dataWithBytes("hello", 5), mode));
    setModificationTime(at("file.txt"), 1700000000);
    mkdir(at("folder").c_str(), 0700);
    // The umask can take bits from mkdir's mode, so the one that is checked is set separately.
    chmod(at("folder").c_str(), 0750);
    symlink("file.txt", at("link").c_str());

    NSError* error = nullptr;
    NSDictionary* file = m_files->attributesOfItemAtPath(ns(at("file.txt")), &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(static_cast<NSString*>(file->objectForKey(NSFileType))->isEqualToString(NSFileTypeRegular));
    EXPECT_EQ(numberFor(file, NSFileSize), 5);
    EXPECT_EQ(numberFor(file, NSFilePosixPermissions), 0640);
    // A new file belongs to the effective user of the process.
    EXPECT_EQ(numberFor(file, NSFileOwnerAccountID), static_cast<long>(geteuid()));
    EXPECT_EQ(numberFor(file, NSFileReferenceCount), 1);
    auto* modified = dynamic_cast<NSDate*>(file->objectForKey(NSFileModificationDate));
    ASSERT_NE(modified, nullptr);
    EXPECT_DOUBLE_EQ(modified->timeIntervalSince1970(), 1700000000.0);
    EXPECT_NE(dynamic_cast<NSDate*>(file->objectForKey(NSFileCreationDate)), nullptr);
    EXPECT_FALSE(static_cast<NSNumber*>(file->objectForKey(NSFileExtensionHidden))->boolValue());

    NSDictionary* folder = m_files->attributesOfItemAtPath(ns(at("folder")), nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(static_cast<NSString*>(folder->objectForKey(NSFileType))->isEqualToString(NSFileTypeDirectory));
    EXPECT_EQ(numberFor(folder, NSFilePosixPermissions), 0750);

    // attributesOfItemAtPath() describes the link itself; fileAttributesAtPath() with YES goes
    // through it and finds the 5 bytes of file.txt.
    NSDictionary* link = m_files->attributesOfItemAtPath(ns(at("link")), nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(static_cast<NSString*>(link->objectForKey(NSFileType))->isEqualToString(NSFileTypeSymbolicLink));
    NSDictionary* followed = m_files->fileAttributesAtPath(ns(at("link")), YES);
    ASSERT_NE(followed, nullptr);
    EXPECT_TRUE(static_cast<NSString*>(followed->objectForKey(NSFileType))->isEqualToString(NSFileTypeRegular));
    EXPECT_EQ(numberFor(followed, NSFileSize), 5);

    EXPECT_EQ(m_files->attributesOfItemAtPath(ns(at("missing")), &error), nullptr);
    expectFileError(error, NSFileNoSuchFileError, ENOENT, at("missing"));
    // The error pointer may be null: the failure then shows in the result alone.
    EXPECT_EQ(m_files->attributesOfItemAtPath(ns(at("missing")), nullptr), nullptr);
}

TEST_F(NSFileManagerTest, ExistenceAndAccess)
{
    writeFile(at("tool"), "#!/bin/sh\n", 0755);
    writeFile(at("text"), "t", 0644);
    mkdir(at("dir").c_str(), 0700);
    symlink("nowhere", at("dangling").c_str());

    // Starts as YES, so the NO for a plain file must really have been written.
    BOOL isDirectory = YES;
    EXPECT_TRUE(m_files->fileExistsAtPath(ns(at("text")), &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(m_files->fileExistsAtPath(ns(at("dir")), &isDirectory));
    EXPECT_TRUE(isDirectory);
    // Existence follows links: the link is there, but its target is not.
    EXPECT_FALSE(m_files->fileExistsAtPath(ns(at("dangling"))));
    EXPECT_FALSE(m_files->fileExistsAtPath(ns(at("missing"))));
    EXPECT_FALSE(m_files->fileExistsAtPath(nullptr));

    EXPECT_TRUE(m_files->isExecutableFileAtPath(ns(at("tool"))));
    EXPECT_FALSE(m_files->isExecutableFileAtPath(ns(at("text"))));
    EXPECT_TRUE(m_files->isReadableFileAtPath(ns(at("text"))));
    EXPECT_TRUE(m_files->isWritableFileAtPath(ns(at("text"))));
    EXPECT_FALSE(m_files->isReadableFileAtPath(ns(at("missing"))));
    EXPECT_FALSE(m_files->isWritableFileAtPath(ns(at("missing"))));
    if (geteuid() != 0) {   // root may write anything
        writeFile(at("locked"), "l", 0444);
        EXPECT_FALSE(m_files->isWritableFileAtPath(ns(at("locked"))));
    }
    // The name is taken from the path alone; this file was never created.
    EXPECT_STREQ(m_files->displayNameAtPath(ns(at("dir/report.txt")))->UTF8String(), "report.txt");
}

TEST_F(NSFileManagerTest, ListingsAreSortedAndIncludeHiddenItems)
{
    mkdir(at("tree").c_str(), 0700);
    mkdir(at("tree/b").c_str(), 0700);
    mkdir(at("tree/b/inner").c_str(), 0700);
    // Each file holds its own relative path as text. The folders are made beforehand, parents
    // first, since writing a file does not create them.
    for (const char* name : {"tree/c.txt", "tree/.hidden", "tree/a.txt", "tree/b/z", "tree/b/inner/deep"})
        writeFile(at(name), name);
    symlink("b", at("tree/link").c_str());   // a link to a folder is listed, not entered

    EXPECT_EQ(strings(m_files->contentsOfDirectoryAtPath(ns(at("tree")), nullptr)),
              (std::vector<std::string>{".hidden", "a.txt", "b", "c.txt", "link"}));
    // Paths are relative to the listed folder and a folder comes before its contents: "b",
    // "b/inner", "b/inner/deep", "b/z". Had the link been entered, "link/inner" and more would
    // follow.
    EXPECT_EQ(strings(m_files->subpathsOfDirectoryAtPath(ns(at("tree")), nullptr)),
              (std::vector<std::string>{".hidden", "a.txt", "b", "b/inner", "b/inner/deep", "b/z", "c.txt", "link"}));

    NSError* error = nullptr;
    EXPECT_EQ(m_files->contentsOfDirectoryAtPath(ns(at("missing")), &error), nullptr);
    expectFileError(error, NSFileNoSuchFileError, ENOENT, at("missing"));
    // A plain file has nothing beneath it: the result is null, not an empty list.
    EXPECT_EQ(m_files->subpathsAtPath(ns(at("tree/a.txt"))), nullptr);
}

TEST_F(NSFileManagerTest, CreatingFolders)
{
    NSError* error = nullptr;
    // Without intermediate folders the missing parent "x/y" makes this fail, but the error names
    // the folder that was asked for.
    EXPECT_FALSE(m_files->createDirectoryAtPath(ns(at("x/y/z")), NO, nullptr, &error));
    expectFileError(error, NSFileNoSuchFileError, ENOENT, at("x/y/z"));

    // Cleared so that the check below shows that success leaves the error alone.
    error = nullptr;
    NSDictionary* mode = NSDictionary::dictionary({{NSFilePosixPermissions, NSNumber::numberWithInt(0711)}});
    // A trailing slash is accepted. The mode goes to the folders made on the way as well, which
    // the check on "x" shows.
    EXPECT_TRUE(m_files->createDirectoryAtPath(ns(at("x/y/z/")), YES, mode, &error));
    EXPECT_EQ(error, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(at("x/y/z").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0711u);
    ASSERT_EQ(stat(at("x").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0711u);

    EXPECT_TRUE(m_files->createDirectoryAtPath(ns(at("x/y")), YES, nullptr, nullptr)) << "an existing folder is fine";
    // The same folder as above, but with NO for intermediate folders an existing one is an error.
    EXPECT_FALSE(m_files->createDirectoryAtPath(ns(at("x/y")), NO, nullptr, &error));
    expectFileError(error, NSFileWriteFileExistsError, EEXIST, at("x/y"));

    writeFile(at("plain"), "p");
    // Tolerating what exists covers folders only; a file in the way still fails.
    EXPECT_FALSE(m_files->createDirectoryAtPath(ns(at("plain")), YES, nullptr, &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    // A file cannot be a parent folder, and this is reported as a missing path.
    EXPECT_FALSE(m_files->createDirectoryAtPath(ns(at("plain/sub")), YES, nullptr, &error));
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
}

TEST_F(NSFileManagerTest, CreatingAndReadingFiles)
{
    writeFile(at("existing"), "a much longer old text");
    // The old text is longer on purpose: written over it without truncation, the file would read
    // "newuch longer old text".
    ASSERT_TRUE(m_files->createFileAtPath(ns(at("existing")), NSData::dataWithBytes("new", 3), nullptr));
    EXPECT_EQ(readFile(at("existing")), "new");
    ASSERT_TRUE(m_files->createFileAtPath(ns(at("empty")), nullptr, nullptr));
    EXPECT_EQ(readFile(at("empty")), "");
    // Missing parent folders are not created for a file.
    EXPECT_FALSE(m_files->createFileAtPath(ns(at("no/folder/file")), nullptr, nullptr));

    NSData* data = m_files->contentsAtPath(ns(at("existing")));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data->bytes()), data->length()), "new");
    EXPECT_EQ(m_files->contentsAtPath(ns(at("missing"))), nullptr);
    mkdir(at("folder").c_str(), 0700);
    // A folder can be opened for reading on POSIX systems, but its contents cannot be read as
    // bytes, so null is expected.
    EXPECT_EQ(m_files->contentsAtPath(ns(at("folder"))), nullptr);
}

TEST_F(NSFileManagerTest, RecursiveCopyKeepsModesTimesAndLinks)
{
    mkdir(at("src").c_str(), 0755);
    mkdir(at("src/sub").c_str(), 0700);
    writeFile(at("src/run.sh"), "#!/bin/sh\necho hi\n", 0750);
    // The length is given because the first byte is zero; as a C string the text would end before
    // it starts.
    writeFile(at("src/sub/data.bin"), std::string("\0\1\2\3", 4), 0600);
    symlink("sub/data.bin", at("src/link").c_str());
    setModificationTime(at("src/run.sh"), 1600000000);
    // Comes after the file was put into the folder, since a new entry updates the folder's time. A
    // copy has to keep the same order: fill the folder, then set its time.
    setModificationTime(at("src/sub"), 1500000000);

    NSError* error = nullptr;
    ASSERT_TRUE(m_files->copyItemAtPath(ns(at("src")), ns(at("dst")), &error))
        << error->localizedDescription()->UTF8String();
    EXPECT_EQ(readFile(at("dst/run.sh")), "#!/bin/sh\necho hi\n");
    EXPECT_EQ(readFile(at("dst/sub/data.bin")), std::string("\0\1\2\3", 4));

    struct Expected {
        const char* path;
        mode_t mode;
    };
    // Each mode differs from the others, so one default applied to the whole tree would be
    // noticed.
    for (Expected e : {Expected{"dst", 0755}, Expected{"dst/sub", 0700}, Expected{"dst/run.sh", 0750},
                       Expected{"dst/sub/data.bin", 0600}}) {
        SCOPED_TRACE(e.path);
        struct stat info {};
        ASSERT_EQ(stat(at(e.path).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, e.mode);
    }
    struct stat info {};
    ASSERT_EQ(stat(at("dst/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
    ASSERT_EQ(stat(at("dst/sub").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1500000000);
    // The link is copied as a link with its relative text unchanged, so in the copy it points to
    // the copied data.bin.
    NSString* target = m_files->destinationOfSymbolicLinkAtPath(ns(at("dst/link")), nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->UTF8String(), "sub/data.bin");

    // A copy neither merges into an existing folder nor replaces it. The error names the
    // destination here, but the source when that is the one missing.
    EXPECT_FALSE(m_files->copyItemAtPath(ns(at("src")), ns(at("dst")), &error));
    expectFileError(error, NSFileWriteFileExistsError, EEXIST, at("dst"));
    EXPECT_FALSE(m_files->copyItemAtPath(ns(at("missing")), ns(at("other")), &error));
    expectFileError(error, NSFileNoSuchFileError, ENOENT, at("missing"));
    // The failed copy must not leave an empty destination behind.
    EXPECT_FALSE(m_files->fileExistsAtPath(ns(at("other"))));
}

TEST_F(NSFileManagerTest, MoveAndRecursiveRemove)
{
    mkdir(at("outside").c_str(), 0700);
    writeFile(at("outside/keep"), "k");
    mkdir(at("tree").c_str(), 0700);
    mkdir(at("tree/sub").c_str(), 0700);
    writeFile(at("tree/sub/f"), "f");
    // An absolute link out of the tree, so it still points to the folder after the move. A removal
    // that went through it would delete "keep".
    symlink(at("outside").c_str(), at("tree/sub/to-outside").c_str());

    NSError* error = nullptr;
    ASSERT_TRUE(m_files->moveItemAtPath(ns(at("tree")), ns(at("moved")), &error));
    EXPECT_FALSE(m_files->fileExistsAtPath(ns(at("tree"))));
    EXPECT_EQ(readFile(at("moved/sub/f")), "f");

    writeFile(at("taken"), "t");
    // Unlike POSIX rename(), which replaces an existing file, a move fails if the destination is
    // taken.
    EXPECT_FALSE(m_files->moveItemAtPath(ns(at("moved")), ns(at("taken")), &error));
    expectFileError(error, NSFileWriteFileExistsError, EEXIST, at("taken"));
    EXPECT_FALSE(m_files->moveItemAtPath(ns(at("missing")), ns(at("elsewhere")), &error));
    expectFileError(error, NSFileNoSuchFileError, ENOENT, at("missing"));

    ASSERT_TRUE(m_files->removeItemAtPath(ns(at("moved")), &error));
    EXPECT_FALSE(m_files->fileExistsAtPath(ns(at("moved"))));
    EXPECT_EQ(readFile(at("outside/keep")), "k") << "a link is removed, not followed";
    // Removing something that is already gone is an error, not a silent success.
    EXPECT_FALSE(m_files->removeItemAtPath(ns(at("moved")), &error));
    expectFileError(error, NSFileNoSuchFileError, ENOENT, at("moved"));
}

TEST_F(NSFileManagerTest, HardAndSymbolicLinks)
{
    writeFile(at("original"), "o");
    NSError* error = nullptr;
    ASSERT_TRUE(m_files->linkItemAtPath(ns(at("original")), ns(at("hard")), &error));
    NSDictionary* first = m_files->attributesOfItemAtPath(ns(at("original")), nullptr);
    NSDictionary* second = m_files->attributesOfItemAtPath(ns(at("hard")), nullptr);
    // Two names of one file share the inode number, and the link count goes from 1 to 2.
    EXPECT_EQ(numberFor(first, NSFileSystemFileNumber), numberFor(second, NSFileSystemFileNumber));
    EXPECT_EQ(numberFor(second, NSFileReferenceCount), 2);

    // The target is stored as the text given, not turned into an absolute path, and it reads back
    // as "original".
    ASSERT_TRUE(m_files->createSymbolicLinkAtPath(ns(at("soft")), ns("original"), &error));
    NSString* target = m_files->destinationOfSymbolicLinkAtPath(ns(at("soft")), &error);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->UTF8String(), "original");
    // An existing link is not redirected to a new target.
    EXPECT_FALSE(m_files->createSymbolicLinkAtPath(ns(at("soft")), ns("other"), &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);

    // A regular file has no link target, so this fails even though the path exists.
    EXPECT_EQ(m_files->destinationOfSymbolicLinkAtPath(ns(at("original")), &error), nullptr);
    EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
}

TEST_F(NSFileManagerTest, CurrentFolder)
{
    // The current folder belongs to the whole process, so it is saved first and set again at the
    // end; later tests could otherwise depend on this one.
    NSString* before = m_files->currentDirectoryPath();
    ASSERT_TRUE(m_files->changeCurrentDirectoryPath(ns(m_root)));
    char real[4096];
    // The system reports the current folder with links resolved, so the temporary folder's path is
    // resolved the same way before comparing.
    ASSERT_NE(realpath(m_root.c_str(), real), nullptr);
    EXPECT_STREQ(m_files->currentDirectoryPath()->UTF8String(), real);
    EXPECT_FALSE(m_files->changeCurrentDirectoryPath(ns(at("missing"))));
    ASSERT_TRUE(m_files->changeCurrentDirectoryPath(before));
}

}   // namespace
