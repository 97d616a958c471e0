/*
 * Tests byte buffers through the CFData functions and the NSData and NSMutableData methods, which
 * work on the same objects. The first tests stay in memory and cover copying, edits, equality,
 * range errors and the description. The last two work in temporary folders and use inode numbers,
 * a hard link and the folder listing to tell an atomic write from one in place.
 */
#include "Platform/CoreFoundation/NSData.h"

#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds the string from pointer and length, so zero bytes inside the data are kept and compared.
std::string bytesOf(CFDataRef data)
{
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
}

// Lists a folder without "." and "..". A folder that cannot be opened gives an empty list, and the
// order is whatever readdir returns.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

using TestEnvironment::readFile;

// The text ends at its first NUL, which is enough for the paths it is used on.
NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

}   // namespace

TEST(NSDataTest, CreateCopiesTheBytes)
{
    UInt8 bytes[] = {1, 2, 3, 4, 5};
    auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 5));
    // Changes the source after the data was made; the data must still start with 1.
    bytes[0] = 99;
    ASSERT_EQ(CFDataGetLength(data), 5);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 1);
    EXPECT_EQ(CFGetTypeID(data), CFDataGetTypeID());

    UInt8 part[2] = {};
    CFDataGetBytes(data, CFRangeMake(3, 2), part);
    EXPECT_EQ(part[0], 4);
    EXPECT_EQ(part[1], 5);

    // A null pointer is accepted together with length 0.
    auto empty = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, nullptr, 0));
    EXPECT_EQ(CFDataGetLength(empty), 0);
}

// Edits at the start, middle and end, with replacements shorter and longer than the bytes they
// replace, then changes of length.
TEST(NSDataTest, MutableEdits)
{
    struct Case {
        const char* name;
        CFIndex location;
        CFIndex length;
        const char* replacement;
        const char* result;
    };
    // Each case starts again from "abcdef". Length 0 only inserts and an empty replacement only
    // deletes: "delete" takes out the three bytes from index 2, "cde", and leaves "abf".
    const Case cases[] = {
        {"same length", 1, 2, "XY", "aXYdef"},   {"grows", 1, 1, "XYZ", "aXYZcdef"},
        {"shrinks", 1, 4, "X", "aXf"},           {"insert at start", 0, 0, "XY", "XYabcdef"},
        {"append at end", 6, 0, "!", "abcdef!"}, {"delete", 2, 3, "", "abf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
        CFDataAppendBytes(data, reinterpret_cast<const UInt8*>("abcdef"), 6);
        CFDataReplaceBytes(data, CFRangeMake(c.location, c.length), reinterpret_cast<const UInt8*>(c.replacement),
                           static_cast<CFIndex>(std::strlen(c.replacement)));
        EXPECT_EQ(bytesOf(data), c.result);
    }

    auto data = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
    CFDataAppendBytes(data, reinterpret_cast<const UInt8*>("abc"), 3);
    CFDataSetLength(data, 5);
    EXPECT_EQ(bytesOf(data), std::string("abc\0\0", 5));   // new bytes are zero
    CFDataIncreaseLength(data, 1);
    EXPECT_EQ(CFDataGetLength(data), 6);
    CFDataGetMutableBytePtr(data)[5] = 'z';
    // The data is "abc", two zeros and 'z'. Deleting two bytes from index 3 removes the zeros.
    CFDataDeleteBytes(data, CFRangeMake(3, 2));
    EXPECT_EQ(bytesOf(data), "abcz");
    CFDataSetLength(data, 1);
    EXPECT_EQ(bytesOf(data), "a");

    // Appending a data's own bytes.
    data->appendBytes(data->bytes(), data->length());
    // One byte became two above and becomes four here. The source is the buffer being extended, so
    // its bytes must survive any move of that buffer.
    data->appendData(data);
    EXPECT_EQ(bytesOf(data), "aaaa");
}

TEST(NSDataTest, CopiesAndEquality)
{
    NSData* data = NSData::dataWithBytes("hello", 5);
    NSData* same = data->copy();
    EXPECT_EQ(same, data);   // immutable: itself
    NSRelease(same);

    NSMutableData* mutableCopy = data->mutableCopy();
    mutableCopy->appendBytes("!", 1);
    EXPECT_EQ(data->length(), 5u);
    NSData* frozen = mutableCopy->copy();
    EXPECT_NE(frozen, mutableCopy);
    EXPECT_FALSE(frozen->isKindOfClass(NSMutableData::classObject()));
    // Emptying the original must not reach `frozen`, which keeps the six bytes of "hello!".
    mutableCopy->setLength(0);
    EXPECT_EQ(frozen->length(), 6u);

    auto cfCopy = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutableCopy(nullptr, 0, data));
    // Equality goes by the bytes, so a mutable and an immutable data can be equal, and then their
    // hashes must agree too.
    EXPECT_TRUE(CFEqual(cfCopy, data));
    EXPECT_EQ(CFHash(cfCopy), CFHash(data));
    EXPECT_TRUE(data->isEqualToData(cfCopy));
    CFDataGetMutableBytePtr(cfCopy)[0] = 'j';
    EXPECT_FALSE(CFEqual(cfCopy, data));
    EXPECT_FALSE(data->isEqual(NSData::dataWithBytes("hell", 4)));

    NSRelease(frozen);
    NSRelease(mutableCopy);
}

TEST(NSDataTest, RangeErrorsRaise)
{
    NSData* data = NSData::dataWithBytes("abc", 3);
    EXPECT_EQ(data->subdataWithRange(NSMakeRange(1, 2))->length(), 2u);
    // A range may start right at the end as long as it is empty.
    EXPECT_EQ(data->subdataWithRange(NSMakeRange(3, 0))->length(), 0u);
    try {
        // 2 + 2 is 4, past the length of 3. The FAIL below is reached only if nothing is raised.
        data->subdataWithRange(NSMakeRange(2, 2));
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSRangeException);
    }
    NSMutableData* mutableData = NSMutableData::dataWithLength(2);
    EXPECT_THROW(mutableData->replaceBytesInRange(NSMakeRange(1, 5), "x", 1), NSException);
    // An empty range raises as well when it starts beyond the end: 3 is past the length of 2.
    EXPECT_THROW(mutableData->resetBytesInRange(NSMakeRange(3, 0)), NSException);
}

TEST(NSDataTest, DescriptionGroupsFourBytes)
{
    const UInt8 bytes[] = {0x00, 0x01, 0xab, 0xff, 0x10, 0x7f};
    // Six bytes make one full group and a rest of two. A space stands only between groups, so the
    // four bytes below have none at the end.
    EXPECT_STREQ(NSData::dataWithBytes(bytes, 6)->description()->UTF8String(), "<0001abff 107f>");
    EXPECT_STREQ(NSData::dataWithBytes(bytes, 4)->description()->UTF8String(), "<0001abff>");
    EXPECT_STREQ(NSData::data()->description()->UTF8String(), "<>");
}

TEST(NSDataTest, ReadsFilesAndAnswersNilWhenUnreadable)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("data");
    std::string path = folder + "/bytes.bin";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is read back.
    std::ofstream(path, std::ios::binary) << std::string("a\0b", 3);
    NSData* data = NSData::dataWithContentsOfFile(ns(path));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bytesOf(data), std::string("a\0b", 3));

    std::ofstream(folder + "/empty");
    NSData* empty = NSData::dataWithContentsOfFile(ns(folder + "/empty"));
    // An empty file gives an empty data; null is kept for files that cannot be read.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);

    EXPECT_EQ(NSData::dataWithContentsOfFile(ns(folder + "/missing")), nullptr);
    EXPECT_EQ(NSData::dataWithContentsOfFile(ns(folder)), nullptr);   // a folder
    EXPECT_EQ(NSData::dataWithContentsOfFile(nullptr), nullptr);
}

TEST(NSDataTest, AtomicWriteRenamesATemporaryFileOverTheTarget)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("atomic");
    std::string path = folder + "/out.bin";
    std::ofstream(path) << "old contents";
    // A second name for the old file: an atomic write replaces the target's
    // directory entry and leaves the old file, and so this link, untouched.
    ASSERT_EQ(link(path.c_str(), (folder + "/old-link").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    // The mode of a new file depends on the process-wide mask, so it is fixed for the write and
    // put back afterwards. With 022, 0666 becomes the 0644 expected below.
    mode_t oldMask = umask(022);
    EXPECT_TRUE(NSData::dataWithBytes("new", 3)->writeToFile(ns(path), YES));
    umask(oldMask);

    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The target is now another file. The link still holds the old inode, so its number cannot
    // have been reused for the new one.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(folder + "/old-link"), "old contents");
    auto names = folderEntries(folder);
    // readdir promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old-link", "out.bin"}));   // no temporary file left

    // A plain write rewrites the same file in place.
    EXPECT_TRUE(NSData::dataWithBytes("plain", 5)->writeToFile(ns(path), NO));
    struct stat plain;
    ASSERT_EQ(stat(path.c_str(), &plain), 0);
    // Same inode as after the atomic write: the file was overwritten, not replaced.
    EXPECT_EQ(plain.st_ino, after.st_ino);
    EXPECT_EQ(readFile(path), "plain");

    // Into a folder that does not exist: NO, and nothing made.
    EXPECT_FALSE(NSData::dataWithBytes("x", 1)->writeToFile(ns(folder + "/no/such/file"), YES));
    EXPECT_FALSE(NSData::dataWithBytes("x", 1)->writeToFile(ns(folder + "/no/such/file"), NO));
    // Still just the target and the link: the failed writes created neither folders nor files.
    EXPECT_EQ(folderEntries(folder).size(), 2u);

    // An empty data writes an empty file.
    EXPECT_TRUE(NSData::data()->writeToFile(ns(folder + "/empty"), YES));
    EXPECT_EQ(readFile(folder + "/empty"), "");
}
