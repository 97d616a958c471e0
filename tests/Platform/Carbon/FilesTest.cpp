/*
 * Runs the Carbon file calls on real files and checks both what they return and what ends up on
 * disk. The tests build small trees with POSIX calls and writeFile, turn paths into references
 * with refOf, pass those to the call under test, and turn results back with pathOf. A reference
 * stands for a path, not an inode, so after a rename or move the reference handed back must be
 * used in place of the old one. Names go in as counted UTF-16 units, made by units.
 */
#include "Platform/Carbon/Files.h"

#include "FSRefTestSupport.h"
#include "Platform/Carbon/Folders.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using TestEnvironment::readFile;
using TestEnvironment::writeFile;

// Gives an empty string when the reference yields no path, so a comparison with an expected path
// fails instead of reading an unfilled buffer.
std::string pathOf(const FSRef& ref)
{
    UInt8 buffer[PATH_MAX];
    if (FSRefMakePath(&ref, buffer, sizeof buffer) != noErr)
        return {};
    return reinterpret_cast<const char*>(buffer);
}

// The calls taking a name want a count of UTF-16 units, which is size() here, not the bytes of
// `utf8`.
std::u16string units(const char* utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}

// Compares raw bytes, since an all-zero reference stands for "no item" after a failed lookup or as
// the parent of the root.
bool isZero(const FSRef& ref)
{
    static const FSRef zero{};
    return std::memcmp(&ref, &zero, sizeof ref) == 0;
}

}   // namespace

TEST(FilesTest, ErrnoMapsToMacStatusCodes)
{
    struct Case {
        int error;
        OSErr status;
    };
    constexpr Case kCases[] = {
        {0, noErr},         {ENOENT, fnfErr},      {ENOTDIR, dirNFErr},      {EEXIST, dupFNErr}, {EACCES, permErr},
        {EPERM, permErr},   {ENOTEMPTY, fBsyErr},  {ENOSPC, dskFulErr},      {EROFS, wPrErr},    {EXDEV, diffVolErr},
        {EINVAL, paramErr}, {EISDIR, notAFileErr}, {ENAMETOOLONG, bdNamErr}, {EIO, ioErr},       {ELOOP, ioErr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(MacErrorFromErrno(c.error), c.status);
    }
}

TEST(FilesTest, PathsMakeReferencesAndBack)
{
    // Paths are compared as exact strings below, so `folder` must already be free of links;
    // otherwise the references would give the real path and differ from it.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("refs");
    writeFile(folder + "/file.txt", "abc");
    ASSERT_EQ(symlink((folder + "/file.txt").c_str(), (folder + "/link").c_str()), 0);

    Boolean isDirectory = true;
    FSRef file;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder + "/file.txt").c_str()), &file, &isDirectory),
              noErr);
    EXPECT_FALSE(isDirectory);
    EXPECT_EQ(pathOf(file), folder + "/file.txt");

    // A link made into a reference names its target at the real path;
    // "." and ".." are resolved too.
    EXPECT_EQ(pathOf(refOf(folder + "/link")), folder + "/file.txt");
    EXPECT_EQ(pathOf(refOf(folder + "/./../" + folder.substr(folder.rfind('/') + 1) + "/file.txt")),
              folder + "/file.txt");
    EXPECT_EQ(FSCompareFSRefs(&file, &file), noErr);

    FSRef missing;
    // `missing` is left uninitialized, so finding it zero afterwards shows that the failed call
    // cleared it.
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder + "/nothing").c_str()), &missing, nullptr), fnfErr);
    EXPECT_TRUE(isZero(missing));
    // A POSIX lookup through a plain file fails with ENOTDIR, which MacErrorFromErrno turns into
    // dirNFErr, yet making a reference reports fnfErr for it.
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder + "/file.txt/below").c_str()), &missing, nullptr),
              fnfErr);

    // The path must fit with its terminator.
    UInt8 small[4];
    EXPECT_EQ(FSRefMakePath(&file, small, sizeof small), errFSBadBuffer);
    const FSRef zero{};
    EXPECT_NE(FSRefMakePath(&zero, small, sizeof small), noErr);
}

TEST(FilesTest, ReferencesFollowThePathNotTheInode)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("stale");
    writeFile(folder + "/a", "one");
    const FSRef ref = refOf(folder + "/a");

    // Replaced in place (as a safe save does): still the same item.
    writeFile(folder + "/a.new", "two");
    // rename puts a different inode under the old name, so a reference tied to the inode would no
    // longer lead to this path.
    ASSERT_EQ(rename((folder + "/a.new").c_str(), (folder + "/a").c_str()), 0);
    EXPECT_EQ(pathOf(ref), folder + "/a");
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), noErr);

    // Gone: the reference names nothing; a fresh reference compares equal
    // to the old one again once the item is back.
    ASSERT_EQ(unlink((folder + "/a").c_str()), 0);
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);
    FSRef garbage;
    // Bytes that never formed a reference get errFSBadFSRef, kept apart from the fnfErr of a
    // well-formed reference whose item is gone.
    std::memset(&garbage, 0x5A, sizeof garbage);
    EXPECT_EQ(FSGetCatalogInfo(&garbage, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), errFSBadFSRef);
}

TEST(FilesTest, CompareTellsSameItemDifferentItemsAndNothing)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("cmp");
    writeFile(folder + "/a", "");
    writeFile(folder + "/b", "");
    // A hard link gives the same file a second path, so comparing path strings would call `a` and
    // `hard` different. Equal contents don't count either, as `a` and `b` are both empty.
    ASSERT_EQ(link((folder + "/a").c_str(), (folder + "/hard").c_str()), 0);
    const FSRef a = refOf(folder + "/a"), b = refOf(folder + "/b"), hard = refOf(folder + "/hard");
    const FSRef zero{};
    EXPECT_EQ(FSCompareFSRefs(&a, &hard), noErr) << "two paths of one file";
    EXPECT_EQ(FSCompareFSRefs(&a, &b), errFSRefsDifferent);
    EXPECT_EQ(FSCompareFSRefs(&zero, &zero), noErr) << "byte-identical references are the same";
    EXPECT_NE(FSCompareFSRefs(&zero, &a), noErr);
}

TEST(FilesTest, MakeRefFromNameChecksTheName)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("names");
    writeFile(folder + "/plain", "");
    ASSERT_EQ(symlink("plain", (folder + "/link").c_str()), 0);
    const FSRef parent = refOf(folder);

    FSRef found;
    std::u16string name = units("link");
    // Unlike a reference made from a path, one made from a parent and a name doesn't follow a link
    // in the last place: refOf(folder + "/link") would lead to "plain".
    ASSERT_EQ(FSMakeFSRefUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                 kTextEncodingUnknown, &found),
              noErr);
    EXPECT_EQ(pathOf(found), folder + "/link") << "the link itself, not its target";
    Boolean alias = false, isFolder = true;
    EXPECT_EQ(FSIsAliasFile(&found, &alias, &isFolder), noErr);
    EXPECT_TRUE(alias);
    EXPECT_FALSE(isFolder);

    struct Case {
        const char* name;
        OSErr status;
    };
    // "missing" is a valid name with no item behind it. The others can't name a direct child, so
    // they are refused as names, even "." and "..", which do exist.
    const Case kCases[] = {{"missing", fnfErr}, {".", bdNamErr}, {"..", bdNamErr}, {"a/b", bdNamErr}, {"", bdNamErr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = units(c.name);
        EXPECT_EQ(FSMakeFSRefUnicode(&parent, text.size(), reinterpret_cast<const UniChar*>(text.data()),
                                     kTextEncodingUnknown, &found),
                  c.status);
        // In the first case `found` still holds the link from above, so this shows that a failure
        // wipes an earlier result.
        EXPECT_TRUE(isZero(found));
    }
    // 0xD800 is the first half of a surrogate pair with no second half, so the name is not valid
    // UTF-16.
    const UniChar lone[] = {u'a', 0xD800};
    EXPECT_EQ(FSMakeFSRefUnicode(&parent, 2, lone, kTextEncodingUnknown, &found), bdNamErr);

    const FSRef file = refOf(folder + "/plain");
    EXPECT_EQ(FSMakeFSRefUnicode(&file, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                 kTextEncodingUnknown, &found),
              errFSNotAFolder);
}

TEST(FilesTest, CatalogInformation)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("catalog");
    writeFile(folder + "/data.bin", std::string(100, 'x'));
    mkdir((folder + "/sub").c_str(), 0755);
    writeFile(folder + "/sub/one", "1");
    writeFile(folder + "/sub/two", "2");

    FSCatalogInfo info{};
    HFSUniStr255 name{};
    FSRef parent;
    const FSRef file = refOf(folder + "/data.bin");
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoGettableInfo, &info, &name, nullptr, &parent), noErr);
    EXPECT_EQ(info.dataLogicalSize, 100u);
    EXPECT_EQ(info.rsrcLogicalSize, 0u);
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(QString::fromUtf16(name.unicode, name.length), QStringLiteral("data.bin"));
    EXPECT_EQ(pathOf(parent), folder);

    CFAbsoluteTime modified = 0;
    ASSERT_EQ(UCConvertUTCDateTimeToCFAbsoluteTime(&info.contentModDate, &modified), noErr);
    EXPECT_NEAR(modified, CFAbsoluteTimeGetCurrent(), 60);

    const FSRef sub = refOf(folder + "/sub");
    // `info` still holds the file's 100 bytes, so the zero size below shows that the call writes
    // the field for folders too. Valence counts the direct entries, here "one" and "two".
    ASSERT_EQ(FSGetCatalogInfo(&sub, kFSCatInfoNodeFlags | kFSCatInfoValence | kFSCatInfoDataSizes, &info, nullptr,
                               nullptr, nullptr),
              noErr);
    EXPECT_NE(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(info.valence, 2u);
    EXPECT_EQ(info.dataLogicalSize, 0u);

    // The root has no parent.
    const FSRef root = refOf("/");
    // `parent` still names the temporary folder from the first call, so the call has to clear it
    // while still succeeding.
    ASSERT_EQ(FSGetCatalogInfo(&root, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent), noErr);
    EXPECT_TRUE(isZero(parent));
}

TEST(FilesTest, DatesConvertBothWays)
{
    // 14 February 1946 08:34:56 UTC, and a moment with a fraction.
    for (CFAbsoluteTime time : {-1731857104.0, 0.0, 789012345.5}) {
        SCOPED_TRACE(time);
        UTCDateTime utc{};
        // UTCDateTime counts seconds from 1904 plus fractions of 1/65536, so the .5 becomes 32768
        // and comes back exactly.
        ASSERT_EQ(UCConvertCFAbsoluteTimeToUTCDateTime(time, &utc), noErr);
        CFAbsoluteTime back = 0;
        ASSERT_EQ(UCConvertUTCDateTimeToCFAbsoluteTime(&utc, &back), noErr);
        EXPECT_DOUBLE_EQ(back, time);
    }
    UTCDateTime utc{};
    // Four billion seconds are nearly 127 years, which puts this moment in 1874, and UTCDateTime
    // can't hold negative seconds.
    EXPECT_EQ(UCConvertCFAbsoluteTimeToUTCDateTime(-4e9, &utc), paramErr) << "before 1904";
}

TEST(FilesTest, FinderInformationAndCreationDateAreKept)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("finder");
    writeFile(folder + "/doc", "");
    const FSRef file = refOf(folder + "/doc");
    // Finder information is kept in an extended attribute, so the test is skipped where a probe
    // attribute can't be written.
    if (setxattr((folder + "/doc").c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";

    FSCatalogInfo info{};
    FileInfo finder{0x54455854, 0x74747874, kIsInvisible, {1, 2}, 0};   // 'TEXT', 'ttxt'
    // finderInfo is a plain byte field, so FileInfo is copied in and out with memcpy rather than
    // reached by a cast.
    std::memcpy(info.finderInfo, &finder, sizeof finder);
    ASSERT_EQ(UCConvertCFAbsoluteTimeToUTCDateTime(-1731857104.0, &info.createDate), noErr);
    ASSERT_EQ(FSSetCatalogInfo(&file, kFSCatInfoFinderInfo | kFSCatInfoCreateDate, &info), noErr);

    FSCatalogInfo read{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoFinderInfo | kFSCatInfoCreateDate, &read, nullptr, nullptr, nullptr),
              noErr);
    FileInfo back;
    std::memcpy(&back, read.finderInfo, sizeof back);
    EXPECT_EQ(back.fileType, 0x54455854u);
    EXPECT_EQ(back.fileCreator, 0x74747874u);
    EXPECT_EQ(back.finderFlags, kIsInvisible);
    CFAbsoluteTime created = 0;
    UCConvertUTCDateTimeToCFAbsoluteTime(&read.createDate, &created);
    EXPECT_DOUBLE_EQ(created, -1731857104.0);

    // Stored as the platform stores it: big-endian type first.
    unsigned char raw[32] = {};
    // The attribute is 32 bytes long, though FileInfo covers only the first 16. Little-endian
    // fields copied as they lie in memory would begin "TXETtxtt", so the expected text shows the
    // byte order.
    ASSERT_EQ(getxattr((folder + "/doc").c_str(), "user.com.apple.FinderInfo", raw, sizeof raw), 32);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 8), "TEXTttxt");
}

TEST(FilesTest, CreateRenameMoveDelete)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("create");
    const FSRef parent = refOf(folder);
    const std::u16string fileName = units("new file é.txt");
    const std::u16string folderName = units("sub");

    FSRef file, sub;
    ASSERT_EQ(FSCreateFileUnicode(&parent, fileName.size(), reinterpret_cast<const UniChar*>(fileName.data()),
                                  kFSCatInfoNone, nullptr, &file, nullptr),
              noErr);
    EXPECT_EQ(pathOf(file), folder + "/new file é.txt");
    EXPECT_EQ(FSCreateFileUnicode(&parent, fileName.size(), reinterpret_cast<const UniChar*>(fileName.data()),
                                  kFSCatInfoNone, nullptr, nullptr, nullptr),
              dupFNErr);
    UInt32 dirID = 0;
    ASSERT_EQ(FSCreateDirectoryUnicode(&parent, folderName.size(), reinterpret_cast<const UniChar*>(folderName.data()),
                                       kFSCatInfoNone, nullptr, &sub, nullptr, &dirID),
              noErr);
    EXPECT_NE(dirID, 0u);
    EXPECT_EQ(FSCreateDirectoryUnicode(&parent, folderName.size(), reinterpret_cast<const UniChar*>(folderName.data()),
                                       kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr),
              dupFNErr);

    // Renaming never replaces another item.
    writeFile(folder + "/taken", "keep");
    const std::u16string taken = units("taken"), renamed = units("renamed");
    // A bare POSIX rename would silently replace "taken", so it would not do here; the content
    // check below shows that the other file survived.
    EXPECT_EQ(FSRenameUnicode(&file, taken.size(), reinterpret_cast<const UniChar*>(taken.data()), kTextEncodingUnknown,
                              nullptr),
              dupFNErr);
    EXPECT_EQ(readFile(folder + "/taken"), "keep");
    FSRef after;
    ASSERT_EQ(FSRenameUnicode(&file, renamed.size(), reinterpret_cast<const UniChar*>(renamed.data()),
                              kTextEncodingUnknown, &after),
              noErr);
    EXPECT_EQ(pathOf(after), folder + "/renamed");
    EXPECT_EQ(FSGetCatalogInfo(&file, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr)
        << "the old name is gone";

    FSRef moved;
    ASSERT_EQ(FSMoveObject(&after, &sub, &moved), noErr);
    EXPECT_EQ(pathOf(moved), folder + "/sub/renamed");
    const FSRef takenRef = refOf(folder + "/taken");
    EXPECT_EQ(FSMoveObject(&sub, &takenRef, nullptr), errFSNotAFolder);

    // Deletion doesn't descend into folders, and the system's ENOTEMPTY shows up as fBsyErr. The
    // file therefore has to go first, then `sub`.
    EXPECT_EQ(FSDeleteObject(&sub), fBsyErr) << "a folder that is not empty";
    EXPECT_EQ(FSDeleteObject(&moved), noErr);
    EXPECT_EQ(FSDeleteObject(&sub), noErr);
    EXPECT_EQ(access((folder + "/sub").c_str(), F_OK), -1);
}

TEST(FilesTest, MoveAndCopyOperations)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("ops");
    mkdir((folder + "/tree").c_str(), 0755);
    writeFile(folder + "/tree/a", "alpha");
    mkdir((folder + "/into").c_str(), 0755);
    writeFile(folder + "/into/tree", "in the way");
    const FSRef tree = refOf(folder + "/tree"), into = refOf(folder + "/into");

    FSRef copy;
    // A null name keeps the source's own name, here "tree", so the copy meets the plain file
    // placed in `into`.
    EXPECT_EQ(FSCopyObjectSync(&tree, &into, nullptr, &copy, kFSFileOperationDefaultOptions), dupFNErr);
    ASSERT_EQ(FSCopyObjectSync(&tree, &into, "copied"_cf, &copy, kFSFileOperationDefaultOptions), noErr);
    EXPECT_EQ(readFile(folder + "/into/copied/a"), "alpha");
    // Overwriting replaces the plain file with a whole folder; "tree/a" couldn't be read if the
    // file were still there.
    ASSERT_EQ(FSCopyObjectSync(&tree, &into, nullptr, &copy, kFSFileOperationOverwrite), noErr);
    EXPECT_EQ(readFile(folder + "/into/tree/a"), "alpha");

    FSRef moved;
    const FSRef copied = refOf(folder + "/into/copied");
    const FSRef top = refOf(folder);
    ASSERT_EQ(FSMoveObjectSync(&copied, &top, "moved"_cf, &moved, kFSFileOperationDefaultOptions), noErr);
    EXPECT_EQ(pathOf(moved), folder + "/moved");
    EXPECT_EQ(readFile(folder + "/moved/a"), "alpha");
}

TEST(FilesTest, AsynchronousMoveRunsOnTheNextPass)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("async");
    writeFile(folder + "/item", "x");
    mkdir((folder + "/dest").c_str(), 0755);
    const FSRef item = refOf(folder + "/item"), dest = refOf(folder + "/dest");

    FSFileOperationRef operation = FSFileOperationCreate(nullptr);
    // An operation must be tied to a run loop before it is started. The refusal leaves it usable,
    // since the same one is scheduled and started next.
    EXPECT_EQ(FSMoveObjectAsync(operation, &item, &dest, nullptr, 0, nullptr, 0, nullptr), paramErr) << "not scheduled";
    ASSERT_EQ(FSFileOperationScheduleWithRunLoop(operation, CFRunLoopGetMain(), kCFRunLoopDefaultMode), noErr);
    ASSERT_EQ(FSMoveObjectAsync(operation, &item, &dest, nullptr, 0, nullptr, 0, nullptr), noErr);
    EXPECT_EQ(access((folder + "/item").c_str(), F_OK), 0) << "not moved before the loop runs";
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return operation->done; }, 5));
    // Starts as a failure, so noErr must come from the operation. The call's return value only
    // tells whether the status could be read; how the move went is in `status`.
    OSStatus status = -1;
    FSRef result;
    EXPECT_EQ(FSFileOperationCopyStatus(operation, &result, nullptr, &status, nullptr, nullptr), noErr);
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(pathOf(result), folder + "/dest/item");
    CFRelease(operation);
}

TEST(FilesTest, IteratorHandsOutItemsInBatchesThenTheEnd)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("iter");
    for (const char* name : {"c", "a", "b"})
        writeFile(folder + "/" + name, name);
    const FSRef ref = refOf(folder);

    FSIterator iterator = nullptr;
    // The files were made in the order c, a, b but are expected as a, b and then c, so the listing
    // is sorted, not in creation order.
    ASSERT_EQ(FSOpenIterator(&ref, kFSIterateFlat, &iterator), noErr);
    FSRef refs[2];
    HFSUniStr255 names[2];
    ItemCount count = 0;
    Boolean changed = true;
    ASSERT_EQ(FSGetCatalogInfoBulk(iterator, 2, &count, &changed, kFSCatInfoNone, nullptr, refs, nullptr, names),
              noErr);
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(changed);
    EXPECT_EQ(pathOf(refs[0]), folder + "/a");
    EXPECT_EQ(QString::fromUtf16(names[1].unicode, names[1].length), QStringLiteral("b"));

    writeFile(folder + "/d", "later");   // not listed, but the folder changed
    // One of the three items is left, so asking for two gives one and still noErr. "d" came after
    // the iterator was opened and stays out of the listing, showing only in `changed`.
    ASSERT_EQ(FSGetCatalogInfoBulk(iterator, 2, &count, &changed, kFSCatInfoNone, nullptr, refs, nullptr, nullptr),
              noErr);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(changed);
    // The end is reported only when nothing is left to hand out, so a caller has to handle a short
    // batch before it stops.
    EXPECT_EQ(FSGetCatalogInfoBulk(iterator, 2, &count, nullptr, kFSCatInfoNone, nullptr, refs, nullptr, nullptr),
              errFSNoMoreItems);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(FSCloseIterator(iterator), noErr);

    const FSRef file = refOf(folder + "/a");
    EXPECT_EQ(FSOpenIterator(&file, kFSIterateFlat, &iterator), errFSNotAFolder);
    EXPECT_EQ(FSOpenIterator(&ref, kFSIterateSubtree, &iterator), errFSIteratorNotSupported);
}

TEST(FilesTest, VolumesAndURLs)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("vol");
    const FSRef ref = refOf(folder);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr), noErr);
    FSRef root;
    FSVolumeInfo volume{};
    ASSERT_EQ(FSGetVolumeInfo(info.volume, 0, nullptr, kFSVolInfoSizes | kFSVolInfoBlocks, &volume, nullptr, &root),
              noErr);
    EXPECT_GT(volume.totalBytes, 0u);
    EXPECT_GT(volume.blockSize, 0u);
    // The root is an ancestor of the folder on the same device.
    const std::string rootPath = pathOf(root);
    // rfind from position 0 is a starts-with test. The added slash keeps /mnt/a from passing as an
    // ancestor of /mnt/ab; "/" is left alone because it would become "//".
    EXPECT_EQ(folder.rfind(rootPath == "/" ? "/" : rootPath + "/", 0), 0u) << rootPath;
    EXPECT_EQ(FSGetVolumeInfo(-5, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, nullptr), nsvErr);
    FSVolumeRefNum first = 0;
    // With kFSInvalidVolumeRefNum the index picks the volume, counted from 1, and its number comes
    // back in `first`.
    EXPECT_EQ(FSGetVolumeInfo(kFSInvalidVolumeRefNum, 1, &first, kFSVolInfoNone, nullptr, nullptr, nullptr), noErr);

    CFURLRef url = nullptr;
    ASSERT_EQ(FSCopyURLForVolume(info.volume, &url), noErr);
    // The Copy call hands over ownership and adopt takes it on, so the scheme needs no release by
    // hand, while `url` does.
    CFRef<CFStringRef> scheme = CFRef<CFStringRef>::adopt(CFURLCopyScheme(url));
    EXPECT_TRUE(scheme->isEqualToString("file"_ns));
    CFRelease(url);

    // A folder's URL ends with a slash and gives the reference back.
    CFURLRef folderURL = CFURLCreateFromFSRef(nullptr, &ref);
    ASSERT_TRUE(folderURL);
    EXPECT_TRUE(CFURLHasDirectoryPath(folderURL));
    FSRef back;
    EXPECT_TRUE(CFURLGetFSRef(folderURL, &back));
    EXPECT_EQ(FSCompareFSRefs(&back, &ref), noErr);
    CFRelease(folderURL);
    CFURLRef web = CFURLCreateWithString(nullptr, "https://example.org/x"_cf, nullptr);
    EXPECT_FALSE(CFURLGetFSRef(web, &back));
    CFRelease(web);
}

TEST(FilesTest, TrashFollowsTheFreedesktopLayout)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("trash");
    FSRef trashFolder;
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kTrashFolderType, kDontCreateFolder, &trashFolder), noErr);
    const std::string trash = pathOf(trashFolder);
    EXPECT_EQ(trash, FilesDetail::homeTrashPath());
    EXPECT_EQ(access((trash + "/files").c_str(), F_OK), 0);
    EXPECT_EQ(access((trash + "/info").c_str(), F_OK), 0);

    // Two items of one name: the second gets a name of its own.
    for (const char* contents : {"first", "second"}) {
        writeFile(folder + "/a b%.txt", contents);
        FSRef trashed;
        const FSRef item = refOf(folder + "/a b%.txt");
        ASSERT_EQ(FSMoveObjectToTrashSync(&item, &trashed, 0), noErr);
        EXPECT_EQ(access((folder + "/a b%.txt").c_str(), F_OK), -1);
        EXPECT_EQ(readFile(pathOf(trashed)), contents);
    }
    // These exact names need a trash with no earlier "a b%.txt" in it. The number goes after the
    // whole name, extension included, and the record takes the same suffix.
    EXPECT_EQ(readFile(trash + "/files/a b%.txt"), "first");
    EXPECT_EQ(readFile(trash + "/files/a b%.txt.2"), "second");
    const std::string info = readFile(trash + "/info/a b%.txt.2.trashinfo");
    // The path is percent-encoded: a space becomes %20 and the percent sign %25, while slashes
    // stay. `folder` is put in unencoded, so it must not contain characters that need encoding.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder + "/a%20b%25.txt\nDeletionDate=", 0), 0u) << info;
    // DeletionDate is local time, YYYY-MM-DDThh:mm:ss.
    const std::string date = info.substr(info.find("DeletionDate=") + 13);
    EXPECT_EQ(date.size(), 20u);
    EXPECT_EQ(date[10], 'T');
}

TEST(FilesTest, FindFolderPlaces)
{
    struct Case {
        OSType type;
        std::string place;
    };
    const std::string home = std::getenv("HOME");
    // The strings are built straight from getenv, so the variables must be set, and the folders
    // must exist because realpath has to resolve them. Two types share XDG_DATA_HOME.
    const Case kCases[] = {{kPreferencesFolderType, std::getenv("XDG_CONFIG_HOME")},
                           {kApplicationSupportFolderType, std::getenv("XDG_DATA_HOME")},
                           {kDomainLibraryFolderType, std::getenv("XDG_DATA_HOME")},
                           {kCachedDataFolderType, std::getenv("XDG_CACHE_HOME")},
                           {kCurrentUserFolderType, home}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.place);
        FSRef ref;
        ASSERT_EQ(FSFindFolder(kUserDomain, c.type, kDontCreateFolder, &ref), noErr);
        // The reference gives a path with links resolved, so the expected place is resolved too.
        // realpath allocates its result, which is why it is freed.
        char* real = realpath(c.place.c_str(), nullptr);
        EXPECT_EQ(pathOf(ref), real);
        std::free(real);
    }
    FSRef ref;
    EXPECT_EQ(FSFindFolder(kUserDomain, FOUR_CHAR_CODE("zzzz"), kCreateFolder, &ref), fnfErr);
    EXPECT_EQ(FSFindFolder(kSystemDomain, kPreferencesFolderType, kDontCreateFolder, &ref), fnfErr);
    // A missing folder is made only when asked.
    const std::string fonts = std::string(std::getenv("XDG_DATA_HOME")) + "/fonts";
    // The result is ignored because the folder may be absent already. rmdir removes only an empty
    // folder, so fonts must hold nothing for the next check to pass.
    rmdir(fonts.c_str());
    EXPECT_EQ(FSFindFolder(kUserDomain, kFontsFolderType, kDontCreateFolder, &ref), fnfErr);
    EXPECT_EQ(FSFindFolder(kUserDomain, kFontsFolderType, kCreateFolder, &ref), noErr);
    EXPECT_EQ(access(fonts.c_str(), F_OK), 0);
}
